/*
 * Keeps a stock of equal-sized blocks cut from anonymous mmap regions, and a background thread
 * writes their pages ahead of use. Free blocks sit in one of three lists: ready, given and cold. A
 * region's taken count says how many of its blocks are out, and regionOf finds that region by
 * binary search over m_regions, which is sorted by base. take() only tries the lock and sets
 * m_wanted, which wakes prepare(). prepare() then runs makeUp(), or release() after an idle
 * timeout. The thread drops the mutex around mmap, munmap, madvise and page writing.
 */
#include "ChunkStock.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <sys/mman.h>

namespace vx {

namespace {

// The smallest page the system maps; writing a byte of each maps them all.
constexpr qsizetype pageBytes = 4096;

// Writes one byte every pageBytes, so bytes = 1 touches only the first page; volatile keeps the
// stores, which nothing reads, from being dropped.
void mapPages(char* block, qsizetype bytes) {
    for (qsizetype at = 0; at < bytes; at += pageBytes)
        *static_cast<volatile char*>(block + at) = 0;
}

// Callers check that the list is not empty first.
char* pop(std::vector<char*>& blocks) {
    char* block = blocks.back();
    blocks.pop_back();
    return block;
}

} // namespace

// The thread waits in prepare() until the first take(), so nothing is mapped before then and that
// first take() returns null.
ChunkStock::ChunkStock(qsizetype blockBytes, int regionBlocks, int depth,
                       std::chrono::milliseconds idle)
    : m_blockBytes(blockBytes), m_regionBlocks(regionBlocks), m_depth(depth), m_idle(idle),
      m_thread([this] { prepare(); }) {}

// Setting m_stopping under the lock means prepare() sees it either in its wait predicate or
// between makeUp() steps, so join() waits for at most one mapping or page write.
ChunkStock::~ChunkStock() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    for (const Region& region : m_regions)
        if (region.taken == 0)
            ::munmap(region.base, size_t(m_blockBytes * m_regionBlocks));
}

std::vector<ChunkStock::Region>::iterator ChunkStock::regionAfter(const char* address) {
    return std::upper_bound(
        m_regions.begin(), m_regions.end(), address,
        [](const char* address, const Region& region) { return address < region.base; });
}

// The block must lie inside some region; the entry before upper_bound has the greatest base not
// above it. With bases 0x1000 and 0x9000, block 0x9400 gives end(), minus one, 0x9000.
ChunkStock::Region& ChunkStock::regionOf(const char* block) {
    return *(regionAfter(block) - 1);
}

char* ChunkStock::take(bool mapped) {
    char* block = nullptr;
    bool wake = false;
    {
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock)
            return nullptr;
        // Even without a notify, this makes the thread's timed wait return true, so a stock in use
        // is made up instead of released.
        m_wanted = true;
        // A block given back costs no new memory; a short log writes few pages of a cold one.
        const auto preferred = mapped ? std::array{&m_ready, &m_given, &m_cold}
                                      : std::array{&m_given, &m_cold, &m_ready};
        for (std::vector<char*>* blocks : preferred) {
            if (!blocks->empty()) {
                block = pop(*blocks);
                // Counted under the lock, so release() never unmaps a region with blocks out.
                ++regionOf(block).taken;
                break;
            }
        }
        // Woken once half the stock is gone, the thread makes the rest up in one go.
        wake = m_waiting &&
               (int(m_ready.size()) <= m_depth / 2 || int(m_cold.size()) < m_regionBlocks);
    }
    if (wake)
        m_wake.notify_one();
    return block;
}

void ChunkStock::give(std::span<char* const> blocks) {
    std::lock_guard lock(m_mutex);
    for (char* block : blocks) {
        // The block goes to m_given whatever state its pages are in.
        --regionOf(block).taken;
        m_given.push_back(block);
    }
}

int ChunkStock::ready() {
    std::lock_guard lock(m_mutex);
    return int(m_ready.size());
}

int ChunkStock::regions() {
    std::lock_guard lock(m_mutex);
    return int(m_regions.size());
}

void ChunkStock::prepare() {
    std::unique_lock lock(m_mutex);
    const auto wanted = [this] { return m_stopping || m_wanted; };
    for (;;) {
        m_waiting = true;
        // Returns false only when m_idle passed with no take() and no stop; release() then runs
        // once before an unbounded wait.
        if (!m_wake.wait_for(lock, m_idle, wanted)) {
            release(lock);
            m_wake.wait(lock, wanted);
        }
        m_waiting = false;
        if (m_stopping)
            return;
        // Cleared before makeUp(), so a take() during its unlocked stretches sets it again and the
        // next wait returns at once.
        m_wanted = false;
        makeUp(lock);
    }
}

void ChunkStock::makeUp(std::unique_lock<std::mutex>& lock) {
    const qsizetype regionBytes = m_blockBytes * m_regionBlocks;
    while (!m_stopping) {
        // Warming a cold block comes before mapping a region, so the ready list refills first.
        if (int(m_ready.size()) < m_depth && !m_cold.empty()) {
            // Out of every list while its pages are written, the block is neither taken nor freed.
            char* block = pop(m_cold);
            lock.unlock();
            mapPages(block, m_blockBytes);
            lock.lock();
            m_ready.push_back(block);
        } else if (int(m_cold.size()) < m_regionBlocks) {
            lock.unlock();
            void* mapping = ::mmap(nullptr, size_t(regionBytes), PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            auto* base = static_cast<char*>(mapping);
            // The first fault in a new mapping takes the memory-map lock; later ones need not.
            if (mapping != MAP_FAILED)
                mapPages(base, 1);
            lock.lock();
            if (mapping == MAP_FAILED)
                return; // the logs take their blocks from the heap meanwhile
            // Inserting at regionAfter(base) keeps m_regions sorted for regionOf().
            m_regions.insert(regionAfter(base), Region{base, 0});
            // Pushed in reverse, so pop() hands out the lowest address first.
            for (int i = m_regionBlocks - 1; i >= 0; --i)
                m_cold.push_back(base + i * m_blockBytes);
        } else {
            return;
        }
    }
}

void ChunkStock::release(std::unique_lock<std::mutex>& lock) {
    std::vector<char*> idle;
    for (const std::vector<char*>* blocks : {&m_ready, &m_given})
        std::copy_if(blocks->begin(), blocks->end(), std::back_inserter(idle),
                     [this](const char* block) { return regionOf(block).taken > 0; });
    m_ready.clear();
    m_given.clear();
    // Cold blocks of regions about to be unmapped leave the list; those of kept regions stay.
    std::erase_if(m_cold, [this](const char* block) { return regionOf(block).taken == 0; });
    std::vector<char*> unmapped;
    std::erase_if(m_regions, [&](const Region& region) {
        if (region.taken > 0)
            return false;
        unmapped.push_back(region.base);
        return true;
    });
    // While unlocked, the idle blocks are in no list, so take() cannot hand them out during
    // madvise.
    lock.unlock();
    for (char* base : unmapped)
        ::munmap(base, size_t(m_blockBytes * m_regionBlocks));
    for (char* block : idle)
        ::madvise(block, size_t(m_blockBytes), MADV_DONTNEED);
    lock.lock();
    // After MADV_DONTNEED, private anonymous pages are mapped again only on their next write, so
    // these blocks count as cold.
    m_cold.insert(m_cold.end(), idle.begin(), idle.end());
}

} // namespace vx
