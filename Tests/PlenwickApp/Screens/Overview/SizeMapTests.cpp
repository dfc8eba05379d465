// The size map's geometry without drawing: items, the weight bisection, the greedy wrap, the
// unnamed tiles, the key's rows, the layout's plan (checked against a literal, unhurried
// reading of the rules on random inputs), the tile faces and the age bands. Text is measured at
// one point per character.
#include "Screens/Overview/SizeMap.h"

#include "Support/Findings.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::finding;

// Widths are counted in characters, one point each, so every expected width in the cases can be
// worked out by hand. For example, "ab cd" measures 5 and "1.2 GB" measures 6.
const SizeMap::Measure perCharacter = [](const QString& text) { return qreal(text.size()); };

// Builds the expected list of rectangles from a braced list, so each case's expected field can be
// written inline.
QList<QRectF> rects(std::initializer_list<QRectF> list)
{
    return QList<QRectF>(list);
}

TEST(SizeMapSplit, TheRulesCases)
{
    struct Case {
        const char* name;
        QList<quint64> weights;
        QRectF band;
        QList<QRectF> expected;
    };
    // Each rectangle lines up with its weight, in input order. A band wider than tall is cut
    // vertically: 600 and 400 in 1000 × 300 cut at x = 600. Four equal weights in 400 × 300 are
    // first cut at x = 200. Each 200 × 300 half is taller than wide, so it is cut across at y =
    // 150. With all zeros, every weight but the last gets a zero-width rectangle at the origin,
    // and the last one takes the whole band.
    const QList<Case> cases{
        {"nothing", {}, QRectF(0, 0, 100, 100), {}},
        {"one weight is the band", {7}, QRectF(0, 0, 1000, 300), rects({QRectF(0, 0, 1000, 300)})},
        {"600 and 400: one vertical cut",
         {600, 400},
         QRectF(0, 0, 1000, 300),
         rects({QRectF(0, 0, 600, 300), QRectF(600, 0, 400, 300)})},
        {"four equal weights",
         {1, 1, 1, 1},
         QRectF(0, 0, 400, 300),
         rects(
             {QRectF(0, 0, 200, 150), QRectF(0, 150, 200, 150), QRectF(200, 0, 200, 150), QRectF(200, 150, 200, 150)})},
        {"1, 1, 10: never after the last weight",
         {1, 1, 10},
         QRectF(0, 0, 1200, 100),
         rects({QRectF(0, 0, 100, 100), QRectF(100, 0, 100, 100), QRectF(200, 0, 1000, 100)})},
        {"90 then 10: the first alone",
         {90, 6, 4},
         QRectF(0, 0, 1000, 100),
         rects({QRectF(0, 0, 900, 100), QRectF(900, 0, 60, 100), QRectF(960, 0, 40, 100)})},
        {"a square is cut vertically",
         {1, 1},
         QRectF(0, 0, 100, 100),
         rects({QRectF(0, 0, 50, 100), QRectF(50, 0, 50, 100)})},
        {"all zeros: every first group is empty",
         {0, 0, 0},
         QRectF(0, 0, 300, 100),
         rects({QRectF(0, 0, 0, 100), QRectF(0, 0, 0, 100), QRectF(0, 0, 300, 100)})},
    };
    for (const Case& c : cases) {
        // Names the failing case in the assertion output, since all cases share one loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SizeMap::split(c.weights, c.band), c.expected);
    }
}

