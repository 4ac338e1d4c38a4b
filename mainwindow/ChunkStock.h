#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vx {

// Buffers of one size that a thread of their own allocates and writes to before a log needs them,
// so that the page faults of a log's new memory, one per page, are taken there and not on the GUI
// thread, where a stream's first run spent a fifth of its time in them. Up to `depth` buffers wait
// ready; once no buffer has been taken for `idle`, those waiting are freed. take() never waits.
class ChunkStock {
public:
    ChunkStock(qsizetype bytes, int depth, std::chrono::milliseconds idle);
    ~ChunkStock();
    ChunkStock(const ChunkStock&) = delete;
    ChunkStock& operator=(const ChunkStock&) = delete;

    qsizetype bytes() const { return m_bytes; }
    // An empty buffer with room for `bytes`, its pages already mapped; a null one when none is
    // ready, which asks for more.
    QByteArray take();
    // Buffers ready now.
    int ready();

private:
    void prepare();

    const qsizetype m_bytes;
    const int m_depth;
    const std::chrono::milliseconds m_idle;
    std::mutex m_mutex; // guards the members below
    std::condition_variable m_wake;
    std::vector<QByteArray> m_ready;
    bool m_wanted = false;  // taken from since the thread last looked
    bool m_waiting = false; // the thread waits for takes
    bool m_stopping = false;
    std::thread m_thread; // last: it starts with the others set
};

} // namespace vx
