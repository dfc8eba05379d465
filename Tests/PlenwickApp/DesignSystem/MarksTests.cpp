#include "DesignSystem/BrandMark.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QHash>
#include <QPainter>
#include <QLineF>
#include <QSet>
#include <algorithm>
#include <thread>
#include <gtest/gtest.h>

namespace plenwick {

namespace {

int paintedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

QImage glyph(const QString& name)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::paint(painter, name, QRectF(4, 4, 32, 32), Qt::black);
    return image;
}

} // namespace

TEST(Symbols, EveryNamedGlyphPaintsAndAnUnknownOneDrawsNothing)
{
    testkit::guiApplication();
    const QStringList wanted{"terminal",
                             "hand.point.up.left",
                             "arrow.clockwise",
                             "magnifyingglass",
                             "xmark.circle.fill",
                             "checkmark.shield.fill",
                             "exclamationmark.shield.fill",
                             "questionmark.circle.fill",
                             "questionmark.circle",
                             "checkmark.shield",
                             "exclamationmark.shield",
                             "lock.shield",
                             "arrow.triangle.branch",
                             "xmark.shield.fill",
                             "checkmark",
                             "exclamationmark",
                             "xmark"};
    for (const QString& name : wanted) {
        ASSERT_TRUE(Symbols::contains(name)) << qPrintable(name);
        const int painted = paintedPixels(glyph(name));
        EXPECT_GT(painted, 40) << qPrintable(name);
        // A single shape inside its box, never a filled square.
        EXPECT_LT(painted, 40 * 40 * 3 / 4) << qPrintable(name);
        EXPECT_TRUE(QRectF(4, 4, 32, 32).contains(Symbols::shape(name, QRectF(4, 4, 32, 32)).boundingRect()))
            << qPrintable(name);
    }
    EXPECT_EQ(paintedPixels(glyph(QStringLiteral("no.such.symbol"))), 0);
    EXPECT_TRUE(Symbols::shape(QStringLiteral("no.such.symbol"), QRectF(0, 0, 10, 10)).isEmpty());
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_FALSE(Symbols::paint(painter, QString(), QRectF(0, 0, 10, 10), Qt::black));
}

// The application makes every outline on a thread of its own while the window is built, and
// the window may ask for any of them meanwhile: both get the one outline each glyph has.
TEST(Symbols, OutlinesMadeOnAnotherThreadWhileTheyAreDrawnAreTheOnesDrawn)
{
    testkit::guiApplication();
    std::thread preparing(&Symbols::prepare);
    QList<QPainterPath> drawn;
    for (const QString& name : Symbols::names())
        drawn.append(Symbols::shape(name, QRectF(0, 0, 20, 20)));
    preparing.join();
    const QStringList names = Symbols::names();
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(qPrintable(names[i]));
        EXPECT_FALSE(drawn[i].isEmpty());
        EXPECT_EQ(Symbols::shape(names[i], QRectF(0, 0, 20, 20)), drawn[i]);
    }
}

