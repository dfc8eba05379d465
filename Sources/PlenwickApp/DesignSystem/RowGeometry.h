#pragma once
// What the painted lists (rows of varying height in one widget, inside the screen's scroll area)
// share: finding the row at a height from the rows' tops, and the scroll area they stand in.
// GUI thread only.

#include <QList>
#include <QRect>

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

} // namespace plenwick::RowGeometry
