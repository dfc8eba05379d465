/*
 * Implements the path widget. Its text is broken into lines by PathLines at the widget's width and
 * kept per width in linesAt. Heights, character rectangles, hit tests and painting all read those
 * same lines, measured with the shared advances of the path style. The selection is an anchor and
 * a cursor offset, changed only through select(), which repaints and tells an active accessibility
 * reader; the mouse, the keys and the accessible text interface all go through it. Presses are
 * timed against the double-click interval, so a double click picks a name and the next press picks
 * all of it.
 */
#include "DesignSystem/PathText.h"

#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/TextMenu.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <optional>

namespace plenwick {

namespace {

// The path as a reader meets it: read-only text, named by the path unless named otherwise, whose
// characters, selection and caret a reader can ask for.
class PathTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // The EditableText role together with the read-only state below lets a reader move through the
    // characters and the selection while offering no editing.
    explicit PathTextAccessible(PathText* text) : QAccessibleWidget(text, QAccessible::EditableText) {}

    // Handing out the text interface is what lets a reader ask for characters, the selection and
    // the caret; every other interface comes from the base.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        // Breaks the text at the widget's present width, so a resize that changes the line count
        // changes this state.
        state.multiLine = path()->lines().size() > 1;
        return state;
    }
    // The value is always the path; the name falls back to it only when no accessible name has
    // been set, so an explicit name wins.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return path()->text();
        QString told = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && told.isEmpty())
            told = path()->text();
        return told;
    }

    // There is at most one selection, index 0; any other index, or an empty selection, reports 0
    // to 0.
    void selection(int index, int* start, int* end) const override
    {
        const auto [from, to] = path()->selection();
        const bool any = index == 0 && from != to;
        *start = any ? int(from) : 0;
        *end = any ? int(to) : 0;
    }
    int selectionCount() const override
    {
        const auto [from, to] = path()->selection();
        return from != to ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Collapses the selection onto the cursor, so the caret stays where it was.
    void removeSelection(int) override { path()->setSelection(path()->cursorPosition(), 0); }
    // An end before the start gives a negative length; the anchor then stays at start and the
    // cursor lands at end, and selection() orders the two.
    void setSelection(int, int start, int end) override { path()->setSelection(start, end - start); }
    int cursorPosition() const override { return int(path()->cursorPosition()); }
    void setCursorPosition(int position) override { path()->setSelection(position, 0); }
    QString text(int start, int end) const override
    {
        const QString all = path()->text();
        // Offsets from a reader are clamped, so out-of-range requests return a shorter or empty
        // string; on a 10-character path, -3 to 99 returns all 10.
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(path()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QRectF rect = path()->characterRect(offset);
        // Only the top-left corner is mapped to screen coordinates; the size carries over
        // unchanged.
        return QRect(path()->mapToGlobal(rect.topLeft().toPoint()), rect.size().toSize());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return int(path()->characterAt(QPointF(path()->mapFromGlobal(point))));
    }
    // Does nothing: the widget has no scrolling of its own.
    void scrollToSubstring(int, int) override {}
    // No text attributes; the whole text is reported as one uniform run.
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    PathText* path() const { return static_cast<PathText*>(widget()); }
};

// Below 128 there are no combining marks or surrogates, so each QChar is its own grapheme. An
// empty text counts as plain.
bool plainAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

// The advance of `text` from `from` to `to` (both grapheme boundaries).
qreal advanceOf(QStringView text, qsizetype from, qsizetype to)
{
    // Sums grapheme advances with the same advances PathLines breaks with. ASCII goes one
    // character at a time; other text walks grapheme boundaries from `from`. A boundary past `to`,
    // or none (-1), is cut to `to` so the loop ends.
    const CharacterAdvances& advances = PathText::advances();
    qreal width = 0;
    if (plainAscii(text.mid(from, to - from))) {
        for (qsizetype at = from; at < to; ++at)
            width += advances.of(text.mid(at, 1));
        return width;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(from);
    for (qsizetype at = from; at < to;) {
        qsizetype end = finder.toNextBoundary();
        if (end < 0 || end > to)
            end = to;
        width += advances.of(text.mid(at, end - at));
        at = end;
    }
    return width;
}

bool isContinuedClick(qint64 last)
{
    // A zero `last` means no click has been recorded yet, since m_lastClick starts at 0.
    return last > 0 && QDateTime::currentMSecsSinceEpoch() - last <= QApplication::doubleClickInterval();
}

} // namespace

PathText::PathText(const QString& text, const DynamicColor& colour, QWidget* parent)
    : QWidget(parent), m_text(text), m_colour(colour)
{
    installAccessibleFactory<PathText, PathTextAccessible>();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // Leaves the background unpainted here, so whatever lies behind the widget shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // As tall as its lines at the width a layout gives it: a layout asks its height for that
    // width, never a height of the width it had before.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets a layout ask heightForWidth(), whose answer comes from the line count at that width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Its caret shows only while the keys are in use: the ring says the keyboard is here.
    FocusRing::attach(this, kRingRadius);
}

// Cached in a static keyed by the application object; if that object is replaced, the advances are
// read again from the path font.
const CharacterAdvances& PathText::advances()
{
    // Read once per application object, whose fonts they are.
    static const QCoreApplication* owner = nullptr;
    static std::optional<CharacterAdvances> made;
    if (!made || owner != QCoreApplication::instance()) {
        owner = QCoreApplication::instance();
        made.emplace(Type::path.font());
    }
    return *made;
}

int PathText::lineHeight()
{
    // Rounded up so lines stack on whole pixels; a line height of 16.2 gives 17.
    return int(std::ceil(Type::lineHeight(Type::path)));
}

int PathText::heightFor(const QString& text, int width)
{
    // A width of at least 1 always yields a line count, because a line holds at least one
    // grapheme. linesAt clamps the same way, so this matches the widget's heightForWidth() for the
    // same text.
    return PathLines::count(text, std::max(width, 1), advances()) * lineHeight();
}

int PathText::estimatedHeight(qsizetype length, int width)
{
    return PathLines::estimate(length, advances().cell(), std::max(width, 1)) * lineHeight();
}

// The selection is reset because offsets into the old text may lie past the new one. A cached
// width of -1 can never equal a clamped width, so the next linesAt() breaks again.
void PathText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_anchor = m_cursor = 0;
    m_linesWidth = -1;
    updateGeometry();
    update();
    // The path serves as the name only while no accessible name is set, so only then has the name
    // changed.
    if (QAccessible::isActive() && accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// One set of lines is cached, keyed by width alone; setText() clears it. The returned reference
// holds only until a call with another width replaces the lines.
const QList<PathLines::Line>& PathText::linesAt(int width) const
{
    width = std::max(width, 1);
    if (width != m_linesWidth) {
        m_lines = PathLines::lines(m_text, width, advances());
        m_linesWidth = width;
    }
    return m_lines;
}

QList<PathLines::Line> PathText::lines() const
{
    return linesAt(width());
}

QSize PathText::sizeHint() const
{
    // The first line at an effectively unbounded width, which is the whole text unless it holds a
    // line break. A width of 123.4 gives ceil 124 plus 1, so 125.
    const int natural = int(std::ceil(PathLines::lines(m_text, 1e9, advances()).constFirst().width)) + 1;
    // The height is for the width the widget has once laid out, or for the natural width before
    // that.
    return QSize(natural, heightForWidth(width() > 0 ? width() : natural));
}

QSize PathText::minimumSizeHint() const
{
    // One cell wide and one line tall, the least a line can hold.
    return QSize(int(std::ceil(advances().cell())), lineHeight());
}

int PathText::heightForWidth(int width) const
{
    // Through linesAt, so a layout trying several widths breaks the text again for each, and the
    // cache then holds the last width asked.
    return int(linesAt(width).size()) * lineHeight();
}

std::pair<qsizetype, qsizetype> PathText::selection() const
{
    return {std::min(m_anchor, m_cursor), std::max(m_anchor, m_cursor)};
}

QString PathText::selectedText() const
{
    const auto [from, to] = selection();
    return m_text.mid(from, to - from);
}

void PathText::setSelection(qsizetype start, qsizetype length)
{
    // The start is clamped first, then the end. On a 10-character text, start 8 with length 5
    // selects 8 to 10.
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    select(start, std::clamp<qsizetype>(start + length, 0, m_text.size()));
}

void PathText::select(qsizetype anchor, qsizetype cursor)
{
    // An unchanged selection returns early, so there is no repaint and no repeated accessibility
    // event.
    if (anchor == m_anchor && cursor == m_cursor)
        return;
    m_anchor = anchor;
    m_cursor = cursor;
    update();
    if (QAccessible::isActive()) {
        const auto [from, to] = selection();
        // The event carries the ordered range plus the cursor, so a reader knows which end moves.
        QAccessibleTextSelectionEvent event(this, int(from), int(to));
        event.setCursorPosition(int(m_cursor));
        QAccessible::updateAccessibility(&event);
    }
}

QRectF PathText::characterRect(qsizetype offset) const
{
    const QList<PathLines::Line>& shown = linesAt(width());
    offset = std::clamp<qsizetype>(offset, 0, m_text.size());
    int line = 0;
    // Picks the last line starting at or before the offset, so an offset equal to a line's start
    // belongs to that line, not the one above.
    while (line + 1 < shown.size() && shown.at(line + 1).start <= offset)
        ++line;
    const PathLines::Line& at = shown.at(line);
    // Offsets past a line's shown characters, such as a line break left out of its length, clamp
    // to the line end. With lines at 0 (length 10) and 11, offset 10 gives a zero-wide rectangle
    // at x of the first line's end.
    const qsizetype to = std::min(offset, at.start + at.length);
    const qreal x = advanceOf(m_text, at.start, to);
    const qsizetype next = std::min(nextBoundary(to), at.start + at.length);
    return QRectF(x, line * lineHeight(), advanceOf(m_text, to, next), lineHeight());
}

qsizetype PathText::offsetAt(const QPointF& point) const
{
    return boundaryAt(point, true);
}

qsizetype PathText::characterAt(const QPointF& point) const
{
    return boundaryAt(point, false);
}

qsizetype PathText::boundaryAt(const QPointF& point, bool nearest) const
{
    const QList<PathLines::Line>& shown = linesAt(width());
    // Points above the first line or below the last are clamped to those lines.
    const int line = std::clamp(int(std::floor(point.y() / lineHeight())), 0, int(shown.size()) - 1);
    const PathLines::Line& at = shown.at(line);
    qreal x = 0;
    for (qsizetype offset = at.start; offset < at.start + at.length;) {
        const qsizetype next = std::min(nextBoundary(offset), at.start + at.length);
        const qreal advance = advanceOf(m_text, offset, next);
        // In nearest mode, the right half of a grapheme puts the boundary after it. With 8-wide
        // cells, x = 5 on a line's first character gives offset 1 for offsetAt but 0 for
        // characterAt.
        if (point.x() < x + (nearest ? advance / 2 : advance))
            return offset;
        x += advance;
        offset = next;
    }
    // A point right of the last grapheme gives the line's end.
    return at.start + at.length;
}

qsizetype PathText::previousBoundary(qsizetype offset) const
{
    if (offset <= 0)
        return 0;
    if (plainAscii(m_text))
        return offset - 1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    finder.setPosition(offset);
    // No earlier boundary reports -1, which is treated as 0.
    const qsizetype before = finder.toPreviousBoundary();
    return before < 0 ? 0 : before;
}

qsizetype PathText::nextBoundary(qsizetype offset) const
{
    if (offset >= m_text.size())
        return m_text.size();
    if (plainAscii(m_text))
        return offset + 1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    finder.setPosition(offset);
    const qsizetype after = finder.toNextBoundary();
    // No later boundary reports -1, which is treated as the text's end.
    return after < 0 ? m_text.size() : after;
}

void PathText::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const Appearance appearance = ViewEnvironment::appearance(this);
    const QFont font = Type::path.font();
    painter.setFont(font);
    const qreal ascent = QFontMetricsF(font).ascent();
    const int pitch = lineHeight();
    const auto [from, to] = selection();
    const QColor colour = m_colour.resolved(appearance);
    const QList<PathLines::Line>& shown = linesAt(width());
    for (int i = 0; i < shown.size(); ++i) {
        const PathLines::Line& line = shown.at(i);
        const int top = i * pitch;
        // Only lines meeting the dirty rectangle are drawn, and the loop stops at the first line
        // wholly below it.
        if (top > event->rect().bottom())
            break;
        if (top + pitch < event->rect().top())
            continue;
        const qsizetype end = line.start + line.length;
        // A selection spanning several lines highlights, on each line, just its part between the
        // clamped ends.
        if (from < to && from < end && to > line.start) {
            const qreal left = advanceOf(m_text, line.start, std::max(from, line.start));
            const qreal right = advanceOf(m_text, line.start, std::min(to, end));
            painter.fillRect(QRectF(left, top, right - left, pitch),
                             Palette::accent.withOpacity(0.3).resolved(appearance));
        }
        painter.setPen(colour);
        // Drawn on the baseline, one ascent below the line's top, with only the line's own
        // characters, so a line break is never drawn.
        painter.drawText(QPointF(0, top + ascent), m_text.mid(line.start, line.length));
    }
    if (FocusRing::shows(this)) {
        const QRectF caret = characterRect(m_cursor);
        // A one-pixel caret whose x is kept at most width - 1, so a caret after a line that fills
        // the width stays visible.
        painter.fillRect(QRectF(std::min(caret.left(), qreal(width() - 1)), caret.top(), 1, caret.height()), colour);
    }
}

void PathText::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const qsizetype at = offsetAt(event->position());
    // m_clicks is 2 only after a double click, so this is a third press within the interval. It
    // selects everything and starts no drag.
    if (m_clicks == 2 && isContinuedClick(m_lastClick)) {
        // The third click of three: all of it.
        m_clicks = 3;
        m_lastClick = QDateTime::currentMSecsSinceEpoch();
        select(0, m_text.size());
        event->accept();
        return;
    }
    m_clicks = 1;
    m_lastClick = QDateTime::currentMSecsSinceEpoch();
    // Shift keeps the existing anchor and extends to the press; otherwise both ends collapse to
    // it.
    select(event->modifiers() & Qt::ShiftModifier ? m_anchor : at, at);
    m_dragging = true;
    event->accept();
}

