/*
 * Builds the tinted box: the constructor puts a vertical layout on the box itself with the
 * caller's padding and spacing, and the size hooks answer with that layout's height at the box's
 * current width. setFill and setEdge keep the new colours and invalidate the painted view, so
 * draw() runs again and resolves them for the current appearance. A width change calls
 * updateGeometry so that the fixed height is asked for again.
 */
#include "DesignSystem/TintedBox.h"

#include "DesignSystem/Shapes.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace plenwick {

TintedBox::TintedBox(const DynamicColor& fill, qreal radius, QMargins padding, int spacing, QWidget* parent)
    : PaintedView(parent), m_fill(fill), m_radius(radius)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(padding);
    m_column->setSpacing(spacing);
    // A fixed vertical policy holds the height to sizeHint(), which is why sizeHint() has to
    // follow the width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TintedBox::setFill(const DynamicColor& fill)
{
    m_fill = fill;
    invalidate();
}

void TintedBox::setEdge(const std::optional<DynamicColor>& edge, bool dashed)
{
    m_edge = edge;
    m_dashed = dashed;
    invalidate();
}

bool TintedBox::hasHeightForWidth() const
{
    return m_column->hasHeightForWidth();
}

int TintedBox::heightForWidth(int width) const
{
    return layoutHeightForWidth(m_column, width);
}

QSize TintedBox::sizeHint() const
{
    const QSize hint = m_column->sizeHint();
    // Until the box has a width (width() is 0), the layout's own hint height is used.
    return QSize(hint.width(), width() > 0 ? heightForWidth(width()) : hint.height());
}

void TintedBox::resizeEvent(QResizeEvent* event)
{
    PaintedView::resizeEvent(event);
    // Made narrower, the box was held to the height its wider self asked for, which its
    // wrapping content no longer fits in.
    if (event->size().width() != event->oldSize().width() && hasHeightForWidth())
        updateGeometry();
}

void TintedBox::draw(QPainter& painter, Appearance appearance)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(continuousRoundedRect(bounds, m_radius), m_fill.resolved(appearance));
    if (m_edge && m_dashed) {
        QPen pen(m_edge->resolved(appearance), 1);
        pen.setDashPattern({3, 2});
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The dashed outline is inset by half a pixel, with its radius reduced by the same half,
        // so that the centred one-pixel stroke falls inside the bounds; flat caps keep each dash
        // exactly 3 long.
        painter.drawPath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5));
    } else if (m_edge) {
        strokeInside(painter, bounds, m_radius, m_edge->resolved(appearance));
    }
}

} // namespace plenwick
