/*
 * Platform helpers: launching programs, documents and addresses; system error texts in the
 * window's language; private temporary folders and files; line reading; text splitting; duration
 * formatting; message boxes; and find matching. ExecuteFile, and ShowHtmlHelp through it, go
 * through launchFile. launchFile expands environment references, starts an executable detached or
 * opens a document or address, and rewraps any vx::Error with the file's name. SysErrorMessage
 * chooses between a per-thread table installed by SystemReasonsOnThisThread, the translator on the
 * GUI thread and the plain system text. GetTempDir and GetTempFile share a root set by SetTempRoot
 * under a mutex, and message boxes run on the GUI thread through runOnGuiThread.
 */
#include "uZybUtils.h"

#include "Errors.h"
#include "Format.h"
#include "GuiThread.h"
#include "Launcher.h"
#include "Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// printf-style places for vx::format: the file name as given, then the reason.
const QString launchFailure = QStringLiteral("Ошибка запуска файла: %s (%s)");

// The common reasons with a translation: their error number, record, name and Russian text.
struct SystemReason {
    int error;
    const TResStringRec* record;
    const char* name;
    const char* russian;
};
// This one table feeds SystemReasonStrings, SystemReasonTranslations and translatedSystemReasons,
// so a reason added here reaches all three.
const SystemReason systemReasons[] = {
    {ENOENT, &ZYB_ENOENT, "ZYB_ENOENT", "Нет такого файла или каталога"},
    {EACCES, &ZYB_EACCES, "ZYB_EACCES", "Отказано в доступе"},
    {ENOSPC, &ZYB_ENOSPC, "ZYB_ENOSPC", "Нет места на устройстве"},
    {EROFS, &ZYB_EROFS, "ZYB_EROFS", "Файловая система доступна только для чтения"},
};

// The common reasons that a worker took with its run (SystemReasonsOnThisThread).
thread_local const QHash<int, QString>* threadReasons = nullptr;

// Replaces %NAME%, ${NAME} and $NAME with the variable's value. Example: with HOME=/home/u,
// "$HOME/x" becomes "/home/u/x", while "$HOMEDIR" looks up HOMEDIR, since the name runs as far as
// letters, digits and underscores go.
QString expandEnvironment(const QString& text) {
    static const QRegularExpression reference(QStringLiteral(
        R"(%([A-Za-z_][A-Za-z0-9_]*)%|\$\{([A-Za-z_][A-Za-z0-9_]*)\}|\$([A-Za-z_][A-Za-z0-9_]*))"));
    const auto environment = QProcessEnvironment::systemEnvironment();
    QString out;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // Exactly one of the three groups is set for a match, according to the form written.
        QString name = match.captured(1);
        if (name.isEmpty())
            name = match.captured(2);
        if (name.isEmpty())
            name = match.captured(3);
        // Copies the text before the match. A variable that is set but empty counts as known and
        // expands to nothing.
        out += text.mid(last, match.capturedStart() - last);
        // An unknown name stays as written, as the Windows shell leaves it.
        out += environment.contains(name) ? environment.value(name) : match.captured();
        last = match.capturedEnd();
    }
    return out + text.mid(last);
}

