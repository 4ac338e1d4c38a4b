#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

namespace vx {

// Repaints a window at most once a frame. Every update() of its widgets, and every repaint() too
// (a progress bar repaints at once), marks what changed and asks the window to repaint it; a
// request that comes sooner than a frame after the window last repainted waits for the end of that
// frame, and everything marked meanwhile is painted then, at once. Streams of lines, progress and
// ending pages thus cost the window a paint a frame instead of one after every turn of the event
// loop. It owns itself through the window. GUI thread.
class FramePacer : public QObject {
public:
    static constexpr int frameMilliseconds = 16;

    explicit FramePacer(QObject* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QObject* const m_window;
    QElapsedTimer m_sinceRepaint;
    QBasicTimer m_frameEnd;
};

} // namespace vx
