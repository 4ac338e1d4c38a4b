/*
 * Caches each tab's size hints by position and checks each entry against the tab's current caption
 * and icon on every lookup, so an edited tab is measured again. Icon size and elide mode are
 * compared once after each tab layout change, clearing the cache when they differ; font and style
 * changes clear it in changeEvent; a removed tab's entry is erased so later entries shift down
 * with their tabs. The tab widget bypasses QTabWidget's handling of a layout request when the
 * style would leave bar, page stack and corners where they already are.
 */
#include "SteadyTabWidget.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <algorithm>

namespace vx {

SteadyTabBar::Measured& SteadyTabBar::measured(int index) const {
    // tabLayoutChange clears m_checked, so this comparison runs once per layout instead of once
    // per tab.
    if (!m_checked) {
        if (iconSize() != m_iconSize || elideMode() != m_elideMode) {
            m_tabs.clear();
            m_iconSize = iconSize();
            m_elideMode = elideMode();
        }
        m_checked = true;
    }
    if (std::size_t(index) >= m_tabs.size())
        m_tabs.resize(std::max(index + 1, count()));
    Measured& tab = m_tabs[std::size_t(index)];
    const QString caption = tabText(index);
    const bool withIcon = !tabIcon(index).isNull();
    // A fresh entry has an empty minimum, so the elided size is measured again on its next
    // request.
    if (tab.hint.isEmpty() || tab.withIcon != withIcon || tab.caption != caption)
        tab = {caption, withIcon, QTabBar::tabSizeHint(index), QSize()};
    return tab;
}

QSize SteadyTabBar::tabSizeHint(int index) const {
    // QTabBar::minimumTabSizeHint calls tabSizeHint while the caption is elided. Returning the
    // cached full size then would make the minimum as wide as the full caption.
    if (m_measuringElided)
        return QTabBar::tabSizeHint(index);
    return measured(index).hint;
}

QSize SteadyTabBar::minimumTabSizeHint(int index) const {
    Measured& tab = measured(index);
    if (tab.minimum.isEmpty()) {
        m_measuringElided = true;
        tab.minimum = QTabBar::minimumTabSizeHint(index);
        m_measuringElided = false;
    }
    return tab.minimum;
}

void SteadyTabBar::initStyleOption(QStyleOptionTab* option, int tabIndex) const {
    const QRect place = tabRect(tabIndex);
    const bool vertical = shape() == RoundedWest || shape() == RoundedEast ||
                          shape() == TriangularWest || shape() == TriangularEast;
    // Vertical shapes are checked against the bar's height, the others against its width; a tab
    // counts as out of sight only when it lies wholly outside the bar.
    const bool outOfSight = vertical ? place.bottom() < 0 || place.top() > height()
                                     : place.right() < 0 || place.left() > width();
    if (!outOfSight)
        return QTabBar::initStyleOption(option, tabIndex);
    // Only the widget state, shape and place are set: no caption or icon, so nothing is elided for
    // a tab that is not drawn.
    option->initFrom(this);
    option->shape = shape();
    option->rect = place;
}

void SteadyTabBar::tabRemoved(int index) {
    // The cache can be shorter than the tab list when later tabs were never measured.
    if (std::size_t(index) < m_tabs.size())
        m_tabs.erase(m_tabs.begin() + index);
    QTabBar::tabRemoved(index);
}

void SteadyTabBar::tabLayoutChange() {
    m_checked = false;
    QTabBar::tabLayoutChange();
}

void SteadyTabBar::changeEvent(QEvent* event) {
    // A font or style change alters every size, so all entries go; icon size and elide mode are
    // caught in measured instead.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_tabs.clear();
    QTabBar::changeEvent(event);
}

SteadyTabWidget::SteadyTabWidget(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new SteadyTabBar(this));
}

bool SteadyTabWidget::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && isVisible() && partsStayPut()) {
        // The pages' size hints may still have changed this widget's, for the layouts above.
        updateGeometry();
        // QWidget::event handles the request without QTabWidget's relayout and full repaint.
        return QWidget::event(event);
    }
    return QTabWidget::event(event);
}

bool SteadyTabWidget::partsStayPut() const {
    const QWidget* page = currentWidget();
    // Without a current page there is nothing to compare, so QTabWidget lays out as usual.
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