QString executablePath(const QString& fileName) {
    // A name with a slash is a path and must be an executable regular file; a bare name is
    // searched along PATH. Empty means no program, and launchFile then tries to open the name as a
    // document.
    if (fileName.contains(QLatin1Char('/'))) {
        const QFileInfo info(fileName);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(fileName);
}

bool looksLikeAddress(const QString& fileName) {
    // Needs two or more scheme characters before the colon, so "mailto:x" is an address while
    // "C:x" is not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(fileName).hasMatch();
}

// Example: 3723004 ms gives 1:2:03.004, with hours only when at least one, minutes unpadded,
// seconds in two digits and milliseconds in three; 61500 gives 1:01.500. Hours are not wrapped at
// a day.
QString durationText(qint64 ms) {
    QString text = vx::format(QStringLiteral(".%.3d"), {ms % 1000});
    text.prepend(vx::format(QStringLiteral(":%.2d"), {ms / 1000 % 60}));
    text.prepend(vx::format(QStringLiteral("%d"), {ms / 60000 % 60}));
    if (ms / 3600000 > 0)
        text.prepend(vx::format(QStringLiteral("%d:"), {ms / 3600000}));
    return text;
}

// Empty means the system's temporary path. Read and written only under tempRootLock.
QString tempRoot;
std::mutex tempRootLock;

QString launchFailureText(const QString& fileName, const QString& reason) {
    return vx::format(launchFailure, {fileName, reason});
}

// A document's opener that fails later names the file as a failure to start it does.
void openForLaunch(const QUrl& url, const QString& fileName) {
    OpenDocument(
        url, [fileName](const QString& reason) { ShowError(launchFailureText(fileName, reason)); });
}

void launchFile(const QString& fileName, const QString& verb, const QStringList& arguments) {
    const QString file = expandEnvironment(fileName);
    // An empty verb means open. Any other verb is ignored for programs and rejected for documents
    // and addresses.
    const QString action = verb.isEmpty() ? QStringLiteral("open") : verb;
    try {
        // Programs start detached with the arguments; documents and addresses open without them.
        if (const QString program = executablePath(file); !program.isEmpty()) {
            vx::launcher().startDetached(program, arguments);
        } else if (action != QLatin1String("open")) {
            throw vx::Error(QStringLiteral("the action \"%1\" is not supported").arg(action));
        } else if (looksLikeAddress(file)) {
            openForLaunch(QUrl(file), fileName);
        } else if (QFileInfo::exists(file)) {
            openForLaunch(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()), fileName);
        } else {
            // A path that neither runs nor exists reports the system's no-such-file text.
            throw vx::Error(vx::SysErrorMessage(ENOENT));
        }
    } catch (const vx::Error& e) {
        throw vx::Error(launchFailureText(fileName, e.message()));
    }
}

} // namespace

const QList<std::pair<const TResStringRec*, const char*>> SystemReasonStrings = [] {
    QList<std::pair<const TResStringRec*, const char*>> strings;
    for (const SystemReason& reason : systemReasons)
        strings.append({reason.record, reason.name});
    return strings;
}();

// Rows keyed by the reason's name, with the record's own text as English and the table's Russian.
const QList<TZybTranslation> SystemReasonTranslations = [] {
    QList<TZybTranslation> rows;
    for (const SystemReason& reason : systemReasons)
        rows.append({reason.name, reason.record->Text, reason.russian});
    return rows;
}();

namespace vx {

QString trimmedSystemText(const char* text) {
    QString message = QString::fromLocal8Bit(text);
    qsizetype end = message.size();
    // Strips trailing spaces and full stops, so "No such file or directory." loses its final dot
    // before it is set into a sentence.
    while (end > 0 && (message[end - 1].isSpace() || message[end - 1] == QLatin1Char('.')))
        --end;
    return message.left(end);
}

QHash<int, QString> translatedSystemReasons() {
    QHash<int, QString> texts;
    for (const SystemReason& reason : systemReasons) {
        // A window in English gives the record's own text: the system's wording stays, in
        // whatever language the system speaks.
        const QString text = LoadResString(reason.record);
        // Only a text changed from the record's own counts as a translation.
        if (text != QString::fromUtf8(reason.record->Text))
            texts.insert(reason.error, text);
    }
    return texts;
}

SystemReasonsOnThisThread::SystemReasonsOnThisThread(const QHash<int, QString>& reasons)
    : m_previous(std::exchange(threadReasons, &reasons)) {}

SystemReasonsOnThisThread::~SystemReasonsOnThisThread() {
    threadReasons = m_previous;
}

QString SysErrorMessage(int error) {
    char buffer[256];
    // This strerror_r returns a pointer that may point at a fixed text rather than the buffer, so
    // its return value is what is read.
    const QString system = trimmedSystemText(strerror_r(error, buffer, sizeof buffer));
    // A table installed on this thread wins, even on the GUI thread; reasons missing from it fall
    // back to the system text.
    if (threadReasons)
        return threadReasons->value(error, system);
    // The translator is the window's, which a worker may outlive.
    if (!isGuiThread())
        return system;
    return translatedSystemReasons().value(error, system);
}

} // namespace vx

