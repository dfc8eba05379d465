#include "DesignSystem/BrandMark.h"

#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

namespace plenwick {

namespace {

const QString kBrandName = QStringLiteral("PlenwickSymbol");
const QString kMenuBarName = QStringLiteral("PlenwickMenuBarSymbol");
const QString kFallbackSymbol = QStringLiteral("terminal");

// A disk seen from above, its ring opened where space was given back, with a spark in the
// opening.
Mark brandArtwork()
{
    const QRectF ring(2.5, 3.5, 19, 19);
    QPainterPath arc;
    arc.arcMoveTo(ring, 20);
    arc.arcTo(ring, 20, 290);
    QPainterPath shape = strokedOutline(arc, 2.6);
    QPainterPath hub;
    hub.addEllipse(QPointF(12, 13), 3.4, 3.4);
    shape = united(shape, hub);
    // A four-pointed spark with concave sides.
    const QPointF c(19.4, 4.8);
    const qreal r = 4.4;
    const qreal k = 0.9;
    QPainterPath spark;
    spark.moveTo(c.x(), c.y() - r);
    spark.quadTo(c.x() + k * 0.3, c.y() - k * 0.3, c.x() + r, c.y());
    spark.quadTo(c.x() + k * 0.3, c.y() + k * 0.3, c.x(), c.y() + r);
    spark.quadTo(c.x() - k * 0.3, c.y() + k * 0.3, c.x() - r, c.y());
    spark.quadTo(c.x() - k * 0.3, c.y() - k * 0.3, c.x(), c.y() - r);
    spark.closeSubpath();
    return {QSizeF(24, 24), united(shape, spark)};
}

// The ring of the mark drawn small, in its design box: centred here, where its hub stands.
const QPointF kSmallRingCentre(12, 13);

// The mark drawn small: a ring of thick strokes opened towards the top right, where the spark
// stands apart from it; its hub is drawn in whole pixels (paintSmallMark). At 16 to 32 pixels the
// full mark's thin ring and the spark beside its end run together into a pale "C".
Mark smallBrandArtwork()
{
    const QRectF ring(kSmallRingCentre.x() - 7.2, kSmallRingCentre.y() - 7.2, 2 * 7.2, 2 * 7.2);
    QPainterPath arc;
    arc.arcMoveTo(ring, 100);
    arc.arcTo(ring, 100, 250);
    const QPainterPath shape = strokedOutline(arc, 4.0);
    const QPointF c(19.3, 4.7);
    const qreal r = 4.8;
    const qreal k = 1.1;
    QPainterPath spark;
    spark.moveTo(c.x(), c.y() - r);
    spark.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    spark.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    spark.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    spark.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    spark.closeSubpath();
    return {QSizeF(24, 24), united(shape, spark)};
}

// A storage bar: a rounded frame with two filled parts and room left over.
Mark menuBarArtwork()
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(1, 2, 15, 8), 3, 3);
    QPainterPath shape = strokedOutline(frame, 1.5);
    QPainterPath parts;
    parts.addRoundedRect(QRectF(3.3, 4.3, 4.6, 3.4), 1, 1);
    parts.addRoundedRect(QRectF(9.0, 4.3, 2.2, 3.4), 1, 1);
    return {QSizeF(17, 12), united(shape, parts)};
}

} // namespace

const MarkTable& MarkTable::builtIn()
{
    static const MarkTable table = [] {
        MarkTable t;
        t.insert(kBrandName, brandArtwork());
        t.insert(kMenuBarName, menuBarArtwork());
        return t;
    }();
    return table;
}

std::optional<Mark> MarkTable::find(const QString& name) const
{
    const auto found = m_marks.constFind(name);
    if (found == m_marks.constEnd())
        return std::nullopt;
    return *found;
}

Mark MarkTable::resolve(const QStringList& names) const
{
    for (const QString& name : names) {
        if (auto mark = find(name))
            return *mark;
    }
    const QSizeF size = Symbols::naturalSize(kFallbackSymbol);
    return {size, Symbols::shape(kFallbackSymbol, QRectF(QPointF(0, 0), size))};
}

