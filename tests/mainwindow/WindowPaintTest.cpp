#include "ElidedLabel.h"
#include "FramePacer.h"
#include "LogView.h"
#include "Paints.h"
#include "ProgramSandbox.h"
#include "ScriptedPrompter.h"
#include "SteadyTabWidget.h"
#include "ufSQLLoaderResult.h"
#include "ufVornalex.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// What the main window paints while a run shows its lines, progress and times on a results page.
namespace {

// Whether a paint of the tab widget reached the middle of its left edge: its frame, which no text
// or line of a page touches.
bool paintedFrame(const vx::test::Paints& paints, const QWidget* tabs) {
    return paints.painted(tabs).contains(QPoint(0, tabs->height() / 2));
}

class WindowPaintTest : public ::testing::Test {
protected:
    WindowPaintTest() {
        window.resize(800, 600);
        window.show();
        window.pc->setCurrentWidget(window.tsResults);
        window.CreateResultPage(QStringLiteral("page"));
        page = window.ResultPage(0);
        // A log taller than the view, so that each line moves its scroll bar.
        for (int line = 0; line < 100; ++line)
            page->AddLine(QString::number(line), false);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Whatever showing the page set off is painted before the counting starts.
        QTest::qWait(100);
    }

    // Runs `turns` turns of the event loop with `step` before each, and the paints they ask for;
    // the frames that took.
    template <typename Step> qint64 turns(int turns, Step step) {
        QElapsedTimer clock;
        clock.start();
        for (int turn = 0; turn < turns; ++turn) {
            step(turn);
            QCoreApplication::processEvents();
        }
        // The paint that the last frame put off.
        QTest::qWait(2 * vx::FramePacer::frameMilliseconds);
        return clock.elapsed() / vx::FramePacer::frameMilliseconds + 1;
    }

    vx::test::ProgramSandbox sandbox;
    vx::test::ScriptedPrompter prompter;
    TfVornalex window;
    TfSQLLoaderResult* page = nullptr;
    vx::test::Paints paints;
};

// Lines, progress, times and comments of many turns: each part paints at most once a frame, and
// neither tab widget repaints whole with its frame and pages (a label's new text asks every layout
// around it to lay out again, which once repainted them).
TEST_F(WindowPaintTest, AStreamingPagePaintsAtMostOnceAFrameAndNoTabWidgetWhole) {
    QWidget* const parts[] = {page->reResult->viewport(), page->reResult->verticalScrollBar(),
                              page->pb1, window.pbTotal};
    for (QWidget* part : parts)
        paints.watch(part);
    paints.watch(window.pc);
    paints.watch(window.pcResult);
    // Each step moves the bars by more than a chunk.
    page->pb1->setRange(0, 10);
    const qint64 frames = turns(100, [&](int turn) {
        page->AddLine(QStringLiteral("line %1").arg(turn), false);
        // Progress bars repaint at once, not at the next turn.
        page->pb1->setValue(turn % 11);
        window.pbTotal->setValue(turn);
        page->stComment->setText(QStringLiteral("SELECT %1").arg(turn));
        page->stTime->setText(QString::number(turn));
        window.stTime->setText(QString::number(turn));
    });
    for (QWidget* part : parts) {
        EXPECT_GE(paints.count(part), 1) << part->metaObject()->className();
        EXPECT_LE(paints.count(part), frames) << part->metaObject()->className();
    }
    EXPECT_FALSE(paintedFrame(paints, window.pc));
    EXPECT_FALSE(paintedFrame(paints, window.pcResult));
}

} // namespace

// The results' tab bar measures each tab once and describes only the tabs in sight for a paint;
// through adds, renames, icon changes, scrolling, removals and another elide mode it lays out and
// paints exactly as QTabBar does.
TEST(SteadyTabBarTest, LaysOutAndPaintsItsTabsAsQTabBarDoes) {
    vx::SteadyTabBar steady;
    QTabBar plain;
    const QIcon icon = steady.style()->standardIcon(QStyle::SP_DialogApplyButton);
    for (QTabBar* bar : {static_cast<QTabBar*>(&steady), &plain}) {
        bar->setUsesScrollButtons(true);
        bar->setElideMode(Qt::ElideRight);
        for (int tab = 0; tab < 60; ++tab)
            bar->addTab(tab % 7 ? icon : QIcon(),
                        QStringLiteral("connection %1 %2").arg(tab).arg(QString(tab % 13, u'x')));
        bar->resize(400, bar->sizeHint().height());
        bar->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(bar));
    }
    const auto expectSame = [&](const char* after) {
        SCOPED_TRACE(after);
        ASSERT_EQ(steady.count(), plain.count());
        for (int tab = 0; tab < plain.count(); ++tab)
            EXPECT_EQ(steady.tabRect(tab), plain.tabRect(tab)) << "tab " << tab;
        const auto image = [](QWidget& bar) {
            return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        EXPECT_EQ(image(steady), image(plain));
    };
    expectSame("adding");
    const std::vector<std::pair<const char*, std::function<void(QTabBar&)>>> changes = {
        {"a rename", [](QTabBar& bar) { bar.setTabText(2, QStringLiteral("a much longer name")); }},
        {"an icon taken away", [](QTabBar& bar) { bar.setTabIcon(1, QIcon()); }},
        {"an icon given", [&](QTabBar& bar) { bar.setTabIcon(7, icon); }},
        {"scrolling", [](QTabBar& bar) { bar.setCurrentIndex(40); }},
        {"a removal", [](QTabBar& bar) { bar.removeTab(3); }},
        {"eliding in the middle", [](QTabBar& bar) { bar.setElideMode(Qt::ElideMiddle); }},
    };
    for (const auto& [name, change] : changes) {
        change(steady);
        change(plain);
        expectSame(name);
    }
}
