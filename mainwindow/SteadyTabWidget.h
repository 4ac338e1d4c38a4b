#pragma once

#include <QSize>
#include <QTabBar>
#include <QTabWidget>

#include <vector>

namespace vx {

// A tab bar that measures each tab once. QTabBar measures and elides every tab's caption again
// whenever a tab comes or goes, so a run that adds a thousand tabs measured half a million
// captions, a third of the GUI thread's time while the pages were made. A tab's sizes depend only
// on its caption and whether it has an icon, for a given font, style, icon size and elide mode; a
// change of those measures anew. Tabs are kept by position: one inserted before others makes
// those measure again once. Only the tabs in sight are described for a paint.
class SteadyTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void tabRemoved(int index) override;
    void tabLayoutChange() override;
    void changeEvent(QEvent* event) override;
    // QTabBar paints only the tabs that show, but describes every tab first, eliding its caption:
    // with a thousand tabs, most of every paint of the bar. A tab out of sight gets its place only.
    void initStyleOption(QStyleOptionTab* option, int tabIndex) const override;

private:
    struct Measured {
        QString caption;
        bool withIcon = false;
        QSize hint;    // empty until measured
        QSize minimum; // with the caption elided; empty until asked
    };
    // The tab at `index` as measured, measured now if need be.
    Measured& measured(int index) const;

    mutable std::vector<Measured> m_tabs;
    // QTabBar's minimum size asks for the size of the tab with its caption elided for a moment.
    mutable bool m_measuringElided = false;
    // What the sizes were measured with, checked once a layout.
    mutable bool m_checked = false;
    mutable QSize m_iconSize;
    mutable Qt::TextElideMode m_elideMode = Qt::ElideNone;
};

// A tab widget that repaints itself on a layout request only when its parts move. QTabWidget lays
// out its tab bar, pages and corners again whenever a page's size hint may have changed, which a
// label's new text anywhere on the page says, and repaints itself whole each time, pages and all:
// under a run's progress and ending pages that is the whole window again and again. Its tab bar
// measures each caption once (SteadyTabBar).
class SteadyTabWidget : public QTabWidget {
public:
    explicit SteadyTabWidget(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    // Whether a layout now would leave the tab bar, the pages and the corners where they are.
    bool partsStayPut() const;
};

} // namespace vx
