#pragma once

#include <QTabWidget>

namespace vx {

// A tab widget that repaints itself on a layout request only when its parts move. QTabWidget lays
// out its tab bar, pages and corners again whenever a page's size hint may have changed, which a
// label's new text anywhere on the page says, and repaints itself whole each time, pages and all:
// under a run's progress and ending pages that is the whole window again and again.
class SteadyTabWidget : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

protected:
    bool event(QEvent* event) override;

private:
    // Whether a layout now would leave the tab bar, the pages and the corners where they are.
    bool partsStayPut() const;
};

} // namespace vx
