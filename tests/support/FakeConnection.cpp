/*
 * Serves scripted replies to batches so tests can drive database code without a server. FakeServer
 * maps each batch text, with trailing whitespace removed, to a FakeBatch and logs every open,
 * execute and cancel under one mutex. FakeConnection::execute asks the server for the answer and
 * wraps it in a FakeRecordSet. The record set walks the steps in order: messages go to the
 * connection's message list, failures throw DbError, actions run, and results are read row by row.
 * Each execute gets a new batch number that stays running until its record set is destroyed. A
 * cancel for that number makes the next row entry throw.
 */
#include "FakeConnection.h"

#include "GuiThread.h"

namespace vx::test {

FakeBatch& FakeBatch::result(QList<FieldInfo> fields, QList<Row> rows) {
    Result result;
    result.fields = std::move(fields);
    result.rows = std::move(rows);
    m_steps.append(std::move(result));
    return *this;
}

// Rows are not stored. Only their count is kept, and the generator fills a row when value() first
// asks for it.
FakeBatch& FakeBatch::generatedResult(QList<FieldInfo> fields, qint64 rowCount,
                                      RowGenerator generator) {
    Result result;
    result.fields = std::move(fields);
    result.generatedRows = rowCount;
    result.generator = std::move(generator);
    m_steps.append(std::move(result));
    return *this;
}

// An empty Result still counts as a result, so start() returns true. It has no fields and is at
// eof at once.
FakeBatch& FakeBatch::noColumns() {
    m_steps.append(Result{});
    return *this;
}

// Searches backwards for the latest Result, skipping any messages, errors or actions added after
// it. With no Result it changes nothing.
FakeBatch& FakeBatch::failAfterRows(qint64 rows, const QString& text, int nativeError) {
    for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
        if (auto* result = std::get_if<Result>(&*it)) {
            result->failAfter = rows;
            result->failText = text;
            result->failNativeError = nativeError;
            break;
        }
    return *this;
}

FakeBatch& FakeBatch::message(const QString& text) {
    m_steps.append(Message{text});
    return *this;
}

FakeBatch& FakeBatch::error(const QString& text, int nativeError) {
    m_steps.append(Failure{text, nativeError});
    return *this;
}

FakeBatch& FakeBatch::action(std::function<void()> step) {
    m_steps.append(std::move(step));
    return *this;
}

namespace {

// Walks a scripted batch the way a driver walks the server's reply.
class FakeRecordSet : public RecordSet {
public:
    // m_result points into m_batch's steps, so the record set must own its copy and never change
    // its list.
    FakeRecordSet(FakeConnection& connection, Connection::BatchNumber number, FakeBatch batch)
        : m_connection(connection), m_number(number), m_batch(std::move(batch)) {}
    // Clears the connection's running batch only if no later batch has replaced it.
    ~FakeRecordSet() override { m_connection.ended(m_number); }

    // Moves to the first result; false when the batch has none.
    bool start() { return advance(0); }

    // Reads the whole reply without handing out anything but messages and errors.
    void drain() {
        if (!start())
            return;
        do {
            while (!eof())
                moveNext();
        } while (nextRecordset());
    }

    int fieldCount() const override { return m_result ? int(m_result->fields.size()) : 0; }
    const FieldInfo& field(int index) const override { return m_result->fields.at(index); }

    bool eof() override { return !m_result || m_row >= rowCount(); }

    // Generated values are cached per row, so reading three columns of row 5 calls the generator
    // once. Setting m_generatedRow to -1 on each new result forces the first read to generate.
    const FieldValue& value(int index) override {
        if (eof())
            throw DbError("Either BOF or EOF is True, or the current record has been deleted.");
        if (m_result->generator) {
            if (m_generatedRow != m_row) {
                m_values.resize(m_result->fields.size());
                m_result->generator(m_row, m_values);
                m_generatedRow = m_row;
            }
            return m_values.at(index);
        }
        return m_result->rows.at(m_row).at(index);
    }

