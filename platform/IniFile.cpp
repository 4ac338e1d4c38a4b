/*
 * Keeps an INI file as a list of sections, each a list of lines that hold their file text and, for
 * key lines, the parsed key and value; text() joins the lines back, so lines the code never
 * touched are saved exactly as read. The constructor strips marks at line starts, decodes the
 * bytes, and parse() splits the text into sections, the first of which has a null header and holds
 * the lines before any bracket. Lookups go through case-folded hash indexes: each section's
 * keyIndex, rebuilt by reindex() after removals or mid-list inserts, and m_sectionIndex, rebuilt
 * lazily once m_sectionIndexValid is false after parsing or erasing. Writes edit lines in place
 * and set m_modified; save() writes text() in one step.
 */
#include "IniFile.h"
#include "Errors.h"
#include "Format.h"
#include "Properties.h"
#include "TextDecoding.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace vx {

namespace {

QString caseFolded(const QString& name) {
    return name.toCaseFolded();
}

// Of duplicate names the first one counts.
void indexFirst(QHash<QString, int>& index, const QString& foldedName, int at) {
    // Keeps the position already stored, so the first line or section with a folded name wins;
    // readSectionValues relies on this to skip later duplicates.
    if (!index.contains(foldedName))
        index.insert(foldedName, at);
}

bool isQuote(QChar c) {
    return c == u'"' || c == u'\'';
}

bool hasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The bytes without the byte-order marks that start a line (files put together, each with its
// mark): in either encoding a mark would hide a section or key, which a save, writing no marks,
// would then drop.
QByteArray withoutMarks(QByteArrayView bytes) {
    // Works line by line: marks are dropped only where a line starts, and each line is copied with
    // its end bytes, so "a=1\r\n" followed by a marked "[s]" becomes "a=1\r\n[s]".
    QByteArray kept;
    kept.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        // A loop, so several marks in a row all go.
        while (bytes.startsWith(utf8Bom))
            bytes = bytes.sliced(utf8Bom.size());
        qsizetype end = 0;
        while (end < bytes.size() && !isLineEnd(bytes[end]))
            ++end;
        // Takes the whole run of end bytes with the line, so the next pass always begins at the
        // start of a line.
        while (end < bytes.size() && isLineEnd(bytes[end]))
            ++end;
        kept += bytes.first(end);
        bytes = bytes.sliced(end);
    }
    return kept;
}

// Only one pair of matching quotes is removed: ` "a b" ` gives `a b`, `"a'` stays `"a'`, and `""`
// gives an empty value.
QString decodeValue(QStringView raw) {
    QStringView value = raw.trimmed();
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

// Quoted when reading would otherwise trim it or take its own quotes away.
QString encodeValue(const QString& value) {
    // An empty value stays unquoted; ` a` is written `" a"`, and `"x"` is written `""x""`, which
    // decodeValue reads back as `"x"`.
    const bool quotedAlready =
        value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    if (quotedAlready || value.trimmed().size() != value.size())
        return u'"' + value + u'"';
    return value;
}

void checkName(bool valid, const QString& what, const QString& name) {
    if (!valid)
        throw Error(format("Invalid INI %s name: \"%s\"", {what, name}));
}

} // namespace

// Lines without a key (comments, blanks) take no entry; the first line with each folded key is
// indexed.
void IniFile::Section::reindex() {
    keyIndex.clear();
    for (int i = 0; i < int(lines.size()); ++i) {
        if (!lines[i].key.isEmpty())
            indexFirst(keyIndex, caseFolded(lines[i].key), i);
    }
}

int IniFile::Section::indexOf(const QString& key) const {
    return keyIndex.value(caseFolded(key), -1);
}

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {
    // The unnamed leading section exists even for a missing file, so parse's m_sections.back() and
    // readSections' begin() + 1 are always valid.
    m_sections.emplace_back();
    QFile file(m_fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(format("Unable to read %s", {m_fileName}));
    const QByteArray bytes = file.readAll();
    // A successful open does not prove the whole file was read; a partial read must not be saved
    // back over the file.
    if (file.error() != QFileDevice::NoError)
        throw Error(format("Unable to read %s", {m_fileName}));
    const DecodedText decoded = decodeText(withoutMarks(bytes));
    m_encoding = decoded.format.encoding;
    parse(decoded.text);
}

void IniFile::parse(const QString& text) {
    // decodeText leaves "\n" as the only line end.
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        // The last line needs no "\n"; a text ending in "\n" yields no empty extra line, since the
        // loop stops at text.size().
        if (end < 0)
            end = text.size();
        const QString raw = text.mid(start, end - start);
        start = end + 1;

        const QStringView line = QStringView(raw).trimmed();
        // The name runs to the first "]" or the line end and is trimmed: "[ Main ] ; c" gives
        // "Main". The raw line stays as the header, so save() writes it unchanged.
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            Section section;
            section.name =
                line.sliced(1, (close < 0 ? line.size() : close) - 1).trimmed().toString();
            section.folded = caseFolded(section.name);
            section.header = raw;
            m_sections.push_back(std::move(section));
            continue;
        }
        Line entry{raw, {}, {}};
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 needs at least one character before "=", so "=x" and ";a=b" stay plain lines.
        if (!line.startsWith(u';') && eq > 0) {
            entry.key = line.first(eq).trimmed().toString();
            entry.value = decodeValue(line.sliced(eq + 1));
        }
        m_sections.back().lines.push_back(std::move(entry));
    }
    // Indexes are built once all lines are in; the section index is marked stale so the first
    // lookup builds it.
    for (Section& section : m_sections)
        section.reindex();
    m_sectionIndexValid = false;
}