void OpenDocument(const QUrl& url, const std::function<void(const QString& reason)>& failed) {
    // A false from openUrl throws the no-opener text here; a failure reported later reaches failed
    // with the nothing-opens text instead.
    if (!vx::launcher().openUrl(url, [failed] { failed(LoadResString(&ZYB_NOTHING_OPENS)); }))
        throw vx::Error(LoadResString(&ZYB_NO_OPENER));
}

void ExecuteFile(const QString& fileName, const QString& verb, const QString& parameters) {
    // Parameters are expanded first and then split like a command line, so -o "a b" becomes -o and
    // a b.
    launchFile(fileName, verb, QProcess::splitCommand(expandEnvironment(parameters)));
}

void ExecuteFile(const QString& fileName, const QStringList& arguments) {
    launchFile(fileName, QString(), arguments);
}

void ShowHtmlHelp(const QString& helpFolder, const QString& page) {
    // An empty page means index.htm in the folder, launched with the default verb and no
    // parameters.
    const QString name = page.isEmpty() ? QStringLiteral("index.htm") : page;
    ExecuteFile(QDir(helpFolder).filePath(name), QString(), QString());
}

void SetTempRoot(const QString& root) {
    std::lock_guard lock(tempRootLock);
    tempRoot = root;
}

QString GetTempDir() {
    QString root;
    {
        std::lock_guard lock(tempRootLock);
        // Copied under the lock, so the checks below run without holding it.
        root = tempRoot.isEmpty() ? QDir::tempPath() : tempRoot;
    }
    // One folder per effective user id inside the root, so users sharing the root never share a
    // folder.
    const QString folder = QDir(root).filePath(QStringLiteral("vornalex-%1").arg(geteuid()));
    const QByteArray path = QFile::encodeName(folder);
    // An existing folder is accepted here and checked below; any other mkdir failure throws with
    // the system's reason.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw vx::Error(vx::format(QStringLiteral("Unable to create the temporary folder %s (%s)"),
                                   {folder, vx::SysErrorMessage(errno)}));
    // A folder left by someone else, or a link, would let another user read or replace our files.
    struct stat info {};
    // lstat does not follow links, so a link fails the directory test. The folder must also belong
    // to this user and have no group or other permission bits. A new folder passes, since the
    // umask can only clear bits of 0700.
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0)
        throw vx::Error(
            vx::format(QStringLiteral("The temporary folder %s is not private"), {folder}));
    // The trailing slash lets callers append a file name directly.
    return folder + QLatin1Char('/');
}

QString GetTempFile(const QString& folder, const QString& prefix) {
    QString dir = folder.isEmpty() ? GetTempDir() : folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // At most three characters of the prefix, then up to four hex digits and .TMP.
    const QString stem = dir + prefix.left(3);
    // A random start spreads callers across names; the loop then walks 65536 steps from it,
    // wrapping at 0xFFFF.
    const quint32 start = QRandomGenerator::global()->bounded(0x10000u);
    for (quint32 i = 0; i < 0x10000; ++i) {
        // Example: start 0x1A2B gives prefix + "1A2B.TMP" first, then 0x1A2C with the low bit set,
        // 0x1A2D.
        const quint32 unique = ((start + i) & 0xFFFF) | 1; // never 0, as the system never uses it
        const QString name = stem + QString::number(unique, 16).toUpper() + QStringLiteral(".TMP");
        // O_EXCL makes creation fail with EEXIST when the name is taken, so an existing file is
        // never opened or overwritten; 0600 keeps the file to this user.
        const int fd = open(QFile::encodeName(name).constData(),
                            O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The empty file stays, holding the name for the caller.
            close(fd);
            return name;
        }
        if (errno != EEXIST)
            throw vx::Error(
                vx::format(QStringLiteral("Unable to create a temporary file in %s (%s)"),
                           {dir, vx::SysErrorMessage(errno)}));
    }
    // Every step found its name taken; this is reported as the system's already-exists reason.
    throw vx::Error(vx::format(QStringLiteral("Unable to create a temporary file in %s (%s)"),
                               {dir, vx::SysErrorMessage(EEXIST)}));
}