void PathText::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    // The anchor stays fixed while the cursor follows the pointer.
    select(m_anchor, offsetAt(event->position()));
    event->accept();
}

void PathText::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    // As text is on this desktop: what is selected is there for a middle click elsewhere.
    QClipboard* clipboard = QApplication::clipboard();
    // Only where the platform has a selection clipboard, and only for a non-empty selection.
    if (clipboard->supportsSelection() && !selectedText().isEmpty())
        clipboard->setText(selectedText(), QClipboard::Selection);
    event->accept();
}

void PathText::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // The folder or name under the pointer, between its slashes.
    const qsizetype at = std::min(offsetAt(event->position()), m_text.size() - 1);
    qsizetype start = at;
    // Both scans stop at a slash or a line break, so the selection never crosses a separator. In
    // "/usr/lib/x.so", a click on the "l" at 5 selects 5 to 8, "lib".
    while (start > 0 && m_text.at(start - 1) != u'/' && m_text.at(start - 1) != u'\n')
        --start;
    qsizetype end = at;
    while (end < m_text.size() && m_text.at(end) != u'/' && m_text.at(end) != u'\n')
        ++end;
    select(start, end);
    // Recorded so that a press within the double-click interval counts as the third click.
    m_clicks = 2;
    m_lastClick = QDateTime::currentMSecsSinceEpoch();
    m_dragging = false;
    event->accept();
}

