/*
 * Checks the type scale. Each text style token resolves to the loaded Inter family, or JetBrains
 * Mono for paths, at its pixel size and weight, and number styles give every digit the same
 * advance. The `Type` helpers are tested for single-line and middle elision that never split a
 * surrogate pair, word and anywhere wrapping with its cut words, and the fallback for a missing
 * font file. Also covered: the scoped `CutRecord` that collects cuts while it lives, remembered
 * measures keyed per style and text, and baselines centred in a box. Each test first calls
 * `testkit::guiApplication`, because fonts need a GUI application.
 */
#include "DesignSystem/Type.h"
#include "Support/WidgetTestKit.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace plenwick {

// One row of the token table: the style under test, and the pixel size, weight and family kind it
// should resolve to.
struct TokenCase {
    const char* name;
    TextStyle style;
    int pixelSize;
    int weight;
    bool monospaced;
};

class TypeTokens : public ::testing::TestWithParam<TokenCase> {
protected:
    // Fonts can only be resolved with a GUI application running.
    void SetUp() override { testkit::guiApplication(); }
};

TEST_P(TypeTokens, ResolveToTheLoadedFamilyAtTheirPixelSizeAndWeight)
{
    const TokenCase& c = GetParam();
    EXPECT_EQ(c.style.pixelSize, c.pixelSize);
    const QFont font = c.style.font();
    // `QFontInfo` reports the font actually matched, so a fallback to another family or size would
    // fail here.
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), c.monospaced ? QStringLiteral("JetBrains Mono") : QStringLiteral("Inter"));
    EXPECT_EQ(font.pixelSize(), c.pixelSize);
    EXPECT_EQ(info.pixelSize(), c.pixelSize);
    EXPECT_EQ(info.weight(), c.weight);
    EXPECT_FALSE(info.italic());
}

