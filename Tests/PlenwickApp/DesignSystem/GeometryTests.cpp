/*
 * Checks the design system's geometry as pure calculations and as painted pixels: Ribbon segment
 * widths and their denominator, FlowLayout's rows, sizes and positions, BigNumber's fit scale, the
 * continuous rounded rectangle, hairlines and card surfaces. The parameterised suites feed table
 * rows straight into the static calculators. The widget and image tests then check that a real
 * FlowLayout and the painters put children and pixels where those calculations say.
 */
#include "DesignSystem/BigNumber.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/Ribbon.h"
#include "DesignSystem/Shapes.h"
#include "Support/WidgetTestKit.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <limits>

namespace plenwick {

namespace {

// Only the byte counts vary; each segment is named by its index and gets the accent colour and a
// false flag.
QList<Ribbon::Segment> segments(std::initializer_list<quint64> bytes)
{
    QList<Ribbon::Segment> list;
    int i = 0;
    for (quint64 b : bytes)
        list.append({QString::number(i++), b, Palette::accent, false});
    return list;
}

// Two of these would wrap a quint64 sum, so the denominator test below expects a result above
// kNearMax, which means the sum must not be done in quint64.
constexpr quint64 kNearMax = std::numeric_limits<quint64>::max() - 1;

} // namespace

struct RibbonCase {
    const char* name;
    QList<Ribbon::Segment> segments;
    // When set, this replaces the sum of the segments' bytes as the denominator.
    std::optional<quint64> total;
    qreal width;
    qreal spacing;
    QList<qreal> expected;
};

class RibbonWidths : public ::testing::TestWithParam<RibbonCase> {};

TEST_P(RibbonWidths, AreSharesOfTheWidthLeftAfterTheGaps)
{
    const RibbonCase& c = GetParam();
    const QList<qreal> widths = Ribbon::widths(c.segments, c.total, c.width, c.spacing);
    ASSERT_EQ(widths.size(), c.expected.size());
    for (qsizetype i = 0; i < widths.size(); ++i)
        EXPECT_NEAR(widths.at(i), c.expected.at(i), 1e-9) << "segment " << i;
}

// Each width is bytes / denominator times (width − gaps), with a floor of 2. For twoEqualIn101,
// (101 − 1) × 10/20 gives 50 each. For totalSmaller, 60/100 × 100 gives 60 each, which is not
// capped although the pair overflows the bar. For totalOfZero, the denominator falls back to 1, so
// 5 × 100 gives 500. For gapsWiderThanBar, 4 − 20 is negative, so every segment takes the floor of
// 2.
INSTANTIATE_TEST_SUITE_P(
    Table, RibbonWidths,
    ::testing::Values(RibbonCase{"twoEqualIn101", segments({10, 10}), std::nullopt, 101, 1, {50, 50}},
                      RibbonCase{"oneSpansAll", segments({7}), std::nullopt, 120, 3, {120}},
                      RibbonCase{"none", {}, std::nullopt, 100, 1, {}},
                      RibbonCase{"noneWithTotal", {}, 500, 100, 1, {}},
                      RibbonCase{"allZeroDivideByOne", segments({0, 0, 0}), std::nullopt, 100, 1, {2, 2, 2}},
                      RibbonCase{"totalOfZero", segments({0, 5}), 0, 100, 0, {2, 500}},
                      RibbonCase{"totalLarger", segments({25, 25}), 100, 102, 2, {25, 25}},
                      RibbonCase{"totalSmaller", segments({60, 60}), 100, 102, 2, {60, 60}},
                      RibbonCase{"tinyKeepsTwo", segments({1, 999999}), std::nullopt, 100, 0, {2, 99.9999}},
                      RibbonCase{"gapsWiderThanBar", segments({5, 5, 5}), std::nullopt, 4, 10, {2, 2, 2}},
                      RibbonCase{"nearTwoTo64", segments({kNearMax, kNearMax}), std::nullopt, 102, 2, {50, 50}},
                      RibbonCase{"nearTwoTo64Total", segments({kNearMax / 4}), kNearMax, 100, 1, {25}}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing total uses the sum, and a zero sum or a zero total gives 1, so widths never divide by
// zero.
TEST(RibbonDenominator, IsTheTotalOrTheSumAndNeverZero)
{
    EXPECT_EQ(Ribbon::denominator({}, std::nullopt), 1.0);
    EXPECT_EQ(Ribbon::denominator(segments({0, 0}), std::nullopt), 1.0);
    EXPECT_EQ(Ribbon::denominator(segments({3, 4}), std::nullopt), 7.0);
    EXPECT_EQ(Ribbon::denominator(segments({3, 4}), 100), 100.0);
    EXPECT_EQ(Ribbon::denominator(segments({3, 4}), 0), 1.0);
    EXPECT_GT(Ribbon::denominator(segments({kNearMax, kNearMax}), std::nullopt), double(kNearMax));
}

struct FlowCase {
    const char* name;
    QList<QSizeF> sizes;
    // A missing width means an unbounded row: rows() then gets infinity, and the positions are not
    // checked.
    std::optional<qreal> width;
    QList<QList<int>> rows;
    QSizeF size;
    QList<QPointF> leading;
    QList<QPointF> centred;
};

class FlowRows : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowRows, FillGreedilyAndPlaceEachRow)
{
    const FlowCase& c = GetParam();
    const qreal spacing = 8;
    const qreal lineSpacing = 4;
    // Infinity lets every item join the first row, as openWidth expects.
    const qreal maxWidth = c.width ? *c.width : std::numeric_limits<qreal>::infinity();
    EXPECT_EQ(FlowLayout::rows(c.sizes, maxWidth, spacing), c.rows);
    EXPECT_EQ(FlowLayout::fittingSize(c.sizes, c.width, spacing, lineSpacing), c.size);
    if (c.width) {
        EXPECT_EQ(FlowLayout::positions(c.sizes, *c.width, spacing, lineSpacing, false), c.leading);
        EXPECT_EQ(FlowLayout::positions(c.sizes, *c.width, spacing, lineSpacing, true), c.centred);
    }
}

// In threeIn100, 40 + 8 + 50 = 98 fits 100, but adding 8 + 30 does not, so item 2 wraps. The
// height is 20 + 4 + 20 = 44, and the fitting width is the widest row, 98. Centring offsets the
// first row by (100 − 98)/2 = 1 and the second by (100 − 30)/2 = 35. With no items there is still
// one empty row, but the size is zero.
INSTANTIATE_TEST_SUITE_P(
    Table, FlowRows,
    ::testing::Values(
        FlowCase{"none", {}, 100, {{}}, {0, 0}, {}, {}},
        FlowCase{"threeIn100",
                 {{40, 20}, {50, 20}, {30, 20}},
                 100,
                 {{0, 1}, {2}},
                 {98, 44},
                 {{0, 0}, {48, 0}, {0, 24}},
                 {{1, 0}, {49, 0}, {35, 24}}},
        FlowCase{"exactlyFits98",
                 {{40, 20}, {50, 20}, {30, 20}},
                 98,
                 {{0, 1}, {2}},
                 {98, 44},
                 {{0, 0}, {48, 0}, {0, 24}},
                 {{0, 0}, {48, 0}, {34, 24}}},
        FlowCase{"oversized", {{150, 20}}, 100, {{0}}, {100, 20}, {{0, 0}}, {{-25, 0}}},
        FlowCase{"oversizedBetween",
                 {{30, 10}, {150, 20}, {30, 10}},
                 100,
                 {{0}, {1}, {2}},
                 {100, 48},
                 {{0, 0}, {0, 14}, {0, 38}},
                 {{35, 0}, {-25, 14}, {35, 38}}},
        FlowCase{"zeroWidthStartsARow",
                 {{0, 10}, {60, 10}, {60, 10}},
                 100,
                 {{0, 1}, {2}},
                 {68, 24},
                 {{0, 0}, {8, 0}, {0, 14}},
                 {{16, 0}, {24, 0}, {20, 14}}},
        FlowCase{"openWidth", {{40, 20}, {50, 30}, {30, 20}}, std::nullopt, {{0, 1, 2}}, {136, 30}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same 40/50/30 children as threeIn100. sizeHint is the single unwrapped row, 136 × 20.
// AlignRight is expected at the leading positions, while only AlignHCenter moves the children.
TEST(FlowLayoutWidget, PlacesChildrenAtTheirIdealSizesAndTrailingAsLeading)
{
    testkit::guiApplication();
    for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}) {
        QWidget box;
        auto* layout = new FlowLayout(8, 4, alignment, &box);
        QList<QWidget*> children;
        for (const int w : {40, 50, 30}) {
            auto* child = new QWidget;
            child->setFixedSize(w, 20);
            layout->addWidget(child);
            children.append(child);
        }
        // This uses the same arithmetic as the table: two rows of 20 with a line spacing of 4.
        EXPECT_EQ(layout->heightForWidth(100), 44);
        EXPECT_EQ(layout->sizeHint(), QSize(136, 20));
        layout->setGeometry(QRect(0, 0, 100, 44));
        const bool centred = alignment == Qt::AlignHCenter;
        EXPECT_EQ(children.at(0)->geometry(), QRect(centred ? 1 : 0, 0, 40, 20));
        EXPECT_EQ(children.at(1)->geometry(), QRect(centred ? 49 : 48, 0, 50, 20));
        EXPECT_EQ(children.at(2)->geometry(), QRect(centred ? 35 : 0, 24, 30, 20));
    }
}

struct ScaleCase {
    qreal natural;
    qreal available;
    qreal scale;
};

class BigNumberScale : public ::testing::TestWithParam<ScaleCase> {};

// The scale is available / natural, kept within [0.6, 1]: 160/200 gives 0.8 and 50/200 gives 0.6.
// With a natural width of 0, the scale stays at 1.
TEST_P(BigNumberScale, ShrinksToFitButNotBelowSixtyPercent)
{
    const ScaleCase& c = GetParam();
    EXPECT_DOUBLE_EQ(BigNumber::fitScale(c.natural, c.available), c.scale);
}

INSTANTIATE_TEST_SUITE_P(Table, BigNumberScale,
                         ::testing::Values(ScaleCase{200, 300, 1.0}, ScaleCase{200, 200, 1.0}, ScaleCase{200, 160, 0.8},
                                           ScaleCase{200, 120, 0.6}, ScaleCase{200, 50, 0.6}, ScaleCase{0, 0, 1.0},
                                           ScaleCase{200, 0, 0.6}));

TEST(ContinuousCorners, StayInsideTheRectangleAndClampTheRadius)
{
    const QRectF rect(10, 20, 120, 40);
    // Radius 500 checks the clamp: the path must still stay within the rectangle, give or take
    // 1e−9.
    for (const qreal radius : {0.0, 4.0, 13.0, 20.0, 500.0}) {
        const QPainterPath path = continuousRoundedRect(rect, radius);
        const QRectF bounds = path.boundingRect();
        EXPECT_GE(bounds.left(), rect.left() - 1e-9) << radius;
        EXPECT_GE(bounds.top(), rect.top() - 1e-9) << radius;
        EXPECT_LE(bounds.right(), rect.right() + 1e-9) << radius;
        EXPECT_LE(bounds.bottom(), rect.bottom() + 1e-9) << radius;
        EXPECT_TRUE(path.contains(rect.center())) << radius;
    }
    QPainterPath square;
    square.addRect(rect);
    // A zero radius must produce exactly the path of a plain rectangle.
    EXPECT_EQ(continuousRoundedRect(rect, 0), square);
    // A rounded corner leaves the very corner out; a radius beyond half the height is a capsule
    // whose ends are as round as a half circle of radius 20.
    EXPECT_FALSE(continuousRoundedRect(rect, 13).contains(rect.topLeft() + QPointF(0.5, 0.5)));
    const QPainterPath capsule = continuousRoundedRect(rect, 500);
    // The left end's arc centre lies 20 in from the left edge, so a point 1 in is 19 from it and
    // falls inside.
    EXPECT_TRUE(capsule.contains(QPointF(rect.left() + 1, rect.center().y())));
    // This point is √(17² + 17²) ≈ 24 from the arc centre at (left + 20, top + 20), which is
    // beyond the radius of 20, so it lies outside.
    EXPECT_FALSE(capsule.contains(QPointF(rect.left() + 3, rect.top() + 3)));
    // An empty rectangle gives an empty path whatever the radius.
    EXPECT_TRUE(continuousRoundedRect(QRectF(), 10).isEmpty());
}

TEST(Hairline, CoversTheLastRowInsideTheRectangle)
{
    testkit::guiApplication();
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // A bottom hairline covers only row 9, and row 8 must stay clear.
    hairline(painter, QRectF(0, 0, 20, 10), Edge::bottom, Qt::red);
    // Under right-to-left, the leading edge is the right one, so column 19 turns blue.
    hairline(painter, QRectF(0, 0, 20, 10), Edge::leading, Qt::blue, Qt::RightToLeft);
    // A transparent colour leaves the top row untouched.
    hairline(painter, QRectF(0, 0, 20, 10), Edge::top, Qt::transparent);
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 9), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 8).alpha(), 0);
    EXPECT_EQ(image.pixelColor(19, 4), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(5, 0).alpha(), 0);
}

