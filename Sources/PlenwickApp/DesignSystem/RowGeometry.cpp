/*
 * Free functions for the painted lists. rowAt() searches a list of row tops, and
 * enclosingScrollArea() climbs the parents to the nearest QScrollArea. reveal(), viewTop() and
 * scrollViewTopTo() work through that area's page, viewport and vertical scroll bar. viewTop()
 * gives none while the widget is hidden or snapshotting, so scrollViewTopTo() then moves nothing
 * and returns false.
 */
#include "DesignSystem/RowGeometry.h"

#include "DesignSystem/ViewEnvironment.h"

#include <QScrollArea>
#include <QLayout>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace plenwick::RowGeometry {

qsizetype rowAt(const QList<int>& tops, int y)
{
    // The last entry is the total height, so fewer than two entries means there are no rows.
    if (tops.size() < 2)
        return -1;
    // The total is left out of the search. With tops {0,20,50,80}: y=30 finds 50 at index 2,
    // giving row 1; y=−5 gives −1, clamped to 0; y=100 gives 3−1=2, the last row.
    const auto after = std::upper_bound(tops.cbegin(), tops.cend() - 1, y);
    return std::clamp<qsizetype>(qsizetype(after - tops.cbegin()) - 1, 0, tops.size() - 2);
}

QScrollArea* enclosingScrollArea(const QWidget* widget)
{
    // The search starts at the parent, so a scroll area passed in is not its own enclosing area.
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
    return nullptr;
}

void reveal(QWidget* widget, const QRect& rect, int margin)
{
    QScrollArea* area = enclosingScrollArea(widget);
    if (!area || !area->widget() || rect.isEmpty())
        return;
    // The margin of half the rect's height plus `margin` around its centre brings the whole rect
    // into view. For example, a 40-pixel rect with margin 8 gets 28 pixels above and below its
    // centre.
    const QPoint centre = widget->mapTo(area->widget(), rect.center());
    area->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + margin);
}

std::optional<int> viewTop(const QWidget* widget)
{
    QScrollArea* area = enclosingScrollArea(widget);
    if (!area || !widget->isVisible() || ViewEnvironment::isSnapshotting(widget))
        return std::nullopt;
    // This is the viewport's top-left in the widget's coordinates. For example, a widget 300
    // pixels down a page scrolled by 500 gets 200.
    return widget->mapFrom(area->viewport(), QPoint(0, 0)).y();
}

bool scrollViewTopTo(QWidget* widget, int top)
{
    const std::optional<int> now = viewTop(widget);
    if (!now)
        return false;
    if (*now == top)
        return true;
    QScrollBar* bar = enclosingScrollArea(widget)->verticalScrollBar();
    // The user is dragging the thumb, so the view is not moved; the function reports true even
    // though the top was not reached.
    if (bar->isSliderDown())
        return true;
    // The scroll bar clamps the new value to its range, so the position is read again to report
    // whether `top` was reached.
    bar->setValue(bar->value() + top - *now);
    return viewTop(widget) == top;
}

void layOutAbove(QWidget* widget)
{
    if (!widget->isVisible())
        return;
    // The climb stops at the first hidden ancestor, at the first ancestor without a layout, or
    // after the window.
    for (QWidget* up = widget->parentWidget(); up && up->isVisible() && up->layout(); up = up->parentWidget()) {
        up->layout()->activate();
        if (up->isWindow())
            break;
    }
}

} // namespace plenwick::RowGeometry
