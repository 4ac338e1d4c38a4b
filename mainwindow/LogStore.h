#pragma once

#include "RunChannel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringEncoder>

#include <vector>

namespace vx {

// The lines of a results log, held compactly in chunks: each is one block of `chunkBytes` holding
// its lines' UTF-8 text from the block's start and, from its end backwards, one 32-bit end offset
// and error flag per line, so that a million lines cost little more than their text and a chunk
// costs one allocation. Blocks of the default size come from a stock (ChunkStock) that maps them
// in large regions on a thread of its own, and return to it; a log's first few chunks get blocks
// whose pages are mapped only as they are written, so that a short log holds little more than its
// text too, and a longer log's next ones come with their pages mapped. A line too long for a block
// has a block of its own from the heap. Appending is amortised constant time and allocates nothing
// on the calling thread but a new chunk's entry; an edit rewrites only the chunks it touches.
// Lines hold no line breaks. Not thread-safe: the GUI thread owns it.
class LogStore {
public:
    static constexpr int tabColumns = 8;
    static constexpr qsizetype defaultChunkBytes = 64 * 1024;

    explicit LogStore(qsizetype chunkBytes = defaultChunkBytes);
    ~LogStore();
    // The moved-from log is empty.
    LogStore(LogStore&& other) noexcept;
    LogStore(const LogStore&) = delete;
    LogStore& operator=(const LogStore&) = delete;

    qsizetype lineCount() const;
    QString text(qsizetype line) const;
    bool isError(qsizetype line) const;
    // The widest line held since the last clear, in columns (a tab reaches the next multiple of
    // tabColumns): an edit that narrows it leaves the figure as it was.
    qsizetype widestLine() const { return m_widest; }
    static qsizetype columns(const QString& text);

    void append(const QString& text, bool isError);
    // Replaces `count` lines from `first` on by `lines`: the one operation every edit goes through.
    void replace(qsizetype first, qsizetype count, const QList<LogLine>& lines);
    void clear();

private:
    struct Chunk {
        char* block;
        qsizetype bytes; // the block's
        bool stocked;    // the block is the stock's, else the heap's
        qsizetype textBytes = 0;
        qsizetype lines = 0;

        // Line `line`'s end offset, errorBit set for a red line.
        quint32& endWord(qsizetype line) const {
            return reinterpret_cast<quint32*>(block + bytes)[-1 - line];
        }
        qsizetype start(qsizetype line) const { return line == 0 ? 0 : end(line - 1); }
        qsizetype end(qsizetype line) const { return endWord(line) & ~errorBit; }
        bool fits(qsizetype utf8Bytes) const {
            return textBytes + utf8Bytes + qsizetype(sizeof(quint32)) * (lines + 1) <= bytes;
        }
        // Ends a line whose text of `utf8Bytes` was written after the last line's.
        void endLine(qsizetype utf8Bytes, bool isError) {
            textBytes += utf8Bytes;
            endWord(lines++) = quint32(textBytes) | (isError ? errorBit : 0);
        }
        void add(QByteArrayView utf8, bool isError);
    };
    static constexpr quint32 errorBit = 0x80000000u;

    // The chunk holding `line`, and the line's index within it.
    std::pair<qsizetype, qsizetype> locate(qsizetype line) const;
    // A chunk at `index` with room for a line of `utf8Bytes`.
    Chunk& insertChunk(qsizetype index, qsizetype utf8Bytes);
    // Frees the blocks of chunks [from, to) and drops them.
    void eraseChunks(qsizetype from, qsizetype to);
    // Removes `count` lines from the front of chunk `index`, dropping it when none remain.
    void removeFront(qsizetype index, qsizetype count);
    // Writes the lines in m_editText and m_editEnds into chunk `index` and as many new chunks
    // after it as they need.
    void rewrite(qsizetype index);
    void renumberFrom(qsizetype index);
    void widen(const QString& text);
    // The text in UTF-8, valid until the next call.
    QByteArrayView encode(const QString& text);

    const qsizetype m_chunkBytes;
    std::vector<Chunk> m_chunks;
    std::vector<qsizetype> m_firstLines; // the first line of each chunk
    qsizetype m_widest = 0;
    // Stateless: a lone surrogate at a line's end must not reach into the next line.
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray m_scratch;
    // An edited chunk's lines, as a chunk holds them but with the ends in order.
    QByteArray m_editText;
    std::vector<quint32> m_editEnds;
};

} // namespace vx
