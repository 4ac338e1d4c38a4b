/*
 * Holds the log's lines in chunks. Each chunk's block has UTF-8 text growing from its start and
 * one 32-bit end word per line growing back from its end. m_firstLines holds each chunk's first
 * line number, so a binary search finds any line. append writes into the last chunk or opens a new
 * one. replace copies one chunk's affected lines into m_editText and m_editEnds, rewrite pours
 * them back into that chunk and any new ones after it, and renumberFrom then repairs m_firstLines.
 * Blocks of the default size come from the shared ChunkStock and go back to it in eraseChunks; all
 * other blocks are heap blocks.
 */
#include "LogStore.h"

#include "ChunkStock.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vx {

namespace {

// A log of more chunks than this is a stream's.
constexpr std::size_t streamChunks = 3;

// 8 MB ready, what fifty fast streams bring in some 25 ms, and regions of 64 MB, so that the stock
// outlasts the quarter of a second a busy process may keep its thread from mapping the next one;
// given back to the system a quarter of a second after the last block was taken, when the runs
// have ended.
ChunkStock& stock() {
    // A function-local static, built on first use and shared by every LogStore of the default
    // chunk size.
    static ChunkStock blocks(LogStore::defaultChunkBytes, 1024, 128,
                             std::chrono::milliseconds(250));
    return blocks;
}

qsizetype wordAligned(qsizetype bytes) {
    // Rounds up to a multiple of 4, so 10 becomes 12 and 12 stays 12. The end words counted back
    // from the block's end then sit on 4-byte boundaries.
    return (bytes + 3) & ~qsizetype(3);
}

} // namespace

// The caller has checked fits() for these bytes.
void LogStore::Chunk::add(QByteArrayView utf8, bool isError) {
    std::memcpy(block + textBytes, utf8.data(), size_t(utf8.size()));
    endLine(utf8.size(), isError);
}

LogStore::LogStore(qsizetype chunkBytes) : m_chunkBytes(wordAligned(chunkBytes)) {}

LogStore::~LogStore() {
    // Gives every block back to the stock or the heap.
    clear();
}

// The exchanges leave `other` with no chunks, so its destructor frees nothing.
LogStore::LogStore(LogStore&& other) noexcept
    : m_chunkBytes(other.m_chunkBytes), m_chunks(std::exchange(other.m_chunks, {})),
      m_firstLines(std::exchange(other.m_firstLines, {})),
      m_widest(std::exchange(other.m_widest, 0)) {}

qsizetype LogStore::lineCount() const {
    return m_chunks.empty() ? 0 : m_firstLines.back() + m_chunks.back().lines;
}

std::pair<qsizetype, qsizetype> LogStore::locate(qsizetype line) const {
    const auto after = std::upper_bound(m_firstLines.begin(), m_firstLines.end(), line);
    const qsizetype index = after - m_firstLines.begin() - 1;
    return {index, line - m_firstLines[index]};
}

QString LogStore::text(qsizetype line) const {
    const auto [index, local] = locate(line);
    const Chunk& chunk = m_chunks[index];
    const qsizetype start = chunk.start(local);
    // QString::fromUtf8 would drop a byte order mark that opens the line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
    // The bytes run from the previous line's end (0 for the chunk's first line) up to this line's
    // end.
    return decoder.decode(QByteArrayView(chunk.block + start, chunk.end(local) - start));
}

bool LogStore::isError(qsizetype line) const {
    const auto [index, local] = locate(line);
    return m_chunks[index].endWord(local) & errorBit;
}

// Each tab jumps to the next multiple of tabColumns. In "ab\tc", a and b reach column 2, the tab
// jumps to 8 and c ends at 9. Text without tabs counts its UTF-16 units.
qsizetype LogStore::columns(const QString& text) {
    if (!text.contains(QLatin1Char('\t')))
        return text.size();
    qsizetype column = 0;
    for (QChar c : text)
        column = c == QLatin1Char('\t') ? (column / tabColumns + 1) * tabColumns : column + 1;
    return column;
}

void LogStore::widen(const QString& text) {
    m_widest = std::max(m_widest, columns(text));
}

