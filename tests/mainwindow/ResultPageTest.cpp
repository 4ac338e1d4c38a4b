/*
 * Checks TfSQLLoaderResult, the page that runs a script against a server in a worker thread and
 * shows its progress as log lines. PageDriver owns the page, starts a script, waits for its end
 * and reads back the log and the count of finishes; FakeServer answers each batch with a set reply
 * and records batches, connection strings, open connections and cancel requests; ScriptedPrompter
 * records the questions asked in error mode Ask. The tests cover a successful run, error modes,
 * failing and asked-for connections, stops at each point of a run, re-execution, the tools button,
 * translated texts, a full queue dropped on a stop, and pages freed while their worker runs.
 */
#include "FakeConnection.h"
#include "Format.h"
#include "GuiThread.h"
#include "LetGoThreads.h"
#include "ModalDriver.h"
#include "PageDriver.h"
#include "ScriptedPrompter.h"
#include "TextFit.h"
#include "ThreadStarter.h"
#include "uTZybTranslator.h"
#include "uZybUtils.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using vx::LogLine;
using vx::test::ErrorModeCase;
using vx::test::errorModeCaseName;
using vx::test::errorModeCases;
using vx::test::FakeBatch;
using vx::test::red;

namespace {

const QString loginFailed = QStringLiteral("Login failed for user 'sa'.");
const QString badObject = QStringLiteral("Invalid object name 'x'.");

// The fake server comes first: the page makes its connection from it.
class ResultPageTest : public ::testing::Test {
protected:
    // Replies are keyed by the batch's text; "bad" answers with an error, so threeBatches puts one
    // failing batch between two good ones. A test can respond again to change a reply.
    ResultPageTest() {
        server.respond("PRINT 'one'", FakeBatch().message("one"));
        server.respond("bad", FakeBatch().error(badObject));
        server.respond("PRINT 'three'", FakeBatch().message("three"));
    }

    // A worker let go by a freed page uses the fake server until it ends.
    ~ResultPageTest() override { EXPECT_TRUE(vx::waitForThreadsLetGo(std::chrono::minutes(1))); }

    QList<vx::test::ScriptedPrompter::Prompt> questions() const { return prompter.prompts(); }

