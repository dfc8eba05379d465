#include "DesignSystem/PaintedList.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/FocusTelling.h"
#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DesignSystem/RowGeometry.h"

#include <QFocusEvent>
#include <QTimer>
#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <utility>

namespace plenwick {

PaintedList::PaintedList(QWidget* parent) : PaintedList(parent, Shape{}) {}

PaintedList::PaintedList(QWidget* parent, Shape shape, QAccessible::Role role)
    : QWidget(parent), AccessibleList(this, role), m_shape(shape)
{
    setFocusPolicy(m_shape.rowsActivate ? Qt::StrongFocus : Qt::NoFocus);
}

int PaintedList::partAt(int, const QPointF&) const
{
    return -1;
}

int PaintedList::rowFrom(qreal y) const
{
    int low = 0;
    int high = rowCount();
    if (high == 0)
        return -1;
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (rowFrame(middle).top() <= y)
            low = middle;
        else
            high = middle;
    }
    return low;
}

int PaintedList::rowAt(const QPointF& point) const
{
    if (point.x() < 0 || point.x() >= width() || point.y() < 0)
        return -1;
    const int row = rowFrom(point.y());
    return row >= 0 && point.y() < rowFrame(row).bottom() ? row : -1;
}

QRect PaintedList::rowRect(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return rowFrame(row).toAlignedRect();
}

void PaintedList::updateRow(int row)
{
    if (row >= 0 && row < rowCount())
        update(rowRect(row));
}

void PaintedList::revealRow(int row)
{
    RowGeometry::reveal(this, rowRect(row), kRevealMargin);
}

QRect PaintedList::viewedRect(int overscan) const
{
    if (ViewEnvironment::isSnapshotting(this))
        return rect();
    // Laid out before it is shown (a report's list made while the last one still shows), it is
    // not yet where it will stand: nothing of it is seen, and it has not found its scroll area.
    if (!isVisible())
        return {};
    if (!m_scrollArea)
        return rect();
    QWidget* viewport = m_scrollArea->viewport();
    const QRect view(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    return view.adjusted(0, -overscan, 0, overscan).intersected(rect());
}

void PaintedList::watchScrollArea()
{
    if (m_scrollArea)
        return;
    if (QScrollArea* area = RowGeometry::enclosingScrollArea(this)) {
        m_scrollArea = area;
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            // The ring of a list with no keyboard row follows the edges of what is in view.
            if (FocusRing::shows(this) && focusRow() < 0)
                update();
            viewChanged();
        });
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { viewChanged(); });
    }
}

bool PaintedList::announceKeyboardRow(int row)
{
    if (row < 0 || row >= rowCount() || !hasFocus())
        return false;
    ++m_rowsTold;
    accessibleRowEvent(row, -1, QAccessible::Focus);
    return true;
}

bool PaintedList::stepThroughRows(QWidget* focus, const QList<QWidget*>& here, qsizetype at, qsizetype count, bool next,
                                  const RowStops& stopsOf)
{
    const qsizetype place = here.indexOf(focus);
    if (place < 0)
        return false;
    QWidget* to = nullptr;
    if (next ? place + 1 < here.size() : place > 0) {
        to = here.at(place + (next ? 1 : -1));
    } else {
        // The walk goes on whatever else the keyboard's move sets off, or whoever listens to it.
        for (qsizetype row = at + (next ? 1 : -1); !to && row >= 0 && row < count; row += next ? 1 : -1) {
            const std::optional<QList<QWidget*>> there = stopsOf(row);
            if (!there)
                break;
            if (!there->isEmpty())
                to = next ? there->first() : there->last();
        }
    }
    if (!to)
        return false;
    const Qt::FocusReason reason = !FocusRing::keyboardShown() ? Qt::OtherFocusReason
        : next                                                 ? Qt::TabFocusReason
                                                               : Qt::BacktabFocusReason;
    to->setFocus(reason);
    return true;
}

AccessibleElement PaintedList::selectableRow(const QString& name, bool selected)
{
    AccessibleElement element;
    element.name = name;
    element.state.selectable = true;
    element.state.focusable = true;
    element.state.selected = selected;
    element.actions = {QAccessibleActionInterface::pressAction()};
    return element;
}

AccessibleElement PaintedList::accessibleRow(int row) const
{
    AccessibleElement element = describeRow(row);
    element.rect = rowRect(row);
    return element;
}

void PaintedList::doAccessibleAction(int row, int part, const QString&)
{
    // Only actions the element lists arrive here.
    if (row >= 0 && row < rowCount())
        activateRow(row, part, Activation::accessibility);
}

void PaintedList::paintEvent(QPaintEvent* event)
{
    const int count = rowCount();
    m_paintedRows = 0;
    if (count == 0)
        return;
    const Appearance appearance = ViewEnvironment::appearance(this);
    const QRectF exposed(event->rect());
    const int focused = FocusRing::shows(this) ? focusRow() : -1;
    const auto paintRows = [&](QPainter& painter) {
        // Only the rows the exposed part reaches: in the screen's scrolling, the rows in view.
        const int first = rowFrom(exposed.top());
        for (int row = first; row < count; ++row) {
            const QRectF frame = rowFrame(row);
            if (frame.top() >= exposed.bottom())
                break;
            paintRow(painter, row, frame, appearance);
            ++m_paintedRows;
            if (row == focused)
                FocusRing::paint(painter, frame.adjusted(2, 2, -2, -2), 6, appearance);
        }
    };
    QPainter painter(this);
    if (!m_shape.cardRadius) {
        paintRows(painter);
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(event->rect());
        cardSurface(painter, QRectF(rect()), *m_shape.cardRadius, appearance, paintRows);
    }
    // The keyboard in the list before it stands on a row: the list itself wears the ring, along
    // the part of it in view.
    if (FocusRing::shows(this) && focused < 0)
        FocusRing::paint(painter, QRectF(viewedRect()), m_shape.cardRadius.value_or(0), appearance);
}

