#include "SteadyTabWidget.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace vx {

bool SteadyTabWidget::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && isVisible() && partsStayPut()) {
        // The pages' size hints may still have changed this widget's, for the layouts above.
        updateGeometry();
        return QWidget::event(event);
    }
    return QTabWidget::event(event);
}

bool SteadyTabWidget::partsStayPut() const {
    const QWidget* page = currentWidget();
    if (!page)
        return false;
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    const auto at = [&](QStyle::SubElement part) {
        return style()->subElementRect(part, &option, this);
    };
    const QWidget* left = cornerWidget(Qt::TopLeftCorner);
    const QWidget* right = cornerWidget(Qt::TopRightCorner);
    // The current page fills the stack of pages.
    return tabBar()->geometry() == at(QStyle::SE_TabWidgetTabBar) &&
           page->parentWidget()->geometry() == at(QStyle::SE_TabWidgetTabContents) &&
           (!left || left->geometry() == at(QStyle::SE_TabWidgetLeftCorner)) &&
           (!right || right->geometry() == at(QStyle::SE_TabWidgetRightCorner));
}

} // namespace vx
