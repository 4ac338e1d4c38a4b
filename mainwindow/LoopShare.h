#pragma once

#include <QElapsedTimer>

namespace vx {

// The program's own queued work on the GUI thread (showing runs' lines, running their calls,
// making and freeing pages) shares each pass of the event loop. Qt sends every event posted before
// a pass in one go and only then the timers that are due, so kinds of work that each kept to a few
// milliseconds added up to tens of them between timers, input and paints. Together they now take
// about `passNanoseconds` of a pass: a piece of work takes a share, works until the share is over,
// and when a pass has nothing left for it posts itself again for the next pass. The first piece of
// a pass always gets time, so every kind goes on. GUI thread only.
class LoopShare {
public:
    static constexpr qint64 passNanoseconds = 4'000'000;

    // The time the pass has left.
    LoopShare();
    // Counts the time taken against the pass.
    ~LoopShare();
    LoopShare(const LoopShare&) = delete;
    LoopShare& operator=(const LoopShare&) = delete;

    // The pass had nothing left: the work waits for the next.
    bool none() const { return m_allowed <= 0; }
    // The share is used up.
    bool over() const { return m_taken.nsecsElapsed() >= m_allowed; }

private:
    QElapsedTimer m_taken;
    qint64 m_allowed;
};

} // namespace vx