    vx::test::FakeServer server;
    vx::test::ScriptedPrompter prompter;
    vx::test::PageDriver driver;
    // page refers into driver, so it is valid for the whole fixture's life.
    TfSQLLoaderResult& page = driver.page;
};

// "GO" lines split the script into three batches.
const QStringList threeBatches = {"PRINT 'one'", "GO", "bad", "GO", "PRINT 'three'"};

TEST_F(ResultPageTest, ASuccessfulRunShowsTheConnectedLineTheOutputAndCompleted) {
    EXPECT_TRUE(page.stTime->text().isEmpty());
    // The lowercase "go" ends the last batch like "GO" does.
    ASSERT_TRUE(driver.run({"PRINT 'one'", "GO", "PRINT 'three'", "go"}));

    EXPECT_EQ(driver.log(),
              QList<LogLine>({{"Connected srv1"}, {"one"}, {"three"}, {"Completed."}}));
    EXPECT_TRUE(page.Success);
    EXPECT_TRUE(page.Completed);
    EXPECT_EQ(driver.finishes, 1);
    EXPECT_TRUE(page.Thread.isNull());
    EXPECT_TRUE(page.aReExecute->isEnabled());
    EXPECT_EQ(server.openConnections(), 0) << "the page's connection is closed after its run";
    // The string is built from the driver's login, srv1, sales, sa and secret.
    EXPECT_EQ(server.openedConnectionStrings().value(0),
              "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv1;"
              "Initial Catalog=sales;User ID=sa;Password=secret");
    EXPECT_EQ(page.pb1->value(), 0);
    // The bar's maximum is the script's four lines, and its value is back to 0 once the run ends.
    EXPECT_EQ(page.pb1->maximum(), 4);
    EXPECT_EQ(page.stComment->text(), "");
    // The time is minutes, two-digit seconds and three-digit milliseconds, e.g. "0:01.234".
    EXPECT_TRUE(
        QRegularExpression("^\\d+:\\d\\d\\.\\d\\d\\d$").match(page.stTime->text()).hasMatch())
        << page.stTime->text().toStdString();
}

TEST_F(ResultPageTest, WithoutPrintMessagesOnlyConnectionErrorAndFinalLinesShow) {
    // With print messages off, "one" and "three" vanish; the error still shows in red, followed by
    // an empty plain line, and Continue mode lets the run reach "Completed.".
    page.PrintMessages = false;
    page.OnErrorMode = emContinue;
    ASSERT_TRUE(driver.run(threeBatches));
    EXPECT_EQ(driver.log(),
              QList<LogLine>({{"Connected srv1"}, red(badObject), {""}, {"Completed."}}));
}

TEST_F(ResultPageTest, AnAbortErrorStopsTheScriptInEveryMode) {
    // An error whose text is "ABORT" replaces the reply to "bad"; even in Continue mode the run
    // ends as interrupted and asks nothing.
    server.respond("bad", FakeBatch().error("ABORT"));
    page.OnErrorMode = emContinue;
    ASSERT_TRUE(driver.run(threeBatches));
    EXPECT_EQ(driver.log().last(), LogLine{"Interrupted."});
    EXPECT_TRUE(questions().isEmpty());
}

// The GUI thread makes no thread: mapping a stack waits for the memory-map lock, which busy
// workers keep taking. A page whose worker's thread cannot be made fails with the system's reason;
// a worker whose page let it go, stopped while its thread was on its way, is freed then.
TEST_F(ResultPageTest, AWorkerThreadIsMadeOffTheGuiThreadAndOneThatCannotBeFailsThePage) {
    std::atomic<bool> madeOnTheGuiThread = false;
    std::atomic<bool> refuse = true;
    // The maker runs in place of making the worker's thread: it notes whether it ran on the GUI
    // thread, blocks while refuse is false, then returns EAGAIN, so no thread is made.
    vx::setThreadMaker([&](QThread&) {
        madeOnTheGuiThread = madeOnTheGuiThread || vx::isGuiThread();
        while (!refuse)
            QThread::msleep(5);
        return EAGAIN;
    });
    ASSERT_TRUE(driver.run({"PRINT 'one'"}));
    // The first run fails at once with the system's text for EAGAIN in red, followed by
    // "Interrupted.".
    EXPECT_EQ(driver.log(), QList<LogLine>({red(vx::SysErrorMessage(EAGAIN)), {"Interrupted."}}));
    EXPECT_FALSE(page.Completed);
    EXPECT_TRUE(page.Thread.isNull());
    EXPECT_TRUE(page.aReExecute->isEnabled());

    // Now the maker blocks: the stop ends the page as interrupted while the worker still waits for
    // its thread, and letting the maker return frees that worker, which waitForThreadsLetGo waits
    // for.
    refuse = false;
    driver.start({"PRINT 'one'"});
    page.Stopped = true;
    ASSERT_TRUE(driver.waitUntilFinished());
    EXPECT_EQ(driver.log().last(), LogLine{"Interrupted."});
    refuse = true;
    EXPECT_TRUE(vx::waitForThreadsLetGo(std::chrono::seconds(30)));
    // An empty maker brings back the usual way of making threads for later tests.
    vx::setThreadMaker({});
    EXPECT_FALSE(madeOnTheGuiThread);
}

class ConnectionFailureTest : public ResultPageTest,
                              public ::testing::WithParamInterface<ErrorModeCase> {};

// A page that never ran its script is interrupted, whatever the sequential chain does next.
TEST_P(ConnectionFailureTest, ThePageIsInterruptedWhileTheChainFollowsTheErrorMode) {
    // setErrorMode sets the page's mode and, in Ask, the prompter's answer; with the login
    // failing, no batch is ever sent, Success follows whether the chain goes on, and a question is
    // asked only when the case has an answer, its text being SErrorContinue with the login error.
    const ErrorModeCase& c = GetParam();
    driver.setErrorMode(c, prompter);
    server.failOpen(loginFailed);
    ASSERT_TRUE(driver.run(threeBatches));

    EXPECT_EQ(driver.log(),
              QList<LogLine>({{"Connecting srv1..."}, red(loginFailed), {"Interrupted."}}));
    EXPECT_FALSE(page.Completed);
    EXPECT_EQ(page.Success, c.goesOn);
    EXPECT_EQ(questions().size(), c.answer ? 1 : 0);
    if (c.answer) {
        EXPECT_EQ(questions()[0].text, vx::format(SErrorContinue, {loginFailed}));
    }
    EXPECT_TRUE(server.batches().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, ConnectionFailureTest, errorModeCases(), errorModeCaseName);

TEST_F(ResultPageTest, WithoutTheRightsCheckNoRightsQueryIsSent) {
    ASSERT_TRUE(driver.run({"PRINT 'one'"}));
    // Only the script's batch is sent, with "\r\n" after its line.
    EXPECT_EQ(server.batches(), QStringList{"PRINT 'one'\r\n"});
}

TEST_F(ResultPageTest, WithoutAutomaticConnectionTheLoginWindowAsksForTheConnection) {
    setLoginArguments({"vornalex"});
    page.AutoConnect = false;
    // The callback fills in srv9 and presses OK, so the connection made names srv9 rather than the
    // driver's srv1.
    vx::test::onNextModalOf<TfCrfLogin>([](TfCrfLogin* dialog) {
        dialog->eServer->setText("srv9");
        dialog->bOk->click();
    });
    ASSERT_TRUE(driver.run({"PRINT 'one'"}));
    EXPECT_EQ(driver.log(), QList<LogLine>({{"Connected srv9"}, {"one"}, {"Completed."}}));
    EXPECT_TRUE(server.openedConnectionStrings().value(0).contains("Data Source=srv9;"));
}

// Parallel pages get their connection without a login window; one made later shows it.
TEST_F(ResultPageTest, APageGivenItsConnectionAloneRunsOnItAndALaterLoginWindowShowsIt) {
    TfSQLLoaderResult alone;
    alone.AutoConnect = true;
    alone.Login.setDefinition({"srv7", "db7", "u7", "p7", false});
    alone.ZybScriptRunner->Script = {"PRINT 'one'"};
    alone.StartRun();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alone.Finished; }, 60000));
    // made() staying null shows no login window was built for the run; the reads through -> below
    // then see the server, database, user and password that were given.
    EXPECT_EQ(alone.Login.made(), nullptr);
    EXPECT_EQ(server.openedConnectionStrings().value(0),
              "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv7;"
              "Initial Catalog=db7;User ID=u7;Password=p7");
    EXPECT_EQ(QStringList({alone.Login->GetServer(), alone.Login->GetDatabase(),
                           alone.Login->GetUser(), alone.Login->GetPassword()}),
              QStringList({"srv7", "db7", "u7", "p7"}));
}

