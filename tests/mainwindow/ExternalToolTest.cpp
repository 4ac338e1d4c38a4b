/*
 * Tests that a page hands its script to an external SQL tool and reports the tool's outcome in its
 * log. The driver runs a page's script lines on a worker, and the tool object records the
 * arguments, script, password, niceness and process it received. Cases cover connection and
 * authentication arguments, the password route, exit-code lines with their reasons, output files
 * in several encodings and line endings, stops before and during a run, a tool that cannot start,
 * and output-file read errors. Every test must leave the private temporary folder empty.
 */
#include "ExternalTool.h"
#include "FakeConnection.h"
#include "FakeSqlTool.h"
#include "GuiThread.h"
#include "PageDriver.h"
#include "ScriptedPrompter.h"
#include "uZybUtils.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>

using vx::LogLine;
using vx::test::red;

namespace {

// Pages running the stand-in tool, with their temporary files in a folder of the test's own.
class ExternalToolTest : public ::testing::Test {
protected:
    // Points the temporary root at this test's folder before any page runs. It also defaults to
    // trusted login, so tests that set no password expect -E and no password.
    ExternalToolTest() {
        SetTempRoot(m_tempRoot.path());
        page.ExecutorApp = QStringLiteral("sqlcmd");
        page.Login->SetTrusted(true);
    }
    // Runs after every test, whatever its outcome. The root is reset after the check, before the
    // folder itself is deleted with m_tempRoot.
    ~ExternalToolTest() override {
        EXPECT_EQ(QDir(GetTempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList())
            << "temporary files are removed in every outcome";
        SetTempRoot(QString());
    }

    // Declared first, so the folder exists before the other members are built and goes last.
    QTemporaryDir m_tempRoot;
    vx::test::FakeServer server; // no connection may be opened on this route
    vx::test::FakeSqlTool tool;
    vx::test::ScriptedPrompter prompter;
    vx::test::PageDriver driver;
    // A reference into the driver, so settings made here apply to the next run.
    TfSQLLoaderResult& page = driver.page;
};

TEST_F(ExternalToolTest, TheToolGetsTheScriptFileAndTheConnectionWithWindowsAuthentication) {
    ASSERT_TRUE(driver.run({"PRINT 1", "GO"}));

    const QStringList arguments = tool.arguments();
    // Nine arguments: five for the connection, then -i with the script and -o with the log file.
    ASSERT_EQ(arguments.size(), 9);
    EXPECT_EQ(arguments.mid(0, 5), QStringList({"-S", "srv1", "-d", "sales", "-E"}));
    EXPECT_EQ(arguments[5], "-i");
    EXPECT_EQ(arguments[7], "-o");
    const QString script = arguments[6];
    EXPECT_EQ(QFileInfo(script).absolutePath() + "/", GetTempDir());
    EXPECT_TRUE(QFileInfo(script).fileName().startsWith("vx_"));
    // The log file shares the script's stem; for example "vx_7.abc" gives "vx_7.log".
    EXPECT_EQ(arguments[8], script.chopped(4) + ".log");
    // Every script line, the last included, ends in CRLF.
    EXPECT_EQ(tool.script(), "PRINT 1\r\nGO\r\n");
    EXPECT_EQ(tool.password(), std::nullopt);
    // The tool does the work itself, so the program opens no connection of its own.
    EXPECT_TRUE(server.openedConnectionStrings().isEmpty());
}

TEST_F(ExternalToolTest, ThePasswordTravelsInTheEnvironmentNeverAmongTheArguments) {
    // Quotes, a space, a semicolon and option-shaped text would show any splitting or joining of
    // arguments.
    const QString password = QStringLiteral("p\"w d;x -o /tmp/evil");
    page.Login->SetTrusted(false);
    page.Login->SetServer("srv 1");
    page.Login->SetPassword(password);
    page.OnErrorMode = emStop;
    ASSERT_TRUE(driver.run({"PRINT 1"}));

    const QStringList arguments = tool.arguments();
    // "srv 1" stays one argument, and stop mode adds -b. The eleven arguments add the four file
    // arguments; no password argument is among them.
    EXPECT_EQ(arguments.mid(0, 7), QStringList({"-S", "srv 1", "-d", "sales", "-U", "sa", "-b"}));
    EXPECT_EQ(arguments.size(), 11);
    EXPECT_EQ(tool.password(), password);
    for (const QString& argument : arguments)
        EXPECT_FALSE(argument.contains("p\"w")) << argument.toStdString();
}

TEST_F(ExternalToolTest, TheToolRunsAtTheProgramsOwnPriority) {
    ASSERT_TRUE(driver.run({"PRINT 1"}));
    // Priority 0 means this process, so the tool must have neither raised nor lowered its
    // niceness.
    EXPECT_EQ(tool.niceness(), ::getpriority(PRIO_PROCESS, 0));
}

// The reason for the tool's exit code comes in the window's language, which its translator gave
// on the GUI thread: a worker may outlive the window.
TEST_F(ExternalToolTest, TheExitReasonIsTranslatedOnTheGuiThreadOnly) {
    ZybResProc().AddResString(&ZYB_ENOENT, "ZYB_ENOENT");
    bool russian = false, offGuiThread = false;
    // Records any translation made off the GUI thread and gives translated text only while the
    // flag is on.
    TZybLoadStringHandler handler([&](TZybResProc*, const QString& name, QString& text) {
        offGuiThread = offGuiThread || !vx::isGuiThread();
        if (russian && name == "ZYB_ENOENT")
            text = "Нет такого файла или каталога";
    });
    tool.setExitCode(2);
    // One run per language, so the log holds both runs in order.
    for (const bool language : {false, true}) {
        russian = language;
        page.ZybTranslator->SetActiveLanguage(language);
        ASSERT_TRUE(driver.run({"PRINT 1"}));
    }
    EXPECT_EQ(driver.log(), QList<LogLine>({red("Exit code: 2 (No such file or directory)"),
                                            {"Interrupted."},
                                            red("Код выхода: 2 (Нет такого файла или каталога)"),
                                            {"Прервано."}}));
    EXPECT_FALSE(offGuiThread);
}

// -b depends on the tool's file name, ignoring its path, letter case and extension, and appears
// only when stopping is requested.
TEST(SqlToolCommandTest, OnlySqlcmdStopsAtTheFirstErrorAndOnlyInStopMode) {
    ConnectionDefinition connection{"srv", "db", "u", "pw", false};
    EXPECT_TRUE(vx::sqlToolCommand("sqlcmd", connection, true, "s", "o").arguments.contains("-b"));
    EXPECT_TRUE(vx::sqlToolCommand("/opt/x/SQLCMD.exe", connection, true, "s", "o")
                    .arguments.contains("-b"));
    EXPECT_FALSE(
        vx::sqlToolCommand("sqlcmd", connection, false, "s", "o").arguments.contains("-b"));
    EXPECT_FALSE(vx::sqlToolCommand("isqlw", connection, true, "s", "o").arguments.contains("-b"));
}

// A null output means the tool writes no output file, while an empty array means an empty file. A
// signal of 0 means none.
struct ToolOutcome {
    const char* name;
    std::optional<QByteArray> output;
    int exitCode;
    int signal;
    QList<LogLine> log;
};

// Names the case in gtest messages in place of dumping its bytes.
void PrintTo(const ToolOutcome& outcome, std::ostream* out) {
    *out << outcome.name;
}

class ToolOutcomeTest : public ExternalToolTest,
                        public ::testing::WithParamInterface<ToolOutcome> {};

TEST_P(ToolOutcomeTest, TheExitCodeLineAndTheOutputFileGoIntoTheLog) {
    const ToolOutcome& outcome = GetParam();
    if (outcome.output)
        tool.setOutput(*outcome.output);
    tool.setExitCode(outcome.exitCode);
    if (outcome.signal)
        tool.killItselfWith(outcome.signal);
    ASSERT_TRUE(driver.run({"PRINT 1"}));

    EXPECT_EQ(driver.log(), outcome.log);
    // The exit-code line comes first in every case, so its colour tells whether the run succeeded.
    const bool success = !outcome.log.first().isError;
    EXPECT_EQ(page.Success, success);
    EXPECT_EQ(page.Completed, success);
}

// In "Success", CRLF, LF and a lone CR each end a line. The reason after each code is the system's
// error text for that number. A SIGTERM death is reported as 128 + 15 = 143.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ToolOutcomeTest,
    ::testing::Values(
        ToolOutcome{
            "Success",
            QByteArray("a\r\nb\nc\rd\n\xd0\xaf\r\n"),
            0,
            0,
            {{"Exit code: 0 (Success)"}, {"a"}, {"b"}, {"c"}, {"d"}, {"Я"}, {"Completed."}}},
        ToolOutcome{"Failure",
                    QByteArray("Msg 208\n"),
                    3,
                    0,
                    {red("Exit code: 3 (No such process)"), {"Msg 208"}, {"Interrupted."}}},
        ToolOutcome{
            "NoOutputFile", std::nullopt, 0, 0, {{"Exit code: 0 (Success)"}, {"Completed."}}},
        ToolOutcome{
            "EmptyOutputFile", QByteArray(), 0, 0, {{"Exit code: 0 (Success)"}, {"Completed."}}},
        ToolOutcome{"WindowsCodePage",
                    QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2"),
                    0,
                    0,
                    {{"Exit code: 0 (Success)"}, {"Привет"}, {"Completed."}}},
        ToolOutcome{"KilledBySignal",
                    std::nullopt,
                    0,
                    SIGTERM,
                    {red("Exit code: 143 (Terminated)"), {"Interrupted."}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The tool sleeps a minute, so only the stop can end it. The flag is set only once the tool is
// known to be running.
TEST_F(ExternalToolTest, AStopEndsTheRunningToolAtItsNextPoll) {
    tool.sleepFor(60000);
    driver.start({"PRINT 1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.ran(); }, 60000));
    page.Stopped = true;
    ASSERT_TRUE(driver.waitUntilFinished());

    EXPECT_EQ(driver.log(),
              QList<LogLine>({red("Exit code: 1 (Operation not permitted)"), {"Interrupted."}}));
    EXPECT_FALSE(page.Success);
    // Signal 0 only checks that the process exists, so a failure means it is gone.
    EXPECT_NE(::kill(pid_t(tool.pid()), 0), 0) << "the tool is gone";
}

// Without a start, no exit-code line is logged, only the interruption.
TEST_F(ExternalToolTest, APageStoppedBeforeItsStartNeverStartsTheTool) {
    page.Stopped = true;
    ASSERT_TRUE(driver.run({"PRINT 1"}));
    EXPECT_EQ(driver.log(), QList<LogLine>({{"Interrupted."}}));
    EXPECT_FALSE(tool.ran());
    EXPECT_FALSE(page.Success);
}

// The start error becomes a red line. Continue mode leaves Success true, but Completed stays
// false.
TEST_F(ExternalToolTest, AToolThatCannotStartIsAFailureHandledByTheErrorMode) {
    page.ExecutorApp = QStringLiteral("vx-no-such-tool");
    page.OnErrorMode = emContinue;
    ASSERT_TRUE(driver.run({"PRINT 1"}));
    EXPECT_EQ(driver.log(), QList<LogLine>({red("No such file or directory"), {"Interrupted."}}));
    EXPECT_TRUE(page.Success) << "Continue lets the sequential chain go on";
    EXPECT_FALSE(page.Completed);
}

TEST_F(ExternalToolTest, AnOutputFileThatCannotBeReadGivesOneRedLine) {
    const QString missing = QDir(m_tempRoot.path()).filePath("missing.log");
    QList<LogLine> log;
    const auto addLine = [&](const QString& text, bool isError) { log.append({text, isError}); };
    // A missing file adds nothing, just as in the run without an output file. The directory read
    // is the only one that logs an error, ending with its path.
    vx::LoadOutputFile(missing, addLine);
    vx::LoadOutputFile(m_tempRoot.path(), addLine);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].isError);
    EXPECT_TRUE(log[0].text.endsWith(": " + m_tempRoot.path())) << log[0].text.toStdString();
}

} // namespace