TEST(Symbols, FilledGlyphsKnockTheirSignOut)
{
    testkit::guiApplication();
    // The centre of a filled circle with a cross is the cross's gap, not ink.
    const QImage xmark = glyph(QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(qAlpha(xmark.pixel(20, 8)), 255);
    EXPECT_EQ(qAlpha(xmark.pixel(20, 20)), 0);
}

class Marks : public testkit::WidgetTest {};

// The colours of the fully drawn pixels of `image`.
QSet<QRgb> inkOf(const QImage& image)
{
    QSet<QRgb> colours;
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (qAlpha(plain.pixel(x, y)) == 255)
                colours.insert(plain.pixel(x, y) & 0xFFFFFF);
    return colours;
}

TEST_F(Marks, TheMenuBarImageIsSeventeenByTwelveInAColourThatStandsOnThePanel)
{
    // Trays on Linux do not tint: the glyph comes in its own colour, light on a dark panel and
    // dark on a light one, never as a black mask.
    struct Case {
        Appearance panel;
        QRgb ink;
    };
    for (const Case& c : {Case{Appearance::light, 0x0B0D10}, Case{Appearance::dark, 0xF2F5F8}}) {
        SCOPED_TRACE(c.panel == Appearance::dark ? "dark panel" : "light panel");
        const QIcon icon = MenuBarMark::image(c.panel);
        ASSERT_FALSE(icon.isNull());
        EXPECT_FALSE(icon.isMask());
        EXPECT_TRUE(icon.availableSizes().contains(QSize(17, 12)));
        const QPixmap pixmap = icon.pixmap(QSize(17, 12));
        EXPECT_EQ(pixmap.size(), QSize(17, 12));
        EXPECT_GT(paintedPixels(pixmap.toImage()), 10);
        EXPECT_EQ(inkOf(icon.pixmap(QSize(17, 12), 2.0).toImage()), QSet<QRgb>{c.ink});
        EXPECT_EQ(MenuBarMark::ink(c.panel).rgb() & 0xFFFFFF, c.ink);
    }

    // Each caller gets a copy: changing one reaches neither the shared image nor the brand mark.
    QIcon copy = MenuBarMark::image(Appearance::dark);
    copy.setIsMask(true);
    copy.addPixmap(QPixmap(64, 64));
    EXPECT_FALSE(MenuBarMark::image(Appearance::dark).isMask());
    EXPECT_FALSE(MenuBarMark::image(Appearance::dark).availableSizes().contains(QSize(64, 64)));
    EXPECT_TRUE(MarkTable::builtIn().find(QStringLiteral("PlenwickSymbol")).has_value());
}

TEST_F(Marks, AnEmptiedTableFallsBackToTheTerminalSymbol)
{
    MarkTable emptied = MarkTable::builtIn();
    emptied.clear();
    const Mark fallback = emptied.resolve({QStringLiteral("PlenwickSymbol")});
    EXPECT_EQ(fallback.size, Symbols::naturalSize(QStringLiteral("terminal")));
    EXPECT_EQ(fallback.path, Symbols::shape(QStringLiteral("terminal"), QRectF(QPointF(0, 0), fallback.size)));

    const QIcon icon = MenuBarMark::make(emptied, Appearance::dark);
    EXPECT_FALSE(icon.isMask());
    EXPECT_EQ(icon.pixmap(QSize(17, 12)).size(), QSize(17, 12));
    EXPECT_EQ(inkOf(icon.pixmap(QSize(17, 12), 2.0).toImage()), QSet<QRgb>{0xF2F5F8});

    // Only the brand mark present: the menu bar uses it too.
    MarkTable brandOnly = MarkTable::builtIn();
    brandOnly.remove(QStringLiteral("PlenwickMenuBarSymbol"));
    EXPECT_EQ(brandOnly.resolve({QStringLiteral("PlenwickMenuBarSymbol"), QStringLiteral("PlenwickSymbol")}).path,
              MarkTable::builtIn().find(QStringLiteral("PlenwickSymbol"))->path);

    BrandMark mark;
    mark.resize(48, 48);
    mark.setMarkTable(emptied);
    const QImage terminal = testkit::picture(mark);
    mark.setMarkTable(MarkTable::builtIn());
    const QImage artwork = testkit::picture(mark);
    EXPECT_GT(paintedPixels(terminal), 100);
    EXPECT_GT(paintedPixels(artwork), 100);
    EXPECT_NE(terminal, artwork);
}

TEST_F(Marks, TheBrandMarkKeepsItsProportionsInItsColourAndIsHiddenFromAccessibility)
{
    BrandMark mark;
    mark.resize(96, 48);
    mark.setColor(Palette::accent);
    mark.show();
    ViewEnvironment::setAppearance(&mark, Appearance::dark);
    const QImage image = testkit::picture(mark);
    // Square artwork in a wide frame: centred, the sides stay empty.
    for (int y = 0; y < 48; ++y) {
        EXPECT_EQ(qAlpha(image.pixel(10, y)), 0);
        EXPECT_EQ(qAlpha(image.pixel(85, y)), 0);
    }
    bool accentFound = false;
    for (int y = 0; y < 48 && !accentFound; ++y)
        for (int x = 24; x < 72 && !accentFound; ++x)
            accentFound = image.pixelColor(x, y) == QColor(0x3D, 0xDC, 0x97);
    EXPECT_TRUE(accentFound);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&mark);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
}

