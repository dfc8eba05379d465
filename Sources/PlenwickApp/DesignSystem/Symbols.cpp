/*
 * Keeps a fixed table of named vector glyphs, each built by path operations in its own design box
 * (20 × 20 for all but the terminal), and fits them into a caller's rectangle. table() fills the
 * name-to-Glyph map once with sizes and builder functions. Each Glyph builds its outline on its
 * first path() call, so prepare() can build them all ahead of drawing. shape() scales an outline
 * uniformly and centres it in the box, and paint() fills it antialiased in one colour. Unknown
 * names give an empty size and an empty path, and paint() returns false for them.
 */
#include "DesignSystem/Symbols.h"

#include "DesignSystem/Shapes.h"

#include <QHash>
#include <QPainter>
#include <QTransform>
#include <map>
#include <mutex>

namespace plenwick::Symbols {

namespace {

// A glyph's design box, and its outline, built on first use (safely from any thread).
struct Glyph {
    // Only the builder is stored here and nothing is built, so filling the table costs little.
    Glyph(QSizeF size, QPainterPath (*build)()) : size(size), build(build) {}

    const QPainterPath& path() const
    {
        // std::call_once runs build once even when several threads ask at the same time: the
        // others wait, then read the finished outline. If build throws, the flag stays unset and
        // the next call tries again.
        std::call_once(built, [this] { outline = build(); });
        return outline;
    }

    QSizeF size;
    QPainterPath (*build)();
    // These are mutable so that a const Glyph inside the const map can still fill in its outline.
    mutable std::once_flag built;
    mutable QPainterPath outline;
};

QPainterPath stroked(const QPainterPath& line, qreal width)
{
    return strokedOutline(line, width);
}

// The first point starts the subpath and each later point extends it. The path is left open, so it
// is a line to be stroked, not an area. An empty list gives an empty path.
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

// The shield is symmetric about x = 10. It runs from the top point at y = 1.2 down the right side
// to the bottom point at y = 19, then back up the left side.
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

// The two diagonals of the square from (from, from) to (to, to) are separate subpaths, forming an
// X to be stroked. For example, 4.2 to 15.8 centres the X on (10, 10).
QPainterPath crossLines(qreal from, qreal to)
{
    QPainterPath path = polyline({{from, from}, {to, to}});
    path.addPath(polyline({{to, from}, {from, to}}));
    return path;
}

// The bar at x = 10 and its dot below it are returned as one shape, so it can be cut out of a
// filled glyph or added to an outlined one. Pass a dotY that exceeds bottom by more than dot, so
// the dot stays apart from the bar.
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
    // The stroked hook and its dot form one shape, which the circle glyphs either cut out of the
    // disc or add to the ring.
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
    // This rotates by −28° about the box centre (10, 10): a point is first moved so the centre is
    // the origin, then turned, then moved back, which keeps the hand inside its 20 × 20 box.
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
    // Qt angles run counter-clockwise from 3 o'clock, so a span of −300° runs clockwise from 58°
    // to 118°. That leaves a 60° gap across the top, which the arrowhead faces.
    arc.arcMoveTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 58);
    arc.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 58, -300);
    QPainterPath head;
    const QPointF end = arc.currentPosition();
    // The tip lies 4.4 to the right of the arc's end, the way a clockwise path heads near the top.
    // The base is a vertical edge 7.2 long, just behind the end.
    head.moveTo(end.x() + 4.4, end.y());
    head.lineTo(end.x() - 0.4, end.y() - 3.6);
    head.lineTo(end.x() - 0.4, end.y() + 3.6);
    head.closeSubpath();
    return united(stroked(arc, 2.0), head);
}

// A padlock: a rounded body under an open-bottomed shackle.
QPainterPath padlock(const QRectF& body, qreal shackleWidth, qreal stroke)
{
    QPainterPath shape;
    shape.addRoundedRect(body, body.width() * 0.14, body.width() * 0.14);
    // The shackle is centred on the body, with inset equal to half the spare width. For the lock,
    // (11.6 − 7.2) / 2 = 2.2, so the legs stand at x = 6.4 and 13.6.
    const qreal inset = (body.width() - shackleWidth) / 2;
    const qreal left = body.left() + inset;
    const qreal right = body.right() - inset;
    const qreal radius = shackleWidth / 2;
    QPainterPath shackle;
    // The legs start 0.5 inside the body, so their stroke overlaps it and the union leaves no
    // seam. The arc from 180° with a −180° span is the top half of a circle as wide as the
    // shackle.
    shackle.moveTo(left, body.top() + 0.5);
    shackle.lineTo(left, body.top() - radius * 0.55);
    shackle.arcTo(QRectF(left, body.top() - radius * 0.55 - radius, shackleWidth, 2 * radius), 180, -180);
    shackle.lineTo(right, body.top() + 0.5);
    return united(shape, strokedOutline(shackle, stroke));
}

