#pragma once
// What the painted lists (rows of varying height in one widget, inside the screen's scroll area)
// share: finding the row at a height from the rows' tops, and the scroll area they stand in.
// GUI thread only.

#include <QList>
#include <QRect>
#include <optional>

class QScrollArea;
class QWidget;

namespace plenwick::RowGeometry {

// The row whose span holds `y`, given the rows' tops and, last, their total height: 0 above the
// first, the last row below the end; -1 without rows.
qsizetype rowAt(const QList<int>& tops, int y);
// The nearest scroll area `widget` stands in, if any.
QScrollArea* enclosingScrollArea(const QWidget* widget);
// Scrolls that area so that `rect` (in `widget`'s coordinates) comes into view, with a margin.
void reveal(QWidget* widget, const QRect& rect, int margin = 8);
// The top of that area's view in `widget`'s coordinates; none outside a scroll area, while
// hidden or while drawn for a picture (which shows all of it).
std::optional<int> viewTop(const QWidget* widget);
// Scrolls that area so that its view's top stands at `top` in `widget`'s coordinates, as far as
// the area's range lets it now; true when it stands there. A thumb the pointer holds is left
// where it is: there the user says where the view is.
bool scrollViewTopTo(QWidget* widget, int top);
// Lays out the page around `widget` now, as Qt lays it out when a widget inside it shows: from
// its holder up to the widget outside any layout (a scroll area's page), once, where a list that
// grew or shrank would otherwise stand at its old height until the turn of the event loop ends.
void layOutAbove(QWidget* widget);

} // namespace plenwick::RowGeometry