namespace {

// The pixels of an icon's mark, read as a person reads it: on each row the tile is the colour of
// the row's first opaque pixel (the mark stands clear of the tile's sides), and a mark pixel is
// one noticeably lighter than that.
struct MarkPixels {
    int light = 0;       // pixels of the mark
    int standing = 0;    // of them, those at 3:1 or more against the tile beside them
    QList<QRect> pieces; // the mark's parts, pixels touching by a side or a corner taken together
};

MarkPixels markPixels(const QImage& icon)
{
    const QImage image = icon.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    QList<bool> mark(w * h, false);
    MarkPixels found;
    for (int y = 0; y < h; ++y) {
        int first = 0;
        while (first < w && qAlpha(image.pixel(first, y)) != 255)
            ++first;
        if (first == w)
            continue;
        const QColor ground = QColor::fromRgb(image.pixel(first, y));
        for (int x = first; x < w; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) != 255 || QColor::fromRgb(pixel).lightnessF() <= ground.lightnessF() + 0.05)
                continue;
            mark[y * w + x] = true;
            ++found.light;
            if (Palette::contrast(QColor::fromRgb(pixel), ground) >= 3.0)
                ++found.standing;
        }
    }
    QList<bool> seen(w * h, false);
    for (int start = 0; start < w * h; ++start) {
        if (!mark[start] || seen[start])
            continue;
        QRect piece(start % w, start / w, 1, 1);
        QList<int> stack{start};
        seen[start] = true;
        while (!stack.isEmpty()) {
            const int at = stack.takeLast();
            piece |= QRect(at % w, at / w, 1, 1);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = at % w + dx;
                    const int y = at / w + dy;
                    if (x < 0 || y < 0 || x >= w || y >= h || seen[y * w + x] || !mark[y * w + x])
                        continue;
                    seen[y * w + x] = true;
                    stack.append(y * w + x);
                }
        }
        found.pieces.append(piece);
    }
    return found;
}

} // namespace

// Where desktops show the icon smallest (menus, task bars, switchers: 16 to 32 pixels), every
// pixel of its mark stands at 3:1 or more against the tile; the spark stands apart from the ring
// rather than read as one pale "C" with it, and the ring keeps its hub, a dot of whole pixels in
// its middle, apart from it too. The tile's sides lie on the pixel grid: across the middle of the
// icon each pixel is wholly tile or wholly empty.
TEST(AppIcon, AtTheSmallSizesEveryPixelOfTheMarkStandsOutAndTheSparkAndHubStandApart)
{
    testkit::guiApplication();
    for (const int size : {16, 24, 32}) {
        SCOPED_TRACE(size);
        const QImage icon = AppIcon::image(size);
        const MarkPixels found = markPixels(icon);
        EXPECT_GE(found.light, size * 2);
        EXPECT_EQ(found.standing, found.light);
        EXPECT_GE(found.pieces.size(), 3);
        for (int i = 0; i < size; ++i) {
            for (const QPoint at : {QPoint(i, size / 2), QPoint(size / 2, i)}) {
                const int alpha = qAlpha(icon.pixel(at));
                EXPECT_TRUE(alpha == 0 || alpha == 255) << "pixel " << at.x() << ", " << at.y();
            }
        }
        const QPointF middle(size / 2.0, size / 2.0);
        const auto hub = std::find_if(found.pieces.cbegin(), found.pieces.cend(), [&](const QRect& piece) {
            return piece.width() >= 2 && piece.width() <= 4 && piece.height() == piece.width()
                && QLineF(QRectF(piece).center(), middle).length() <= 1.5;
        });
        if (hub == found.pieces.cend()) {
            ADD_FAILURE() << "no hub in the middle of the ring";
            continue;
        }
        EXPECT_TRUE(std::any_of(found.pieces.cbegin(), found.pieces.cend(), [&](const QRect& ring) {
            return ring != *hub && ring.contains(hub->adjusted(-1, -1, 1, 1));
        })) << "the hub stands inside the ring";
    }
}

} // namespace plenwick