int IniFile::indexOf(const QString& section) const {
    if (!m_sectionIndexValid) {
        m_sectionIndex.clear();
        // Starts at 1: the leading lines have no header and cannot be looked up by name.
        for (int i = 1; i < int(m_sections.size()); ++i)
            indexFirst(m_sectionIndex, m_sections[i].folded, i);
        m_sectionIndexValid = true;
    }
    return m_sectionIndex.value(caseFolded(section), -1);
}

const IniFile::Line* IniFile::find(const QString& section, const QString& key) const {
    const int at = indexOf(section);
    const int line = at < 0 ? -1 : m_sections[at].indexOf(key);
    return line < 0 ? nullptr : &m_sections[at].lines[line];
}

IniFile::Section& IniFile::sectionForWrite(const QString& name) {
    if (const int at = indexOf(name); at >= 0)
        return m_sections[at];
    checkName(!hasLineBreak(name) && !name.contains(u']') && name.trimmed() == name, "section",
              name);
    Section section;
    section.name = name;
    section.folded = caseFolded(name);
    section.header = u'[' + name + u']';
    // indexOf above has just rebuilt a stale index, so adding the one entry directly keeps it
    // complete.
    m_sectionIndex.insert(section.folded, int(m_sections.size()));
    m_sections.push_back(std::move(section));
    m_modified = true;
    return m_sections.back();
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Line* line = find(section, key);
    return line ? line->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const Line* line = find(section, key);
    if (!line)
        return def;
    // A value toInteger rejects gives the default instead of an error.
    try {
        return toInteger(line->value);
    } catch (const Error&) {
        return def;
    }
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    // The default goes in as 1 or 0, so a value that is not an integer still yields def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    QString text = readString(section, key, {});
    // Files from Windows may carry the user's decimal comma.
    if (!text.contains(u'.'))
        text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : def;
}

bool IniFile::canKeep(const QString& value) {
    return !hasLineBreak(value);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // It would come back without its mark, which a read skips at the start of a line.
    if (key.startsWith(QChar::ByteOrderMark))
        throw Error(
            format("The INI key name \"%s\" starts with U+FEFF, which reads as a mark", {key}));
    checkName(!key.isEmpty() && !key.contains(u'=') && !hasLineBreak(key) && key.trimmed() == key &&
                  !key.startsWith(u';') && !key.startsWith(u'['),
              "key", key);
    if (!canKeep(value))
        throw Error(format("The value of the INI key %s holds a line break", {key}));
    Section& target = sectionForWrite(section);
    if (const int existing = target.indexOf(key); existing >= 0) {
        Line& line = target.lines[existing];
        const QString text = line.key + u'=' + encodeValue(value);
        // Compared with the written form, so writing the same value to "A = 1" still rewrites it
        // as "A=1"; the line's own key spelling is kept.
        if (line.text != text) {
            line = Line{text, line.key, value};
            m_modified = true;
        }
        return;
    }
    // New keys follow the section's last line that is not blank, so blank separators stay put.
    auto at = target.lines.size();
    // With lines "a=1", "", "" the new key goes in at 1, ahead of the blanks.
    while (at > 0 && target.lines[at - 1].text.trimmed().isEmpty())
        --at;
    target.lines.insert(target.lines.begin() + at,
                        Line{key + u'=' + encodeValue(value), key, value});
    // Only an insert at the end leaves the other lines' positions unchanged; any earlier insert
    // shifts them and needs a full reindex.
    if (at + 1 == target.lines.size())
        target.keyIndex.insert(caseFolded(key), int(at));
    else
        target.reindex();
    m_modified = true;
}

