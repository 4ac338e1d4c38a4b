#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace vx {

// Blocks of one size for the chunks of the results logs, cut from regions of `regionBlocks` blocks
// that a thread of its own maps, one region per mapping, and whose pages it maps before a log needs
// them (it writes to each page). Under hundreds of busy threads a thread that grows its heap, maps
// memory or, in a region it has just mapped, takes its first page fault waits for the process's
// memory-map lock; this keeps the thread that fills the logs (the GUI thread) off it. Up to `depth`
// blocks wait with their pages mapped, and a region or two more with none (address space only),
// so that a thread kept waiting to map the next region rarely leaves the stock empty; a block given
// back is used again as it is. Once no block has been taken for `idle`, the regions of which no
// block is taken are unmapped and the pages of the other blocks not taken are given back to the
// system. take() never waits; the others wait only for the moment the thread holds the lock. Any
// thread may call them.
class ChunkStock {
public:
    ChunkStock(qsizetype blockBytes, int regionBlocks, int depth, std::chrono::milliseconds idle);
    // Unmaps the regions of which no block is taken; the others stay for the process's end.
    ~ChunkStock();
    ChunkStock(const ChunkStock&) = delete;
    ChunkStock& operator=(const ChunkStock&) = delete;

    // A block: with `mapped`, preferably one whose pages are mapped; otherwise preferably one given
    // back, then one whose pages are mapped only as they are first written, so that a short log
    // adds no more memory than it writes. Null when the thread holds the lock or no block is left;
    // either way the thread makes up the stock.
    char* take(bool mapped);
    // Gives blocks taken from this stock back.
    void give(std::span<char* const> blocks);
    // Blocks waiting with their pages mapped, and the regions mapped.
    int ready();
    int regions();

private:
    struct Region {
        char* base;
        int taken; // blocks out of the stock
    };

    // The first region above `address`, and the region holding `block`.
    std::vector<Region>::iterator regionAfter(const char* address);
    Region& regionOf(const char* block);
    void prepare();
    // Thread, locked: makes up the stock, unlocking for each mapping and page writing.
    void makeUp(std::unique_lock<std::mutex>& lock);
    // Thread, locked: unmaps the regions of which no block is taken and gives the pages of the
    // other free blocks back.
    void release(std::unique_lock<std::mutex>& lock);

    const qsizetype m_blockBytes;
    const int m_regionBlocks;
    const int m_depth;
    const std::chrono::milliseconds m_idle;
    std::mutex m_mutex; // guards the members below
    std::condition_variable m_wake;
    std::vector<Region> m_regions; // by address
    std::vector<char*> m_ready;    // free, pages mapped
    std::vector<char*> m_given;    // free, given back: pages mapped as far as a log wrote
    std::vector<char*> m_cold;     // free, pages not mapped
    bool m_wanted = false;         // taken from since the thread last looked
    bool m_waiting = false;        // the thread waits to be wanted
    bool m_stopping = false;
    std::thread m_thread; // last: it starts with the others set
};

} // namespace vx