    void moveNext() override {
        if (eof())
            return;
        ++m_row;
        // Runs even when the move lands one past the last row, so a pending cancel or failAfter
        // can still fire there.
        enterRow();
    }

    bool nextRecordset() override {
        // After a failure or cancel m_step is set past the end, so this returns false.
        if (m_step >= m_batch.steps().size())
            return false;
        return advance(m_step + 1);
    }

    void limitValueLength(int, int) override {}

private:
    qint64 rowCount() const {
        return m_result->generator ? m_result->generatedRows : m_result->rows.size();
    }

    void enterRow() {
        if (m_connection.cancelled(m_number)) {
            m_result = nullptr;
            m_step = m_batch.steps().size();
            throw DbError(QStringLiteral("Operation canceled"), "HY008", 0);
        }
        // With failAfter 3 and 3 rows, reaching row 3 (past the last) throws. With failAfter 5 and
        // 3 rows it never fires. With failAfter 0 it fires as soon as advance enters the result.
        if (m_result->failAfter >= 0 && m_row >= m_result->failAfter && m_row <= rowCount()) {
            // Keeps the result for the throw's arguments. Ending m_step makes every later
            // nextRecordset() return false.
            const FakeBatch::Result* failed = m_result;
            m_result = nullptr;
            m_step = m_batch.steps().size();
            throw DbError(failed->failText, "42000", failed->failNativeError);
        }
    }

    // Consumes messages, actions and errors in order until it reaches the next result or the end.
    bool advance(qsizetype from) {
        m_result = nullptr;
        for (m_step = from; m_step < m_batch.steps().size(); ++m_step) {
            const FakeBatch::Step& step = m_batch.steps().at(m_step);
            if (const auto* result = std::get_if<FakeBatch::Result>(&step)) {
                m_result = result;
                m_row = 0;
                m_generatedRow = -1;
                enterRow();
                return true;
            }
            if (const auto* message = std::get_if<FakeBatch::Message>(&step)) {
                m_connection.addMessage(message->text);
            } else if (const auto* failure = std::get_if<FakeBatch::Failure>(&step)) {
                m_step = m_batch.steps().size();
                throw DbError(failure->text, "42000", failure->nativeError);
            } else {
                // The only remaining alternative is the action.
                std::get<std::function<void()>>(step)();
            }
        }
        return false;
    }

