/*
 * Paints the capsule for one finding's standing. The widget keeps a Standing and paints it through
 * the static paint(), which list views also call once per row without any widget. Both
 * constructors end in the Standing one; a classification is first mapped through
 * FindingStanding::of. Setting a new standing asks for a new size and a repaint, because the word,
 * and so the width, changes with it.
 */
#include "DesignSystem/ClassificationBadge.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"

#include <QPainter>
#include <cmath>

namespace plenwick {

ClassificationBadge::ClassificationBadge(Classification classification, QWidget* parent)
    : ClassificationBadge(FindingStanding::of(classification), parent)
{
}

ClassificationBadge::ClassificationBadge(Standing standing, QWidget* parent) : PaintedView(parent), m_standing(standing)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ClassificationBadge::setClassification(Classification classification)
{
    setStanding(FindingStanding::of(classification));
}

void ClassificationBadge::setStanding(Standing standing)
{
    m_standing = standing;
    // The word's width differs between standings, so the parent layout has to ask for the size
    // hint again.
    updateGeometry();
    invalidate();
}

QString ClassificationBadge::text() const
{
    return FindingStanding::word(m_standing);
}

// Width is the word's measured width plus padding on both sides, and height is the line height
// plus vertical padding, each rounded up to a whole pixel. For example, a word 40.3 wide gives
// ceil(40.3 + 14) = 55.
QSizeF ClassificationBadge::sizeFor(Standing standing)
{
    return QSizeF(std::ceil(Type::width(kStyle, FindingStanding::word(standing)) + 2 * kHorizontalPadding),
                  std::ceil(Type::lineHeight(kStyle) + 2 * kVerticalPadding));
}

QSize ClassificationBadge::sizeHint() const
{
    return sizeFor(m_standing).toSize();
}

void ClassificationBadge::paint(QPainter& painter, const QRectF& bounds, Standing standing, Appearance appearance)
{
    // Saved and restored so that the pen, brush and render hint set below do not carry over to a
    // caller that paints many badges with one painter.
    painter.save();
    // Half the height as the radius keeps both ends fully round at any width.
    const qreal radius = bounds.height() / 2;
    painter.fillPath(continuousRoundedRect(bounds, radius), FindingStanding::fill(standing).resolved(appearance));
    if (standing == Standing::heldBack) {
        // The size map's held-back edge: dashed, inside the capsule.
        painter.setRenderHint(QPainter::Antialiasing);
        QPen dashed(FindingStanding::heldBackColour().resolved(appearance), 1);
        dashed.setDashPattern({3, 2});
        dashed.setCapStyle(Qt::FlatCap);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        // Inset by half a pixel, with the radius reduced to match, so the 1-pixel pen's centre
        // line falls on a pixel centre and the whole dash stays inside the fill.
        painter.drawPath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    }
    painter.setPen(FindingStanding::textColour(standing).resolved(appearance));
    // Elided to the width left between the paddings, so bounds narrower than sizeFor give a
    // shortened word rather than text that runs past the capsule.
    const QString shown =
        Type::elided(kStyle, FindingStanding::word(standing), bounds.width() - 2 * kHorizontalPadding);
    // Centred on the measured width of the text actually shown, which may be elided, not on the
    // full word.
    const qreal x = bounds.left() + (bounds.width() - Type::width(kStyle, shown)) / 2;
    Type::draw(painter, kStyle, QPointF(x, Type::centredBaseline(kStyle, bounds.top(), bounds.height())), shown);
    painter.restore();
}

void ClassificationBadge::draw(QPainter& painter, Appearance appearance)
{
    paint(painter, QRectF(rect()), m_standing, appearance);
}

} // namespace plenwick