// The size counts the line's text plus its end word. A line too big for a normal block gets a heap
// block of exactly that size, rounded to 4. Otherwise a store of the default size asks the stock,
// passing whether the log already holds streamChunks chunks. A store of another size always uses
// the heap.
LogStore::Chunk& LogStore::insertChunk(qsizetype index, qsizetype utf8Bytes) {
    Chunk chunk{nullptr, m_chunkBytes, false};
    const qsizetype needed = utf8Bytes + qsizetype(sizeof(quint32));
    if (needed > m_chunkBytes)
        chunk.bytes = wordAligned(needed);
    else if (m_chunkBytes == defaultChunkBytes)
        chunk.block = stock().take(m_chunks.size() >= streamChunks);
    // The flag tells eraseChunks whether the block goes back to the stock or is deleted.
    chunk.stocked = chunk.block != nullptr;
    // The heap only when the stock has no block ready: the GUI thread would wait to grow it.
    if (!chunk.block)
        chunk.block = static_cast<char*>(::operator new(size_t(chunk.bytes)));
    m_chunks.insert(m_chunks.begin() + index, chunk);
    // This first line holds only when the chunks before it are numbered. Later entries stay stale
    // until renumberFrom. The returned reference is invalidated by the next insertion.
    m_firstLines.insert(m_firstLines.begin() + index,
                        index == 0 ? 0 : m_firstLines[index - 1] + m_chunks[index - 1].lines);
    return m_chunks[index];
}

void LogStore::eraseChunks(qsizetype from, qsizetype to) {
    // Stock blocks are gathered so they go back to the stock in one call.
    std::vector<char*> stocked;
    for (qsizetype i = from; i < to; ++i) {
        if (m_chunks[i].stocked)
            stocked.push_back(m_chunks[i].block);
        else
            ::operator delete(m_chunks[i].block);
    }
    if (!stocked.empty())
        stock().give(stocked);
    m_chunks.erase(m_chunks.begin() + from, m_chunks.begin() + to);
    m_firstLines.erase(m_firstLines.begin() + from, m_firstLines.begin() + to);
}

QByteArrayView LogStore::encode(const QString& text) {
    // requiredSpace gives the worst-case UTF-8 size for that many UTF-16 units. The scratch buffer
    // only grows, and the next call overwrites it.
    const qsizetype most = m_encoder.requiredSpace(text.size());
    if (m_scratch.size() < most)
        m_scratch.resize(most);
    return {m_scratch.constData(), m_encoder.appendToBuffer(m_scratch.data(), text)};
}

// requiredSpace is a worst case, so a line whose real bytes would fit can still miss the first
// branch. The second branch encodes first to learn the exact size, and only then opens a chunk if
// needed.
void LogStore::append(const QString& text, bool isError) {
    // Straight into the last chunk when it has room for the longest text the line can make.
    if (!m_chunks.empty() && m_chunks.back().fits(m_encoder.requiredSpace(text.size()))) {
        Chunk& chunk = m_chunks.back();
        char* const start = chunk.block + chunk.textBytes;
        chunk.endLine(m_encoder.appendToBuffer(start, text) - start, isError);
    } else {
        const QByteArrayView utf8 = encode(text);
        if (m_chunks.empty() || !m_chunks.back().fits(utf8.size()))
            insertChunk(qsizetype(m_chunks.size()), utf8.size());
        m_chunks.back().add(utf8, isError);
    }
    widen(text);
}