void paintMark(QPainter& painter, const Mark& mark, const QRectF& box, const QColor& colour)
{
    if (mark.size.isEmpty() || box.isEmpty())
        return;
    const qreal scale = std::min(box.width() / mark.size.width(), box.height() / mark.size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - mark.size.width() * scale / 2,
                      box.center().y() - mark.size.height() * scale / 2);
    painter.scale(scale, scale);
    painter.fillPath(mark.path, colour);
    painter.restore();
}

BrandMark::BrandMark(QWidget* parent) : PaintedView(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void BrandMark::setColor(const DynamicColor& colour)
{
    m_colour = colour;
    invalidate();
}

void BrandMark::setMarkTable(const MarkTable& table)
{
    m_table = table;
    invalidate();
}

void BrandMark::draw(QPainter& painter, Appearance appearance)
{
    paintMark(painter, m_table.resolve({kBrandName}), QRectF(rect()), m_colour.resolved(appearance));
}

namespace MenuBarMark {

QColor ink(Appearance panel)
{
    return Palette::primary.resolved(panel);
}

QIcon make(const MarkTable& table, Appearance panel)
{
    const Mark mark = table.resolve({kMenuBarName, kBrandName});
    if (mark.path.isEmpty())
        return QIcon();
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(kSize * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintMark(painter, mark, QRectF(QPointF(0, 0), QSizeF(kSize)), ink(panel));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon image(Appearance panel)
{
    static const QIcon light = make(MarkTable::builtIn(), Appearance::light);
    static const QIcon dark = make(MarkTable::builtIn(), Appearance::dark);
    return panel == Appearance::dark ? dark : light;
}

} // namespace MenuBarMark

namespace AppIcon {

namespace {

// The tile leaves a margin, as desktops expect of an icon's artwork; the mark sits in its middle.
const QRectF kTile(32, 32, 448, 448);
constexpr qreal kTileRadius = 100;
constexpr qreal kMarkShare = 0.62;
// The small mark takes more of the tile, so that its strokes are whole pixels wide.
constexpr qreal kSmallMarkShare = 0.8;
// A pixel of the small mark is the mark's colour when the mark covers at least half of it, and
// the tile's otherwise: a softened edge pixel would stand too close to the tile to be seen. The
// coverage is found on a grid this many times finer.
constexpr int kCoverageGrid = 8;
// Lighter at the top, as light falls on a tile, in the accent's two light greens.
constexpr quint32 kTileTop = Palette::accentFill.light();
constexpr quint32 kTileBottom = Palette::accent.light();
constexpr quint32 kMarkColour = Palette::onAccent.light();

QRectF markBox(qreal share = kMarkShare)
{
    const qreal side = kTile.width() * share;
    return QRectF(kTile.center().x() - side / 2, kTile.center().y() - side / 2, side, side);
}

// `mark`'s outline in the design box of the icon, in a box of `share` of the tile.
QPainterPath placed(const Mark& mark, qreal share)
{
    const QRectF box = markBox(share);
    const qreal scale = std::min(box.width() / mark.size.width(), box.height() / mark.size.height());
    QTransform placement;
    placement.translate(box.center().x() - mark.size.width() * scale / 2,
                        box.center().y() - mark.size.height() * scale / 2);
    placement.scale(scale, scale);
    return placement.map(mark.path);
}

// The brand mark's outline in the design box of the icon.
QPainterPath placedMark()
{
    return placed(MarkTable::builtIn().resolve({kBrandName}), kMarkShare);
}

// Fills the tile `tile`, its corners rounded in the design's proportion.
void paintTile(QPainter& painter, const QRectF& tile = kTile)
{
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor::fromRgb(kTileTop));
    fill.setColorAt(1, QColor::fromRgb(kTileBottom));
    painter.fillPath(continuousRoundedRect(tile, kTileRadius * tile.width() / kTile.width()), fill);
}

// The tile of an icon drawn small, in its pixels: the design's margin cut down to whole pixels,
// so that the tile's sides lie on the pixel grid rather than across it (24 pixels would give it a
// margin of one and a half).
QRectF smallTile(int size)
{
    const int margin = int(kTile.left() * size / kDesignSize);
    return QRectF(margin, margin, size - 2 * margin, size - 2 * margin);
}

// The small mark on the tile `picture` holds, each pixel whole or not at all. The mark is moved by
// less than a pixel so that its ring's centre lies on a pixel corner: the hub then comes out as a
// square dot of whole pixels, as far from the ring on each side.
void paintSmallMark(QImage& picture)
{
    const int size = picture.width();
    const QRectF tile = smallTile(size);
    const Mark mark = smallBrandArtwork();
    const qreal scale = tile.width() * kSmallMarkShare / mark.size.width();
    QPointF origin(tile.center().x() - mark.size.width() * scale / 2,
                   tile.center().y() - mark.size.height() * scale / 2);
    const QPointF centre = origin + kSmallRingCentre * scale;
    const QPointF hubCentre(std::round(centre.x()), std::round(centre.y()));
    origin += hubCentre - centre;

    QImage coverage(size * kCoverageGrid, size * kCoverageGrid, QImage::Format_Grayscale8);
    coverage.fill(0);
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kCoverageGrid, kCoverageGrid);
    painter.translate(origin);
    painter.scale(scale, scale);
    painter.fillPath(mark.path, Qt::white);
    painter.resetTransform();
    // The hub: a 2 × 2 dot at 16 pixels, a rounded 4 × 4 one from 24, clear of the ring by a pixel
    // or more all round.
    const qreal hub = size < 24 ? 1.0 : 1.8;
    painter.scale(kCoverageGrid, kCoverageGrid);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(hubCentre, hub, hub);
    painter.end();
    const QRgb ink = QColor::fromRgb(kMarkColour).rgba();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            for (int j = 0; j < kCoverageGrid; ++j) {
                const uchar* line = coverage.constScanLine(y * kCoverageGrid + j) + x * kCoverageGrid;
                for (int i = 0; i < kCoverageGrid; ++i)
                    covered += line[i];
            }
            if (2 * covered >= 255 * kCoverageGrid * kCoverageGrid)
                picture.setPixel(x, y, ink);
        }
    }
}

QString hex(quint32 rgb)
{
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

QString number(qreal value)
{
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0" ? QStringLiteral("0") : text;
}

// SVG path data of `path`: its moves, lines and cubic curves as they are.
QString pathData(const QPainterPath& path)
{
    QString data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            data += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isLineTo()) {
            data += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            data += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                        .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x), number(end.y));
            i += 2;
        }
    }
    return data;
}

} // namespace

