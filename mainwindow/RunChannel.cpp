#include "RunChannel.h"

#include "GuiThread.h"
#include "LoopShare.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vx {

namespace {

// A turn shows groups of steps for its share of a pass of the event loop (LoopShare): short enough
// that timers, input and painting come between turns, long enough that the lines go in with few
// insertions. The groups are small, so that a slow one (a loaded machine) overshoots the turn by
// little.
constexpr qsizetype stepsPerGroup = 256;
// A channel whose steps were all shown is looked at again after this long before the pump lets it
// go, so that a worker sending steadily is not woken for and does not wake the GUI for every few
// lines.
constexpr int idleLookMilliseconds = 5;

// The channels whose workers sent steps since the pump last looked, and whether a turn of the pump
// is posted. Workers take the mutex for a moment; the pump only tries it. One turn at most is
// posted at a time, whoever posts it: each turn that found more to show posts the next, so a second
// one posted alongside would stay for good and every pass of the event loop would run more turns.
struct PumpList {
    std::mutex mutex;
    std::vector<RunChannel*> channels;
    std::atomic<bool> posted = false;
};

PumpList& pumpList() {
    static PumpList list;
    return list;
}

void postPump(void (*pump)()) {
    if (pumpList().posted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pump] {
            // Cleared before the turn takes the list: a channel listed later posts a turn again.
            pumpList().posted = false;
            pump();
        },
        Qt::QueuedConnection);
}

// The channels whose calls the pump reached, in that order, each holding its call until a turn of
// their own runs it; and those whose question waits for the open one to close, in the order they
// came. GUI thread only.
struct HeldCalls {
    std::deque<QPointer<RunChannel>> channels;
    bool posted = false;
    std::deque<QPointer<RunChannel>> questions;
    bool questionPosted = false;
    // More than one only where a flush ran a question while another was open.
    int questionsOpen = 0;
};

// Posts a turn to the GUI thread unless one is posted already; the turn clears `posted` first.
void postTurnOnce(bool& posted, void (*turn)()) {
    if (std::exchange(posted, true))
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), turn, Qt::QueuedConnection);
}

HeldCalls& heldCalls() {
    static HeldCalls held;
    return held;
}

// Frees what the GUI thread hands it on a thread of its own: the thousands of lines a closed
// channel drops would hold the GUI thread in `free`, behind workers that keep the allocator busy.
// Made on first use; it never ends, as the process may end while it waits.
template <typename Garbage> class FreeingThread {
public:
    static void free(Garbage garbage) {
        static FreeingThread* const thread = [] {
            auto* made = new FreeingThread;
            std::thread([made] { made->serve(); }).detach();
            return made;
        }();
        {
            std::lock_guard lock(thread->m_mutex);
            thread->m_waiting.push_back(std::move(garbage));
        }
        thread->m_wake.notify_one();
    }

private:
    [[noreturn]] void serve() {
        for (;;) {
            std::vector<Garbage> freed;
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_waiting.empty(); });
            freed.swap(m_waiting);
            lock.unlock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Garbage> m_waiting;
};

} // namespace

struct RunChannel::PendingCall {
    const std::function<void()>* step;
    bool question;
    std::atomic<bool> done = false;
    bool ran = false;
    std::exception_ptr failure;
};

RunChannel::RunChannel(RunView& view, qsizetype capacity, QObject* parent)
    : QObject(parent), m_view(view), m_capacity(capacity) {}

RunChannel::~RunChannel() {
    close();
    PumpList& list = pumpList();
    std::lock_guard lock(list.mutex);
    std::erase(list.channels, this);
}

void RunChannel::addLine(const QString& text, bool isError) {
    enqueue({Step::Line, {text, isError}});
}

void RunChannel::addOutput(const QString& text, bool isError) {
    enqueue({Step::Output, {text, isError}});
}

void RunChannel::replaceLastLine(const QString& text, bool isError) {
    enqueue({Step::Replace, {text, isError}});
}

void RunChannel::progress(int pos, int max, const QString& comment) {
    enqueue({Step::Progress, {comment, false}, pos, max});
}