TEST(CardPainter, RadiusZeroKeepsAOnePixelBorderOnEverySideAndClipsTheContent)
{
    testkit::guiApplication();
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    cardSurface(painter, QRectF(0, 0, 40, 30), 0, Appearance::light);
    painter.end();
    // This is the light appearance's border colour, as the expected pixels give it.
    const QColor border(0xE2, 0xE6, 0xEC);
    // At radius 0, the border is one pixel on each of the four sides.
    for (const QPoint p : {QPoint(20, 0), QPoint(20, 29), QPoint(0, 15), QPoint(39, 15)})
        EXPECT_EQ(image.pixelColor(p), border) << p.x() << "," << p.y();
    EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::white));
    // The pixel just below the top border is already the white fill, so the border is exactly one
    // pixel thick.
    EXPECT_EQ(image.pixelColor(20, 1), QColor(Qt::white));

    image.fill(Qt::transparent);
    QPainter rounded(&image);
    cardSurface(rounded, QRectF(0, 0, 40, 30), 13, Appearance::dark,
                [](QPainter& p) { p.fillRect(QRectF(-10, -10, 60, 50), Qt::red); });
    rounded.end();
    // The rounded corner leaves the very corner transparent, even though the content covered it.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::red));
    // The border is drawn over the content, so the top edge keeps the dark border colour and not
    // red.
    EXPECT_EQ(image.pixelColor(20, 0), QColor(0x26, 0x2B, 0x33));
}

} // namespace plenwick
