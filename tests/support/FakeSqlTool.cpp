/*
 * Sets up a temporary folder whose bin directory links "sqlcmd" and "isqlw" to the fake tool and
 * puts it first on PATH. Setters pass settings to the tool through environment variables, and
 * readers parse the files the tool wrote into the record folder. The settings must be made before
 * the code under test starts the tool. The destructor restores PATH and removes every setting.
 */
#include "FakeSqlTool.h"

#include <QDir>
#include <QFile>

namespace vx::test {

namespace {

// Every variable the destructor removes, including the record folder set by the constructor.
const char* const settings[] = {"VX_FAKE_TOOL_RECORD", "VX_FAKE_TOOL_OUTPUT",
                                "VX_FAKE_TOOL_SLEEP_MS", "VX_FAKE_TOOL_SIGNAL",
                                "VX_FAKE_TOOL_EXIT"};

// A missing or unreadable file yields an empty array, so the numeric readers give 0.
QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

FakeSqlTool::FakeSqlTool() : m_path(qgetenv("PATH")) {
    const QDir dir(m_dir.path());
    dir.mkdir(QStringLiteral("bin"));
    dir.mkdir(QStringLiteral("record"));
    for (const char* name : {"sqlcmd", "isqlw"})
        QFile::link(QStringLiteral(VX_FAKE_SQLTOOL), dir.filePath(QStringLiteral("bin/") + name));
    // ':' is the Unix PATH separator. Putting bin first makes its links win over any real tool.
    qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))) + ':' + m_path);
    qputenv("VX_FAKE_TOOL_RECORD", QFile::encodeName(dir.filePath(QStringLiteral("record"))));
}

FakeSqlTool::~FakeSqlTool() {
    // Processes started afterwards see the old PATH and none of these settings.
    qputenv("PATH", m_path);
    for (const char* name : settings)
        qunsetenv(name);
}

void FakeSqlTool::setOutput(const QByteArray& bytes) {
    const QString fileName = QDir(m_dir.path()).filePath(QStringLiteral("output"));
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    // The variable is set even if the write failed, leaving the tool an empty or missing source.
    qputenv("VX_FAKE_TOOL_OUTPUT", QFile::encodeName(fileName));
}

void FakeSqlTool::setExitCode(int code) {
    qputenv("VX_FAKE_TOOL_EXIT", QByteArray::number(code));
}

void FakeSqlTool::killItselfWith(int signal) {
    qputenv("VX_FAKE_TOOL_SIGNAL", QByteArray::number(signal));
}

void FakeSqlTool::sleepFor(int milliseconds) {
    qputenv("VX_FAKE_TOOL_SLEEP_MS", QByteArray::number(milliseconds));
}

QString FakeSqlTool::recordFile(const char* name) const {
    return QDir(m_dir.path()).filePath(QStringLiteral("record/") + QLatin1String(name));
}

bool FakeSqlTool::ran() const {
    // The pid file is written only by a run of the tool, since the constructor always sets the
    // record folder.
    return QFile::exists(recordFile("pid"));
}

QStringList FakeSqlTool::arguments() const {
    QStringList list;
    for (const QByteArray& argument : readAll(recordFile("arguments")).split('\0'))
        list << QString::fromUtf8(argument);
    // "a\0b\0" splits into "a", "b", "". With no file, [""] becomes an empty list.
    list.removeLast(); // after the last terminator
    return list;
}

std::optional<QString> FakeSqlTool::password() const {
    // Existence tells an unset password apart from an empty one.
    if (!QFile::exists(recordFile("password")))
        return std::nullopt;
    return QString::fromUtf8(readAll(recordFile("password")));
}

QByteArray FakeSqlTool::script() const {
    return readAll(recordFile("script"));
}

qint64 FakeSqlTool::pid() const {
    return readAll(recordFile("pid")).toLongLong();
}

int FakeSqlTool::niceness() const {
    return readAll(recordFile("nice")).toInt();
}

} // namespace vx::test
