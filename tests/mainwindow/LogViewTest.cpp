/*
 * Checks vx::LogView as a log widget: each added line keeps its own error colour, line breaks
 * inside one line split it, the last line can be replaced, the view follows the end only while at
 * the bottom, error lines paint red, long lines scroll sideways, and keys and mouse edit and
 * select. The first tests work on a view that is never shown and compare lines through logLines.
 * The later ones build a ShownLog with a fixed-width font, so pixel positions, line heights and
 * scroll-bar values can be worked out from two measured sizes. Each test makes its own view, so no
 * state is shared between them.
 */
#include "LogView.h"
#include "PageDriver.h"
#include "Paints.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

using vx::LogLine;
using vx::test::logLines;
using vx::test::red;

namespace {

// Colour belongs to each line alone: plain "b" between red lines stays plain, red "d" does not
// carry into the empty plain line after it, and that trailing empty line is kept.
TEST(LogViewTest, ErrorLinesAreRedAndTheNextLineIsPlainAgain) {
    vx::LogView log;
    log.addLines({red("a"), {"b", false}, red("c"), red("d"), {"", false}});
    EXPECT_EQ(logLines(log), QList<LogLine>({red("a"), {"b"}, red("c"), red("d"), {""}}));
}

// An empty line added to an empty log must count as a line: the two batches give "" and "x", and
// the plain text joins them with one newline, "\nx".
TEST(LogViewTest, AnEmptyFirstLineIsKept) {
    vx::LogView log;
    log.addLines({{""}});
    log.addLines({{"x"}});
    EXPECT_EQ(log.toPlainText(), "\nx");
}

// Each of "\r\n", a lone "\r" and a lone "\n" counts as one break, so the text gives a, b, c and
// d, four lines; splitting "\r\n" twice would give five.
TEST(LogViewTest, LineBreaksInsideALineMakeSeveralLines) {
    vx::LogView log;
    log.addLines({{"a\r\nb\rc\nd"}});
    EXPECT_EQ(log.document().lineCount(), 4);
}

// Covers a replaced line that is the only one and one that follows others; the replacement also
// loses the old line's red, and a later addLines appends after it instead of replacing it again.
TEST(LogViewTest, ReplacingTheLastLineNeverLeavesBoth) {
    vx::LogView only;
    only.addLines({{"Connecting srv1..."}});
    only.replaceLastLine({"Connected srv1"});
    EXPECT_EQ(logLines(only), QList<LogLine>({{"Connected srv1"}}));

    vx::LogView several;
    several.addLines({{"-----"}, red("Connecting srv1...")});
    several.replaceLastLine({"Connected srv1"});
    several.addLines({{"next"}});
    EXPECT_EQ(logLines(several), QList<LogLine>({{"-----"}, {"Connected srv1"}, {"next"}}));
}

} // namespace

namespace {

using vx::LogPosition;

// A shown log in a fixed-width font, sized to `lines` whole lines.
struct ShownLog {
    vx::LogView log;
    // Both sizes are read after setFont, so they match what the view draws; lineHeight is in whole
    // pixels, while columnWidth keeps the fractional advance of one character.
    int lineHeight;
    qreal columnWidth;