TEST_F(ResultPageTest, GivingUpTheLoginInterruptsTheRunWithoutAnErrorLine) {
    setLoginArguments({"vornalex"});
    page.AutoConnect = false;
    // Cancelling the login ends the run after its "Connecting" line, with no red line and Success
    // false.
    vx::test::onNextModalOf<TfCrfLogin>([](TfCrfLogin* dialog) { dialog->bCancel->click(); });
    ASSERT_TRUE(driver.run({"PRINT 'one'"}));
    EXPECT_EQ(driver.log(), QList<LogLine>({{"Connecting srv1..."}, {"Interrupted."}}));
    EXPECT_FALSE(page.Success);
}

TEST_F(ResultPageTest, APageStoppedBeforeItsStartConnectsButRunsNothing) {
    // A page already stopped still connects, then sends no batch.
    page.Stopped = true;
    ASSERT_TRUE(driver.run(threeBatches));
    EXPECT_EQ(driver.log(), QList<LogLine>({{"Connecting srv1..."}, {"Interrupted."}}));
    EXPECT_TRUE(server.batches().isEmpty());
    EXPECT_FALSE(page.Success);
}

// The chain keeps the outcome a stopped run had, but the page shows that its script did not end.
// A message that comes once the run is stopped ends its batch unshown.
TEST_F(ResultPageTest, AStopDuringTheScriptEndsItAtTheNextBatchAsInterrupted) {
    // The action runs while the first batch is served and sets the stop; "one" is not shown, no
    // later batch is sent, Success stays true, Completed false, and the connection is closed.
    server.respond("PRINT 'one'",
                   FakeBatch().message("one").action([this] { page.Stopped = true; }));
    ASSERT_TRUE(driver.run(threeBatches));
    EXPECT_EQ(driver.log(), QList<LogLine>({{"Connected srv1"}, {"Interrupted."}}));
    EXPECT_EQ(server.batches(), QStringList{"PRINT 'one'\r\n"});
    EXPECT_TRUE(page.Success);
    EXPECT_FALSE(page.Completed);
    EXPECT_EQ(server.openConnections(), 0);
}