TEST(SizeMapSplit, RandomWeightsCoverTheBandExactly)
{
    // The fixed seed makes every run draw the same 200 inputs, so a failure can be reproduced.
    QRandomGenerator random(23);
    for (int round = 0; round < 200; ++round) {
        QList<quint64> weights;
        // bounded(60) yields 0 to 59, so each round has 1 to 60 weights. About a third of them are
        // zero, and the rest fall between 1 and 1,000,000.
        const int n = 1 + random.bounded(60);
        for (int i = 0; i < n; ++i)
            weights.append(random.bounded(3) == 0 ? 0 : 1 + random.bounded(1'000'000));
        const QRectF band(0, 0, 900, 300);
        const QList<QRectF> tiles = SizeMap::split(weights, band);
        // This is an ASSERT, not an EXPECT, because the loops below index tiles up to n and would
        // read past the end if fewer came back.
        ASSERT_EQ(tiles.size(), n);
        double area = 0;
        for (int i = 0; i < n; ++i) {
            area += tiles[i].width() * tiles[i].height();
            // The 1e-6 slack absorbs floating-point rounding at the band's edges.
            EXPECT_GE(tiles[i].left(), -1e-6) << i;
            EXPECT_GE(tiles[i].top(), -1e-6) << i;
            EXPECT_LE(tiles[i].right(), band.right() + 1e-6) << i;
            EXPECT_LE(tiles[i].bottom(), band.bottom() + 1e-6) << i;
            // Every pair is checked, which is quadratic in n. That is cheap at 60 weights. Tiles
            // may touch but must not share area.
            for (int j = i + 1; j < n; ++j)
                EXPECT_LT(tiles[i].intersected(tiles[j]).width() * tiles[i].intersected(tiles[j]).height(), 1e-6);
        }
        // Seeding with 0.0 makes the sum accumulate in double rather than in quint64.
        const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
        // Both the coverage check and the share check need a positive total. With every weight
        // zero, the share below would divide by zero.
        if (total > 0) {
            EXPECT_NEAR(area, band.width() * band.height(), 1e-3);
        }
        // Each tile's share of the band is its weight's share of the whole.
        for (int i = 0; i < n && total > 0; ++i)
            EXPECT_NEAR(tiles[i].width() * tiles[i].height() / (900.0 * 300.0), weights[i] / total, 1e-9);
    }
}

TEST(SizeMapItems, ScopeDropsProtectedAndEmptyThenSortsByBytesAndIdentifier)
{
    // The six findings cover each rule: two equal sizes that differ only in identifier, a
    // protected item, a zero-byte item, the largest item, and one whose tool is missing.
    QList<CleanupItem> findings{
        finding("b", ModuleID::node, Classification::safe, 100),
        finding("a", ModuleID::node, Classification::review, 100),
        finding("lock", ModuleID::xcode, Classification::protected_, 500),
        finding("empty", ModuleID::go, Classification::safe, 0),
        finding("big", ModuleID::go, Classification::safe, 900),
        finding("held", ModuleID::python, Classification::safe, 300,
                RemovalStrategy::runCommand(QStringLiteral("uv"), {QStringLiteral("cache")})),
    };
    // Its tool cannot run here: it cannot be removed from here, whatever its class.
    findings.last().toolUnavailable = QStringLiteral("Could not find uv on this computer.");
    // Reduces items to their identifiers, so that both filtering and order can be compared as one
    // string list.
    const auto ids = [](const QList<CleanupItem>& items) {
        QStringList list;
        for (const CleanupItem& item : items)
            list.append(item.id);
        return list;
    };
    // The removable scope drops "lock" (protected), "empty" (zero bytes) and "held" (tool
    // unavailable), but keeps the review item "a". At 100 bytes each, "a" sorts before "b" by
    // identifier.
    EXPECT_EQ(ids(SizeMap::items(findings, SizeMap::Scope::removable)), QStringList({"big", "a", "b"}));
    // With everything in scope, the protected and tool-less items come back in byte order (900,
    // 500, 300). "empty" is still dropped for having no bytes.
    EXPECT_EQ(ids(SizeMap::items(findings, SizeMap::Scope::everything)),
              QStringList({"big", "lock", "held", "a", "b"}));
}

TEST(SizeMapLines, GreedyWrapByWords)
{
    struct Case {
        const char* name;
        QString text;
        qreal width;
        std::optional<int> expected;
    };
    // nullopt means the text cannot be set in the width at all: a word over the limit, no words,
    // or no width. In "aaa bbb ccc" at width 5 the limit is 4. Each word fits alone, but "aaa bbb"
    // measures 7, so the text takes three lines.
    const QList<Case> cases{
        {"two words fit together", "ab cd", 6, 1}, // "ab cd" = 5 ≤ 5
        {"one point short breaks", "ab cd", 5, 2}, // limit 4
        {"runs of spaces join once", "ab    cd", 6, 1},
        {"a word wider than the limit", "abcdef", 6, std::nullopt},
        {"an empty name", "", 10, std::nullopt},
        {"only whitespace", " \t ", 10, std::nullopt},
        {"no width", "a", 0, std::nullopt},
        {"three lines", "aaa bbb ccc", 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SizeMap::lines(c.text, c.width, perCharacter), c.expected);
    }
}

