/*
 * Counts paint events per watched widget and unites their regions, letting every event continue to
 * the widget.
 */
#include "Paints.h"

#include <QPaintEvent>
#include <QWidget>

namespace vx::test {

void Paints::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool Paints::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        ++m_counts[watched];
        m_painted[watched] += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
}

} // namespace vx::test
