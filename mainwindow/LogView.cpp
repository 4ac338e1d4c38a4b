/*
 * Paints the LogDocument as a scroll area with one unwrapped line per row, and turns keys, mouse,
 * input method and context menu into document edits and cursor moves. The vertical scroll bar's
 * value is the first visible line, and QTextLayout maps columns to pixels and back. The horizontal
 * range comes from the store's widest line in columns or the widest line painted, whichever is
 * wider. Arriving lines go through showArrival, which keeps following the end when the view was at
 * the bottom and limits repaints to one per repaintInterval with the m_repaint timer and held
 * scroll bar repaints. User actions go through edit or cursorMoved, which repaint at once and
 * scroll the cursor into view.
 */
#include "LogView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace vx {

namespace {

constexpr int margin = 4; // left of the text, as a plain text editor leaves it
// The line width given to each layout.
constexpr qreal unwrappedWidth = 1e6;
// While lines stream in, the view and its scroll bars are repainted at most this often (ms):
// painting every batch would take the time the lines need.
constexpr qint64 repaintInterval = 40;

} // namespace

// A scroll bar of the log whose repaints for the changes that arriving lines make wait, while they
// are held, until the view repaints: a tall scroll bar costs as much to paint as the view.
class LogScrollBar : public QScrollBar {
public:
    explicit LogScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {}

    // Set by showArrival only for the length of its updateScrollBars and follow-up scroll.
    bool holding = false;
    // Repaints what was held back.
    void release() {
        if (std::exchange(m_held, false))
            update();
    }

protected:
    // While holding, the base handling, which would repaint the bar, is skipped and only noted for
    // release().
    void sliderChange(SliderChange change) override {
        if (holding)
            m_held = true;
        else
            QScrollBar::sliderChange(change);
    }

private:
    bool m_held = false;
};

LogView::LogView(QWidget* parent) : LogView(LogDocument(), parent) {}

