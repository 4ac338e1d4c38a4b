#include "ElidedLabel.h"
#include "FramePacer.h"
#include "LogView.h"
#include "Paints.h"
#include "ProgramSandbox.h"
#include "ScriptedPrompter.h"
#include "ufSQLLoaderResult.h"
#include "ufVornalex.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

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