// The name generator uses each case's name, so a failure names its token.
INSTANTIATE_TEST_SUITE_P(Scale, TypeTokens,
                         ::testing::Values(TokenCase{"displayL", Type::displayL, 34, QFont::Bold, false},
                                           TokenCase{"title1", Type::title1, 25, QFont::DemiBold, false},
                                           TokenCase{"title2", Type::title2, 19, QFont::DemiBold, false},
                                           TokenCase{"title3", Type::title3, 15, QFont::Medium, false},
                                           TokenCase{"body", Type::body, 13, QFont::Normal, false},
                                           TokenCase{"bodySmall", Type::bodySmall, 12, QFont::Normal, false},
                                           TokenCase{"label", Type::label, 12, QFont::Medium, false},
                                           TokenCase{"caps", Type::caps, 10, QFont::Medium, false},
                                           TokenCase{"eyebrow", Type::eyebrow, 10, QFont::Medium, false},
                                           TokenCase{"numberXL", Type::numberXL, 52, QFont::DemiBold, false},
                                           TokenCase{"numberL", Type::numberL, 20, QFont::Medium, false},
                                           TokenCase{"numberM", Type::numberM, 14, QFont::Medium, false},
                                           TokenCase{"numberS", Type::numberS, 11, QFont::Medium, false},
                                           TokenCase{"path", Type::path, 11, QFont::Normal, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class NumberTokens : public ::testing::TestWithParam<TextStyle> {
protected:
    void SetUp() override { testkit::guiApplication(); }
};

TEST_P(NumberTokens, GiveEveryDigitTheSameAdvance)
{
    const TextStyle style = GetParam();
    // Only styles with tabular digits belong in this suite.
    ASSERT_TRUE(style.tabularDigits);
    EXPECT_DOUBLE_EQ(Type::width(style, QStringLiteral("111")), Type::width(style, QStringLiteral("888")));
    EXPECT_DOUBLE_EQ(Type::width(style, QStringLiteral("12.4 GB")), Type::width(style, QStringLiteral("88.8 GB")));
    // The digit cell is the advance of one digit, taken here from "1".
    EXPECT_DOUBLE_EQ(Type::width(style, QStringLiteral("1")), Type::digitCell(style));
    // Proportional Inter draws a narrower 1 than 8: the cells are ours.
    TextStyle proportional = style;
    proportional.tabularDigits = false;
    EXPECT_LT(Type::width(proportional, QStringLiteral("111")), Type::width(proportional, QStringLiteral("888")));
}

// The last style is a 26 pixel DemiBold standard style with tabular digits, not one of `Type`'s
// tokens. Test names come from the pixel sizes, which are all different.
INSTANTIATE_TEST_SUITE_P(Scale, NumberTokens,
                         ::testing::Values(Type::numberXL, Type::numberL, Type::numberM, Type::numberS,
                                           TextStyle{26, QFont::DemiBold, TextStyle::Design::standard, true}),
                         [](const auto& info) { return "size" + std::to_string(info.param.pixelSize); });

// The eyebrow shares the caps size and weight, adds 0.6 tracking, and displays its text
// uppercased.
TEST(TypeText, EyebrowIsCapsInCapitalsWithTracking)
{
    testkit::guiApplication();
    EXPECT_EQ(Type::eyebrow.pixelSize, Type::caps.pixelSize);
    EXPECT_EQ(Type::eyebrow.weight, Type::caps.weight);
    EXPECT_DOUBLE_EQ(Type::eyebrow.tracking, 0.6);
    EXPECT_EQ(Type::displayed(Type::eyebrow, QStringLiteral("Largest items")), QStringLiteral("LARGEST ITEMS"));
    // "abc" is displayed as "ABC" with tracking added, so it measures wider than "ABC" in caps.
    EXPECT_GT(Type::width(Type::eyebrow, QStringLiteral("abc")), Type::width(Type::caps, QStringLiteral("ABC")));
}

TEST(TypeText, ElidingKeepsWithinTheWidthAndNeverSplitsAPair)
{
    testkit::guiApplication();
    const QString text = QStringLiteral("Build output of every project");
    const qreal full = Type::width(Type::body, text);
    // At exactly the full width, the text comes back whole.
    EXPECT_EQ(Type::elided(Type::body, text, full), text);
    const QString cut = Type::elided(Type::body, text, full / 2);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
    // The cut text, with its "…", must fit in half the width.
    EXPECT_LE(Type::width(Type::body, cut), full / 2);
    // Width 1 leaves no room even for "…", so the result is empty.
    EXPECT_EQ(Type::elided(Type::body, text, 1), QString());
    const QString emoji = QStringLiteral("ab\U0001F600\U0001F600\U0001F600");
    // Every width in the loop is below the full width, so each result is cut or empty. The
    // character before the last one, the "…", must not be a high surrogate left without its pair.
    for (qreal w = 1; w < Type::width(Type::body, emoji); w += 1) {
        const QString shown = Type::elided(Type::body, emoji, w);
        ASSERT_TRUE(shown.isEmpty() || !shown.at(shown.size() - 2).isHighSurrogate()) << w;
    }
}

TEST(TypeText, MiddleElidingKeepsBothEndsWithinTheWidth)
{
    testkit::guiApplication();
    const QString path = QStringLiteral("~/Projects/clients/northwind/apps/orbit-web-pricing");
    const qreal full = Type::width(Type::path, path);
    EXPECT_EQ(Type::elidedMiddle(Type::path, path, full), path);
    // The text is cut to 80, 50 and 20 per cent of its full width.
    for (const qreal share : {0.8, 0.5, 0.2}) {
        const QString cut = Type::elidedMiddle(Type::path, path, full * share);
        // A middle cut holds exactly one "…". The head before it must begin the path, and the tail
        // after it must end the path.
        ASSERT_EQ(cut.count(QStringLiteral("…")), 1) << share;
        EXPECT_LE(Type::width(Type::path, cut), full * share);
        const QString head = cut.section(QStringLiteral("…"), 0, 0);
        const QString tail = cut.section(QStringLiteral("…"), 1);
        EXPECT_TRUE(path.startsWith(head)) << qPrintable(cut);
        EXPECT_TRUE(path.endsWith(tail)) << qPrintable(cut);
        // A monospaced font: the end keeps as many characters as the beginning, or one more.
        EXPECT_GE(tail.size(), head.size());
        EXPECT_LE(tail.size(), head.size() + 1);
    }
    // At width 1, not even "…" fits, so the result is empty.
    EXPECT_EQ(Type::elidedMiddle(Type::path, path, 1), QString());
    const QString emoji = QStringLiteral("\U0001F600\U0001F600ab\U0001F600\U0001F600");
    // At each width, every high surrogate must be followed by its low one, and every low surrogate
    // preceded by its high one, on both sides of the cut.
    for (qreal w = 1; w < Type::width(Type::body, emoji); w += 1) {
        const QString shown = Type::elidedMiddle(Type::body, emoji, w);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown.at(i).isHighSurrogate()) {
                ASSERT_TRUE(i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate()) << w;
            }
            if (shown.at(i).isLowSurrogate()) {
                ASSERT_TRUE(i > 0 && shown.at(i - 1).isHighSurrogate()) << w;
            }
        }
    }
}

TEST(TypeText, AMissingFontFileFallsBackToTheDefaultFamily)
{
    testkit::guiApplication();
    // The file does not exist, so the family comes from the monospace fallback. That family must
    // be named and must not be Inter.
    const QString family =
        Type::loadFontFamily({QStringLiteral("/nonexistent/Plenwick-Missing.otf")}, QFont::Monospace);
    EXPECT_FALSE(family.isEmpty());
    EXPECT_NE(family, QStringLiteral("Inter"));
    // Kept, so that snapshot mode can fail its run over pictures drawn in a fallback.
    EXPECT_TRUE(Type::unloadedFontFiles().contains(QStringLiteral("/nonexistent/Plenwick-Missing.otf")));
}

TEST(TypeText, WrappedTextGrowsDownwards)
{
    testkit::guiApplication();
    const QString text = QStringLiteral("Rebuilt automatically the next time you build the project again");
    // At width 10000, the sentence fits on one line. At 120, it must wrap onto more than two lines
    // and grow in height, while its widest line stays within 120.
    const Type::WrappedText oneLine = Type::measureWrapped(Type::bodySmall, text, 10000);
    const Type::WrappedText narrow = Type::measureWrapped(Type::bodySmall, text, 120);
    EXPECT_EQ(oneLine.lineCount, 1);
    EXPECT_GT(narrow.lineCount, 2);
    EXPECT_GT(narrow.height, oneLine.height * 2);
    EXPECT_LE(narrow.width, 120);
}

// A wrapped title breaks only between its words; a word wider than the whole line stands alone,
// cut at its end. Where every character counts (paths, commands) a text breaks anywhere instead.
TEST(TypeText, WrappingBreaksBetweenWordsAndCutsAWordTooLongForItsLine)
{
    testkit::guiApplication();
    struct Case {
        const char* name;
        const char* text;
        qreal width;
        Type::Wrap wrap;
        int lines;
        bool cut;
    };
    // The cases are set relative to the width of the long word. With 2 pixels to spare, the word
    // fits on its own line. With 20 too few, it must be cut under word wrapping, or broken inside
    // under anywhere wrapping.
    const qreal word = Type::width(Type::body, QStringLiteral("Festplattenabbild"));
    const Case cases[] = {
        {"a hyphen is a place to break", "Docker-Festplattenabbild", word + 2, Type::Wrap::words, 2, false},
        {"a word too long stands alone, cut", "Docker-Festplattenabbild", word - 20, Type::Wrap::words, 2, true},
        {"anywhere breaks inside the word", "Docker-Festplattenabbild", word - 20, Type::Wrap::anywhere, 3, false},
        {"words never break inside", "Simulateurs indisponibles", 90, Type::Wrap::words, 2, false},
        {"a path breaks at its slashes", "~/Library/Developer/Xcode/DerivedData", 80, Type::Wrap::words, 4, false},
        {"one line while it fits", "Docker disk image", 400, Type::Wrap::words, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        const Type::WrappedText wrapped = Type::measureWrapped(Type::body, text, c.width, c.wrap);
        EXPECT_EQ(wrapped.lineCount, c.lines);
        EXPECT_EQ(wrapped.cut, c.cut);
        EXPECT_LE(wrapped.width, c.width);

        // What is drawn: a cut word shows its beginning and "…", within the width; nothing else
        // is cut.
        QImage image(600, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Opened before drawing, the record collects what `drawWrapped` cuts. Only the cut case
        // should leave one entry.
        const Type::CutRecord record;
        Type::drawWrapped(painter, Type::body, QRectF(0, 0, c.width, wrapped.height), text, Qt::AlignLeft, c.wrap);
        painter.end();
        ASSERT_EQ(record.cuts().size(), c.cut ? 1 : 0);
        if (c.cut) {
            // The entry names the whole word that was cut, and what was shown of it in its place.
            EXPECT_EQ(record.cuts().constFirst().text, QStringLiteral("Festplattenabbild"));
            EXPECT_TRUE(record.cuts().constFirst().shown.endsWith(QStringLiteral("…")));
            EXPECT_LE(Type::width(Type::body, record.cuts().constFirst().shown), c.width);
        }
    }
}

// A path in a wrapped sentence breaks after a "/", never at a hyphen inside a name, where one
// name would read as two ("changes-not-" / "saved.json"), whichever way the sentence wraps; a
// hyphenated word that is no path still breaks at its hyphen.
TEST(TypeText, APathInASentenceBreaksOnlyAfterASlash)
{
    testkit::guiApplication();
    const QString before = QStringLiteral("Plenwick kann die Datei ~/.config/Plenwick/");
    const QString sentence = before + QStringLiteral("changes-not-saved.json nicht lesen.");
    // Room for the path up to its first hyphen after the words before it, not for its name.
    const qreal width = Type::width(Type::body, before + QStringLiteral("changes-")) + 2;
    const qreal name = Type::width(Type::body, QStringLiteral("changes-not-saved.json nicht lesen."));
    // The name with the rest of the sentence fits within the width, so the second line can hold
    // it.
    ASSERT_LT(name, width);
    for (const Type::Wrap wrap : {Type::Wrap::words, Type::Wrap::anywhere}) {
        SCOPED_TRACE(wrap == Type::Wrap::words ? "words" : "anywhere");
        const Type::WrappedText wrapped = Type::measureWrapped(Type::body, sentence, width, wrap);
        EXPECT_EQ(wrapped.lineCount, 2);
        EXPECT_FALSE(wrapped.cut);
        // The first line ends after "Plenwick/", the second holds the name whole: neither is as
        // wide as the first line broken at the hyphen would be.
        EXPECT_LE(wrapped.width, std::max(name, Type::width(Type::body, before)) + 1);
    }
    const qreal word = Type::width(Type::body, QStringLiteral("Docker-"));
    // With room for "Docker-" and 2 pixels, this plain hyphenated word breaks after its hyphen,
    // onto two lines.
    EXPECT_EQ(Type::measureWrapped(Type::body, QStringLiteral("Docker-Festplattenabbild"), word + 2).lineCount, 2);
}

// A record sees what the elisions cut while it is open, each in the innermost record, and
// nothing once closed.
TEST(TypeText, ACutRecordKeepsWhatWasCutWhileItIsOpen)
{
    testkit::guiApplication();
    const QString long_ = QStringLiteral("~/Library/Developer/Xcode/DerivedData");
    // This cut happens before any record is open, so no record sees it.
    Type::elided(Type::path, long_, 60);
    const Type::CutRecord outer;
    // Text that fits is not cut and leaves no entry.
    EXPECT_EQ(Type::elided(Type::body, QStringLiteral("Fits"), 400), QStringLiteral("Fits"));
    // This cut is made while only `outer` is open, so `outer` receives it.
    const QString cut = Type::elided(Type::numberL, QStringLiteral("19.5 GB"), 30);
    {
        const Type::CutRecord inner;
        // With `inner` open, the cut goes to `inner` alone, which is why `outer` still holds only
        // one entry after it closes.
        Type::elidedMiddle(Type::path, long_, 60);
        ASSERT_EQ(inner.cuts().size(), 1);
        EXPECT_EQ(inner.cuts().constFirst().text, long_);
        EXPECT_EQ(inner.cuts().constFirst().style, Type::path);
    }
    ASSERT_EQ(outer.cuts().size(), 1);
    EXPECT_EQ(outer.cuts().constFirst().text, QStringLiteral("19.5 GB"));
    EXPECT_EQ(outer.cuts().constFirst().shown, cut);
    // The recorded style is that of the elided text, so the `numberL` cut carries tabular digits.
    EXPECT_TRUE(outer.cuts().constFirst().style.tabularDigits);
}

// Measures are remembered per style and text: every property of a style that changes a measure
// keeps its own, the same text asked again gives what it measured, and a wrap width is part of
// what is remembered.
TEST(TypeText, RememberedMeasuresAreEachStylesAndTextsOwn)
{
    testkit::guiApplication();
    // The text has digits, so the tabular-digit style measures differently from body.
    const QString text = QStringLiteral("Build 2024 cache");
    // Each style after `Type::body` changes one property that affects a measure. Each must give a
    // width of its own.
    const TextStyle styles[] = {
        Type::body,
        Type::label,                                                     // the weight alone differs
        Type::bodySmall,                                                 // the size alone differs
        Type::body.withTracking(1.5),                                    // the tracking alone
        Type::body.uppercased(),                                         // the case alone
        TextStyle{13, QFont::Normal, TextStyle::Design::standard, true}, // tabular digits alone
        TextStyle{13, QFont::Normal, TextStyle::Design::monospaced},     // the family alone
    };
    QList<qreal> widths;
    for (const TextStyle& style : styles) {
        widths.append(Type::width(style, text));
        // The remembered width must equal `Type::measureWidth`, both for the text and for a
        // doubled text.
        EXPECT_EQ(Type::width(style, text), Type::measureWidth(style, text));
        EXPECT_EQ(Type::width(style, text + text), Type::measureWidth(style, text + text));
        // A style's line height is its ascent plus descent, rounded up to a whole pixel.
        EXPECT_EQ(Type::lineHeight(style), std::ceil(Type::metrics(style).ascent() + Type::metrics(style).descent()));
    }
    for (qsizetype i = 1; i < widths.size(); ++i)
        EXPECT_NE(widths[i], widths[0]) << "style " << i;
    const QString sentence = QStringLiteral("A sentence long enough to wrap over several lines at a narrow width");
    const Type::WrappedText narrow = Type::measureWrapped(Type::body, sentence, 80);
    const Type::WrappedText wide = Type::measureWrapped(Type::body, sentence, 400);
    // The wrap width is part of what is remembered. Asking again at 80, after 400, must give 80's
    // count, not 400's.
    EXPECT_GT(narrow.lineCount, wide.lineCount);
    EXPECT_EQ(Type::measureWrapped(Type::body, sentence, 80).lineCount, narrow.lineCount);
    EXPECT_EQ(Type::measureWrapped(Type::body, sentence, 400).height, wide.height);
}

TEST(TypeText, CentredBaselinesLeaveEqualRoomAboveAndBelowTheLine)
{
    testkit::guiApplication();
    struct Box {
        qreal top;
        qreal height;
    };
    // The boxes have an integer top, a fractional top and a negative top.
    for (const TextStyle& style : {Type::body, Type::label, Type::eyebrow, Type::numberL, Type::path}) {
        const QFontMetricsF m = Type::metrics(style);
        for (const Box box : {Box{0, 20}, Box{7.5, 44}, Box{-3, 11}}) {
            SCOPED_TRACE(testing::Message() << style.pixelSize << " px in " << box.top << "+" << box.height);
            const qreal rounded = Type::centredBaseline(style, box.top, box.height);
            const qreal lineTop = rounded - m.ascent();
            // The rounded baseline is placed so a line of whole-pixel height sits centred: the
            // room above equals the room below.
            EXPECT_DOUBLE_EQ(lineTop - box.top, box.top + box.height - (lineTop + Type::lineHeight(style)));

            // The unrounded baseline centres the font's exact ascent plus descent instead.
            const qreal unrounded = Type::centredBaselineUnrounded(style, box.top, box.height);
            const qreal fontTop = unrounded - m.ascent();
            EXPECT_DOUBLE_EQ(fontTop - box.top, box.top + box.height - (fontTop + m.ascent() + m.descent()));
            // Passing the metrics directly must give the same baseline as passing the style.
            EXPECT_DOUBLE_EQ(Type::centredBaselineUnrounded(m, box.top, box.height), unrounded);
            // The whole-pixel line sits higher by half of what rounding added to it.
            EXPECT_DOUBLE_EQ(unrounded - rounded, (Type::lineHeight(style) - (m.ascent() + m.descent())) / 2);
        }
    }
}

} // namespace plenwick