bool FileEof(QIODevice& file) {
    // Peeking leaves the byte unread; a read error also counts as the end.
    char byte;
    return file.peek(&byte, 1) != 1;
}

QByteArray FileReadLine(QIODevice& file) {
    // Looks ahead a block at a time: output files of external tools run to millions of lines.
    QByteArray line;
    char block[512];
    for (qint64 got; (got = file.peek(block, sizeof block)) > 0;) {
        // A line ends at CR, LF or NUL; the end character is consumed but not returned.
        const char* end = std::find_if(block, block + got,
                                       [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
        line.append(block, end - block);
        // No end in this block: consume all of it and look at the next.
        if (end == block + got) {
            file.skip(got);
            continue;
        }
        file.skip(end - block + 1);
        char next;
        // CR LF counts as one end. The LF is peeked from the device, so a pair split across two
        // blocks is still joined.
        if (*end == '\r' && file.peek(&next, 1) == 1 && next == '\n')
            file.skip(1);
        break;
    }
    // At the end of the device an empty line comes back, the same as for a blank line; FileEof
    // tells the two apart.
    return line;
}

// Appends without clearing list. Example with ",": "a,,b" adds a, an empty item and b; ",a" adds
// an empty item and a; "a,b," adds only a and b, since a trailing delimiter leaves no final item.
void SplitText(const QString& delimiter, const QString& text, QStringList& list) {
    if (text.isEmpty())
        return;
    if (delimiter.isEmpty()) {
        list.append(text);
        return;
    }
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype hit = text.indexOf(delimiter, position);
        if (hit < 0) {
            list.append(text.mid(position));
            return;
        }
        list.append(text.mid(position, hit - position));
        position = hit + delimiter.size();
    }
}

QString FormatMilliseconds(qint32 milliseconds) {
    // Widened first, so that the most negative count can be negated.
    const qint64 ms = milliseconds;
    if (ms < 0)
        return QLatin1Char('-') + durationText(-ms);
    return durationText(ms);
}

namespace {

void showBox(vx::PromptIcon icon, const QString& text) {
    // Every box is captioned with the application's title.
    vx::runOnGuiThread([&] { vx::prompter().show(icon, vx::applicationTitle(), text); });
}

bool isWordCharacter(QChar ch) {
    // ASCII letters and digits only: an underscore or a non-ASCII letter counts as a word
    // boundary.
    const char16_t c = ch.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

void ShowInfo(const QString& text) {
    showBox(vx::PromptIcon::Information, text);
}

void ShowError(const QString& text) {
    showBox(vx::PromptIcon::Error, text);
}

bool AskOkCancel(const QString& question) {
    bool answer = false;
    vx::runOnGuiThread([&] {
        answer =
            vx::prompter().askOkCancel(vx::PromptIcon::Question, vx::applicationTitle(), question);
    });
    return answer;
}

bool TextMatchesFind(const QString& text, const QString& findText, vx::TFindOptions options) {
    if (text.isEmpty() || findText.isEmpty())
        return false;
    // Character-by-character folding keeps lengths equal, unlike full-text upper-casing.
    const Qt::CaseSensitivity sensitivity =
        options.testFlag(vx::frMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool wholeWord = options.testFlag(vx::frWholeWord);
    for (qsizetype hit = text.indexOf(findText, 0, sensitivity); hit >= 0;
         hit = text.indexOf(findText, hit + 1, sensitivity)) {
        // Without whole words, the first hit is enough.
        if (!wholeWord)
            return true;
        const qsizetype end = hit + findText.size();
        // Example: "cat" in "concat cat" with whole words: the hit at 3 follows n and is skipped;
        // the hit at 7 follows a space and ends the text, so it matches.
        const bool startsWord = hit == 0 || !isWordCharacter(text[hit - 1]);
        const bool endsWord = end == text.size() || !isWordCharacter(text[end]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
