/*
 * Reads, checks and writes script files on top of decodeText and encodeText. loadScript hands
 * decodeText a reader over the open file that seeks and reads on demand, and
 * loadScriptInBackground runs it on the global pool behind a promise. saveScript encodes into a
 * copy of the format, writes through QSaveFile and hands the format back only after the commit.
 * Every failure is raised as vx::Error naming the file's absolute path with Qt's reason.
 */
#include "ScriptFile.h"

#include "Errors.h"
#include "Format.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include <memory>

namespace vx {

namespace {

// The reason is the file's errorString at the moment of the call, so it names the step that
// failed: open, seek or read.
QString cannotOpen(const QString& fileName, const QFile& file) {
    return format(QStringLiteral("Cannot open file \"%s\". %s"),
                  {QFileInfo(fileName).absoluteFilePath(), file.errorString()});
}

} // namespace

ScriptText loadScript(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(cannotOpen(fileName, file));
    return decodeText(
        [&](qint64 offset, char* into, qsizetype size) {
            // A seek happens only when decodeText asks for a piece other than the next one, so
            // reading the file in order costs no seeks.
            if (file.pos() != offset && !file.seek(offset))
                throw Error(cannotOpen(fileName, file));
            qsizetype got = 0;
            // QFile::read may return fewer bytes than asked, so reading goes on until the piece is
            // full or the file ends. For example, a piece of 4096 bytes with 1000 bytes left
            // returns 1000, so a short piece means end of file.
            while (got < size) {
                const qint64 read = file.read(into + got, size - got);
                if (read < 0)
                    throw Error(cannotOpen(fileName, file));
                if (read == 0)
                    break;
                got += read;
            }
            return got;
        },
        file.size());
}

QString changesOnSave(const QString& fileName, const ScriptText& script) {
    QStringList changes;
    if (script.changes & ScriptText::MixedLineEnds) {
        // The style named is the line end that the decoded format holds, which a save writes for
        // every line.
        const QString style = script.format.lineEnd == "\r\n" ? QStringLiteral("CR LF")
                              : script.format.lineEnd == "\r" ? QStringLiteral("CR")
                                                              : QStringLiteral("LF");
        changes << format(LoadResString(&WP_MIXED_LINE_ENDS), {style});
    }
    if (script.changes & ScriptText::ParagraphSeparators)
        changes << LoadResString(&WP_PARAGRAPH_SEPARATORS);
    if (changes.isEmpty())
        return {};
    return format(LoadResString(&WP_SCRIPT_CHANGES_ON_SAVE),
                  {QFileInfo(fileName).absoluteFilePath(), changes.join(QStringLiteral("; "))});
}

QFuture<ScriptText> loadScriptInBackground(const QString& fileName) {
    // The promise is shared with the task so that it lives until the task finishes, after this
    // function has returned the future.
    auto promise = std::make_shared<QPromise<ScriptText>>();
    QFuture<ScriptText> future = promise->future();
    QThreadPool::globalInstance()->start([promise, fileName] {
        promise->start();
        try {
            promise->addResult(loadScript(fileName));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

void saveScript(const QString& fileName, const QString& text, ScriptFormat& scriptFormat) {
    // Encoding works on a copy, so the caller's format is left unchanged unless the file was
    // written and committed.
    ScriptFormat written = scriptFormat;
    const QByteArray bytes = encodeText(text, written);
    QSaveFile file(fileName);
    // A short write counts as a failure, and an uncommitted QSaveFile leaves the old file in
    // place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(format(QStringLiteral("Cannot create file \"%s\". %s"),
                           {QFileInfo(fileName).absoluteFilePath(), file.errorString()}));
    scriptFormat = written;
}

QString withScriptExtension(const QString& fileName) {
    // An empty name stays empty and any existing extension is kept: "query" becomes "query.sql",
    // while "query.txt" stays as it is.
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QStringLiteral(".sql");
}

} // namespace vx
