/*
 * Builds the command line for a SQL Server client, runs it and reads back its output file.
 * sqlToolCommand() fills a ToolCommand, with the password going in the environment. runTool()
 * resolves the program through findExecutor() and starts it with every standard stream on the null
 * device. It then polls until the tool ends or a stop flag is set, and turns the ending into a
 * ToolExit. LoadOutputFile() passes the file named by -o to a callback one decoded line at a time.
 */
#include "ExternalTool.h"

#include "ConnectionDefinition.h"
#include "Cp1251.h"
#include "Errors.h"
#include "uZybUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

namespace vx {

namespace {

const QString passwordVariable = QStringLiteral("SQLCMDPASSWORD");
// Stop at the first error: the tool exits with a code other than 0.
const QString stopOnErrorSwitch = QStringLiteral("-b");

// Compares the name without its last suffix and ignoring case, so both "sqlcmd" and "SQLCMD.exe"
// match.
bool isSqlcmd(const QString& executor) {
    return QFileInfo(executor).completeBaseName().compare(QLatin1String("sqlcmd"),
                                                          Qt::CaseInsensitive) == 0;
}

// A fresh decoder per line keeps a bad line from affecting the next; the whole line falls back to
// Windows-1251 if any byte fails UTF-8.
QString outputLineText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? fromCp1251(bytes) : text;
}

} // namespace

QString findExecutor(const QString& program) {
    // A name with a slash is checked as given, relative to the current folder, with no PATH
    // search.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    const QString found = QStandardPaths::findExecutable(program);
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(program, {QStringLiteral("/opt/mssql-tools18/bin"),
                                                    QStringLiteral("/opt/mssql-tools/bin")});
}

ToolCommand sqlToolCommand(const QString& executor, const ConnectionDefinition& connection,
                           bool stopOnError, const QString& scriptFile, const QString& outputFile) {
    ToolCommand command{
        executor,
        {QStringLiteral("-S"), connection.server, QStringLiteral("-d"), connection.database},
        QProcessEnvironment::systemEnvironment()};
    if (connection.trusted) {
        command.arguments << QStringLiteral("-E");
        // Removed so that a value inherited from this process does not reach a tool using -E.
        command.environment.remove(passwordVariable);
    } else {
        command.arguments << QStringLiteral("-U") << connection.user;
        command.environment.insert(passwordVariable, connection.password);
    }
    // Other executors get the same arguments without -b.
    if (stopOnError && isSqlcmd(executor))
        command.arguments << stopOnErrorSwitch;
    command.arguments << QStringLiteral("-i") << scriptFile << QStringLiteral("-o") << outputFile;
    return command;
}

ToolExit runTool(const ToolCommand& command, const std::atomic<bool>& stop, int pollMilliseconds) {
    const QString program = findExecutor(command.program);
    if (program.isEmpty())
        throw Error(SysErrorMessage(ENOENT));
    QProcess process;
    process.setProgram(program);
    process.setArguments(command.arguments);
    process.setProcessEnvironment(command.environment);
    // A tool that asks for input must not wait for a terminal; pipes nobody reads would fill up.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // A timeout of -1 waits for the start without limit.
    if (!process.waitForStarted(-1))
        throw Error(process.errorString());
    // waitForFinished() also returns false when the process has already ended, so the state check
    // ends the loop then.
    while (!process.waitForFinished(pollMilliseconds) && process.state() != QProcess::NotRunning) {
        if (stop) {
            process.kill();
            process.waitForFinished(-1);
            return {1, SysErrorMessage(1), false};
        }
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        // After a crash QProcess reports the signal as the exit code.
        const int signal = process.exitCode();
        // Null for an unknown signal, in which case the number stands as the text.
        const char* description = sigdescr_np(signal);
        return {128 + signal,
                description ? trimmedSystemText(description) : QString::number(signal), false};
    }
    const int code = process.exitCode();
    // Success means code 0 only; any other code gets the system's text for that number.
    return {code, SysErrorMessage(code), code == 0};
}

void LoadOutputFile(const QString& fileName,
                    const std::function<void(const QString& text, bool isError)>& addLine) {
    // A missing file is not an error, since the tool may not have written one.
    if (!QFileInfo::exists(fileName))
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        addLine(file.errorString() + QStringLiteral(": ") + fileName, true);
        return;
    }
    while (!FileEof(file))
        addLine(outputLineText(FileReadLine(file)), false);
}

} // namespace vx
