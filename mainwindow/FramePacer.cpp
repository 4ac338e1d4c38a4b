#include "FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>

namespace vx {

FramePacer::FramePacer(QObject* window) : QObject(window), m_window(window) {
    window->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    // The window repaints on an update request, whoever asked for it; while one waits for the
    // frame's end, the others are dropped: the repaint then paints all that they marked.
    if (watched != m_window || event->type() != QEvent::UpdateRequest)
        return false;
    if (m_frameEnd.isActive())
        return true;
    const qint64 since = m_sinceRepaint.isValid() ? m_sinceRepaint.elapsed() : frameMilliseconds;
    if (since >= frameMilliseconds) {
        m_sinceRepaint.start();
        return false;
    }
    // Precise: a coarse timer may end the frame early.
    m_frameEnd.start(int(frameMilliseconds - since), Qt::PreciseTimer, this);
    return true;
}

void FramePacer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_frameEnd.timerId())
        return QObject::timerEvent(event);
    m_frameEnd.stop();
    m_sinceRepaint.invalidate();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
}

} // namespace vx
