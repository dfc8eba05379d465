/*
 * A segmented control that sets a Binding<CleanupFilter> to one of its cases, drawn as equal-width
 * segments across a fixed width and exposed to assistive tools as a tab list with one tab per
 * case. A mouse press, the Left and Right arrows and an accessibility press all go through
 * choose(), while changes made elsewhere reach the picker through the binding's watch. Both paths
 * end in tellChoice(), which compares against m_told so that each change is announced once. While
 * snapshotting, the picker draws a flat highlight, takes no focus and exposes no tabs.
 */
#include "Screens/Cleanup/ClassificationPicker.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Type.h"
#include "InterfaceText.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace plenwick {

ClassificationPicker::ClassificationPicker(const Binding<CleanupFilter>& filter, QWidget* parent)
    : PaintedView(parent), AccessibleList(this, QAccessible::PageTabList), m_filter(filter), m_told(filter.value())
{
    setObjectName(QStringLiteral("classificationFilter"));
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The arrows move the choice, so the whole picker holds the keyboard and wears the ring.
    FocusRing::attach(this, kRadius);
    // Covers changes made outside the picker; when choose() has already told the change, the
    // tellChoice() here finds m_told equal and returns.
    m_filter.watch(this, [this] {
        invalidate();
        tellChoice();
    });
    // Called once here so that focus policy and name match the current snapshot state from the
    // start.
    environmentChanged();
}

void ClassificationPicker::environmentChanged()
{
    // The still form takes no focus and names nothing.
    const bool still = isSnapshotting();
    setFocusPolicy(still ? Qt::NoFocus : Qt::StrongFocus);
    setAccessibleName(still ? QString() : text(QStringLiteral("Filter by classification")));
    // The row count depends on the snapshot state, so the tab list is rebuilt whenever the state
    // flips.
    accessibleRowsChanged();
}

int ClassificationPicker::accessibleRowCount() const
{
    return isSnapshotting() ? 0 : int(allCases<CleanupFilter>().size());
}

QString ClassificationPicker::accessibleRowKey(int row) const
{
    return rawValue(allCases<CleanupFilter>().at(row));
}

// Each tab's rect comes from segmentRect(), so it follows the widget's current width.
AccessibleElement ClassificationPicker::accessibleRow(int row) const
{
    const CleanupFilter filter = allCases<CleanupFilter>().at(row);
    AccessibleElement tab;
    tab.role = QAccessible::PageTab;
    tab.name = displayName(filter);
    tab.state.focusable = true;
    tab.state.selectable = true;
    tab.state.selected = filter == m_filter.value();
    tab.rect = segmentRect(filter);
    tab.actions = {QAccessibleActionInterface::pressAction()};
    return tab;
}

void ClassificationPicker::doAccessibleAction(int row, int, const QString& action)
{
    if (action == QAccessibleActionInterface::pressAction())
        choose(allCases<CleanupFilter>().at(row));
}

int ClassificationPicker::accessibleFocusRow() const
{
    return isSnapshotting() ? -1 : int(allCases<CleanupFilter>().indexOf(m_filter.value()));
}

// Clears the selected state on the old tab and sets it on the new one; std::exchange updates
// m_told before the indices are compared, so a second call for the same value returns early.
void ClassificationPicker::tellChoice()
{
    const CleanupFilter now = m_filter.value();
    if (now == m_told)
        return;
    const QList<CleanupFilter> cases = allCases<CleanupFilter>();
    const int before = int(cases.indexOf(std::exchange(m_told, now)));
    const int after = int(cases.indexOf(now));
    QAccessible::State selected;
    selected.selected = true;
    accessibleStateChanged(before, -1, selected);
    accessibleStateChanged(after, -1, selected);
    // The keyboard moves with the choice: a reader says the tab it is on now.
    if (hasFocus())
        accessibleRowEvent(after, -1, QAccessible::Focus);
}

