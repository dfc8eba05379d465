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

QSize ClassificationBadge::sizeHint() const
{
    return QSize(int(std::ceil(Type::width(kStyle, text()) + 2 * kHorizontalPadding)),
                 int(std::ceil(Type::lineHeight(kStyle) + 2 * kVerticalPadding)));
}

void ClassificationBadge::draw(QPainter& painter, Appearance appearance)
{
    const QRectF bounds(rect());
    painter.fillPath(continuousRoundedRect(bounds, bounds.height() / 2), capsuleFill(m_classification).resolved(appearance));
    painter.setPen(Palette::classificationText(m_classification).resolved(appearance));
    const QString shown = Type::elided(kStyle, text(), bounds.width() - 2 * kHorizontalPadding);
    const qreal x = (bounds.width() - Type::width(kStyle, shown)) / 2;
    const qreal top = (bounds.height() - Type::lineHeight(kStyle)) / 2;
    Type::draw(painter, kStyle, QPointF(x, top + Type::metrics(kStyle).ascent()), shown);
}

} // namespace plenwick
