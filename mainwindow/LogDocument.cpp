/*
 * Keeps the results log as an editable text on top of LogStore: streamed lines are split at their
 * line breaks and appended, and every user edit reads the lines it touches, builds their
 * replacements and hands them to LogStore::replace. Cursor and anchor are positions that every
 * setter clamps to the text, and most edits leave them collapsed at the edit's end. A document of
 * zero lines has both at {0, 0}: an insert first gives it an empty line, and a removal that leaves
 * one empty line clears the store again.
 */
#include "LogDocument.h"

#include <QStringList>

#include <algorithm>

namespace vx {

namespace {

// Only texts holding a CR pay for a copy. CR LF must become LF before a lone CR does, or "a\r\nb"
// would split into "a", "" and "b". A trailing break yields an empty last part, so "a\n" gives "a"
// and "".
QStringList splitLines(const QString& text) {
    if (!text.contains(QLatin1Char('\r')))
        return text.split(QLatin1Char('\n'));
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.split(QLatin1Char('\n'));
}

// Prefetching starts four lines ahead of the line being stored.
constexpr qsizetype prefetchLines = 4;
// With 64-byte cache lines the loop below touches offsets 0, 64, 128 and 192, four cache lines in
// all.
constexpr int prefetchBytes = 256; // a line of some 120 characters
constexpr int cacheLineBytes = 64;

// Letters, digits and underscores make words; blanks and punctuation separate them.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

LogDocument::LogDocument(qsizetype chunkBytes) : m_store(chunkBytes) {}

LogLine LogDocument::line(qsizetype index) const {
    return {m_store.text(index), m_store.isError(index)};
}

qsizetype LogDocument::lineLength(qsizetype index) const {
    return m_store.text(index).size();
}

void LogDocument::appendLines(const QList<LogLine>& lines) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A worker on another core wrote the texts: fetched a few lines ahead, they arrive while
        // the lines before them are stored (a tenth of the GUI thread's time under 50 streams).
        if (i + prefetchLines < lines.size()) {
            // The address of the UTF-16 data four lines on; the prefetch is only a hint and
            // changes no result.
            const auto* ahead = reinterpret_cast<const char*>(lines[i + prefetchLines].text.data());
            for (int at = 0; at < prefetchBytes; at += cacheLineBytes)
                __builtin_prefetch(ahead + at);
        }
        const LogLine& line = lines[i];
        // The common case, a text with no break, skips the list that splitLines would build.
        if (!line.text.contains(QLatin1Char('\n')) && !line.text.contains(QLatin1Char('\r'))) {
            m_store.append(line.text, line.isError);
            continue;
        }
        for (const QString& part : splitLines(line.text))
            m_store.append(part, line.isError);
    }
}

// Replacing by an empty list deletes the last line. The appended text may split into several
// lines, and the new last line may be shorter, so cursor and anchor are clamped afterwards.
void LogDocument::replaceLastLine(const LogLine& line) {
    if (lineCount() > 0)
        m_store.replace(lineCount() - 1, 1, {});
    appendLines({line});
    m_cursor = clamp(m_cursor);
    m_anchor = clamp(m_anchor);
}

void LogDocument::clear() {
    // Both cursor and anchor go back to {0, 0}.
    m_store.clear();
    m_cursor = m_anchor = {};
}

std::pair<LogPosition, LogPosition> LogDocument::selection() const {
    // LogPosition compares line first, then column, so the pair comes back in document order
    // whichever end the cursor is at.
    return std::minmax(m_cursor, m_anchor);
}

void LogDocument::setCursor(LogPosition position, bool keepAnchor) {
    m_cursor = clamp(position);
    if (!keepAnchor)
        m_anchor = m_cursor;
}

void LogDocument::selectAll() {
    // On an empty document both ends are {0, 0}, so nothing becomes selected.
    m_anchor = {};
    m_cursor = end();
}

QString LogDocument::selectedText() const {
    const auto [from, to] = selection();
    return text(from, to);
}

QString LogDocument::text() const {
    return text({}, end());
}

// The result takes the tail of the first line, every middle line whole and the head of the last,
// joined by LF. With lines "abcd", "ef" and "gh", from {0, 2} to {2, 1} gives "cd\nef\ng".
QString LogDocument::text(LogPosition from, LogPosition to) const {
    from = clamp(from);
    to = clamp(to);
    if (lineCount() == 0 || to <= from)
        return {};
    if (from.line == to.line)
        return m_store.text(from.line).mid(from.column, to.column - from.column);
    QString text = m_store.text(from.line).mid(from.column);
    for (qsizetype i = from.line + 1; i < to.line; ++i)
        text += QLatin1Char('\n') + m_store.text(i);
    text += QLatin1Char('\n') + m_store.text(to.line).left(to.column);
    return text;
}

void LogDocument::insert(const QString& text) {
    // The selection goes first, even when the text is empty, so the cursor sits at the selection's
    // start.
    removeSelection();
    if (text.isEmpty())
        return;
    // A document with no lines gets an empty, non-error line to insert into.
    if (lineCount() == 0)
        m_store.append(QString(), false);
    const QStringList parts = splitLines(text);
    const LogLine current = line(m_cursor.line);
    QList<LogLine> lines;
    for (const QString& part : parts)
        lines.append({part, current.isError});
    // The first part takes the text before the cursor and the last part the text after it. The new
    // column is read between those two steps, so the cursor lands just after the inserted text.
    // For "abXY" with the cursor at column 2, inserting "1\n2" gives "ab1" and "2XY", with the
    // cursor at {line + 1, 1}.
    lines.first().text.prepend(current.text.left(m_cursor.column));
    const qsizetype column = lines.last().text.size();
    lines.last().text += current.text.mid(m_cursor.column);
    m_store.replace(m_cursor.line, 1, lines);
    m_cursor = m_anchor = {m_cursor.line + parts.size() - 1, column};
}

