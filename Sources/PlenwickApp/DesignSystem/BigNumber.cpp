/*
 * Lays out and paints up to three text parts on one baseline: parts() lists them, naturalWidth()
 * and the fonts' metrics give the size hints, and draw() shrinks everything by fitScale() before
 * cutting the first part that still does not fit. Text setters go through changed(), which asks
 * for a new layout as well as a repaint; a colour change only repaints.
 */
#include "DesignSystem/BigNumber.h"

#include <QPainter>
#include <cmath>

namespace plenwick {

BigNumber::BigNumber(const QString& value, const QString& unit, const DynamicColor& colour,
                     const std::optional<QString>& trailing, QWidget* parent)
    : PaintedView(parent), m_value(value), m_unit(unit), m_colour(colour), m_trailing(trailing)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BigNumber::changed()
{
    updateGeometry();
    invalidate();
}

void BigNumber::setValue(const QString& value)
{
    m_value = value;
    changed();
}

void BigNumber::setUnit(const QString& unit)
{
    m_unit = unit;
    changed();
}

void BigNumber::setColor(const DynamicColor& colour)
{
    m_colour = colour;
    invalidate();
}

void BigNumber::setTrailing(const std::optional<QString>& trailing)
{
    m_trailing = trailing;
    changed();
}

QList<BigNumber::Part> BigNumber::parts() const
{
    // The trailing word keeps the primary colour whatever m_colour is.
    QList<Part> list{{m_value, Type::numberXL, m_colour}, {m_unit, kUnitStyle, m_colour}};
    if (m_trailing)
        list.append({*m_trailing, Type::displayL, Palette::primary});
    return list;
}

qreal BigNumber::fitScale(qreal naturalWidth, qreal available)
{
    // A non-positive natural width returns 1 rather than being divided by. Example: a natural
    // width of 300 in 240 gives 0.8; in 150 it would be 0.5, which is raised to 0.6.
    if (naturalWidth <= available || naturalWidth <= 0)
        return 1.0;
    return std::max(kMinimumScale, available / naturalWidth);
}

qreal BigNumber::naturalWidth() const
{
    qreal total = 0;
    const QList<Part> all = parts();
    for (qsizetype i = 0; i < all.size(); ++i)
        total += Type::width(all.at(i).style, all.at(i).text) + (i > 0 ? kSpacing : 0);
    return total;
}

namespace {

struct LineMetrics {
    qreal ascent = 0;
    qreal descent = 0;
};

} // namespace

QSize BigNumber::sizeHint() const
{
    LineMetrics line;
    for (const Part& part : parts()) {
        const QFontMetricsF m = Type::metrics(part.style);
        line.ascent = std::max(line.ascent, m.ascent());
        line.descent = std::max(line.descent, m.descent());
    }
    return QSize(int(std::ceil(naturalWidth())), int(std::ceil(line.ascent + line.descent)));
}

QSize BigNumber::minimumSizeHint() const
{
    // Narrower than this, draw() can shrink no further and elides.
    return QSize(int(std::ceil(naturalWidth() * kMinimumScale)), sizeHint().height());
}

AccessibleDescription BigNumber::accessibleDescription() const
{
    QStringList texts{m_value, m_unit};
    if (m_trailing)
        texts.append(*m_trailing);
    // Empty texts are dropped so the join leaves no stray spaces.
    texts.removeAll(QString());
    return {false, texts.join(u' ')};
}

void BigNumber::draw(QPainter& painter, Appearance appearance)
{
    const QList<Part> all = parts();
    qreal ascent = 0;
    qreal descent = 0;
    for (const Part& part : all) {
        const QFontMetricsF m = Type::metrics(part.style);
        ascent = std::max(ascent, m.ascent());
        descent = std::max(descent, m.descent());
    }
    const qreal scale = fitScale(naturalWidth(), width());
    // Centres the scaled line vertically; the tallest ascent then serves as the shared baseline
    // for every part.
    painter.translate(0, (height() - scale * (ascent + descent)) / 2);
    painter.scale(scale, scale);
    // What is left of the width at this scale, in the figure's own units; a part that does not
    // fit is cut with "…" and nothing after it is drawn.
    qreal room = width() / scale;
    qreal x = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Part& part = all.at(i);
        if (i > 0) {
            x += kSpacing;
            room -= kSpacing;
        }
        // Example: parts of 100, 40 and 60 in 120 pixels draw at 0.6, with room 200. The value
        // leaves 100, spacing 92, the unit 52, spacing 44, and the trailing 60 is elided to 44.
        if (room <= 0)
            break;
        const qreal full = Type::width(part.style, part.text);
        const QString shown = full <= room ? part.text : Type::elided(part.style, part.text, room);
        painter.setPen(part.colour.resolved(appearance));
        Type::draw(painter, part.style, QPointF(x, ascent), shown);
        if (shown != part.text)
            break;
        x += full;
        room -= full;
    }
}

} // namespace plenwick
