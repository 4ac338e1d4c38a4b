#include "BatchCanceller.h"

#include "DataAccess.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vx {

namespace {

struct CancelQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::weak_ptr<Connection>> waiting;

    [[noreturn]] void serve() {
        for (;;) {
            std::weak_ptr<Connection> next;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !waiting.empty(); });
                next = std::move(waiting.front());
                waiting.pop_front();
            }
            if (const std::shared_ptr<Connection> connection = next.lock())
                connection->cancel();
        }
    }
};

CancelQueue& cancelQueue() {
    // Never freed: the thread that serves it is never joined.
    static CancelQueue* const queue = [] {
        auto* made = new CancelQueue;
        std::thread([made] { made->serve(); }).detach();
        return made;
    }();
    return *queue;
}

} // namespace

void cancelInBackground(const std::shared_ptr<Connection>& connection) {
    CancelQueue& queue = cancelQueue();
    {
        std::lock_guard lock(queue.mutex);
        for (const std::weak_ptr<Connection>& waiting : queue.waiting)
            if (!waiting.owner_before(connection) && !connection.owner_before(waiting))
                return;
        queue.waiting.emplace_back(connection);
    }
    queue.wake.notify_one();
}

} // namespace vx