void ClassificationPicker::focusInEvent(QFocusEvent* event)
{
    PaintedView::focusInEvent(event);
    accessibleRowEvent(accessibleFocusRow(), -1, QAccessible::Focus);
}

QSize ClassificationPicker::sizeHint() const
{
    return QSize(kWidth, int(std::ceil(Type::lineHeight(Type::bodySmall) + 2 * kVerticalPadding)));
}

// Worked example: with a width of 301 and three cases, a segment is 100.33 wide, so index 1 covers
// 100.33 to 200.67, which toAlignedRect rounds out to x 100, width 101. Neighbouring rects can
// therefore share a pixel column.
QRect ClassificationPicker::segmentRect(CleanupFilter filter) const
{
    const QList<CleanupFilter> cases = allCases<CleanupFilter>();
    const qreal segment = qreal(width()) / cases.size();
    const int index = int(cases.indexOf(filter));
    return QRectF(index * segment, 0, segment, height()).toAlignedRect();
}

void ClassificationPicker::draw(QPainter& painter, Appearance appearance)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath outline = continuousRoundedRect(bounds, kRadius);
    painter.fillPath(outline, Palette::sunken.resolved(appearance));
    // Clipping to the rounded outline keeps the corner segments inside the track.
    painter.setClipPath(outline);
    const bool still = isSnapshotting();
    const QList<CleanupFilter> cases = allCases<CleanupFilter>();
    const qreal segment = bounds.width() / cases.size();
    const CleanupFilter current = m_filter.value();
    for (int i = 0; i < cases.size(); ++i) {
        const QRectF cell(i * segment, 0, segment, bounds.height());
        if (cases[i] == current) {
            if (still) {
                painter.fillRect(cell, Palette::surface.resolved(appearance));
            } else {
                // The live control lifts its chosen segment off the track.
                const QRectF thumb = cell.adjusted(2, 2, -2, -2);
                painter.fillPath(continuousRoundedRect(thumb, kRadius - 2), Palette::surface.resolved(appearance));
                strokeInside(painter, thumb, kRadius - 2, Palette::hairline.resolved(appearance));
            }
        }
        const QString label = displayName(cases[i]);
        painter.setPen(Palette::primary.resolved(appearance));
        // The label is elided to the cell less 4 pixels, then centred on its elided width; its
        // baseline sits kVerticalPadding below the top, matching sizeHint.
        const QString shown = Type::elided(Type::bodySmall, label, cell.width() - 4);
        const qreal x = cell.left() + (cell.width() - Type::width(Type::bodySmall, shown)) / 2;
        Type::draw(painter, Type::bodySmall, QPointF(x, kVerticalPadding + Type::metrics(Type::bodySmall).ascent()),
                   shown);
    }
}

void ClassificationPicker::choose(CleanupFilter filter)
{
    // A snapshot never changes the binding.
    if (isSnapshotting())
        return;
    m_filter.setValue(filter);
    invalidate();
    // A binding without change notification is told here.
    tellChoice();
}

void ClassificationPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || isSnapshotting())
        return;
    // Cases are tried left to right, so a pixel column shared by two rounded-out segments goes to
    // the left one.
    for (const CleanupFilter filter : allCases<CleanupFilter>()) {
        if (segmentRect(filter).contains(event->position().toPoint())) {
            choose(filter);
            return;
        }
    }
}

void ClassificationPicker::keyPressEvent(QKeyEvent* event)
{
    const QList<CleanupFilter> cases = allCases<CleanupFilter>();
    const int index = int(cases.indexOf(m_filter.value()));
    // The arrows stop at the ends without wrapping; a press at an end, like any other key, goes to
    // the base class.
    if (event->key() == Qt::Key_Left && index > 0)
        choose(cases[index - 1]);
    else if (event->key() == Qt::Key_Right && index + 1 < cases.size())
        choose(cases[index + 1]);
    else
        PaintedView::keyPressEvent(event);
}

} // namespace plenwick