// Two arrows chasing each other round a circle.
QPainterPath circlingArrows()
{
    const QRectF ring(3.4, 3.4, 13.2, 13.2);
    QPainterPath result;
    // Two 130° arcs start half a turn apart, so the picture looks the same after a 180° turn. The
    // 50° gaps between the arcs are where the heads sit.
    for (const qreal start : {20.0, 200.0}) {
        QPainterPath arc;
        arc.arcMoveTo(ring, start);
        arc.arcTo(ring, start, 130);
        const QPointF end = arc.currentPosition();
        const QPointF centre = ring.center();
        // The head points along the arc's direction at its end (counter-clockwise on screen).
        const QPointF radial = (end - centre) / (ring.width() / 2);
        const QPointF tangent(radial.y(), -radial.x());
        QPainterPath head;
        // The tip sits 3.2 ahead along the tangent. The base spans 2.9 to each side across the
        // arc, 0.6 behind its end, so the head covers the end of the stroke.
        head.moveTo(end + tangent * 3.2);
        head.lineTo(end + radial * 2.9 - tangent * 0.6);
        head.lineTo(end - radial * 2.9 - tangent * 0.6);
        head.closeSubpath();
        result = united(result, united(strokedOutline(arc, 1.9), head));
    }
    return result;
}

QPainterPath terminal()
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(1.5, 2.5, 21, 17), 3.2, 3.2);
    // The terminal's design box is 24 × 22, wider than the other glyphs. The frame, the prompt
    // chevron and the cursor line are all strokes of 1.9.
    QPainterPath ring = united(stroked(frame, 1.9), stroked(polyline({{6, 8}, {9.4, 11}, {6, 14}}), 1.9));
    return united(ring, stroked(polyline({{11.6, 14.2}, {16.4, 14.2}}), 1.9));
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath warningTriangle()
{
    QPainterPath triangle;
    triangle.moveTo(10, 2.2);
    triangle.lineTo(18.6, 17.4);
    triangle.lineTo(1.4, 17.4);
    triangle.closeSubpath();
    // Adding the triangle's own stroke widens it past its edges. The exclamation is then cut out,
    // so the background shows through the filled triangle.
    const QPainterPath rounded = united(triangle, stroked(triangle, 1.6));
    return subtracted(rounded, exclamation(7.4, 12.0, 14.9, 1.9, 1.15));
}

QPainterPath sparkle(QPointF centre, qreal radius)
{
    // A four-pointed star with concave sides.
    const qreal waist = radius * 0.22;
    QPainterPath path;
    path.moveTo(centre.x(), centre.y() - radius);
    path.quadTo(centre.x() + waist, centre.y() - waist, centre.x() + radius, centre.y());
    path.quadTo(centre.x() + waist, centre.y() + waist, centre.x(), centre.y() + radius);
    path.quadTo(centre.x() - waist, centre.y() + waist, centre.x() - radius, centre.y());
    path.quadTo(centre.x() - waist, centre.y() - waist, centre.x(), centre.y() - radius);
    path.closeSubpath();
    return path;
}

QPainterPath folder()
{
    QPainterPath outline;
    outline.moveTo(2.4, 5.2);
    outline.quadTo(2.4, 3.6, 4.0, 3.6);
    outline.lineTo(7.6, 3.6);
    outline.lineTo(9.4, 5.6);
    outline.lineTo(16.0, 5.6);
    outline.quadTo(17.6, 5.6, 17.6, 7.2);
    outline.lineTo(17.6, 14.8);
    outline.quadTo(17.6, 16.4, 16.0, 16.4);
    outline.lineTo(4.0, 16.4);
    outline.quadTo(2.4, 16.4, 2.4, 14.8);
    outline.closeSubpath();
    // The folder outline becomes a ring rather than a filled area. The line across at y = 8.2
    // marks the front flap over the full width.
    const QPainterPath ring = stroked(outline, 1.7);
    return united(ring, stroked(polyline({{2.4, 8.2}, {17.6, 8.2}}), 1.5));
}