TEST(SizeMapUnnamed, HeightWidthAndLineLimits)
{
    // Expected unnamed: tile 0 (too low), tile 2 (four lines over the three allowed) and tile 4
    // ("toolongword" is 11 characters against 9). With the same deductions, a 25-wide tile leaves
    // 4 points, so "fits", at exactly 4, is named.
    const QStringList names{"short", "short", "aaa bbb ccc ddd", "aaa bbb ccc", "toolongword", "fits"};
    const QList<QRectF> tiles{
        QRectF(0, 0, 200, 34.9), // lower than 35: never named
        QRectF(0, 0, 200, 35),   // one line of height
        QRectF(0, 0, 25, 1000),  // very tall, but four lines are more than three
        QRectF(0, 0, 25, 1000),  // three lines
        QRectF(0, 0, 30, 100),   // word wider than 30 − 1 − 19 − 1
        QRectF(0, 0, 25, 100),
    };
    EXPECT_EQ(SizeMap::unnamed(names, tiles, 1, perCharacter), QList<int>({0, 2, 4}));
    // A tile lower than 35 points is decided without a single measurement.
    int measured = 0;
    // Counts each measurement, to prove the height check comes before any text is measured.
    const SizeMap::Measure counting = [&](const QString& text) {
        ++measured;
        return qreal(text.size());
    };
    // The tile is 900 wide but only 34 high, so it is rejected on height alone.
    SizeMap::unnamed({"anything at all"}, {QRectF(0, 0, 900, 34)}, 1, counting);
    EXPECT_EQ(measured, 0);
}