    // The height is `lines` line spacings plus the horizontal bar's hint, so exactly that many
    // whole lines fit even when the bar shows; e.g. 10 lines of 15 px with a 12 px bar give 162.
    // processEvents lets the show and resize take effect before anything is measured.
    explicit ShownLog(int lines = 10) {
        QFont font(QStringLiteral("Monospace"), 10);
        // The TypeWriter hint asks for a fixed-width face where no font named "Monospace" exists,
        // so every character takes columnWidth.
        font.setStyleHint(QFont::TypeWriter);
        log.setFont(font);
        lineHeight = log.fontMetrics().lineSpacing();
        columnWidth = QFontMetricsF(log.font()).horizontalAdvance(QLatin1Char('x'));
        log.resize(400, lines * lineHeight + log.horizontalScrollBar()->sizeHint().height());
        log.show();
        QCoreApplication::processEvents();
    }
    // Just right of a column's left edge, in the middle of a line of the view.
    QPoint at(int line, int column) const {
        // x is 4 pixels plus the column's offset plus 1, so the point lands just inside the column
        // rather than on its edge; y is half a line into the line. With columnWidth 8, column 6
        // gives x = 4 + 48 + 1 = 53.
        return {qRound(4 + column * columnWidth) + 1, line * lineHeight + lineHeight / 2};
    }
};

// The lines read from..from+count-1 as text, so the last line tells how many came in;
// numbered(150, 50) ends with "199".
QList<LogLine> numbered(int from, int count) {
    QList<LogLine> lines;
    for (int i = from; i < from + count; ++i)
        lines.append({QString::number(i)});
    return lines;
}

// The vertical bar counts in lines here: the view is at the bottom exactly when firstVisibleLine
// equals the bar's maximum.
TEST(LogViewTest, TheViewFollowsTheEndOnlyWhileScrolledToTheBottom) {
    ShownLog shown;
    vx::LogView& log = shown.log;
    QScrollBar* bar = log.verticalScrollBar();
    log.addLines(numbered(0, 100));
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(log.firstVisibleLine(), bar->maximum());

    bar->setValue(3);
    log.addLines(numbered(100, 50));
    log.replaceLastLine({"last"});
    EXPECT_EQ(log.firstVisibleLine(), 3);

    bar->setValue(bar->maximum());
    log.addLines(numbered(150, 50));
    EXPECT_EQ(log.firstVisibleLine(), bar->maximum());
    // Back at the bottom, the last line on screen, first visible plus pageStep minus one, is the
    // last one added, "199", so the page step is the number of whole lines shown.
    EXPECT_EQ(log.document().line(log.firstVisibleLine() + bar->pageStep() - 1).text, "199");

    log.clearLog();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(log.document().lineCount(), 0);
}

// While lines stream in, the scroll bars move with every batch but repaint with the view, which
// repaints at its own pace: a tall scroll bar costs as much to paint as the lines.
TEST(LogViewTest, TheScrollBarsRepaintWithTheViewWhileLinesStreamIn) {
    ShownLog shown;
    vx::LogView& log = shown.log;
    QScrollBar* bar = log.verticalScrollBar();
    vx::test::Paints paints;
    paints.watch(bar);
    paints.watch(log.viewport());
    // Each batch of 10 lines is followed by processEvents, as a stream would give the event loop a
    // turn between batches.
    for (int batch = 0; batch < 100; ++batch) {
        log.addLines(numbered(10 * batch, 10));
        // ASSERT stops at the first batch that leaves the view off the bottom, since every later
        // check would fail with it.
        ASSERT_EQ(log.firstVisibleLine(), bar->maximum());
        QCoreApplication::processEvents();
    }
    // The repaint that the view's pace put off.
    QTest::qWait(100);
    EXPECT_GE(paints.count(bar), 1);
    // One more for lines that came just as the view's pace ran out.
    EXPECT_LE(paints.count(bar), paints.count(log.viewport()) + 1);
}

TEST(LogViewTest, PaintsErrorLinesRedAndLongLinesScrollSideways) {
    ShownLog shown(4);
    vx::LogView& log = shown.log;
    log.addLines({red("XXXXXXXX"), {"XXXXXXXX"}});
    const QImage image = log.grab().toImage();
    // Counts the pixels of one line's band of the grab that pass `test`; line n covers rows
    // n*lineHeight up to (n+1)*lineHeight.
    const auto count = [&](int line, auto test) {
        int pixels = 0;
        for (int y = line * shown.lineHeight; y < (line + 1) * shown.lineHeight; ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels += test(image.pixelColor(x, y));
        return pixels;
    };
    // The thresholds accept antialiased red edges as red.
    const auto isRed = [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
    const auto isText = [&](QColor c) {
        // Text pixels are the palette's text colour or any dark pixel that is not red, so
        // antialiased glyph edges count as well.
        return c == log.palette().color(QPalette::Text) || (c.value() < 100 && !isRed(c));
    };
    EXPECT_GT(count(0, isRed), 20);
    EXPECT_EQ(count(1, isRed), 0);
    EXPECT_GT(count(1, isText), 20);

    // Two 8-character lines fit in 400 pixels, so there is no sideways range; 200 'w' need 200
    // columns, and the range must cover whatever of them does not fit.
    EXPECT_EQ(log.horizontalScrollBar()->maximum(), 0);
    log.addLines({{QString(200, QLatin1Char('w'))}});
    EXPECT_GE(log.horizontalScrollBar()->maximum(), 200 * shown.columnWidth - log.width());
}

TEST(LogViewTest, TypingTabsEnterCutAndPasteWorkWhileLinesArrive) {
    ShownLog shown;
    vx::LogView& log = shown.log;
    log.addLines({{"first"}, red("second")});
    log.setSelection({1, 0}, {1, 0});
    QTest::keyClicks(&log, "ab");
    QTest::keyClick(&log, Qt::Key_Tab);
    QTest::keyClick(&log, Qt::Key_Return);
    log.addLines({{"arrived"}});
    QTest::keyClick(&log, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&log, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "second");
    // Up goes to column 0 of "ab\t"; the paste gives "secondab\t", Right steps past "a", Backspace
    // removes it and Delete removes "b", leaving "second\t".
    QTest::keyClick(&log, Qt::Key_Up);
    QTest::keyClick(&log, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&log, Qt::Key_Right);
    QTest::keyClick(&log, Qt::Key_Backspace);
    QTest::keyClick(&log, Qt::Key_Delete);
    EXPECT_EQ(logLines(log), QList<LogLine>({{"first"}, red("second\t"), red(""), {"arrived"}}));

    QTest::keyClick(&log, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
    // Select all and copy joins the four lines with "\n", the empty line giving the doubled
    // newline.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first\nsecond\t\n\narrived");
}

TEST(LogViewTest, TheMouseSelectsByDraggingAndWordsByDoubleClicking) {
    ShownLog shown;
    vx::LogView& log = shown.log;
    log.addLines({{"alpha beta"}, {"gamma delta"}});
    QTest::mousePress(log.viewport(), Qt::LeftButton, {}, shown.at(0, 6));
    // The move event is built by hand so that it carries the held left button in its buttons,
    // which makes it a drag.
    QMouseEvent drag(QEvent::MouseMove, shown.at(1, 5), log.viewport()->mapToGlobal(shown.at(1, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(log.viewport(), &drag);
    QTest::mouseRelease(log.viewport(), Qt::LeftButton, {}, shown.at(1, 5));
    EXPECT_EQ(log.document().selectedText(), "beta\ngamma");

    // Column 8 is inside "delta", so the double-click selects that one word.
    QTest::mouseDClick(log.viewport(), Qt::LeftButton, {}, shown.at(1, 8));
    EXPECT_EQ(log.document().selectedText(), "delta");
    // With a selection present, only the selection is copied.
    log.copySelectionOrAll();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "delta");
}

} // namespace