void IniFile::writeInteger(const QString& section, const QString& key, qint64 value) {
    writeString(section, key, formatNumber(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    writeString(section, key, formatNumber(value));
}

QStringList IniFile::readSections() const {
    QStringList names;
    QSet<QString> seen;
    // Skips the leading lines; duplicate sections appear once, in the first one's spelling.
    for (auto it = m_sections.begin() + 1; it != m_sections.end(); ++it) {
        if (!seen.contains(it->folded)) {
            seen.insert(it->folded);
            names.append(it->name);
        }
    }
    return names;
}

QStringList IniFile::readSection(const QString& section) const {
    QStringList keys;
    for (const Entry& entry : readSectionValues(section))
        keys.append(entry.key);
    return keys;
}

QList<IniFile::Entry> IniFile::readSectionValues(const QString& section) const {
    QList<Entry> entries;
    const int at = indexOf(section);
    if (at < 0)
        return entries;
    const Section& found = m_sections[at];
    for (int i = 0; i < int(found.lines.size()); ++i) {
        const Line& line = found.lines[i];
        // Only the line the index points at counts, so later duplicates of a key are left out.
        if (!line.key.isEmpty() && found.indexOf(line.key) == i)
            entries.append(Entry{line.key, line.value});
    }
    return entries;
}

bool IniFile::sectionExists(const QString& section) const {
    return indexOf(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return find(section, key) != nullptr;
}

void IniFile::eraseSection(const QString& section) {
    const QString name = caseFolded(section);
    const auto removed = std::erase_if(
        m_sections, [&](const Section& s) { return !s.header.isNull() && s.folded == name; });
    if (removed == 0)
        return;
    m_sectionIndexValid = false;
    m_modified = true;
}

void IniFile::eraseSectionsByPrefix(const QString& prefix) {
    const QString folded = caseFolded(prefix);
    const auto removed = std::erase_if(m_sections, [&](const Section& s) {
        // An empty prefix matches every named section.
        return !s.header.isNull() && s.folded.startsWith(folded);
    });
    if (removed == 0)
        return;
    m_sectionIndexValid = false;
    m_modified = true;
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    if (!find(section, key))
        return;
    Section& target = m_sections[indexOf(section)];
    const QString name = caseFolded(key);
    // Removes every line with the key, duplicates included, unlike reads, which see only the
    // first; find() above ensured indexOf finds the section.
    std::erase_if(target.lines, [&](const Line& line) { return caseFolded(line.key) == name; });
    target.reindex();
    m_modified = true;
}

QString IniFile::text() const {
    QString text;
    for (const Section& section : m_sections) {
        // The leading section writes no header; each line ends in "\n", so a file without a final
        // newline gains one.
        if (!section.header.isNull())
            text += section.header + u'\n';
        for (const Line& line : section.lines)
            text += line.text + u'\n';
    }
    return text;
}

QByteArray IniFile::toUtf8() const {
    return text().toUtf8();
}

void IniFile::save() {
    TextFormat written{m_encoding};
    // encodeText may switch written.encoding, for instance to UTF-8 when Windows-1251 cannot carry
    // the text; the switch is kept for later saves.
    const QByteArray bytes = encodeText(text(), written);
    QSaveFile file(m_fileName);
    // The chain stops at the first failing step; without commit() the temporary file is discarded
    // and the old file stays.
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) &&
                       file.write(bytes) == bytes.size() && file.commit();
    if (!saved)
        throw Error(format("Unable to write to %s", {m_fileName}));
    // Encoding and modified state change only after a successful commit.
    m_encoding = written.encoding;
    m_modified = false;
}

} // namespace vx