QPainterPath clockWithArrow()
{
    const QPointF centre(10.4, 10);
    const qreal radius = 7.0;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(box, 200);
    arc.arcTo(box, 200, -330);
    QPainterPath head;
    // The head sits at the arc's start at 200°, whose cosine is −0.94 and sine −0.34, worked out
    // by hand with screen y pointing down. The arc runs 330° clockwise from there, leaving a 30°
    // gap below the head.
    const QPointF start(box.left() + radius * (1 - 0.94), centre.y() + radius * 0.34);
    head.moveTo(start.x() - 3.2, start.y() - 1.6);
    head.lineTo(start.x() + 2.4, start.y() - 1.4);
    head.lineTo(start.x() - 0.2, start.y() + 3.4);
    head.closeSubpath();
    const QPainterPath hands = stroked(polyline({{10.4, 6.2}, {10.4, 10.4}, {13.2, 12.2}}), 1.7);
    return united(united(stroked(arc, 1.8), head), hands);
}

QPainterPath documents()
{
    const QPainterPath back = stroked(roundedRect(QRectF(6.8, 1.8, 10.2, 12.4), 2.0), 1.6);
    const QPainterPath front = roundedRect(QRectF(3.0, 5.8, 10.2, 12.4), 2.0);
    const QPainterPath frontRing = stroked(front, 1.6);
    // Subtracting the whole front sheet from the back sheet's ring hides the part of the back
    // sheet behind it, so the two read as stacked pages.
    return united(subtracted(back, front), frontRing);
}

QPainterPath sliders()
{
    QPainterPath path;
    // Row i has its knob at knobs[i]: three full-width tracks, each at a different setting.
    const qreal rows[] = {4.5, 10, 15.5};
    const qreal knobs[] = {12.6, 6.6, 10.8};
    for (int i = 0; i < 3; ++i) {
        path = united(path, stroked(polyline({{2.6, rows[i]}, {17.4, rows[i]}}), 1.6));
        path = united(path, circle({knobs[i], rows[i]}, 2.4));
    }
    return path;
}

QPainterPath gridOfFour()
{
    QPainterPath path;
    // Corners at 2.6 and 11 with a side of 6.4 leave a 2.6 margin on each edge (11 + 6.4 = 17.4)
    // and a 2.0 gap between the squares.
    for (const QPointF corner : {QPointF(2.6, 2.6), QPointF(11, 2.6), QPointF(2.6, 11), QPointF(11, 11)})
        path = united(path, stroked(roundedRect(QRectF(corner, QSizeF(6.4, 6.4)), 1.6), 1.6));
    return path;
}

QPainterPath stopCircle()
{
    const QPainterPath ring = stroked(circle({10, 10}, 8.2), 1.7);
    return united(ring, roundedRect(QRectF(6.8, 6.8, 6.4, 6.4), 1.2));
}

// A waste bin: lid with its handle and a tapering body with two ribs.
QPainterPath bin()
{
    QPainterPath lid = stroked(polyline({{3.0, 5.0}, {17.0, 5.0}}), 1.8);
    lid = united(lid, stroked(polyline({{7.6, 4.6}, {8.2, 2.4}, {11.8, 2.4}, {12.4, 4.6}}), 1.6));
    QPainterPath body;
    // The body is open at the top, three sides only, narrowing from 10.4 wide under the lid to 8
    // wide at the bottom.
    body.moveTo(4.8, 6.6);
    body.lineTo(6.0, 17.6);
    body.lineTo(14.0, 17.6);
    body.lineTo(15.2, 6.6);
    return united(lid, stroked(body, 1.8));
}

// Draws a triangle pointing up (screen y points down) with its tip at `tip`, its base `length`
// below the tip, and a width of 2 × half.
QPainterPath arrowhead(QPointF tip, qreal half, qreal length)
{
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip.x() + half, tip.y() + length);
    head.lineTo(tip.x() - half, tip.y() + length);
    head.closeSubpath();
    return head;
}

