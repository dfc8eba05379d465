/*
 * Lays out and paints the proportional bar. widths() turns byte counts into pixel widths against
 * denominator(), and paint() walks those widths left to right, filling each segment as a rounded
 * rectangle and outlining the segments marked outlined. Each setter stores its value and
 * invalidates the painting. Only the bar height also changes the size hint, so only setBarHeight()
 * calls updateGeometry().
 */
#include "DesignSystem/Ribbon.h"

#include "DesignSystem/Shapes.h"

#include <QPainter>
#include <cmath>

namespace plenwick {

Ribbon::Ribbon(QWidget* parent) : PaintedView(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Ribbon::setSegments(const QList<Segment>& segments)
{
    m_segments = segments;
    invalidate();
}

void Ribbon::setBarHeight(qreal height)
{
    // A negative height clamps to 0, which gives a zero-height hint and draws nothing visible.
    m_barHeight = std::max<qreal>(height, 0);
    updateGeometry();
    invalidate();
}

void Ribbon::setSpacing(qreal spacing)
{
    // A negative spacing clamps to 0, so segments never overlap because of the gap.
    m_spacing = std::max<qreal>(spacing, 0);
    invalidate();
}

void Ribbon::setTotal(std::optional<quint64> total)
{
    m_total = total;
    invalidate();
}

double Ribbon::denominator(const QList<Segment>& segments, std::optional<quint64> total)
{
    // Summed in floating point: byte counts near 2^64 would wrap a 64-bit sum (or pin it at the
    // largest amount and give every segment the whole width), while the shares stay right here.
    double whole = 0;
    if (total) {
        whole = double(*total);
    } else {
        for (const Segment& segment : segments)
            whole += double(segment.bytes);
    }
    // When the sum is 0 (no segments, or all of them empty), 1 keeps the division finite and every
    // share 0, so each segment falls to the 2-pixel minimum.
    return whole == 0 ? 1.0 : whole;
}

QList<qreal> Ribbon::widths(const QList<Segment>& segments, std::optional<quint64> total, qreal width, qreal spacing)
{
    QList<qreal> result;
    if (segments.isEmpty())
        return result;
    const double whole = denominator(segments, total);
    // n segments have n−1 gaps. For example, 3 segments at spacing 1 in 100 pixels leave 98
    // usable; bytes 10, 30 and 60 then give widths 9.8, 29.4 and 58.8.
    const qreal gaps = spacing * qreal(segments.size() - 1);
    // If the gaps alone exceed the width, usable is 0 and every segment is 2 pixels wide.
    const qreal usable = std::max<qreal>(width - gaps, 0);
    result.reserve(segments.size());
    for (const Segment& segment : segments)
        result.append(std::max<qreal>(2, qreal(double(usable) * (double(segment.bytes) / whole))));
    return result;
}

QSize Ribbon::sizeHint() const
{
    // The height is rounded up, so a 5.5-pixel bar asks for 6. The minimum width of 0 lets layouts
    // shrink the bar freely.
    return QSize(120, int(std::ceil(m_barHeight)));
}

QSize Ribbon::minimumSizeHint() const
{
    return QSize(0, int(std::ceil(m_barHeight)));
}

void Ribbon::draw(QPainter& painter, Appearance appearance)
{
    paint(painter, QRectF(rect()), m_segments, m_total, m_barHeight, m_spacing, appearance);
}

void Ribbon::paint(QPainter& painter, const QRectF& rect, const QList<Segment>& segments, std::optional<quint64> total,
                   qreal barHeight, qreal spacing, Appearance appearance)
{
    const QList<qreal> segmentWidths = widths(segments, total, rect.width(), spacing);
    // Centred vertically: a 5-pixel bar in a 20-pixel rect starts at 7.5.
    const qreal top = rect.top() + (rect.height() - barHeight) / 2;
    // The corner radius is a quarter of the bar height, so 1.25 for the default of 5.
    const qreal radius = barHeight * 0.25;
    const QColor border = Palette::hairline.resolved(appearance);
    qreal x = rect.left();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QRectF r(x, top, segmentWidths.at(i), barHeight);
        painter.fillPath(continuousRoundedRect(r, radius), segments.at(i).colour.resolved(appearance));
        if (segments.at(i).outlined)
            strokeInside(painter, r, radius, border);
        // Each segment starts after the previous width plus one gap; the loop ends before any gap
        // after the last segment.
        x += segmentWidths.at(i) + spacing;
    }
}

} // namespace plenwick