// The scroll bars are installed before updateScrollBars sizes them.
LogView::LogView(LogDocument document, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(std::move(document)),
      m_verticalBar(new LogScrollBar(Qt::Vertical)),
      m_horizontalBar(new LogScrollBar(Qt::Horizontal)) {
    setVerticalScrollBar(m_verticalBar);
    setHorizontalScrollBar(m_horizontalBar);
    setFrameShape(NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    updateScrollBars();
    // Starting at the bottom makes the view follow the first lines that arrive.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::addLines(const QList<LogLine>& lines) {
    showArrival([&] { m_document.appendLines(lines); });
}

void LogView::replaceLastLine(const LogLine& line) {
    showArrival([&] { m_document.replaceLastLine(line); });
}

// Following is read before the change, because new lines raise the maximum. Paced means the view
// painted less than repaintInterval ago; scroll bar repaints are then held until the next paint.
// m_arriving makes the follow scroll below go through scheduleRepaint too.
void LogView::showArrival(const std::function<void()>& change) {
    QScrollBar* bar = verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    const bool paced = m_sincePaint.isValid() && m_sincePaint.elapsed() < repaintInterval;
    change();
    m_arriving = true;
    m_verticalBar->holding = m_horizontalBar->holding = paced;
    updateScrollBars();
    if (following)
        bar->setValue(bar->maximum());
    m_verticalBar->holding = m_horizontalBar->holding = false;
    m_arriving = false;
    scheduleRepaint();
}

void LogView::releaseScrollBars() {
    m_verticalBar->release();
    m_horizontalBar->release();
}

void LogView::scheduleRepaint() {
    // A view that has never painted counts as due at once. A view painted 15 ms ago waits 25 ms
    // more. An active timer is left running, so further arrivals do not push the paint back.
    const qint64 sincePaint = m_sincePaint.isValid() ? m_sincePaint.elapsed() : repaintInterval;
    if (sincePaint >= repaintInterval)
        viewport()->update();
    else if (!m_repaint.isActive())
        m_repaint.start(int(repaintInterval - sincePaint), this);
}

// Painting reads the scroll bar values, so the view repaints whole instead of shifting pixels by
// dx and dy.
void LogView::scrollContentsBy(int, int) {
    if (m_arriving)
        scheduleRepaint();
    else
        viewport()->update();
}

void LogView::clearLog() {
    m_document.clear();
    // Resetting the painted width lets the horizontal range shrink back.
    m_widestPainted = 0;
    updateScrollBars();
    viewport()->update();
}

void LogView::copySelectionOrAll() {
    QGuiApplication::clipboard()->setText(m_document.hasSelection() ? m_document.selectedText()
                                                                    : m_document.text());
}

// The first call collapses the anchor onto `anchor`; the second moves only the cursor.
void LogView::setSelection(LogPosition anchor, LogPosition cursor) {
    m_document.setCursor(anchor);
    m_document.setCursor(cursor, true);
    cursorMoved();
}

qsizetype LogView::firstVisibleLine() const {
    return verticalScrollBar()->value();
}

int LogView::lineHeight() const {
    // At least 1, so pageLines, positionAt and paintEvent never divide by zero.
    return std::max(fontMetrics().lineSpacing(), 1);
}

qsizetype LogView::pageLines() const {
    return std::max(viewport()->height() / lineHeight(), 1);
}

// Tab stops are tabColumns spaces wide, matching the count in LogStore::columns, so the horizontal
// range matches the painted tabs.
void LogView::layOut(QTextLayout& layout, const QString& text) const {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(LogStore::tabColumns *
                              fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    layout.setText(text);
    layout.setFont(font());
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(unwrappedWidth);
    layout.endLayout();
}

// The x is in content coordinates, margin included, before horizontal scrolling.
qreal LogView::cursorX(LogPosition position) const {
    QTextLayout layout;
    layOut(layout, m_document.lineCount() == 0 ? QString() : m_document.line(position.line).text);
    return margin + layout.lineAt(0).cursorToX(int(position.column));
}

// The line is clamped to the document, and xToCursor picks the nearest column for the x.
LogPosition LogView::lineAtX(qsizetype line, qreal x) const {
    if (m_document.lineCount() == 0)
        return {};
    line = std::clamp<qsizetype>(line, 0, m_document.lineCount() - 1);
    QTextLayout layout;
    layOut(layout, m_document.line(line).text);
    return {line, layout.lineAt(0).xToCursor(x - margin)};
}

LogPosition LogView::positionAt(QPointF point) const {
    const qsizetype line = firstVisibleLine() + qsizetype(std::floor(point.y() / lineHeight()));
    return lineAtX(line, point.x() + horizontalScrollBar()->value());
}

void LogView::updateScrollBars() {
    const qsizetype lines = m_document.lineCount();
    QScrollBar* vertical = verticalScrollBar();
    // The range stops where the last line reaches the bottom: 1000 lines at 40 per page give a
    // maximum of 960.
    vertical->setRange(0, int(std::max<qsizetype>(lines - pageLines(), 0)));
    vertical->setPageStep(int(pageLines()));
    vertical->setSingleStep(1);

    const int column = std::max(fontMetrics().horizontalAdvance(QLatin1Char(' ')), 1);
    // Columns times the space width suits a monospaced font. The painted width catches lines that
    // draw wider than that.
    const qreal widest = std::max(qreal(m_document.store().widestLine()) * column, m_widestPainted);
    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(int(std::ceil(widest)) + 2 * margin - width, 0));
    horizontal->setPageStep(width);
    horizontal->setSingleStep(column);
}

void LogView::paintEvent(QPaintEvent* event) {
    // Restarts the pacing clock. A paint covers any pending paced repaint, so the timer stops.
    m_sincePaint.start();
    m_repaint.stop();
    // Held back by lines that came just as the pace ran out.
    releaseScrollBars();
    QPainter painter(viewport());
    const int height = lineHeight();
    const qreal x = margin - horizontalScrollBar()->value();
    const qsizetype top = firstVisibleLine();
    const qsizetype first = top + event->rect().top() / height;
    // An empty document gives last = -1, so the loop paints nothing.
    const qsizetype last =
        std::min(top + event->rect().bottom() / height, m_document.lineCount() - 1);
    const auto [selectionStart, selectionEnd] = m_document.selection();
    const LogPosition cursor = m_document.cursor();
    const QColor textColour = palette().color(QPalette::Text);
    const qreal widestBefore = m_widestPainted;

    QTextLayout layout;
    for (qsizetype i = first; i <= last; ++i) {
        const LogLine line = m_document.line(i);
        const QPointF origin(x, qreal((i - top) * height));
        layOut(layout, line.text);
        QList<QTextLayout::FormatRange> selections;
        if (m_document.hasSelection() && i >= selectionStart.line && i <= selectionEnd.line) {
            QTextLayout::FormatRange range;
            range.start = int(i == selectionStart.line ? selectionStart.column : 0);
            // On the selection's last line the range ends at its column; other lines are selected
            // to their end.
            range.length =
                int(i == selectionEnd.line ? selectionEnd.column : line.text.size()) - range.start;
            range.format.setBackground(palette().highlight());
            range.format.setForeground(palette().highlightedText());
            selections.append(range);
            if (i < selectionEnd.line) // the selected line break, a blank wide
                painter.fillRect(QRectF(origin.x() + layout.lineAt(0).naturalTextWidth(),
                                        origin.y(), fontMetrics().horizontalAdvance(' '), height),
                                 palette().highlight());
        }
        // The pen colours unselected text; selected text takes highlightedText from its format
        // range.
        painter.setPen(line.isError ? QColor(Qt::red) : textColour);
        layout.draw(&painter, origin, selections);
        m_widestPainted = std::max(m_widestPainted, layout.lineAt(0).naturalTextWidth());
        if (m_cursorShown && i == cursor.line)
            layout.drawCursor(&painter, origin, int(cursor.column));
    }
    // An empty document still shows the cursor at the top left.
    if (m_cursorShown && m_document.lineCount() == 0) {
        layOut(layout, QString());
        layout.drawCursor(&painter, QPointF(x, 0), 0);
    }
    // A line wider than its columns promise (a proportional fallback font) widens the range, once
    // painting is over.
    if (m_widestPainted > widestBefore)
        QMetaObject::invokeMethod(
            this, [this] { updateScrollBars(); }, Qt::QueuedConnection);
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes pageLines and so the vertical range; a new width changes the horizontal
    // range.
    updateScrollBars();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Painted widths were measured in the old font, so they are dropped.
    if (event->type() == QEvent::FontChange) {
        m_widestPainted = 0;
        updateScrollBars();
    }
}

bool LogView::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl and Alt combinations, such as Ctrl+Tab, go to the base handling.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Tab is a character here, not a move to the next control.
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Tab && plain) {
            keyPressEvent(key);
            return true;
        }
        // Editing keys belong to the log before any shortcut of the window.
        if (event->type() == QEvent::ShortcutOverride &&
            (key == QKeySequence::Copy || key == QKeySequence::Cut || key == QKeySequence::Paste ||
             key == QKeySequence::SelectAll || key == QKeySequence::Delete ||
             (plain && !key->text().isEmpty() && key->text().at(0).isPrint()))) {
            // Accepting ShortcutOverride makes Qt deliver the key as a key press to this widget
            // instead of firing a window shortcut.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (handleMoveKey(event) || handleEditKey(event))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

// `is` records whether the Select variant matched, so that kind of move keeps the anchor and
// extends the selection. Vertical moves reuse m_preferredX, so passing through a short line
// returns to the old x on longer ones. Page keys also scroll the view by a page; cursorMoved then
// keeps the cursor in view.
bool LogView::handleMoveKey(QKeyEvent* event) {
    const LogPosition at = m_document.cursor();
    bool keepAnchor = false;
    const auto is = [&](QKeySequence::StandardKey move, QKeySequence::StandardKey select) {
        keepAnchor = event->matches(select);
        return keepAnchor || event->matches(move);
    };
    const auto vertically = [&](qsizetype lines) {
        if (m_preferredX < 0)
            m_preferredX = cursorX(at);
        return lineAtX(at.line + lines, m_preferredX);
    };
    LogPosition target;
    bool vertical = false;
    if (is(QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar))
        target = m_document.next(at);
    else if (is(QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar))
        target = m_document.previous(at);
    else if (is(QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord))
        target = m_document.nextWord(at);
    else if (is(QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord))
        target = m_document.previousWord(at);
    else if (is(QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine) ||
             is(QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock))
        target = {at.line, 0};
    else if (is(QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine) ||
             is(QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock))
        target = {at.line, m_document.lineCount() == 0 ? 0 : m_document.lineLength(at.line)};
    else if (is(QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument))
        target = {};
    else if (is(QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument))
        target = m_document.end();
    else if ((vertical = is(QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine)))
        target = vertically(1);
    else if ((vertical = is(QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine)))
        target = vertically(-1);
    else if ((vertical = is(QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage))) {
        // The target is taken from the cursor's line before the scroll moves the view.
        target = vertically(pageLines());
        verticalScrollBar()->setValue(int(firstVisibleLine() + pageLines()));
    } else if ((vertical =
                    is(QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage))) {
        target = vertically(-pageLines());
        verticalScrollBar()->setValue(int(firstVisibleLine() - pageLines()));
    } else
        return false;
    m_document.setCursor(target, keepAnchor);
    cursorMoved(vertical);
    return true;
}

// Standard sequences are tested before the printable-text case, so Ctrl+C copies instead of
// inserting. Return goes through insert, which splits the line at the cursor. Keys this leaves
// unhandled return false and reach the base class.
bool LogView::handleEditKey(QKeyEvent* event) {
    if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::Cut)
        edit([this] { cut(); });
    else if (event == QKeySequence::Paste)
        edit([this] { paste(); });
    else if (event == QKeySequence::SelectAll)
        edit([this] { m_document.selectAll(); });
    else if (event->key() == Qt::Key_Backspace)
        edit([this] { m_document.removePrevious(); });
    else if (event == QKeySequence::Delete)
        edit([this] { m_document.removeNext(); });
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        edit([this] { m_document.insert(QStringLiteral("\n")); });
    else if (event->key() == Qt::Key_Tab)
        edit([this] { m_document.insert(QStringLiteral("\t")); });
    else {
        const QString text = event->text();
        if (text.isEmpty() || !text.at(0).isPrint() ||
            (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        edit([&] { m_document.insert(text); });
    }
    return true;
}

// An edit can change the line count and widths, so the ranges are recomputed before cursorMoved
// scrolls.
void LogView::edit(const std::function<void()>& change) {
    change();
    updateScrollBars();
    cursorMoved();
}

void LogView::copy() {
    // With no selection the clipboard keeps what it held.
    if (m_document.hasSelection())
        QGuiApplication::clipboard()->setText(m_document.selectedText());
}

void LogView::cut() {
    // The selection is copied before it is removed.
    copy();
    m_document.removeSelection();
}

void LogView::paste() {
    // An empty clipboard only removes the selection.
    m_document.insert(QGuiApplication::clipboard()->text());
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    // A plain text editor's menu, in Qt's own words for it.
    const auto text = [](const char* source) {
        // The "QWidgetTextControl" context reuses the translations Qt has for its own text editor
        // menu.
        return QCoreApplication::translate("QWidgetTextControl", source);
    };
    QMenu menu(this);
    const auto add = [&](const char* source, QKeySequence::StandardKey key, bool enabled,
                         std::function<void()> action) {
        QAction* item = menu.addAction(text(source));
        item->setShortcut(key);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, std::move(action));
    };
    const bool selected = m_document.hasSelection();
    add("Cu&t", QKeySequence::Cut, selected, [this] { edit([this] { cut(); }); });
    add("&Copy", QKeySequence::Copy, selected, [this] { copy(); });
    add("&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(),
        [this] { edit([this] { paste(); }); });
    add("Delete", QKeySequence::Delete, selected,
        [this] { edit([this] { m_document.removeSelection(); }); });
    menu.addSeparator();
    add("Select All", QKeySequence::SelectAll, m_document.lineCount() > 0,
        [this] { edit([this] { m_document.selectAll(); }); });
    // exec runs the menu until it closes; the lambdas capture `this` and the local `menu` stays
    // alive meanwhile.
    menu.exec(event->globalPos());
}

void LogView::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text is inserted; preedit text is not shown.
    if (!event->commitString().isEmpty())
        edit([&] { m_document.insert(event->commitString()); });
    event->accept();
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // Shift+click extends the selection from the existing anchor.
    m_document.setCursor(positionAt(event->position()), event->modifiers() & Qt::ShiftModifier);
    cursorMoved();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    // A drag keeps the anchor set at the press and moves the cursor.
    m_document.setCursor(positionAt(event->position()), true);
    cursorMoved();
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const auto [start, end] = m_document.wordAt(positionAt(event->position()));
    // The anchor goes at the word's start and the cursor at its end.
    setSelection(start, end);
}

void LogView::cursorMoved(bool keepPreferredX) {
    // Only vertical moves pass true; every other move forgets the preferred x.
    if (!keepPreferredX)
        m_preferredX = -1;
    restartBlink();
    ensureCursorVisible();
    viewport()->update();
}

void LogView::restartBlink() {
    if (!hasFocus())
        return;
    // Any move shows the cursor at once and restarts the blink. Each toggle lasts half the flash
    // time. A flash time of 0 leaves the cursor shown without blinking.
    m_cursorShown = true;
    if (QApplication::cursorFlashTime() > 0)
        m_blink.start(QApplication::cursorFlashTime() / 2, this);
}

void LogView::ensureCursorVisible() {
    const LogPosition cursor = m_document.cursor();
    QScrollBar* vertical = verticalScrollBar();
    if (cursor.line < vertical->value())
        vertical->setValue(int(cursor.line));
    else if (cursor.line >= vertical->value() + pageLines())
        vertical->setValue(int(cursor.line - pageLines() + 1));

    const int x = int(cursorX(cursor));
    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    // The cursor x is kept at least margin pixels inside both edges of the viewport.
    if (x - horizontal->value() < margin)
        horizontal->setValue(x - margin);
    else if (x - horizontal->value() > width - margin)
        horizontal->setValue(x - width + margin);
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    m_cursorShown = false;
    viewport()->update();
}

void LogView::timerEvent(QTimerEvent* event) {
    // The paced repaint is due, and held scroll bar repaints go out with it.
    if (event->timerId() == m_repaint.timerId()) {
        m_repaint.stop();
        viewport()->update();
        releaseScrollBars();
        return;
    }
    if (event->timerId() != m_blink.timerId())
        return QAbstractScrollArea::timerEvent(event);
    // Each tick flips the cursor between shown and hidden.
    m_cursorShown = !m_cursorShown;
    viewport()->update();
}

} // namespace vx
