#include "DesignSystem/Shapes.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace plenwick {

namespace {

// A circular corner's curve passes 1 − 1/√2 of the radius in from the corner on each axis at
// its middle. A smoothed corner starts further along each side (up to this factor of the
// radius) and its control points are chosen to pass through that same middle point, so it
// looks as round as a circular corner while its curvature rises gradually.
constexpr qreal kCornerExtent = 1.28;
const qreal kCircleMiddle = 1.0 - 1.0 / std::sqrt(2.0);

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    const qreal half = std::min(r.width(), r.height()) / 2;
    radius = std::clamp(radius, qreal(0), half);
    if (radius <= 0 || r.isEmpty()) {
        path.addRect(r);
        return path;
    }
    // e: how far along each side the corner reaches; f: where its control points sit, as a
    // share of e measured from the corner.
    const qreal e = std::min(radius * kCornerExtent, half);
    const qreal f = std::clamp((8 * kCircleMiddle * radius / e - 1) / 3, qreal(0), qreal(1));
    const qreal c = e * f;
    const qreal l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();

    path.moveTo(l + e, t);
    path.lineTo(rt - e, t);
    path.cubicTo(rt - c, t, rt, t + c, rt, t + e);
    path.lineTo(rt, b - e);
    path.cubicTo(rt, b - c, rt - c, b, rt - e, b);
    path.lineTo(l + e, b);
    path.cubicTo(l + c, b, l, b - c, l, b - e);
    path.lineTo(l, t + e);
    path.cubicTo(l, t + c, l + c, t, l + e, t);
    path.closeSubpath();
    return path;
}

QPainterPath insetBorder(const QRectF& rect, qreal radius, qreal width)
{
    const QRectF r = rect.normalized();
    const qreal half = std::min(r.width(), r.height()) / 2;
    radius = std::clamp(radius, qreal(0), half);
    QPainterPath ring = continuousRoundedRect(r, radius);
    const QRectF inner = r.adjusted(width, width, -width, -width);
    if (inner.width() > 0 && inner.height() > 0)
        ring.addPath(continuousRoundedRect(inner, std::max<qreal>(radius - width, 0)));
    ring.setFillRule(Qt::OddEvenFill);
    return ring;
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour, qreal width)
{
    if (colour.alpha() == 0 || width <= 0)
        return;
    painter.fillPath(insetBorder(rect, radius, width), colour);
}

namespace {

constexpr qreal kPrecisionScale = 64;

QPainterPath scaled(const QPainterPath& path, qreal factor)
{
    return QTransform::fromScale(factor, factor).map(path);
}

} // namespace

QPainterPath strokedOutline(const QPainterPath& line, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width * kPrecisionScale);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return scaled(stroker.createStroke(scaled(line, kPrecisionScale)).simplified(), 1 / kPrecisionScale);
}

QPainterPath united(const QPainterPath& a, const QPainterPath& b)
{
    return scaled(scaled(a, kPrecisionScale).united(scaled(b, kPrecisionScale)), 1 / kPrecisionScale);
}

QPainterPath subtracted(const QPainterPath& a, const QPainterPath& b)
{
    return scaled(scaled(a, kPrecisionScale).subtracted(scaled(b, kPrecisionScale)), 1 / kPrecisionScale);
}

void hairline(QPainter& painter, const QRectF& rect, Edge edge, const QColor& colour, Qt::LayoutDirection direction)
{
    if (colour.alpha() == 0)
        return;
    const bool rtl = direction == Qt::RightToLeft;
    QRectF line;
    switch (edge) {
    case Edge::top:
        line = QRectF(rect.left(), rect.top(), rect.width(), 1);
        break;
    case Edge::bottom:
        line = QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1);
        break;
    case Edge::leading:
        line = rtl ? QRectF(rect.right() - 1, rect.top(), 1, rect.height())
                   : QRectF(rect.left(), rect.top(), 1, rect.height());
        break;
    case Edge::trailing:
        line = rtl ? QRectF(rect.left(), rect.top(), 1, rect.height())
                   : QRectF(rect.right() - 1, rect.top(), 1, rect.height());
        break;
    }
    painter.fillRect(line, colour);
}

void cardSurface(QPainter& painter, const QRectF& rect, qreal radius, Appearance appearance,
                 const std::function<void(QPainter&)>& content)
{
    const QPainterPath outline = continuousRoundedRect(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, Palette::surface.resolved(appearance));
    if (content) {
        painter.save();
        painter.setClipPath(outline, Qt::IntersectClip);
        content(painter);
        painter.restore();
    }
    strokeInside(painter, rect, radius, Palette::hairline.resolved(appearance));
    painter.restore();
}

} // namespace plenwick
