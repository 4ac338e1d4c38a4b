#include "ChunkStock.h"

namespace vx {

namespace {

// The smallest page the system maps; writing a byte of each maps them all.
constexpr qsizetype pageBytes = 4096;

} // namespace

ChunkStock::ChunkStock(qsizetype bytes, int depth, std::chrono::milliseconds idle)
    : m_bytes(bytes), m_depth(depth), m_idle(idle), m_thread([this] { prepare(); }) {}

ChunkStock::~ChunkStock() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

QByteArray ChunkStock::take() {
    QByteArray buffer;
    bool wake = false;
    {
        // The thread holds the lock for a moment only; the caller rather reserves the room itself.
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock)
            return buffer;
        m_wanted = true;
        if (!m_ready.empty()) {
            buffer = std::move(m_ready.back());
            m_ready.pop_back();
        }
        // Woken once half the stock is gone, the thread makes the rest up in one go.
        wake = m_waiting && int(m_ready.size()) <= m_depth / 2;
    }
    if (wake)
        m_wake.notify_one();
    return buffer;
}

int ChunkStock::ready() {
    std::lock_guard lock(m_mutex);
    return int(m_ready.size());
}

void ChunkStock::prepare() {
    std::unique_lock lock(m_mutex);
    const auto wanted = [this] { return m_stopping || m_wanted; };
    for (;;) {
        m_waiting = true;
        if (!m_wake.wait_for(lock, m_idle, wanted)) {
            std::vector<QByteArray> spare;
            spare.swap(m_ready);
            lock.unlock();
            spare.clear();
            lock.lock();
            m_wake.wait(lock, wanted);
        }
        m_waiting = false;
        if (m_stopping)
            return;
        m_wanted = false;
        while (!m_stopping && int(m_ready.size()) < m_depth) {
            lock.unlock();
            QByteArray buffer(m_bytes, Qt::Uninitialized);
            for (qsizetype at = 0; at < buffer.size(); at += pageBytes)
                buffer.data()[at] = 0;
            buffer.truncate(0);
            lock.lock();
            m_ready.push_back(std::move(buffer));
        }
    }
}

} // namespace vx
