/*
 * Paints a filled circle of the set diameter, centred in the view. The view's fixed size is the
 * diameter rounded up to whole pixels.
 */
#include "DesignSystem/Dot.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace plenwick {

Dot::Dot(const DynamicColor& colour, qreal size, QWidget* parent) : PaintedView(parent), m_colour(colour), m_size(size)
{
    setFixedSize(sizeHint());
}

void Dot::setColor(const DynamicColor& colour)
{
    m_colour = colour;
    invalidate();
}

void Dot::setDiameter(qreal size)
{
    // A negative diameter is clamped to 0. The fixed size is reset because sizeHint follows the
    // diameter.
    m_size = std::max<qreal>(size, 0);
    setFixedSize(sizeHint());
    invalidate();
}

QSize Dot::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void Dot::draw(QPainter& painter, Appearance appearance)
{
    QPainterPath circle;
    // Centred in the square, which can be larger than a fractional diameter: 7.5 in an 8-pixel
    // square leaves 0.25 on each side.
    circle.addEllipse(QRectF((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size));
    painter.fillPath(circle, m_colour.resolved(appearance));
}

} // namespace plenwick