    FakeConnection& m_connection;
    const Connection::BatchNumber m_number;
    FakeBatch m_batch;
    qsizetype m_step = 0;
    const FakeBatch::Result* m_result = nullptr;
    qint64 m_row = 0;
    qint64 m_generatedRow = -1;
    FakeBatch::Row m_values;
};

// Only trailing whitespace is dropped: "SELECT 1\n  " becomes "SELECT 1", but leading spaces stay
// significant.
QString batchKey(const QString& batch) {
    qsizetype end = batch.size();
    while (end > 0 && batch.at(end - 1).isSpace())
        --end;
    return batch.left(end);
}

} // namespace

FakeServer::FakeServer() {
    // While the server lives, createConnection() yields FakeConnections bound to it. The
    // destructor clears the factory again.
    setConnectionFactory([this] { return connect(); });
}

FakeServer::~FakeServer() {
    setConnectionFactory({});
}

void FakeServer::respond(const QString& batch, FakeBatch answer) {
    std::lock_guard lock(m_mutex);
    // A second answer for the same key replaces the first.
    m_answers.insert(batchKey(batch), std::move(answer));
}

void FakeServer::setDatabases(const QStringList& names) {
    QList<FakeBatch::Row> rows;
    for (const QString& name : names)
        rows.append({name});
    respond(databaseListQuery, FakeBatch().result({{"name", adVarWChar, 128}}, rows));
}

void FakeServer::failOpen(const QString& message) {
    std::lock_guard lock(m_mutex);
    m_openFailure = message;
}

std::unique_ptr<Connection> FakeServer::connect() {
    return std::make_unique<FakeConnection>(*this);
}

QList<FakeServer::Execution> FakeServer::executions() const {
    std::lock_guard lock(m_mutex);
    return m_executions;
}

QStringList FakeServer::batches() const {
    QStringList result;
    // Copies under the lock through executions(), then builds the list unlocked.
    for (const Execution& execution : executions())
        result << execution.batch;
    return result;
}

QStringList FakeServer::openedConnectionStrings() const {
    std::lock_guard lock(m_mutex);
    return m_openedStrings;
}

int FakeServer::openConnections() const {
    std::lock_guard lock(m_mutex);
    return m_openConnections;
}

int FakeServer::cancelRequests() const {
    std::lock_guard lock(m_mutex);
    return m_cancelRequests;
}

int FakeServer::cancelRequestsOnGuiThread() const {
    std::lock_guard lock(m_mutex);
    return m_cancelRequestsOnGuiThread;
}

void FakeServer::whileCancelling(std::function<void()> step) {
    std::lock_guard lock(m_mutex);
    m_whileCancelling = std::move(step);
}

int FakeServer::newConnectionNumber() {
    std::lock_guard lock(m_mutex);
    return ++m_connections;
}

void FakeServer::opening(const QString& connectionString) {
    std::lock_guard lock(m_mutex);
    m_openedStrings << connectionString;
    // The string is recorded even on failure, but the open count is not raised.
    if (!m_openFailure.isEmpty())
        throw DbError(m_openFailure, "08001", 0);
    ++m_openConnections;
}

void FakeServer::closing() {
    std::lock_guard lock(m_mutex);
    --m_openConnections;
}

FakeBatch FakeServer::answer(int connection, const QString& batch, ExecuteMode mode) {
    std::lock_guard lock(m_mutex);
    m_executions.append({connection, batch, mode});
    // An unscripted batch gets an empty FakeBatch: start() fails and execute returns null.
    return m_answers.value(batchKey(batch));
}

FakeConnection::FakeConnection(FakeServer& server)
    : m_server(server), m_number(server.newConnectionNumber()) {}

FakeConnection::~FakeConnection() {
    close();
}

void FakeConnection::open(const QString& connectionString) {
    // Reopening closes first, so the server's open count is not counted twice.
    close();
    m_server.opening(connectionString);
    m_open = true;
}

void FakeConnection::close() {
    if (m_open)
        m_server.closing();
    m_open = false;
}

std::unique_ptr<RecordSet> FakeConnection::execute(const QString& batch, ExecuteMode mode) {
    if (!m_open)
        throw DbError("The connection is not open.", "08003", 0);
    m_messages.clear();
    // Batch numbers start at 1; 0 means nothing is running.
    m_running = ++m_lastBatch;
    auto records =
        std::make_unique<FakeRecordSet>(*this, m_running, m_server.answer(m_number, batch, mode));
    if (mode == ExecuteMode::NoRecords) {
        // The record set is destroyed on return, which calls ended() and clears m_running.
        records->drain();
        return nullptr;
    }
    if (!records->start())
        return nullptr;
    return records;
}

QStringList FakeConnection::takeMessages() {
    return std::exchange(m_messages, {});
}

void FakeConnection::cancel(BatchNumber batch) {
    // A cancel for a batch that has ended is counted but not marked. m_cancelled is compared by
    // equality, so a later batch with a new number is unaffected.
    if (batch == m_running)
        m_cancelled = batch;
    std::function<void()> step;
    {
        std::lock_guard lock(m_server.m_mutex);
        ++m_server.m_cancelRequests;
        // The bool adds 0 or 1.
        m_server.m_cancelRequestsOnGuiThread += isGuiThread();
        // The step is copied under the lock and run after it is released. It may then call the
        // server's getters, which take the same non-recursive mutex.
        step = m_server.m_whileCancelling;
    }
    if (step)
        step();
}

void FakeConnection::ended(BatchNumber batch) {
    // Resets only if m_running still holds this batch.
    m_running.compare_exchange_strong(batch, 0);
}

} // namespace vx::test
