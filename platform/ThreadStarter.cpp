/*
 * Queues requests to start QThreads and serves them one at a time, in order, on a single detached
 * std::thread, so a caller never makes a thread itself. startInBackground appends a request under
 * the mutex and wakes the server. serve takes the front request and a copy of the current maker
 * under that lock, then starts the thread outside it. A non-zero error posts the failure callback
 * as a queued call to the application object. setThreadMaker replaces the maker under the same
 * mutex, so it applies from the next request taken.
 */
#include "ThreadStarter.h"

#include <QCoreApplication>
#include <QThread>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace vx {

namespace {

// QThread gives no reason when it cannot make a thread; the system's is this one.
int startThread(QThread& thread) {
    thread.start();
    // A thread that started and already ended counts as started; only a thread that is neither
    // running nor finished reports EAGAIN.
    return thread.isRunning() || thread.isFinished() ? 0 : EAGAIN;
}

struct StartQueue {
    struct Request {
        QThread* thread;
        std::function<void(int)> failed;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request> waiting;
    ThreadMaker maker;

    [[noreturn]] void serve() {
        for (;;) {
            Request next;
            ThreadMaker make;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !waiting.empty(); });
                next = std::move(waiting.front());
                waiting.pop_front();
                // Copying the maker lets it run outside the lock, so a setThreadMaker call during
                // a slow start does not change that start.
                make = maker;
            }
            // The lock is released here, so callers can queue more requests while one start
            // blocks.
            const int error = make ? make(*next.thread) : startThread(*next.thread);
            if (error != 0)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [failed = std::move(next.failed), error] { failed(error); },
                    Qt::QueuedConnection);
        }
    }
};

StartQueue& startQueue() {
    // Never freed: the thread that serves it is never joined.
    static StartQueue* const queue = [] {
        auto* made = new StartQueue;
        std::thread([made] { made->serve(); }).detach();
        return made;
    }();
    return *queue;
}

} // namespace

void startInBackground(QThread* thread, std::function<void(int error)> failed) {
    StartQueue& queue = startQueue();
    {
        std::lock_guard lock(queue.mutex);
        queue.waiting.push_back({thread, std::move(failed)});
    }
    queue.wake.notify_one();
}

void setThreadMaker(ThreadMaker maker) {
    StartQueue& queue = startQueue();
    std::lock_guard lock(queue.mutex);
    queue.maker = std::move(maker);
}

} // namespace vx