QPainterPath branchingArrows()
{
    // A trunk going up, and a branch that leaves it to the right and goes up beside it.
    const QPainterPath trunk = stroked(polyline({{6, 18.2}, {6, 5.6}}), 1.8);
    QPainterPath branch;
    branch.moveTo(6, 13.6);
    branch.cubicTo(6, 10.4, 14, 11.2, 14, 7.4);
    branch.lineTo(14, 5.6);
    // Both tips are at y = 1.4, so the bases lie at 6.2. The trunk and branch end at 5.6, so each
    // stroke runs 0.6 into its head.
    const QPainterPath arrows = united(arrowhead({6, 1.4}, 3.1, 4.8), arrowhead({14, 1.4}, 3.1, 4.8));
    return united(united(trunk, stroked(branch, 1.8)), arrows);
}

QPainterPath disc()
{
    return circle({10, 10}, 9.2);
}

QPainterPath box()
{
    return roundedRect(QRectF(2.0, 2.0, 16, 16), 3.6);
}

QPainterPath plusSign()
{
    QPainterPath cross = polyline({{10, 3.6}, {10, 16.4}});
    cross.addPath(polyline({{3.6, 10}, {16.4, 10}}));
    return stroked(cross, 2.4);
}

// Each glyph's outline is built the first time it is drawn: the path operations that make them
// are costly, and a start draws only a few of them.
const std::map<QString, Glyph>& table()
{
    // The map is built on the first call, and the initialisation of a static local is thread-safe.
    // It holds only sizes and builders, so this first call stays cheap.
    static const std::map<QString, Glyph> glyphs = [] {
        std::map<QString, Glyph> t;
        const QSizeF square(20, 20);
        const auto add = [&t](const char* name, QSizeF size, QPainterPath (*build)()) {
            // try_emplace keeps the first entry for a name, so a repeated name would be ignored
            // rather than replaced. Lambdas without captures convert to the plain function pointer
            // this expects.
            t.try_emplace(QString::fromLatin1(name), size, build);
        };
        add("terminal", QSizeF(24, 22), terminal);
        add("hand.point.up.left", square, hand);
        add("arrow.clockwise", square, clockwiseArrow);
        add("magnifyingglass", square, [] {
            return united(stroked(circle({8.4, 8.4}, 5.6), 2.2), stroked(polyline({{12.6, 12.6}, {17.4, 17.4}}), 2.6));
        });
        add("xmark.circle.fill", square, [] { return subtracted(disc(), stroked(crossLines(6.7, 13.3), 2.0)); });
        add("checkmark.shield.fill", square, [] {
            return subtracted(shield(), stroked(polyline({{6.6, 10.3}, {9.1, 12.8}, {13.5, 7.6}}), 2.0));
        });
        add("exclamationmark.shield.fill", square,
            [] { return subtracted(shield(), exclamation(5.9, 10.9, 14.1, 2.0, 1.2)); });
        add("questionmark.circle.fill", square, [] { return subtracted(disc(), questionMark()); });
        add("questionmark.circle", square, [] { return united(stroked(circle({10, 10}, 8.4), 1.6), questionMark()); });
        add("arrow.triangle.branch", square, branchingArrows);
        add("xmark.shield.fill", square, [] { return subtracted(shield(), stroked(crossLines(7.3, 12.7), 2.0)); });
        add("checkmark", square, [] { return stroked(polyline({{3.2, 10.6}, {8, 15.4}, {16.8, 4.6}}), 2.7); });
        add("exclamationmark", square, [] { return exclamation(3.2, 11.8, 16.4, 2.9, 1.75); });
        add("xmark", square, [] { return stroked(crossLines(4.2, 15.8), 2.7); });
        add("exclamationmark.triangle", square, warningTriangle);
        add("stop.circle", square, stopCircle);
        add("checkmark.circle", square, [] {
            return united(stroked(circle({10, 10}, 8.2), 1.7),
                          stroked(polyline({{6.4, 10.3}, {8.9, 12.8}, {13.7, 7.4}}), 1.9));
        });
        add("square.grid.2x2", square, gridOfFour);
        add("sparkles", square, [] {
            return united(sparkle({8.4, 11.2}, 7.2), united(sparkle({15.6, 4.4}, 3.4), sparkle({15.4, 16.2}, 2.6)));
        });
        add("folder", square, folder);
        add("clock.arrow.circlepath", square, clockWithArrow);
        add("doc.on.doc", square, documents);
        add("slider.horizontal.3", square, sliders);
        add("square", square, [] { return stroked(box(), 1.7); });
        add("checkmark.square.fill", square, [] {
            return subtracted(box(), stroked(polyline({{5.8, 10.2}, {8.7, 13.1}, {14.2, 6.9}}), 2.1));
        });
        add("info.circle", square, [] {
            return united(stroked(circle({10, 10}, 8.2), 1.6),
                          united(stroked(polyline({{10, 9.0}, {10, 14.4}}), 1.9), circle({10, 6.1}, 1.2)));
        });
        add("trash", square, [] {
            return united(bin(),
                          united(stroked(polyline({{8.4, 8.8}, {8.8, 15.0}}), 1.4),
                                 stroked(polyline({{11.6, 8.8}, {11.2, 15.0}}), 1.4)));
        });
        add("xmark.bin", square, [] { return united(bin(), stroked(crossLines(7.8, 12.2), 1.6)); });
        add("lock", square, [] { return padlock(QRectF(4.2, 9, 11.6, 9.4), 7.2, 2.0); });
        add("lock.shield", square, [] { return subtracted(shield(), padlock(QRectF(7.1, 9.4, 5.8, 4.6), 3.5, 1.3)); });
        add("checkmark.shield", square, [] {
            return united(strokedOutline(shield(), 1.7),
                          stroked(polyline({{6.8, 10.3}, {9.1, 12.6}, {13.3, 7.8}}), 1.8));
        });
        add("exclamationmark.shield", square,
            [] { return united(strokedOutline(shield(), 1.7), exclamation(6.2, 11.0, 13.9, 1.8, 1.1)); });
        add("plus", square, plusSign);
        add("chevron.up.chevron.down", square, [] {
            return united(stroked(polyline({{6, 7.6}, {10, 3.6}, {14, 7.6}}), 2.2),
                          stroked(polyline({{6, 12.4}, {10, 16.4}, {14, 12.4}}), 2.2));
        });
        add("arrow.triangle.2.circlepath", square, circlingArrows);
        // Not a symbol the screens name on their own: the disclosure's indicator.
        add("chevron.right", square, [] { return stroked(polyline({{7.4, 4}, {13.4, 10}, {7.4, 16}}), 2.4); });
        return t;
    }();
    return glyphs;
}

} // namespace

