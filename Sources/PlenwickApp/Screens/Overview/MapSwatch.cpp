/*
 * Paints one tile of the size map in one of three schemes: by age, as held back, or by
 * classification. The constructor resolves every colour once for a single appearance, so paint
 * only picks ready-made QColors, and a swatch built for one appearance keeps those colours. Radii
 * under kSquareBelow fall back to fillRect rectangles.
 */
#include "Screens/Overview/MapSwatch.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"
#include "Screens/Overview/OverviewLogic.h"

#include <QPainter>

namespace plenwick {

namespace {

// Gives each classification its index in m_classes; any value outside the three cases gets the
// protected colours.
int classSlot(Classification classification)
{
    switch (classification) {
    case Classification::safe:
        return 0;
    case Classification::review:
        return 1;
    case Classification::protected_:
        return 2;
    }
    return 2;
}

// Below this radius a rounded outline is indistinguishable from a rectangle, and rectangles are
// what thousands of small tiles can afford.
constexpr qreal kSquareBelow = 0.75;

} // namespace

MapSwatch::MapSwatch(Appearance appearance)
{
    // Each class pairs a fill with its edge colour at half opacity.
    const auto pair = [&](const DynamicColor& fill, const DynamicColor& edge) {
        return ClassColours{fill.resolved(appearance), edge.withOpacity(0.5).resolved(appearance)};
    };
    m_classes[0] = pair(Palette::accentSoft, Palette::accent);
    m_classes[1] = pair(Palette::warnSoft, Palette::warn);
    m_classes[2] = pair(Palette::hover, Palette::strong);
    // The three known age steps use info at rising opacities, 0.14, 0.32 and 0.58; paintAge
    // indexes this array with int(age).
    m_ages[0] = Palette::info.withOpacity(0.14).resolved(appearance);
    m_ages[1] = Palette::info.withOpacity(0.32).resolved(appearance);
    m_ages[2] = Palette::info.withOpacity(0.58).resolved(appearance);
    m_unknownFill = Palette::hover.resolved(appearance);
    m_unknownEdge = Palette::strong.resolved(appearance);
    m_heldBackFill = Palette::sunken.resolved(appearance);
    m_heldBackEdge = OverviewLogic::heldBackColour().resolved(appearance);
}

void MapSwatch::paint(QPainter& painter, const QRectF& rect, qreal radius, bool ageMode, Classification classification,
                      SizeMap::AgeStep age, bool heldBack) const
{
    // Age mode wins over held back, and held back wins over class, so a held-back tile in age mode
    // shows its age.
    if (ageMode)
        paintAge(painter, rect, radius, age);
    else if (heldBack)
        paintHeldBack(painter, rect, radius);
    else
        paintClass(painter, rect, radius, classification);
}

void MapSwatch::paintClass(QPainter& painter, const QRectF& rect, qreal radius, Classification classification) const
{
    if (rect.isEmpty())
        return;
    const ClassColours& colours = m_classes[classSlot(classification)];
    // The square path fills the tile, then draws a one-pixel border from four thin rectangles. A
    // 10×6 tile gets top and bottom rows 10 wide and side strips 4 tall between them.
    if (radius < kSquareBelow) {
        painter.fillRect(rect, colours.fill);
        const QRectF inner = rect.adjusted(1, 1, -1, -1);
        // At 2 pixels or less across or down there is no interior, so the whole tile takes the
        // edge colour.
        if (inner.isEmpty()) {
            painter.fillRect(rect, colours.edge);
            return;
        }
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), colours.edge);
        // A QRectF's bottom and right are its far edges, so minus one gives the last pixel row or
        // column.
        painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), colours.edge);
        painter.fillRect(QRectF(rect.left(), inner.top(), 1, inner.height()), colours.edge);
        painter.fillRect(QRectF(rect.right() - 1, inner.top(), 1, inner.height()), colours.edge);
        return;
    }
    painter.fillPath(continuousRoundedRect(rect, radius), colours.fill);
    strokeInside(painter, rect, radius, colours.edge);
}

void MapSwatch::paintAge(QPainter& painter, const QRectF& rect, qreal radius, SizeMap::AgeStep age) const
{
    if (rect.isEmpty())
        return;
    // Known ages are filled with no edge; an unknown age gets the dashed hover fill instead.
    if (age != SizeMap::AgeStep::unknown) {
        const QColor& fill = m_ages[int(age)];
        if (radius < kSquareBelow)
            painter.fillRect(rect, fill);
        else
            painter.fillPath(continuousRoundedRect(rect, radius), fill);
        return;
    }
    paintDashed(painter, rect, radius, m_unknownFill, m_unknownEdge);
}

void MapSwatch::paintHeldBack(QPainter& painter, const QRectF& rect, qreal radius) const
{
    if (!rect.isEmpty())
        paintDashed(painter, rect, radius, m_heldBackFill, m_heldBackEdge);
}

void MapSwatch::paintDashed(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& edge)
{
    if (radius < kSquareBelow)
        painter.fillRect(rect, fill);
    else
        painter.fillPath(continuousRoundedRect(rect, radius), fill);
    // The dashed edge lies inside the shape: a one-point pen along the outline inset by half.
    QPen dashed(edge, 1);
    dashed.setDashPattern({3, 2});
    dashed.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half point, never below zero, so the dashes follow the fill's
    // curve.
    painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, radius - 0.5)));
    painter.restore();
}

} // namespace plenwick