void LogStore::replace(qsizetype first, qsizetype count, const QList<LogLine>& lines) {
    Q_ASSERT(first >= 0 && count >= 0 && first + count <= lineCount());
    // Appending at the end needs no rewrite; count is then 0.
    if (first == lineCount()) {
        for (const LogLine& line : lines)
            append(line.text, line.isError);
        return;
    }
    const auto [index, local] = locate(first);
    const qsizetype inChunk = std::min(count, m_chunks[index].lines - local);
    for (qsizetype rest = count - inChunk; rest > 0;) {
        const qsizetype here = std::min(rest, m_chunks[index + 1].lines);
        removeFront(index + 1, here);
        rest -= here;
    }

    const Chunk& chunk = m_chunks[index];
    const qsizetype from = chunk.start(local);
    const qsizetype to = inChunk > 0 ? chunk.end(local + inChunk - 1) : from;
    m_editText.resize(0);
    m_editText.append(chunk.block, from);
    m_editEnds.clear();
    for (qsizetype i = 0; i < local; ++i)
        m_editEnds.push_back(chunk.endWord(i));
    for (const LogLine& line : lines) {
        m_editText.append(encode(line.text));
        m_editEnds.push_back(quint32(m_editText.size()) | (line.isError ? errorBit : 0));
        widen(line.text);
    }
    // The shift is negative when the new lines are shorter than the old ones.
    const qint64 shift = m_editText.size() - to;
    m_editText.append(chunk.block + to, chunk.textBytes - to);
    for (qsizetype i = local + inChunk; i < chunk.lines; ++i)
        m_editEnds.push_back(quint32(chunk.end(i) + shift) | (chunk.endWord(i) & errorBit));
    rewrite(index);
    // Fixes m_firstLines after the lines removed from later chunks and any chunks that rewrite
    // inserted.
    renumberFrom(index);
}

// The lines are read from m_editText, a copy, so the edited chunk's block can be overwritten in
// place. No lines left means the chunk is dropped. The first pass reuses the chunk at `index`;
// each later pass inserts a chunk sized for the next line and fills it while lines fit.
void LogStore::rewrite(qsizetype index) {
    const qsizetype count = qsizetype(m_editEnds.size());
    const auto lineEnd = [&](qsizetype line) {
        return line < 0 ? 0 : qsizetype(m_editEnds[line] & ~errorBit);
    };
    const auto lineBytes = [&](qsizetype line) { return lineEnd(line) - lineEnd(line - 1); };
    if (count == 0) {
        eraseChunks(index, index + 1);
        return;
    }
    for (qsizetype at = index, line = 0;; ++at) {
        if (at > index)
            insertChunk(at, lineBytes(line));
        Chunk* chunk = &m_chunks[at];
        // The reused block keeps its size, so a heap block made for a long line stays as large.
        chunk->textBytes = chunk->lines = 0;
        // Only the edited chunk's own block may be too small, for a longer line than it held.
        if (!chunk->fits(lineBytes(line))) {
            eraseChunks(at, at + 1);
            chunk = &insertChunk(at, lineBytes(line));
        }
        for (; line < count && chunk->fits(lineBytes(line)); ++line)
            chunk->add(QByteArrayView(m_editText.constData() + lineEnd(line - 1), lineBytes(line)),
                       m_editEnds[line] & errorBit);
        if (line == count)
            return;
    }
}

// The remaining text moves to the block's start, and each remaining end word moves toward the
// block's end, lowered by `cut` with its error bit kept. Ends 2, 4, 6 with one line removed give
// cut 2 and ends 2, 4. Reading at i + count while writing at i never overwrites a word before it
// is read.
void LogStore::removeFront(qsizetype index, qsizetype count) {
    Chunk& chunk = m_chunks[index];
    if (count == chunk.lines) {
        eraseChunks(index, index + 1);
        return;
    }
    const qsizetype cut = chunk.end(count - 1);
    std::memmove(chunk.block, chunk.block + cut, size_t(chunk.textBytes - cut));
    chunk.textBytes -= cut;
    for (qsizetype i = 0; i + count < chunk.lines; ++i) {
        const quint32 word = chunk.endWord(i + count);
        chunk.endWord(i) = quint32((word & ~errorBit) - cut) | (word & errorBit);
    }
    chunk.lines -= count;
}

void LogStore::renumberFrom(qsizetype index) {
    // The resize covers chunks that rewrite inserted or eraseChunks dropped.
    m_firstLines.resize(m_chunks.size());
    for (qsizetype i = index; i < qsizetype(m_chunks.size()); ++i)
        m_firstLines[i] = i == 0 ? 0 : m_firstLines[i - 1] + m_chunks[i - 1].lines;
}

void LogStore::clear() {
    eraseChunks(0, qsizetype(m_chunks.size()));
    // Only clear lets widestLine() shrink.
    m_widest = 0;
}

} // namespace vx
