#include "DesignSystem/BrandMark.h"

#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"

#include <QPainter>
#include <QPixmap>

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
    painter.translate(box.center().x() - mark.size.width() * scale / 2, box.center().y() - mark.size.height() * scale / 2);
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
} // namespace plenwick