TEST_F(ResultPageTest, AStopCancelsTheRunningBatchWhoseFailureThenStaysSilent) {
    // The action sets the stop, then waits up to 60 seconds (6000 × 10 ms) for a cancel request;
    // the batch then fails with "Operation canceled", which must neither show nor ask. The cancel
    // must be requested off the GUI thread.
    server.respond("PRINT 'one'", FakeBatch()
                                      .action([this] {
                                          page.Stopped = true;
                                          for (int i = 0; i < 6000 && !server.cancelRequests(); ++i)
                                              QThread::msleep(10);
                                      })
                                      .error("Operation canceled"));
    ASSERT_TRUE(driver.run(threeBatches));
    EXPECT_GT(server.cancelRequests(), 0);
    EXPECT_EQ(server.cancelRequestsOnGuiThread(), 0);
    EXPECT_EQ(driver.log(), QList<LogLine>({{"Connected srv1"}, {"Interrupted."}}));
    EXPECT_TRUE(questions().isEmpty()) << "in mode Ask a shown failure would ask";
}

TEST_F(ResultPageTest, ReexecuteClearsTheLogRunsAgainAndReportsNoEnd) {
    ASSERT_TRUE(driver.run({"PRINT 'one'"}));
    QList<bool> running;
    QObject::connect(&page, &TfSQLLoaderResult::runningChanged,
                     [&](bool isRunning) { running << isRunning; });
    // Re-execution runs in full although Stopped was set before it, and connects to srv2, the
    // server changed just before.
    page.Stopped = true;
    page.Login->SetServer("srv2");
    page.aReExecute->trigger();
    // While the run is on, re-execution is disabled and the page is not finished.
    EXPECT_FALSE(page.aReExecute->isEnabled());
    EXPECT_FALSE(page.Finished);
    ASSERT_TRUE(driver.waitUntilFinished());

    EXPECT_EQ(driver.log(), QList<LogLine>({{"Connected srv2"}, {"one"}, {"Completed."}}));
    EXPECT_TRUE(page.ReExecuted);
    // The re-run adds no finish to the driver's count, yet runningChanged still reports true, then
    // false.
    EXPECT_EQ(driver.finishes, 1);
    EXPECT_EQ(running, QList<bool>({true, false})) << "the main window still learns of its end";
    EXPECT_TRUE(page.aReExecute->isEnabled());
}

TEST_F(ResultPageTest, TheToolsButtonShowsOnlyWithAToolsHandlerAndCallsIt) {
    // Wide enough for every button: the bar lays them out once shown.
    page.resize(800, 300);
    page.show();
    const auto buttonShown = [this] {
        QApplication::processEvents();
        const QWidget* button = page.ActionToolBar1->widgetForAction(page.aTools);
        return button && button->isVisible();
    };
    ASSERT_TRUE(driver.run({"PRINT 'one'"}));
    // Without an OnTools handler, neither the action nor its tool-bar button shows.
    EXPECT_FALSE(page.aTools->isVisible());
    EXPECT_FALSE(buttonShown());

    QList<QObject*> senders;
    // With a handler set, the next run shows both, and triggering the action calls the handler
    // with the page as sender.
    page.OnTools = [&](QObject* sender) { senders << sender; };
    ASSERT_TRUE(driver.run({"PRINT 'one'"}));
    EXPECT_TRUE(page.aTools->isVisible());
    EXPECT_TRUE(buttonShown());
    page.aTools->trigger();
    EXPECT_EQ(senders, QList<QObject*>{&page});
}

