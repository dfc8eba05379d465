#include "DesignSystem/ClassificationBadge.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"

#include <QPainter>
#include <cmath>

namespace plenwick {

namespace {

DynamicColor capsuleFill(Classification classification)
{
    switch (classification) {
    case Classification::safe:
        return Palette::accentSoft;
    case Classification::review:
        return Palette::warnSoft;
    case Classification::protected_:
        return Palette::hover;
    }
    return Palette::hover;
}

} // namespace

ClassificationBadge::ClassificationBadge(Classification classification, QWidget* parent)
    : PaintedView(parent), m_classification(classification)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ClassificationBadge::setClassification(Classification classification)
{
    m_classification = classification;
    updateGeometry();
    invalidate();
}

QString ClassificationBadge::text() const
{
    return displayName(m_classification);
}

QSizeF ClassificationBadge::sizeFor(Classification classification)
{
    return QSizeF(std::ceil(Type::width(kStyle, displayName(classification)) + 2 * kHorizontalPadding),
                  std::ceil(Type::lineHeight(kStyle) + 2 * kVerticalPadding));
}

QSize ClassificationBadge::sizeHint() const
{
    return sizeFor(m_classification).toSize();
}

void ClassificationBadge::paint(QPainter& painter, const QRectF& bounds, Classification classification,
                                Appearance appearance)
{
    painter.save();
    painter.fillPath(continuousRoundedRect(bounds, bounds.height() / 2),
                     capsuleFill(classification).resolved(appearance));
    painter.setPen(Palette::classificationText(classification).resolved(appearance));
    const QString shown = Type::elided(kStyle, displayName(classification), bounds.width() - 2 * kHorizontalPadding);
    const qreal x = bounds.left() + (bounds.width() - Type::width(kStyle, shown)) / 2;
    Type::draw(painter, kStyle, QPointF(x, Type::centredBaseline(kStyle, bounds.top(), bounds.height())), shown);
    painter.restore();
}

void ClassificationBadge::draw(QPainter& painter, Appearance appearance)
{
    paint(painter, QRectF(rect()), m_classification, appearance);
}

} // namespace plenwick