// Names come out in std::map order, sorted by QString comparison, not in the order they were
// added.
QStringList names()
{
    QStringList list;
    for (const auto& [name, glyph] : table())
        list.append(name);
    return list;
}

void prepare()
{
    // Building every outline here moves the cost of the path operations before the first paint.
    // Later path() calls only read the stored outline.
    for (const auto& [name, glyph] : table())
        glyph.path();
}

bool contains(const QString& name)
{
    return table().count(name) > 0;
}

QSizeF naturalSize(const QString& name)
{
    const auto found = table().find(name);
    // An unknown name gives an empty QSizeF.
    return found == table().end() ? QSizeF() : found->second.size;
}

QPainterPath shape(const QString& name, const QRectF& box)
{
    const auto found = table().find(name);
    // An unknown name or an empty box yields an empty path, and an empty box never reaches the
    // scaling below.
    if (found == table().end() || box.isEmpty())
        return {};
    const Glyph& glyph = found->second;
    // A single scale for both axes keeps the proportions, and taking the smaller ratio makes the
    // glyph fit. For example, the 24 × 22 terminal in a 12 × 12 box scales by 0.5 to 12 × 11,
    // leaving 0.5 above and below.
    const qreal scale = std::min(box.width() / glyph.size.width(), box.height() / glyph.size.height());
    QTransform fit;
    // The scale is applied to each point first, then the translation places the scaled design
    // box's centre on the box's centre.
    fit.translate(box.center().x() - glyph.size.width() * scale / 2,
                  box.center().y() - glyph.size.height() * scale / 2);
    fit.scale(scale, scale);
    return fit.map(glyph.path());
}

bool paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour)
{
    // paint() returns false only for an unknown name. An empty box draws nothing and still returns
    // true.
    if (!contains(name))
        return false;
    const QPainterPath path = shape(name, box);
    // save and restore keep the caller's render hints, which switching on antialiasing would
    // otherwise change.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, colour);
    painter.restore();
    return true;
}

} // namespace plenwick::Symbols