class ResultPageTexts : public ResultPageTest, public testing::WithParamInterface<const char*> {};

TEST_P(ResultPageTexts, APageOfAParallelRunShowsItsWholeTexts) {
    page.ZybTranslator->SetLanguageByName(GetParam());
    page.ZybTranslator->ApplyLanguage();
    page.aTools->setVisible(true);
    // A fixed 435 × 500 page with the tools button shown, filled by a run of threeBatches, must
    // show every text whole.
    page.resize(435, 500);
    page.show();
    ASSERT_TRUE(driver.run(threeBatches));
    QApplication::processEvents();
    const QStringList clipped = vx::test::clippedTexts(&page);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ResultPageTexts, testing::Values("English", "Russian"));

TEST_F(ResultPageTest, TheFinalLinesFollowThePageLanguage) {
    page.ZybTranslator->SetLanguageByName("Russian");
    page.ZybTranslator->ApplyLanguage();
    EXPECT_EQ(page.aReExecute->text(), "Выполнить повторно");
    EXPECT_EQ(page.stTime->toolTip(), "Времени прошло");
    // In Stop mode the "bad" batch ends the run, so the last line is the Russian "Interrupted.".
    page.OnErrorMode = emStop;
    ASSERT_TRUE(driver.run(threeBatches));
    EXPECT_EQ(driver.log().first(), LogLine{"Подсоединение произведено srv1"});
    EXPECT_EQ(driver.log().last(), LogLine{"Прервано."});
}

TEST_F(ResultPageTest, ARunThatCannotStartEndsAsAFailedRun) {
    QList<bool> running;
    QObject::connect(&page, &TfSQLLoaderResult::runningChanged,
                     [&](bool isRunning) { running << isRunning; });
    // FailRun reports the start and end of a run through runningChanged, counts one finish, and
    // logs the reason in red, then "Interrupted.".
    page.FailRun("'maybe' is not a valid boolean value");
    EXPECT_EQ(running, QList<bool>({true, false}));
    EXPECT_TRUE(page.Finished);
    EXPECT_FALSE(page.Success);
    EXPECT_EQ(driver.finishes, 1);
    EXPECT_EQ(driver.log(),
              QList<LogLine>({red("'maybe' is not a valid boolean value"), {"Interrupted."}}));
}

struct DropCase {
    const char* language;
    const char* note; // a pattern of the line, capturing the count
    const char* interrupted;
};

// gtest then names a DropCase by its language alone in its messages.
void PrintTo(const DropCase& c, std::ostream* out) {
    *out << c.language;
}

class ResultPageStopTest : public ResultPageTest, public testing::WithParamInterface<DropCase> {};

