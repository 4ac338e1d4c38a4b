#include "BatchCanceller.h"

#include "DataAccess.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace vx {

namespace {

using namespace std::chrono_literals;

// How long every thread may be busy before another is made, and how long one may stay idle.
constexpr auto growAfter = 5ms;
constexpr auto idleEnd = 10s;

struct Request {
    std::weak_ptr<Connection> connection;
    Connection::BatchNumber batch;

    bool isFor(const std::shared_ptr<Connection>& other, Connection::BatchNumber otherBatch) const {
        return batch == otherBatch && !connection.owner_before(other) &&
               !other.owner_before(connection);
    }
};

class CancelPool {
public:
    CancelPool() {
        std::thread([this] { keep(); }).detach();
    }

    void add(const std::shared_ptr<Connection>& connection, Connection::BatchNumber batch) {
        {
            std::lock_guard lock(m_mutex);
            const auto same = [&](const Request& request) {
                return request.isFor(connection, batch);
            };
            if (std::ranges::any_of(m_waiting, same) || std::ranges::any_of(m_serving, same))
                return;
            m_waiting.push_back({connection, batch});
        }
        m_work.notify_one();
        m_keeper.notify_one();
    }

private:
    // More requests wait than idle threads will take.
    bool unserved() const { return m_waiting.size() > m_idle; }

    // The pool's own thread: it only makes the others, so that it is never stuck on a server.
    [[noreturn]] void keep() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_keeper.wait(lock, [this] { return unserved(); });
            // A thread whose cancel ends within moments takes the request itself.
            if (m_threads > 0 && m_keeper.wait_for(lock, growAfter, [this] { return !unserved(); }))
                continue;
            // Counted before it starts, so that it is made once; made without the lock, which
            // callers take.
            ++m_threads;
            ++m_idle;
            lock.unlock();
            bool made = true;
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error&) {
                made = false;
            }
            lock.lock();
            if (!made) {
                // None to be had now: the busy ones take the requests as they come free.
                --m_threads;
                --m_idle;
                m_keeper.wait_for(lock, growAfter);
            }
        }
    }

    void serve() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_work.wait_for(lock, idleEnd, [this] { return !m_waiting.empty(); })) {
                --m_threads;
                --m_idle;
                return;
            }
            --m_idle;
            const auto served = m_serving.insert(m_serving.end(), std::move(m_waiting.front()));
            m_waiting.pop_front();
            lock.unlock();
            if (const std::shared_ptr<Connection> connection = served->connection.lock())
                connection->cancel(served->batch);
            lock.lock();
            m_serving.erase(served);
            ++m_idle;
            m_keeper.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work;   // for the threads that cancel
    std::condition_variable m_keeper; // for the pool's own
    std::deque<Request> m_waiting;
    std::list<Request> m_serving;
    std::size_t m_threads = 0;
    std::size_t m_idle = 0; // threads waiting for a request, or about to
};

CancelPool& pool() {
    // Never freed: its threads are never joined.
    static CancelPool* const made = new CancelPool;
    return *made;
}

} // namespace

void cancelInBackground(const std::shared_ptr<Connection>& connection) {
    if (const Connection::BatchNumber batch = connection->runningBatch())
        pool().add(connection, batch);
}

void prepareCancelInBackground() {
    pool();
}

} // namespace vx