void LogDocument::removeSelection() {
    if (hasSelection()) {
        const auto [from, to] = selection();
        remove(from, to);
    }
}

void LogDocument::removePrevious() {
    if (hasSelection())
        removeSelection();
    else
        remove(previous(m_cursor), m_cursor);
}

void LogDocument::removeNext() {
    if (hasSelection())
        removeSelection();
    else
        remove(m_cursor, next(m_cursor));
}

// Callers pass positions within the text. The lines from `from` through `to` collapse into one
// line: the head of the first joined to the tail of the last, keeping the first line's flag. Lines
// "ab" and "cd" with from {0, 1} and to {1, 1} give "ad".
void LogDocument::remove(LogPosition from, LogPosition to) {
    if (lineCount() == 0 || to <= from)
        return;
    const LogLine first = line(from.line);
    const QString joined = first.text.left(from.column) + m_store.text(to.line).mid(to.column);
    m_store.replace(from.line, to.line - from.line + 1, {{joined, first.isError}});
    m_cursor = m_anchor = from;
    // Only a removal from {0, 0} can leave a single empty line, so the cursor at {0, 0} still
    // matches the empty store.
    if (lineCount() == 1 && joined.isEmpty())
        m_store.clear(); // as empty as a log that never had a line
}

// On three lines whose last is 4 long, {5, 99} becomes {2, 4}.
LogPosition LogDocument::clamp(LogPosition position) const {
    if (lineCount() == 0)
        return {};
    const qsizetype line = std::clamp<qsizetype>(position.line, 0, lineCount() - 1);
    return {line, std::clamp<qsizetype>(position.column, 0, lineLength(line))};
}

LogPosition LogDocument::end() const {
    return lineCount() == 0 ? LogPosition{}
                            : LogPosition{lineCount() - 1, lineLength(lineCount() - 1)};
}

// At a line's start the cursor moves to the previous line's end, stepping over the line break, and
// at {0, 0} it stays put. Inside a line it never stops between the halves of a surrogate pair. In
// "a" followed by an emoji (three UTF-16 units), a step back from column 3 lands on column 1.
LogPosition LogDocument::previous(LogPosition position) const {
    position = clamp(position);
    if (position.column == 0)
        return position.line == 0 ? position
                                  : LogPosition{position.line - 1, lineLength(position.line - 1)};
    const QString text = m_store.text(position.line);
    qsizetype column = position.column - 1;
    if (column > 0 && text.at(column).isLowSurrogate() && text.at(column - 1).isHighSurrogate())
        --column;
    return {position.line, column};
}

// At a line's end the cursor moves to the next line's start, and at the last line's end it stays
// put. An empty document reads an empty text, so the position comes back unchanged. Surrogate
// pairs are stepped over whole, so in the same example column 1 moves to 3.
LogPosition LogDocument::next(LogPosition position) const {
    position = clamp(position);
    const QString text = lineCount() == 0 ? QString() : m_store.text(position.line);
    if (position.column == text.size())
        return position.line + 1 < lineCount() ? LogPosition{position.line + 1, 0} : position;
    qsizetype column = position.column + 1;
    if (column < text.size() && text.at(column).isLowSurrogate() &&
        text.at(column - 1).isHighSurrogate())
        ++column;
    return {position.line, column};
}

// First the blanks before the cursor are skipped, then the word. In "foo bar" the cursor goes from
// the end to column 4 and from column 4 to 0. At column 0 the cursor goes to the previous line's
// end instead.
LogPosition LogDocument::previousWord(LogPosition position) const {
    position = clamp(position);
    if (position.column == 0)
        return previous(position);
    const QString text = m_store.text(position.line);
    qsizetype column = position.column;
    while (column > 0 && !isWordCharacter(text.at(column - 1)))
        --column;
    while (column > 0 && isWordCharacter(text.at(column - 1)))
        --column;
    return {position.line, column};
}

// Blanks are skipped first, then the word, so from the start of "  bar baz" the cursor lands after
// "bar". At a line's end the cursor moves to the next line's start instead.
LogPosition LogDocument::nextWord(LogPosition position) const {
    position = clamp(position);
    const QString text = lineCount() == 0 ? QString() : m_store.text(position.line);
    if (position.column == text.size())
        return next(position);
    qsizetype column = position.column;
    while (column < text.size() && !isWordCharacter(text.at(column)))
        ++column;
    while (column < text.size() && isWordCharacter(text.at(column)))
        ++column;
    return {position.line, column};
}

// A position at or past the line's end takes the last character, so a double click right of the
// text still selects something. The range grows both ways while characters stay in the same class,
// word or non-word. In "ab  cd", column 3 gives {2, 4}. An empty line gives an empty range.
std::pair<LogPosition, LogPosition> LogDocument::wordAt(LogPosition position) const {
    position = clamp(position);
    const QString text = lineCount() == 0 ? QString() : m_store.text(position.line);
    if (text.isEmpty())
        return {position, position};
    const qsizetype at = std::min(position.column, text.size() - 1);
    const bool word = isWordCharacter(text.at(at));
    qsizetype start = at;
    qsizetype end = at + 1;
    while (start > 0 && isWordCharacter(text.at(start - 1)) == word)
        --start;
    while (end < text.size() && isWordCharacter(text.at(end)) == word)
        ++end;
    return {{position.line, start}, {position.line, end}};
}

} // namespace vx