void RunChannel::enqueue(Step step) {
    // The GUI thread never waits for itself.
    if (!isGuiThread()) {
        for (;;) {
            const unsigned seen = m_progressed.load();
            if (m_closed || dropping() || m_unshown.load() < m_capacity)
                break;
            m_progressed.wait(seen);
        }
    }
    if (dropping() && dropStep(step.kind))
        return;
    SpentSteps spent;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_sent.push_back(std::move(step));
        ++m_sentCount;
        ++m_unshown;
        spent = takeSpent();
    }
    if (!m_pumpListed.exchange(true))
        listInPump();
}

bool RunChannel::call(const std::function<void()>& step, CallKind kind) {
    const bool question = kind == CallKind::Question;
    if (m_closed || (question && dropping()))
        return false;
    if (isGuiThread()) {
        flush();
        step();
        return true;
    }
    PendingCall pending{&step, question, false, false, nullptr};
    SpentSteps spent;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        m_sent.push_back({Step::Call, {}, 0, 0, &pending});
        ++m_sentCount;
        spent = takeSpent();
    }
    if (!m_pumpListed.exchange(true))
        listInPump();
    // Closing the channel marks a call that has not started as done; one that runs is waited for.
    for (;;) {
        const unsigned seen = m_progressed.load();
        if (pending.done)
            break;
        m_progressed.wait(seen);
    }
    // What was shown up to the call came back with it: a worker whose run ends here sends
    // nothing more that would free it.
    freeSpent();
    if (pending.failure)
        std::rethrow_exception(pending.failure);
    return pending.ran;
}

void RunChannel::listInPump() {
    PumpList& list = pumpList();
    {
        std::lock_guard lock(list.mutex);
        list.channels.push_back(this);
    }
    postPump(&RunChannel::pump);
}

void RunChannel::freeSpent() {
    SpentSteps spent;
    std::vector<Step> room;
    std::lock_guard lock(m_mutex);
    spent = takeSpent();
    // The list's room too: the run may end here.
    if (m_sent.empty())
        room.swap(m_sent);
}

RunChannel::SpentSteps RunChannel::takeSpent() {
    SpentSteps spent;
    for (std::size_t i = 0; i < m_spentLists; ++i)
        spent[i].swap(m_spent[i]);
    m_spentLists = 0;
    return spent;
}

void RunChannel::handBack(std::vector<Step>& shown) {
    if (shown.empty())
        return;
    if (m_spentLists < m_spent.size()) {
        m_spent[m_spentLists++].swap(shown);
        return;
    }
    // Only when the worker has not taken the last lists back for a while.
    std::vector<Step>& last = m_spent.back();
    last.insert(last.end(), std::make_move_iterator(shown.begin()),
                std::make_move_iterator(shown.end()));
    shown.clear();
}

void RunChannel::wakeWorker() {
    ++m_progressed;
    m_progressed.notify_all();
}

bool RunChannel::takeSent(bool wait) {
    if (m_takenNext < m_taken.size() || m_sentCount == 0)
        return true;
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (wait)
        lock.lock();
    else if (!lock.try_lock())
        return false;
    // The shown steps go back to the worker, which frees their texts: a free here would wait for
    // the worker's allocator whenever the worker holds it.
    handBack(m_taken);
    m_takenNext = 0;
    m_taken.swap(m_sent);
    m_sentCount = 0;
    return true;
}

bool RunChannel::hasSteps() const {
    return !m_heldCall && (m_takenNext < m_taken.size() || m_sentCount > 0);
}

