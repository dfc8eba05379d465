#include "DesignSystem/Symbols.h"

#include "DesignSystem/Shapes.h"

#include <QHash>
#include <QPainter>
#include <QTransform>
#include <map>

namespace plenwick::Symbols {

namespace {

struct Glyph {
    QSizeF size;
    QPainterPath path;
};

QPainterPath stroked(const QPainterPath& line, qreal width)
{
    return strokedOutline(line, width);
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath shield()
{
    QPainterPath path;
    path.moveTo(10, 1.2);
    path.cubicTo(12.6, 2.9, 15.1, 3.5, 17.4, 3.7);
    path.lineTo(17.4, 9.4);
    path.cubicTo(17.4, 14.1, 14.3, 17.2, 10, 19);
    path.cubicTo(5.7, 17.2, 2.6, 14.1, 2.6, 9.4);
    path.lineTo(2.6, 3.7);
    path.cubicTo(4.9, 3.5, 7.4, 2.9, 10, 1.2);
    path.closeSubpath();
    return path;
}

QPainterPath crossLines(qreal from, qreal to)
{
    QPainterPath path = polyline({{from, from}, {to, to}});
    path.addPath(polyline({{to, from}, {from, to}}));
    return path;
}

QPainterPath exclamation(qreal top, qreal bottom, qreal dotY, qreal width, qreal dot)
{
    const QPainterPath path = stroked(polyline({{10, top}, {10, bottom}}), width);
    return united(path, circle({10, dotY}, dot));
}

QPainterPath questionMark()
{
    QPainterPath hook;
    hook.moveTo(7.2, 7.7);
    hook.cubicTo(7.2, 5.6, 8.6, 4.7, 10.1, 4.7);
    hook.cubicTo(11.8, 4.7, 12.9, 5.9, 12.9, 7.3);
    hook.cubicTo(12.9, 9.4, 10.1, 9.7, 10.1, 11.9);
    return united(stroked(hook, 2.0), circle({10.1, 14.9}, 1.25));
}

QPainterPath hand()
{
    // A hand pointing up with its index finger, turned towards the upper left.
    QPainterPath finger;
    finger.addRoundedRect(QRectF(6.6, 0.8, 3.6, 11), 1.8, 1.8);
    QPainterPath palm;
    palm.addRoundedRect(QRectF(5.2, 8.2, 10.6, 10.6), 3.6, 3.6);
    QPainterPath knuckles;
    knuckles.addRoundedRect(QRectF(9.6, 6.2, 3.0, 6), 1.5, 1.5);
    knuckles.addRoundedRect(QRectF(12.4, 7.0, 3.0, 5.5), 1.5, 1.5);
    QPainterPath thumb = stroked(polyline({{6.2, 12.6}, {3.6, 10.2}}), 2.8);
    QPainterPath shape = united(united(united(finger, palm), knuckles), thumb);
    QTransform turn;
    turn.translate(10, 10);
    turn.rotate(-28);
    turn.translate(-10, -10);
    return turn.map(shape);
}

QPainterPath clockwiseArrow()
{
    const QPointF centre(10, 10.8);
    const qreal radius = 6.6;
    QPainterPath arc;
    arc.arcMoveTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 58);
    arc.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 58, -300);
    QPainterPath head;
    const QPointF end = arc.currentPosition();
    head.moveTo(end.x() + 4.4, end.y());
    head.lineTo(end.x() - 0.4, end.y() - 3.6);
    head.lineTo(end.x() - 0.4, end.y() + 3.6);
    head.closeSubpath();
    return united(stroked(arc, 2.0), head);
}

QPainterPath terminal()
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(1.5, 2.5, 21, 17), 3.2, 3.2);
    QPainterPath ring = united(stroked(frame, 1.9), stroked(polyline({{6, 8}, {9.4, 11}, {6, 14}}), 1.9));
    return united(ring, stroked(polyline({{11.6, 14.2}, {16.4, 14.2}}), 1.9));
}

const std::map<QString, Glyph>& table()
{
    static const std::map<QString, Glyph> glyphs = [] {
        std::map<QString, Glyph> t;
        const QSizeF square(20, 20);
        const QPainterPath disc = circle({10, 10}, 9.2);
        t[QStringLiteral("terminal")] = {QSizeF(24, 22), terminal()};
        t[QStringLiteral("hand.point.up.left")] = {square, hand()};
        t[QStringLiteral("arrow.clockwise")] = {square, clockwiseArrow()};
        t[QStringLiteral("magnifyingglass")] = {
            square, united(stroked(circle({8.4, 8.4}, 5.6), 2.2), stroked(polyline({{12.6, 12.6}, {17.4, 17.4}}), 2.6))};
        t[QStringLiteral("xmark.circle.fill")] = {square, subtracted(disc, stroked(crossLines(6.7, 13.3), 2.0))};
        t[QStringLiteral("checkmark.shield.fill")] = {
            square, subtracted(shield(), stroked(polyline({{6.6, 10.3}, {9.1, 12.8}, {13.5, 7.6}}), 2.0))};
        t[QStringLiteral("exclamationmark.shield.fill")] = {square,
                                                            subtracted(shield(), exclamation(5.9, 10.9, 14.1, 2.0, 1.2))};
        t[QStringLiteral("questionmark.circle.fill")] = {square, subtracted(disc, questionMark())};
        t[QStringLiteral("xmark.shield.fill")] = {square, subtracted(shield(), stroked(crossLines(7.3, 12.7), 2.0))};
        t[QStringLiteral("checkmark")] = {square, stroked(polyline({{3.2, 10.6}, {8, 15.4}, {16.8, 4.6}}), 2.7)};
        t[QStringLiteral("exclamationmark")] = {square, exclamation(3.2, 11.8, 16.4, 2.9, 1.75)};
        t[QStringLiteral("xmark")] = {square, stroked(crossLines(4.2, 15.8), 2.7)};
        // Not a symbol the screens name on their own: the disclosure's indicator.
        t[QStringLiteral("chevron.right")] = {square, stroked(polyline({{7.4, 4}, {13.4, 10}, {7.4, 16}}), 2.4)};
        return t;
    }();
    return glyphs;
}

} // namespace

QStringList names()
{
    QStringList list;
    for (const auto& [name, glyph] : table())
        list.append(name);
    return list;
}

bool contains(const QString& name)
{
    return table().count(name) > 0;
}

QSizeF naturalSize(const QString& name)
{
    const auto found = table().find(name);
    return found == table().end() ? QSizeF() : found->second.size;
}

QPainterPath shape(const QString& name, const QRectF& box)
{
    const auto found = table().find(name);
    if (found == table().end() || box.isEmpty())
        return {};
    const Glyph& glyph = found->second;
    const qreal scale = std::min(box.width() / glyph.size.width(), box.height() / glyph.size.height());
    QTransform fit;
    fit.translate(box.center().x() - glyph.size.width() * scale / 2, box.center().y() - glyph.size.height() * scale / 2);
    fit.scale(scale, scale);
    return fit.map(glyph.path);
}

bool paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour)
{
    if (!contains(name))
        return false;
    const QPainterPath path = shape(name, box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, colour);
    painter.restore();
    return true;
}

} // namespace plenwick::Symbols
