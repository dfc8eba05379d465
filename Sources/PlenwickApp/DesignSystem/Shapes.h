#pragma once
// The shapes and line work every painted view shares: the one rounded rectangle with continuous
// (smoothed) corners, the one-pixel edge line and the card. Pure painter functions: they draw
// into whatever painter they are given and keep nothing. GUI thread (painting).

#include "DesignSystem/Palette.h"
#include "Desktop/Appearance.h"

#include <QPainterPath>
#include <QRectF>
#include <functional>

class QPainter;

namespace plenwick {

enum class Edge { top, leading, bottom, trailing };

// A rectangle with continuous corners of `radius`, clamped to half the shorter side (so a large
// radius makes a capsule). The straight sides ease into each corner instead of meeting a
// quarter circle abruptly; radius 0 is the rectangle itself. The path never leaves `rect`.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// A border of `width` laid entirely inside continuousRoundedRect(rect, radius) (an inset
// stroke): the ring between that outline and the same shape inset by `width`.
QPainterPath insetBorder(const QRectF& rect, qreal radius, qreal width = 1);
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour, qreal width = 1);

// Glyph construction. Qt's path operations flatten curves to lines at a fixed tolerance in
// path units, which turns a 20-unit circle into a visible polygon; these work at a large scale
// and scale back, so shapes stay round when drawn big.
// The filled outline of `line` drawn with a pen of `width`, round ends and joins.
QPainterPath strokedOutline(const QPainterPath& line, qreal width);
QPainterPath united(const QPainterPath& a, const QPainterPath& b);
QPainterPath subtracted(const QPainterPath& a, const QPainterPath& b);

// A one-pixel line of `colour` along `edge` of `rect`, inside it (it covers the rect's last
// pixel row or column and adds no size). Leading and trailing follow `direction`.
void hairline(QPainter& painter, const QRectF& rect, Edge edge, const QColor& colour,
              Qt::LayoutDirection direction = Qt::LeftToRight);

// A card over `rect`: the `surface` fill clipped to continuous corners of `radius`, then
// `content` (drawn clipped to the same outline), then a one-pixel inset `hairline` border above
// everything. Cards use radius 13 on most screens, 14 on the landing overview, 12 for the
// duplicates results.
void cardSurface(QPainter& painter, const QRectF& rect, qreal radius, Appearance appearance,
                 const std::function<void(QPainter&)>& content = {});

} // namespace plenwick