TEST(SizeMapFlow, RowsAndOrigins)
{
    struct Case {
        const char* name;
        QList<QSizeF> sizes;
        qreal width;
        int rows;
        SizeMap::Flow flow;
    };
    // These cases use spacing 14 between items and 6 between rows. In the rule's example, the
    // second item starts at 10 + 14 = 24. The row is 16 high, so the 10-high item sits at (16 −
    // 10) / 2 = 3. Two 50-wide items need 50 + 14 + 50 = 114 > 100, so the second one starts the
    // next row at 10 + 6 = 16. The 200-wide item gets its own row at 16, and the one after it
    // lands at 16 + 12 + 6 = 34.
    const QList<Case> cases{
        {"none", {}, 100, 0, {}},
        {"the rule's example", {QSizeF(10, 10), QSizeF(20, 16)}, 100, 1, {{QPointF(0, 3), QPointF(24, 0)}, 16}},
        {"a break", {QSizeF(50, 10), QSizeF(50, 10)}, 100, 2, {{QPointF(0, 0), QPointF(0, 16)}, 26}},
        {"wider than the width sits alone",
         {QSizeF(10, 10), QSizeF(200, 12), QSizeF(10, 10)},
         100,
         3,
         {{QPointF(0, 0), QPointF(0, 16), QPointF(0, 34)}, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // lineCount must agree with the number of rows that flow lays out for the same sizes.
        EXPECT_EQ(SizeMap::lineCount(c.sizes, c.width, 14), c.rows);
        EXPECT_EQ(SizeMap::flow(c.sizes, c.width, 14, 6), c.flow);
    }
}

// --- The plan ---------------------------------------------------------------------------------

// The layout's arrangement read literally: every key subview measured, the cut tried from the
// largest count down.
SizeMapLayout::Plan literalPlan(const SizeMapLayout& layout, qreal width, const SizeMapLayout::IdealSize& ideal)
{
    SizeMapLayout::Plan plan;
    // Key indices follow one numbering: n is the header, n + 1 + i is the entry for tile i, and 2n
    // + 1 is the footer.
    const int n = layout.count();
    plan.tileRects = SizeMap::split(layout.sizes, QRectF(0, 0, width, layout.height));
    const QList<int> unnamed = SizeMap::unnamed(layout.names, plan.tileRects, 1, perCharacter);
    // A key exists only when some tile cannot carry its name. When every tile is named, there is
    // no header either.
    if (!unnamed.isEmpty()) {
        plan.keyIndices.append(n);
        for (int i : unnamed)
            plan.keyIndices.append(n + 1 + i);
    }
    // Only the width is capped to the layout's width. A 530-wide entry becomes 300 wide, and its
    // height is kept.
    const auto capped = [&](QSizeF s) { return QSizeF(std::min(s.width(), width), s.height()); };
    // Every entry is measured here, however many there are. The layout under test must reach the
    // same plan with far fewer measurements.
    for (int index : plan.keyIndices)
        plan.keySizes.append(capped(ideal(index)));
    if (!plan.keyIndices.isEmpty()) {
        const QSizeF footer = capped(ideal(2 * n + 1));
        // The footer is added only when the full key would need more rows than maxKeyLines allows.
        if (SizeMap::lineCount(plan.keySizes, width, layout.spacing) > layout.maxKeyLines) {
            const int count = int(plan.keyIndices.size());
            // k = 1 keeps the header alone. This is the fallback when no prefix with entries fits
            // alongside the footer. It is also the only choice when the key has just a header and
            // one entry.
            int k = 1;
            if (count >= 3) {
                // Prefixes are tried from the largest down, and the first one that fits with the
                // footer wins. In the "cut to three rows" case, the header plus one entry (40 + 14
                // + 31 = 85), two entries (76), then one entry plus the footer (85) fill three
                // rows.
                for (int candidate = count - 1; candidate >= 2; --candidate) {
                    QList<QSizeF> trial = plan.keySizes.mid(0, candidate);
                    trial.append(footer);
                    if (SizeMap::lineCount(trial, width, layout.spacing) <= layout.maxKeyLines) {
                        k = candidate;
                        break;
                    }
                }
            }
            // The kept entries are the first k in key order. The footer always goes last.
            plan.keyIndices = plan.keyIndices.mid(0, k);
            plan.keyIndices.append(2 * n + 1);
            plan.keySizes = plan.keySizes.mid(0, k);
            plan.keySizes.append(footer);
        }
    }
    const SizeMap::Flow flow = SizeMap::flow(plan.keySizes, width, layout.spacing, layout.lineSpacing);
    plan.keyOrigins = flow.origins;
    plan.keyHeight = flow.height;
    return plan;
}

// Header and footer 40 wide; each entry as wide as its name plus 30.
SizeMapLayout::IdealSize idealOf(const SizeMapLayout& layout, qreal headerWidth = 40, qreal footerWidth = 40)
{
    // The returned function holds the layout by reference, so the layout must outlive it. Headers
    // and footers are 15 high; entries are 16 high and 30 points wider than their names.
    return [&layout, headerWidth, footerWidth](int index) {
        const int n = layout.count();
        if (index == n)
            return QSizeF(headerWidth, 15);
        if (index == 2 * n + 1)
            return QSizeF(footerWidth, 15);
        // Subtracting n + 1 turns a key index back into the tile's name index.
        return QSizeF(30 + layout.names.at(index - n - 1).size(), 16);
    };
}

// Only sizes and names are set. Height, spacing and maxKeyLines keep the layout's defaults.
SizeMapLayout layoutOf(const QList<quint64>& sizes, const QStringList& names)
{
    SizeMapLayout layout;
    layout.sizes = sizes;
    layout.names = names;
    return layout;
}

TEST(SizeMapPlan, KeyCases)
{
    struct Case {
        const char* name;
        QList<quint64> sizes;
        QStringList names;
        qreal width;
        qreal headerWidth;
        QList<int> keyIndices; // with n = sizes.size()
        qreal height;
    };
    // Each expected height is 300 + 12 plus the key's flow height. With no key, it stays 300. In
    // the wide-header case, the 100-wide header fills a row, the two entries share the next (76),
    // and the 100-wide footer fills a third. That gives 15 + 16 + 15 + 2 × 6.
    const QList<Case> cases{
        {"no findings", {}, {}, 900, 40, {}, 300},
        {"one finding named in the whole band", {5}, {"cache"}, 900, 40, {}, 300},
        {"no key when every tile is named", {50, 50}, {"a", "b"}, 400, 40, {}, 300},
        // Tiles 1 and 2 are too low to name: header and two entries on one row, no footer.
        {"a key within its rows, no footer", {1000, 5, 5}, {"big", "x", "y"}, 400, 40, {3, 5, 6}, 300 + 12 + 16},
        // 20 tiny tiles at 100 wide: header 40, entries 31 wide; 2 per row after the header.
        {"cut to three rows with the footer",
         QList<quint64>{100000} + QList<quint64>(20, 1),
         QStringList{"big"} + QStringList(20, "a"),
         100,
         40,
         {21, 23, 24, 25, 26, 43},
         300 + 12 + 3 * 16 + 2 * 6},
        // A header as wide as the layout takes a row of its own; so does the footer.
        {"a wide header and footer take rows of their own",
         QList<quint64>{100000} + QList<quint64>(5, 1),
         QStringList{"big"} + QStringList(5, "a"),
         100,
         100,
         {6, 8, 9, 13},
         300 + 12 + 15 + 16 + 15 + 2 * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizeMapLayout layout = layoutOf(c.sizes, c.names);
        // The footer matches the header's 100 only in the wide case; otherwise it is 40.
        const auto ideal = [&](int index) {
            const int n = layout.count();
            if (index == n)
                return QSizeF(c.headerWidth, 15);
            if (index == 2 * n + 1)
                return QSizeF(c.headerWidth == 100 ? 100 : 40, 15);
            return QSizeF(30 + layout.names.at(index - n - 1).size(), 16);
        };
        const SizeMapLayout::Plan plan = layout.arrange(c.width, ideal, perCharacter);
        EXPECT_EQ(plan.keyIndices, c.keyIndices);
        EXPECT_DOUBLE_EQ(layout.heightOf(plan), c.height);
        // Besides the key, the whole plan (tiles, sizes, origins, height) must equal the literal
        // reading.
        EXPECT_EQ(plan, literalPlan(layout, c.width, ideal));
    }
}

TEST(SizeMapPlan, OnlyHeaderAndFooterRemainWhenNoEntryFitsWithThem)
{
    // Header and footer fill a row each, so with two rows no entry is kept.
    SizeMapLayout layout =
        layoutOf(QList<quint64>{100000} + QList<quint64>(4, 1), QStringList{"big"} + QStringList(4, "a"));
    // Two rows are too few for the 100-wide header, any entry and the 100-wide footer. Every
    // candidate fails, so k stays 1, and n = 5 gives header 5 and footer 11.
    layout.maxKeyLines = 2;
    const SizeMapLayout::IdealSize ideal = idealOf(layout, 100, 100);
    const SizeMapLayout::Plan plan = layout.arrange(100, ideal, perCharacter);
    EXPECT_EQ(plan.keyIndices, QList<int>({5, 11}));
    EXPECT_EQ(plan, literalPlan(layout, 100, ideal));
}

TEST(SizeMapPlan, AnOverWideEntryIsCappedToTheWidth)
{
    SizeMapLayout layout = layoutOf({100000, 1}, {"big", QString(500, QLatin1Char('w'))});
    const SizeMapLayout::Plan plan = layout.arrange(300, idealOf(layout), perCharacter);
    // With n = 2, the header is 2 and the entry for tile 1 is 4. It fits without a footer.
    ASSERT_EQ(plan.keyIndices, QList<int>({2, 4}));
    EXPECT_EQ(plan.keySizes.at(1), QSizeF(300, 16));
    // 40 + 14 + 300 exceeds 300, so the entry drops below the 15-high header row plus 6 of line
    // spacing.
    EXPECT_EQ(plan.keyOrigins.at(1), QPointF(0, 15 + 6)); // a row of its own
}

TEST(SizeMapPlan, SizeThatFitsWithoutAWidthAnswersTen)
{
    SizeMapLayout layout = layoutOf({1}, {"a"});
    EXPECT_EQ(layout.sizeThatFits(std::nullopt, idealOf(layout), perCharacter).width(), 10);
}

TEST(SizeMapPlan, EqualsTheLiteralRulesOnRandomInputs)
{
    QRandomGenerator random(1789);
    for (int round = 0; round < 400; ++round) {
        // n runs from 0 to 39, so some rounds have no findings and no key.
        const int n = random.bounded(40);
        QList<quint64> sizes;
        QStringList names;
        for (int i = 0; i < n; ++i) {
            // Long-tailed: a few large, many small.
            sizes.append(random.bounded(4) == 0 ? 1000 + random.bounded(100000) : 1 + random.bounded(200));
            QStringList words;
            for (int w = 0, words_n = 1 + random.bounded(3); w < words_n; ++w)
                words.append(QString(1 + random.bounded(12), QLatin1Char('a' + random.bounded(26))));
            names.append(words.join(QLatin1Char(' ')));
        }
        // Sizes are sorted largest first, in the same descending byte order that SizeMap::items
        // produces.
        std::sort(sizes.begin(), sizes.end(), std::greater<>());
        SizeMapLayout layout = layoutOf(sizes, names);
        // maxKeyLines of 1 to 4, widths of 60 to 959, and header and footer widths of 20 to 219
        // exercise both the cut and the own-row cases.
        layout.maxKeyLines = 1 + random.bounded(4);
        const qreal width = 60 + random.bounded(900);
        const qreal headerWidth = 20 + random.bounded(200);
        const qreal footerWidth = 20 + random.bounded(200);
        const auto ideal = idealOf(layout, headerWidth, footerWidth);
        SCOPED_TRACE(round);
        EXPECT_EQ(layout.arrange(width, ideal, perCharacter), literalPlan(layout, width, ideal));
    }
}

TEST(SizeMapPlan, TheKeyStopsMeasuringOnceItOverflows)
{
    // One large tile and 5000 tiny ones make a key far longer than its rows can hold.
    QList<quint64> sizes{1'000'000};
    QStringList names{"big"};
    for (int i = 0; i < 5000; ++i) {
        sizes.append(1);
        names.append(QStringLiteral("tiny"));
    }
    SizeMapLayout layout = layoutOf(sizes, names);
    int measured = 0;
    const auto base = idealOf(layout);
    const auto counting = [&](int index) {
        ++measured;
        return base(index);
    };
    const SizeMapLayout::Plan plan = layout.arrange(900, counting, perCharacter);
    // The key overflowed, so it ends with the footer.
    EXPECT_EQ(plan.keyIndices.last(), layout.footerIndex());
    // Fewer than 200 ideal-size calls among 5001 possible shows that arrange stops measuring
    // entries once the key can no longer fit.
    EXPECT_LT(measured, 200);
}

// --- Tiles and ages ---------------------------------------------------------------------------

TEST(SizeMapTiles, FaceByRectangle)
{
    using Kind = SizeMap::TileFace::Kind;
    struct Case {
        const char* name;
        QSizeF rect;
        QString title;
        bool isProtected;
        SizeMap::TileFace expected;
    };
    const QString size = QStringLiteral("1.2 GB"); // 6 points
    // In every expected face, the inner size is the rectangle less 3 points each way, clamped at
    // zero for the 2 × 2 tile. The protected pair differs only in isProtected, and only the
    // unprotected one shows its size.
    const QList<Case> cases{
        {"30 × 30 shows its number", QSizeF(30, 30), "x", false, {Kind::number, QSizeF(27, 27), 6, 0, false}},
        {"20 × 18 shows nothing", QSizeF(20, 18), "x", false, {Kind::empty, QSizeF(17, 15), 5, 0, false}},
        {"120 × 60, one line and the size",
         QSizeF(120, 60),
         "short",
         false,
         {Kind::named, QSizeF(117, 57), 6, 1, true}},
        {"120 × 60, two lines, no size",
         QSizeF(120, 60),
         QString(60, 'a') + " " + QString(60, 'b'),
         false,
         {Kind::named, QSizeF(117, 57), 6, 2, false}},
        {"protected needs 14 more points", QSizeF(36, 60), "ab", true, {Kind::named, QSizeF(33, 57), 6, 1, false}},
        {"the same unprotected fits", QSizeF(36, 60), "ab", false, {Kind::named, QSizeF(33, 57), 6, 1, true}},
        {"smaller than the gap", QSizeF(2, 2), "x", false, {Kind::empty, QSizeF(0, 0), 0, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SizeMap::tileFace(c.rect, c.title, size, c.isProtected, perCharacter), c.expected);
    }
}

TEST(SizeMapAges, FractionalDaysBeforeTheFinish)
{
    // Every modification date in the cases is given relative to this one finish.
    const QDateTime finished = QDateTime::fromSecsSinceEpoch(1'789'300'000, QTimeZone::utc());
    struct Case {
        const char* name;
        std::optional<QDateTime> modified;
        SizeMap::AgeStep step;
    };
    // The bands are measured back from the finish. A date after the finish counts as recent. Each
    // boundary day belongs to the older band: exactly 30 days is months, and exactly 90 is old.
    const QList<Case> cases{
        {"no date", std::nullopt, SizeMap::AgeStep::unknown},
        {"after the finish", finished.addSecs(3600), SizeMap::AgeStep::recent},
        {"a second under 30 days", finished.addSecs(-30 * 86400 + 1), SizeMap::AgeStep::recent},
        {"exactly 30 days", finished.addSecs(-30 * 86400), SizeMap::AgeStep::months},
        {"a second under 90 days", finished.addSecs(-90 * 86400 + 1), SizeMap::AgeStep::months},
        {"exactly 90 days", finished.addSecs(-90 * 86400), SizeMap::AgeStep::old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SizeMap::ageStep(c.modified, finished), c.step);
    }
}

} // namespace
} // namespace plenwick