RunChannel::Shown RunChannel::showGroup(bool wait) {
    if (m_closed || m_heldCall)
        return Shown::Done;
    if (!takeSent(wait))
        return Shown::Busy;
    // Lines are shown a group at a time; a call ends its group.
    qsizetype shown = 0;
    const bool drop = dropping();
    // The first step whose line m_lines holds.
    std::size_t linesFrom = m_takenNext;
    const auto showLines = [&] {
        if (m_lines.isEmpty())
            return;
        m_view.addLines(m_lines);
        // The texts go back to their steps, for the worker to free: moved, not shared, so that the
        // GUI thread writes no count of theirs.
        for (qsizetype next = 0; next < m_lines.size(); ++linesFrom) {
            Step& step = m_taken[linesFrom];
            if (step.kind == Step::Line || (step.kind == Step::Output && !drop))
                step.line = std::move(m_lines[next++]);
        }
        m_lines.resize(0);
    };
    const std::size_t end = std::min(m_taken.size(), m_takenNext + std::size_t(stepsPerGroup));
    if (m_takenNext == end)
        return Shown::Done;
    PendingCall* call = nullptr;
    while (m_takenNext < end && !call) {
        Step& step = m_taken[m_takenNext++];
        if (drop && dropStep(step.kind)) {
            ++shown;
            continue;
        }
        switch (step.kind) {
        case Step::Line:
        case Step::Output:
            if (m_lines.isEmpty())
                linesFrom = m_takenNext - 1;
            m_lines.append(std::move(step.line));
            break;
        case Step::Replace:
            showLines();
            m_view.replaceLastLine(step.line);
            break;
        case Step::Progress:
            showLines();
            m_view.showProgress(step.pos, step.max, step.line.text);
            break;
        case Step::Call:
            call = step.call;
            continue;
        }
        ++shown;
    }
    showLines();
    m_idleTurns = 0;
    m_unshown -= shown;
    if (call) {
        // The step may ask a question in an event loop of its own, which must find the pump
        // between two turns; so it runs after this turn, in a turn of calls.
        m_heldCall = call;
        heldCalls().channels.emplace_back(this);
        postCallTurn();
        return Shown::Done;
    }
    // A worker waiting for room goes on once half of it is free: woken less often, it sends more
    // at a time.
    if (m_unshown <= m_capacity / 2)
        wakeWorker();
    return Shown::More;
}

void RunChannel::postCallTurn() {
    postTurnOnce(heldCalls().posted, &RunChannel::runHeldCalls);
}

void RunChannel::runHeldCalls() {
    // A call that asks a question runs the event loop, and with it maybe this again: each call is
    // taken from the list before it runs.
    HeldCalls& held = heldCalls();
    held.posted = false;
    const LoopShare turn;
    while (!held.channels.empty() && !turn.over()) {
        const QPointer<RunChannel> channel = held.channels.front();
        held.channels.pop_front();
        if (channel)
            channel->runHeldCall();
    }
    if (!held.channels.empty())
        postCallTurn();
}

void RunChannel::postQuestionTurn() {
    postTurnOnce(heldCalls().questionPosted, &RunChannel::askWaitingQuestion);
}

void RunChannel::askWaitingQuestion() {
    // A question asked here returns before the next is taken, so questions never nest; those of
    // stopped runs are answered at once.
    HeldCalls& held = heldCalls();
    held.questionPosted = false;
    while (held.questionsOpen == 0 && !held.questions.empty()) {
        const QPointer<RunChannel> channel = held.questions.front();
        held.questions.pop_front();
        if (channel)
            channel->runHeldCall(true);
    }
}

void RunChannel::runHeldCall(bool questionsTurn) {
    PendingCall* call = m_heldCall;
    if (!call)
        return;
    if (call->question && !dropping()) {
        HeldCalls& held = heldCalls();
        // Between the answer to one question and the turn that asks the next, a question that
        // comes waits behind those that came before it.
        if (held.questionsOpen > 0 || (!questionsTurn && !held.questions.empty())) {
            held.questions.emplace_back(this);
            return;
        }
        // The calls reached after this one run in turns of their own while it is open.
        if (!held.channels.empty())
            postCallTurn();
    }
    m_heldCall = nullptr;
    runCall(*call);
    if (hasSteps() && !m_pumpListed.exchange(true))
        listInPump();
}

void RunChannel::runCall(PendingCall& call) {
    // A question of a stopped run is not shown: its worker goes on as if it was cancelled.
    const bool asks = call.question && !dropping();
    if (!call.question || asks) {
        HeldCalls& held = heldCalls();
        held.questionsOpen += asks;
        m_asking = asks;
        try {
            (*call.step)();
        } catch (...) {
            call.failure = std::current_exception();
        }
        call.ran = true;
        m_asking = false;
        held.questionsOpen -= asks;
        if (asks && !held.questions.empty())
            postQuestionTurn();
    }
    // The steps shown before the call go back to its worker, with their list when that is all,
    // and the worker frees them when it returns.
    if (m_takenNext > 0) {
        std::lock_guard lock(m_mutex);
        if (m_takenNext == m_taken.size()) {
            handBack(m_taken);
        } else {
            std::vector<Step> shown(std::make_move_iterator(m_taken.begin()),
                                    std::make_move_iterator(m_taken.begin() + m_takenNext));
            handBack(shown);
            m_taken.erase(m_taken.begin(), m_taken.begin() + m_takenNext);
        }
        m_takenNext = 0;
    }
    call.done = true;
    wakeWorker();
}