void PathText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        select(0, m_text.size());
        event->accept();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool whole = event->modifiers() & Qt::ControlModifier;
    const QList<PathLines::Line>& shown = linesAt(width());
    // The same line search as characterRect: the last line starting at or before the offset.
    const auto lineOf = [&](qsizetype offset) {
        int line = 0;
        while (line + 1 < shown.size() && shown.at(line + 1).start <= offset)
            ++line;
        return shown.at(line);
    };
    std::optional<qsizetype> to;
    const auto [from, end] = selection();
    switch (event->key()) {
    case Qt::Key_Left:
        // Without Shift, an arrow first collapses a selection to its left or right edge; only then
        // does it step one grapheme.
        to = !extend && from != end ? from : previousBoundary(m_cursor);
        break;
    case Qt::Key_Right:
        to = !extend && from != end ? end : nextBoundary(m_cursor);
        break;
    case Qt::Key_Home:
        // Home and End go to the edges of the cursor's line, or with Ctrl to the edges of the
        // whole text.
        to = whole ? 0 : lineOf(m_cursor).start;
        break;
    case Qt::Key_End: {
        const PathLines::Line line = lineOf(m_cursor);
        to = whole ? m_text.size() : line.start + line.length;
        break;
    }
    default:
        break;
    }
    // Any key left without a target goes to the base class, which passes it on to the parent.
    if (!to) {
        // The arrows up and down, Page Up and Down scroll the page it stands in.
        QWidget::keyPressEvent(event);
        return;
    }
    select(extend ? m_anchor : *to, *to);
    event->accept();
}

void PathText::copy() const
{
    // An empty selection leaves the clipboard as it was.
    if (!selectedText().isEmpty())
        QApplication::clipboard()->setText(selectedText());
}

void PathText::contextMenuEvent(QContextMenuEvent* event)
{
    // Copy is offered only with a selection, and Select All only when there is text.
    TextMenu::exec(
        this, event->globalPos(), !selectedText().isEmpty(), [this] { copy(); }, !m_text.isEmpty(),
        [this] { select(0, m_text.size()); });
}

bool PathText::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The caret comes and goes with the keyboard.
        update();
        break;
    default:
        break;
    }
    // An environment change can change the appearance, and with it the colours the resolved
    // palette gives.
    if (event->type() == EnvironmentChangeEvent::eventType())
        update();
    return QWidget::event(event);
}

} // namespace plenwick