// A stop reaches a page whose queue is full: what was not shown yet is dropped and counted in one
// line in the page's language, and the page ends as interrupted.
TEST_P(ResultPageStopTest, AStopDropsTheLinesNotShownYetAndSaysHowMany) {
    const DropCase& c = GetParam();
    page.ZybTranslator->SetLanguageByName(c.language);
    page.ZybTranslator->ApplyLanguage();
    constexpr qint64 rows = 60000;
    std::atomic<qint64> made = 0;
    server.respond("SELECT n FROM t",
                   FakeBatch().generatedResult({{"n", vx::adInteger, 10}}, rows,
                                               [&](qint64 row, FakeBatch::Row& values) {
                                                   values[0] = row;
                                                   made = row + 1;
                                               }));
    ASSERT_TRUE(driver.run({"SELECT n FROM t"}));
    // Connecting, then header and dashes and a line a row; a page keeps the logs of its runs.
    const qsizetype before = driver.log().size();
    // The first run of 60000 rows adds three lines before the rows and one final line: 60004
    // lines.
    ASSERT_EQ(before, 3 + rows + 1);

    made = 0;
    driver.start({"SELECT n FROM t"});
    // Nothing is shown meanwhile: the worker fills its queue (2,000 steps) and waits for room.
    while (made < 1500)
        QThread::msleep(5);
    QThread::msleep(100);
    page.Stopped = true;
    ASSERT_TRUE(driver.waitUntilFinished());

    const QList<LogLine> log = driver.log();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.last(), LogLine{c.interrupted});
    const QRegularExpressionMatch note = QRegularExpression(c.note).match(log[log.size() - 2].text);
    ASSERT_TRUE(note.hasMatch()) << testing::PrintToString(log.mid(log.size() - 3));
    // The stop ended the batch: the worker sent the rows made before it, but for the one it may
    // have read once it saw the stop.
    EXPECT_NEAR(log.size() - 2 - before + note.captured(1).toLongLong(), 3 + made, 1)
        << "shown and dropped";
    EXPECT_GT(note.captured(1).toLongLong(), 0);
    EXPECT_FALSE(page.Completed);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ResultPageStopTest,
    testing::Values(DropCase{"English", "^Lines not shown: (\\d+) \\(the run was stopped\\)\\.$",
                             "Interrupted."},
                    DropCase{"Russian",
                             "^Не показано строк: (\\d+) \\(выполнение остановлено\\)\\.$",
                             "Прервано."}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.language); });

// A freed page does not wait: its worker stops on its own, closes its connection and goes.
TEST_F(ResultPageTest, AFreedRunningPageLetsItsWorkerFinishAlone) {
    auto* running = new TfSQLLoaderResult;
    running->AutoConnect = true;
    // 2000 batches keep the worker busy well past the delete; fewer than 2000 sent shows it
    // stopped early.
    for (int i = 0; i < 2000; ++i)
        running->ZybScriptRunner->Script << "PRINT 'one'"
                                         << "GO";
    running->StartRun();
    // The QPointer becomes null once the worker object is destroyed, which is what the wait
    // watches for.
    const QPointer<TSQLLoaderThread> worker = running->Thread;
    delete running;
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 60000));
    EXPECT_LT(server.batches().size(), 2000);
    EXPECT_EQ(server.openConnections(), 0);
}

TEST_F(ResultPageTest, AFreedPageCancelsTheBatchItsWorkerRuns) {
    std::atomic<bool> inBatch = false;
    server.respond("PRINT 'one'", FakeBatch()
                                      .action([&] {
                                          inBatch = true;
                                          for (int i = 0; i < 6000 && !server.cancelRequests(); ++i)
                                              QThread::msleep(10);
                                      })
                                      .error("Operation canceled"));
    auto* running = new TfSQLLoaderResult;
    running->AutoConnect = true;
    running->ZybScriptRunner->Script << "PRINT 'one'";
    running->StartRun();
    // The page is freed only once the worker is inside the batch, so a cancel request must come
    // from the delete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(inBatch); }, 60000));
    delete running;
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.cancelRequests() > 0; }, 60000));
}

// The login window stays with a worker that asks for the connection, and goes with it; the page
// freed, the window never shows.
TEST_F(ResultPageTest, AFreedPageWhoseWorkerAsksForTheLoginDoesNotLock) {
    setLoginArguments({"vornalex"});
    auto* running = new TfSQLLoaderResult;
    running->AutoConnect = false;
    running->ZybScriptRunner->Script << "PRINT 'one'";
    // The login window is taken before the start; the wait ends only once both the worker and that
    // window have been destroyed.
    const QPointer<TfCrfLogin> login = running->Login.window();
    running->StartRun();
    const QPointer<TSQLLoaderThread> worker = running->Thread;
    delete running;
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull() && login.isNull(); }, 60000));
}

} // namespace