void RunChannel::pump() {
    // Channels kept from the last turn: their steps were not all shown, their worker held the lock,
    // or they were busy until lately. GUI thread only.
    static std::vector<QPointer<RunChannel>> kept;
    static QTimer* const idleLook = [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, &RunChannel::pump);
        return timer;
    }();
    idleLook->stop();
    const LoopShare turn;
    if (turn.none()) {
        postPump(&RunChannel::pump);
        return;
    }

    // Reused from turn to turn, so that a turn allocates nothing that a busy worker's allocator
    // could keep it waiting for.
    static std::vector<QPointer<RunChannel>> channels;
    static std::vector<QPointer<RunChannel>> busy;
    static quint64 turnNumber = 0;
    const quint64 thisTurn = ++turnNumber;
    channels.clear();
    channels.swap(kept);
    PumpList& list = pumpList();
    bool listTaken = false;
    if (std::unique_lock lock(list.mutex, std::try_to_lock); lock) {
        channels.insert(channels.end(), list.channels.begin(), list.channels.end());
        list.channels.clear();
        listTaken = true;
    }
    // In the order they came, each once; those kept come first, as they waited longest.
    std::erase_if(channels, [thisTurn](const QPointer<RunChannel>& channel) {
        return !channel || std::exchange(channel->m_listedInTurn, thisTurn) == thisTurn;
    });
    for (const QPointer<RunChannel>& channel : channels)
        ++channel->m_idleTurns;

    busy.assign(channels.begin(), channels.end());
    while (!busy.empty() && !turn.over()) {
        std::erase_if(busy, [&](const QPointer<RunChannel>& channel) {
            if (!channel || turn.over())
                return true;
            channel->m_visitedInTurn = thisTurn;
            return channel->showGroup() != Shown::More;
        });
    }
    busy.clear();
    // Those the turn did not reach go first next time.
    std::stable_partition(
        channels.begin(), channels.end(),
        [thisTurn](const QPointer<RunChannel>& c) { return c && c->m_visitedInTurn != thisTurn; });
    bool stepsLeft = !listTaken;
    for (const QPointer<RunChannel>& channel : channels) {
        if (!channel || channel->m_closed)
            continue;
        if (channel->hasSteps()) {
            stepsLeft = true;
            kept.push_back(channel);
        } else if (channel->m_idleTurns <= 1) {
            kept.push_back(channel);
        } else {
            // A worker that sent a step while the channel was still listed did not list it again.
            channel->m_pumpListed = false;
            if (channel->hasSteps() && !channel->m_pumpListed.exchange(true)) {
                stepsLeft = true;
                kept.push_back(channel);
            }
        }
    }
    if (stepsLeft)
        postPump(&RunChannel::pump);
    else if (!kept.empty())
        idleLook->start(idleLookMilliseconds);
}

void RunChannel::flush() {
    // Group after group: a call ends a group, runs here, and what follows it is shown too.
    while (!m_closed) {
        if (PendingCall* call = std::exchange(m_heldCall, nullptr))
            runCall(*call);
        else if (hasSteps())
            showGroup(true);
        else
            return;
    }
}

void RunChannel::close() {
    m_closed = true;
    struct Dropped {
        std::vector<Step> sent;
        std::vector<Step> taken;
        SpentSteps spent;
    } dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.sent.swap(m_sent);
        m_sentCount = 0;
        dropped.spent = takeSpent();
    }
    dropped.taken.swap(m_taken);
    // A call's worker may return as soon as it sees its call done: nothing touches it afterwards.
    for (auto step = dropped.taken.begin() + qsizetype(m_takenNext); step != dropped.taken.end();
         ++step)
        if (step->kind == Step::Call)
            step->call->done = true;
    m_takenNext = 0;
    m_unshown = 0;
    if (PendingCall* call = std::exchange(m_heldCall, nullptr))
        call->done = true;
    for (Step& step : dropped.sent)
        if (step.kind == Step::Call)
            step.call->done = true;
    wakeWorker();
    FreeingThread<Dropped>::free(std::move(dropped));
}

bool RunChannel::dropStep(Step::Kind kind) {
    m_dropped += kind == Step::Output;
    return kind == Step::Output || kind == Step::Progress;
}

void RunChannel::dropOutputWhenStopped(std::shared_ptr<const std::atomic<bool>> stop) {
    m_stop = std::move(stop);
}

} // namespace vx