void PaintedList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_shape.rowsActivate)
        return QWidget::mousePressEvent(event);
    m_pressedRow = rowAt(event->position());
    m_pressedPart = m_pressedRow >= 0 ? partAt(m_pressedRow, event->position()) : -1;
    if (m_clickTell == ClickTell::atPress) {
        FocusTelling::quietFocusOf(nullptr);
        if (m_pressedRow >= 0 && rowTakesFocus(m_pressedRow)) {
            m_clickTell = ClickTell::atRelease;
            m_rowsToldAtPress = m_rowsTold;
        } else {
            m_clickTell = ClickTell::none;
            tellListTookKeyboard();
        }
    }
    event->accept();
}

void PaintedList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_shape.rowsActivate)
        return QWidget::mouseReleaseEvent(event);
    const int row = std::exchange(m_pressedRow, -1);
    // As a button's click: the release on what the press stood on.
    if (row >= 0 && rowAt(event->position()) == row && partAt(row, event->position()) == m_pressedPart)
        activateRow(row, m_pressedPart, Activation::mouse);
    if (std::exchange(m_clickTell, ClickTell::none) == ClickTell::atRelease && m_rowsTold == m_rowsToldAtPress
        && hasFocus()) {
        // The click told no row (it landed on the keyboard's row already, or slid off its row).
        if (!announceKeyboardRow(focusRow()))
            tellListTookKeyboard();
    }
    event->accept();
}

void PaintedList::tellListTookKeyboard()
{
    if (!hasFocus())
        return;
    QAccessibleEvent told(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&told);
}

int PaintedList::focusableFrom(int from, int step) const
{
    for (int row = from; row >= 0 && row < rowCount(); row += step) {
        if (rowTakesFocus(row))
            return row;
    }
    return -1;
}

std::optional<int> PaintedList::navigationTarget(int key) const
{
    const int count = rowCount();
    const int current = focusRow();
    const int first = focusableFrom(0, 1);
    const int last = focusableFrom(count - 1, -1);
    // A step past the end stays on the row it started from.
    const auto stepped = [&](int step) {
        const int next = focusableFrom(current + step, step);
        return next >= 0 ? next : current;
    };
    const auto paged = [&](int direction) {
        const int height = std::max(1, int(rowFrame(std::max(current, 0)).height()));
        const int page = std::max(1, visibleRegion().boundingRect().height() / height - 1);
        const int target = std::clamp(current + direction * page, 0, count - 1);
        const int near = focusableFrom(target, -direction);
        return near >= 0 ? near : focusableFrom(target, direction);
    };
    switch (key) {
    case Qt::Key_Up:
        return current < 0 ? last : stepped(-1);
    case Qt::Key_Down:
        return current < 0 ? first : stepped(1);
    case Qt::Key_Home:
        return first;
    case Qt::Key_End:
        return last;
    case Qt::Key_PageUp:
        return current < 0 ? first : paged(-1);
    case Qt::Key_PageDown:
        return current < 0 ? first : paged(1);
    default:
        break;
    }
    return std::nullopt;
}

void PaintedList::keyPressEvent(QKeyEvent* event)
{
    if (!m_shape.rowsActivate || focusableFrom(0, 1) < 0)
        return QWidget::keyPressEvent(event);
    if (const std::optional<int> target = navigationTarget(event->key())) {
        if (*target >= 0) {
            // The list's own ring goes as a row takes the keyboard.
            if (focusRow() < 0)
                update();
            setKeyboardRow(*target);
            revealRow(*target);
        }
        event->accept();
        return;
    }
    const int key = event->key();
    const int row = focusRow();
    if (row >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // A key held down activates once.
        if (HeldKeys::isFresh(*event))
            activateRow(row, key == Qt::Key_Space && m_shape.checkBoxes ? 0 : -1, Activation::keyboard);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PaintedList::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        const QString text = row >= 0 ? rowToolTip(row, help->pos()) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this, rowRect(row));
        }
        return true;
    }
    case QEvent::FocusIn:
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason && m_shape.rowsActivate) {
            // Qt tells readers of the list now; the press that follows says what to tell.
            m_clickTell = ClickTell::atPress;
            FocusTelling::quietFocusOf(this);
            // A press that went to no row of the list (one of its child widgets took it).
            QTimer::singleShot(0, this, [this] {
                if (m_clickTell != ClickTell::atPress)
                    return;
                m_clickTell = ClickTell::none;
                FocusTelling::quietFocusOf(nullptr);
                tellListTookKeyboard();
            });
        }
        [[fallthrough]];
    case QEvent::FocusOut:
        // Only the keyboard's row wears the ring, or the list while it has none.
        if (focusRow() >= 0)
            updateRow(focusRow());
        else
            update();
        break;
    case QEvent::Show:
        watchScrollArea();
        [[fallthrough]];
    case QEvent::Resize:
    case QEvent::Move:
        viewChanged();
        break;
    case QEvent::ParentChange:
        // Another parent may stand in another scroll area: found again when next shown.
        if (m_scrollArea)
            m_scrollArea->verticalScrollBar()->disconnect(this);
        m_scrollArea = nullptr;
        break;
    default:
        break;
    }
    if (event->type() == EnvironmentChangeEvent::eventType()) {
        // A picture sees the whole list, the screen only what is in view.
        viewChanged();
        update();
        return true;
    }
    return QWidget::event(event);
}

} // namespace plenwick