void paint(QPainter& painter, const QRectF& box)
{
    if (box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / kDesignSize, box.height() / kDesignSize);
    paintTile(painter);
    painter.fillPath(placedMark(), QColor::fromRgb(kMarkColour));
    painter.restore();
}

QImage image(int size)
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    if (size > kLargestSmallSize) {
        paint(painter, QRectF(0, 0, size, size));
        painter.end();
        return picture;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    paintTile(painter, smallTile(size));
    painter.end();
    paintSmallMark(picture);
    return picture;
}

QByteArray svg()
{
    const QPainterPath mark = placedMark();
    const QString size = number(kDesignSize);
    QString document;
    document +=
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
            .arg(size);
    document += QStringLiteral("  <defs>\n"
                               "    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
                               "      <stop offset=\"0\" stop-color=\"%1\"/>\n"
                               "      <stop offset=\"1\" stop-color=\"%2\"/>\n"
                               "    </linearGradient>\n"
                               "  </defs>\n")
                    .arg(hex(kTileTop), hex(kTileBottom));
    document += QStringLiteral("  <path fill=\"url(#tile)\" d=\"%1\"/>\n")
                    .arg(pathData(continuousRoundedRect(kTile, kTileRadius)));
    document += QStringLiteral("  <path fill=\"%1\" fill-rule=\"%2\" d=\"%3\"/>\n")
                    .arg(hex(kMarkColour),
                         mark.fillRule() == Qt::WindingFill ? QStringLiteral("nonzero") : QStringLiteral("evenodd"),
                         pathData(mark));
    document += QStringLiteral("</svg>\n");
    return document.toUtf8();
}

QIcon icon(const QString& themeName)
{
    QIcon drawn;
    for (const int size : {16, 24, 32, 48, 64})
        drawn.addPixmap(QPixmap::fromImage(image(size)));
    return QIcon::fromTheme(themeName, drawn);
}

} // namespace AppIcon
} // namespace plenwick
