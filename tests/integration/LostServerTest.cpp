#include "BatchCanceller.h"
#include "FakeConnection.h"
#include "QtPrinting.h"
#include "ServerSession.h"
#include "StallingRelay.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace vx;
using namespace vx::test;

// Batches that the server does not finish: the runner reports an error, goes on as told and never
// hangs or crashes.

namespace {

// A server of its own for each test, as some tests stop it.
class LostServer : public ::testing::Test {
protected:
    static std::unique_ptr<tdsserver::TestServer> startServer() {
        auto server = std::make_unique<tdsserver::TestServer>();
        server->createDatabase("shop", "CREATE TABLE items(id int, name nvarchar(20));"
                                       "INSERT INTO items VALUES(1, 'tea');");
        return server;
    }

    std::unique_ptr<tdsserver::TestServer> server = startServer();
    std::unique_ptr<OdbcConnection> connection = openConnection(*server, "shop");
    RecordingRunner session{*connection, continueOnError};
};

TEST_F(LostServer, BatchOverTheCommandTimeoutFailsAndTheNextOneRuns) {
    connection->setCommandTimeout(1);
    EXPECT_TRUE(session.run({"WAITFOR DELAY '00:00:10'", "GO", "SELECT name FROM items"}));
    EXPECT_EQ(session.output(),
              QStringList({"E(Timeout expired,0,1)", "M(name\t)", "M(----\t)", "M(tea\t)"}));
}

TEST_F(LostServer, ConnectionDroppedBetweenResultsFailsThisBatchAndTheNext) {
    EXPECT_TRUE(session.run({"SELECT id FROM items", "SHUTDOWN WITH NOWAIT", "GO", "PRINT 'x'"}));
    EXPECT_EQ(session.output(),
              QStringList({"M(id\t)", "M(--\t)", "M(1\t)", "E(Unexpected EOF from the server,0,1)",
                           "E(Communication link failure,0,1)"}));
}

TEST_F(LostServer, ServerGoneBetweenBatchesIsACommunicationLinkFailureAtOnce) {
    EXPECT_TRUE(session.run({"PRINT 'one'"}));
    server->stop();
    EXPECT_TRUE(session.run({"PRINT 'two'", "GO", "PRINT 'three'"}));
    EXPECT_EQ(session.output(), QStringList({"E(Communication link failure,0,1)",
                                             "E(Communication link failure,0,1)"}));
}

TEST_F(LostServer, ServerStoppedInTheMiddleOfALargeResult) {
    server->createBenchTable("shop", "big", 200000);
    qint64 lines = 0;
    session.runner.OnMessage = [&](QObject*, const QString&) {
        if (++lines == 100)
            server->stop();
    };
    EXPECT_TRUE(session.run({"SELECT * FROM big", "GO", "SELECT 1"}));
    EXPECT_LT(lines, 200002);
    EXPECT_EQ(session.output(), QStringList({"E(Unexpected EOF from the server,0,1)",
                                             "E(Communication link failure,0,1)"}));
}

// A cancel from another thread while the reader is between two rows and the server no longer
// answers returns at once (the driver's own would read what the server still owes, on the
// cancelling thread: the window's, on a Stop); the reader's next row fails instead.
TEST_F(LostServer, ACancelBetweenRowsReturnsAtOnceAndTheNextRowFails) {
    server->createBenchTable("shop", "big", 200000);
    StallingRelay relay(server->port());
    auto relayed = odbcConnection();
    relayed->setCommandTimeout(3);
    relayed->open("Data Source=" + relay.dataSource() +
                  ";Initial Catalog=shop;User ID=sa;Password=pw");
    std::unique_ptr<RecordSet> records =
        relayed->execute("SELECT id, name FROM big", ExecuteMode::Records);
    ASSERT_TRUE(records && !records->eof());
    relay.freeze();

    QElapsedTimer cancelling;
    cancelling.start();
    std::thread([&, batch = relayed->runningBatch()] { relayed->cancel(batch); }).join();
    EXPECT_LT(cancelling.elapsed(), 1000) << "the cancel waited for the server";
    try {
        while (!records->eof())
            records->moveNext();
        ADD_FAILURE() << "the result was read to its end";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlState(), "HY008");
    }
}

// A cancel belongs to the batch it was asked for: served once that batch has ended, it leaves
// the next one alone; and one stuck on a server that does not answer keeps no other connection's
// cancel waiting.
TEST_F(LostServer, ACancelReachesOnlyItsBatchAndWaitsForNoOtherConnections) {
    std::unique_ptr<RecordSet> records =
        connection->execute("SELECT name FROM items", ExecuteMode::Records);
    const Connection::BatchNumber ended = connection->runningBatch();
    records = connection->execute("SELECT name FROM items", ExecuteMode::Records);
    connection->cancel(ended);
    ASSERT_FALSE(records->eof());
    EXPECT_EQ(std::get<QString>(records->value(0)), "tea");

    FakeServer fake;
    fake.respond("SELECT 1", FakeBatch().result({{"n", adInteger, 4}}, {{qint64(1)}}));
    std::promise<void> stuckInCancel, serverAnswers;
    fake.whileCancelling([&stuckInCancel, answer = serverAnswers.get_future().share()] {
        stuckInCancel.set_value();
        answer.wait();
    });
    const std::shared_ptr<Connection> stuck = fake.connect();
    stuck->open("Data Source=frozen");
    const std::unique_ptr<RecordSet> stuckRecords = stuck->execute("SELECT 1");
    cancelInBackground(stuck);
    stuckInCancel.get_future().wait();

    const std::shared_ptr<Connection> waiting = openConnection(*server, "shop");
    auto waitfor = std::async(std::launch::async, [&] {
        try {
            waiting->execute("WAITFOR DELAY '00:00:04'");
            return QString("none: the WAITFOR ran to its end");
        } catch (const DbError& e) {
            return e.sqlState();
        }
    });
    while (!waiting->runningBatch() &&
           waitfor.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    }
    cancelInBackground(waiting);
    EXPECT_EQ(waitfor.get(), "HY008");
    serverAnswers.set_value();
    stuck->close();
}

} // namespace
