/*
 * Covers ByteFormat's text helpers: byte sizes split into a value and a decimal unit, durations in
 * seconds, grouped counts and percentages. Each test fixes the number locale with
 * NumberLocaleOverride, which sets ByteFormat::overrideLocale for its scope and clears it on exit,
 * so results do not depend on the machine's locale. Parameterised cases trace rounding at unit
 * edges and ties, and the extremes of quint64, qint64 and double.
 */
#include "Support/ByteFormat.h"

#include "Support/NumberLocaleOverride.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <ostream>

namespace plenwick {

namespace {

using LocaleOverride = testkit::NumberLocaleOverride;

QLocale english()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}
QLocale german()
{
    return QLocale(QLocale::German, QLocale::Germany);
}

} // namespace

struct BytesCase {
    quint64 bytes;
    const char* value;
    const char* unit;
};

std::ostream& operator<<(std::ostream& out, const BytesCase& c)
{
    return out << c.bytes << " bytes";
}

class ByteTexts : public ::testing::TestWithParam<BytesCase> {};

TEST_P(ByteTexts, WriteDecimalUnitsWithOneFractionDigit)
{
    const LocaleOverride locale(english());
    const BytesCase c = GetParam();
    const ByteFormat::Split expected{QString::fromUtf8(c.value), QString::fromUtf8(c.unit)};
    // split, value, unit and short_ must agree, with short_ being the value and the unit joined by
    // one space.
    EXPECT_EQ(ByteFormat::split(c.bytes), expected);
    EXPECT_EQ(ByteFormat::value(c.bytes), expected.value);
    EXPECT_EQ(ByteFormat::unit(c.bytes), expected.unit);
    EXPECT_EQ(ByteFormat::short_(c.bytes), expected.value + u' ' + expected.unit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteTexts,
    ::testing::Values(BytesCase{0, "0", "B"}, BytesCase{999, "999", "B"}, BytesCase{1000, "1.0", "KB"},
                      BytesCase{1049, "1.0", "KB"}, BytesCase{1050, "1.0", "KB"}, // 1.05: a tie, to even
                      BytesCase{1150, "1.2", "KB"}, BytesCase{1250, "1.2", "KB"}, BytesCase{1251, "1.3", "KB"},
                      BytesCase{999999, "1000.0", "KB"}, BytesCase{1000000, "1.0", "MB"},
                      BytesCase{1500000, "1.5", "MB"}, BytesCase{12400000000ULL, "12.4", "GB"},
                      BytesCase{20000000000ULL, "20.0", "GB"}, BytesCase{999950000000000ULL, "1000.0", "TB"},
                      BytesCase{1000000000000000000ULL, "1000.0", "PB"},
                      BytesCase{std::numeric_limits<quint64>::max(), "18446.7", "PB"}));

TEST(ByteTexts, FollowTheLocalesDecimalSeparatorWithoutGrouping)
{
    const LocaleOverride locale(german());
    // German writes a comma for the decimal point and, as 1000,0 shows, no grouping separator in
    // sizes.
    EXPECT_EQ(ByteFormat::short_(1500000000), QStringLiteral("1,5 GB"));
    EXPECT_EQ(ByteFormat::short_(999999), QStringLiteral("1000,0 KB"));
    EXPECT_EQ(ByteFormat::short_(999), QStringLiteral("999 B"));
    EXPECT_EQ(ByteFormat::seconds(2.5), QStringLiteral("2,5s"));
}

TEST(ByteTexts, UseTheLocalesOwnDigits)
{
    const LocaleOverride locale(QLocale(QLocale::Arabic, QLocale::Egypt));
    // Egyptian Arabic supplies both its own digits and its own decimal separator.
    EXPECT_EQ(ByteFormat::seconds(2.5), QStringLiteral("٢٫٥s"));
}

TEST(ByteTexts, TheOverrideLocaleIsSetReadAndCleared)
{
    // No override exists outside a LocaleOverride scope, so this test also shows that earlier
    // tests left none behind.
    EXPECT_FALSE(ByteFormat::overrideLocale());
    {
        const LocaleOverride locale(german());
        ASSERT_TRUE(ByteFormat::overrideLocale());
        EXPECT_EQ(ByteFormat::overrideLocale()->name(), QStringLiteral("de_DE"));
    }
    EXPECT_FALSE(ByteFormat::overrideLocale());
}

struct SecondsCase {
    double seconds;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const SecondsCase& c)
{
    return out << c.seconds << " s";
}

class Durations : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(Durations, RoundTheWrittenDecimalHalfToEven)
{
    const LocaleOverride locale(english());
    // Past the ties, -0.04 rounds to zero and is written without a sign, 99.95 carries over to
    // 100.0, 1e20 is written in full with no exponent, and infinity and NaN come out as "inf" and
    // "nan".
    EXPECT_EQ(ByteFormat::seconds(GetParam().seconds), QString::fromUtf8(GetParam().expected));
}

// 0.15 and 0.35 are stored a little below the tie, yet read as "0.15" and "0.35": formatters
// round those decimals, to even.
INSTANTIATE_TEST_SUITE_P(
    Cases, Durations,
    ::testing::Values(SecondsCase{2.25, "2.2s"}, SecondsCase{2.5, "2.5s"}, SecondsCase{2.35, "2.4s"},
                      SecondsCase{0.15, "0.2s"}, SecondsCase{0.25, "0.2s"}, SecondsCase{0.35, "0.4s"},
                      SecondsCase{0.05, "0.0s"}, SecondsCase{0.051, "0.1s"}, SecondsCase{0.004, "0.0s"},
                      SecondsCase{0.0, "0.0s"}, SecondsCase{9.96, "10.0s"}, SecondsCase{99.95, "100.0s"},
                      SecondsCase{1234.5, "1234.5s"}, SecondsCase{-1.25, "-1.2s"}, SecondsCase{-0.04, "0.0s"},
                      SecondsCase{1e20, "100000000000000000000.0s"}, SecondsCase{5e-324, "0.0s"},
                      SecondsCase{std::numeric_limits<double>::infinity(), "infs"}, SecondsCase{std::nan(""), "nans"}));

TEST(Counts, GroupAsTheLocaleDoes)
{
    {
        const LocaleOverride locale(english());
        EXPECT_EQ(ByteFormat::count(1204), QStringLiteral("1,204"));
        EXPECT_EQ(ByteFormat::count(0), QStringLiteral("0"));
        EXPECT_EQ(ByteFormat::count(-1204), QStringLiteral("-1,204"));
        // The qint64 minimum has no positive counterpart, yet it is written in full with its sign.
        EXPECT_EQ(ByteFormat::count(std::numeric_limits<qint64>::min()), QStringLiteral("-9,223,372,036,854,775,808"));
    }
    {
        const LocaleOverride locale(german());
        EXPECT_EQ(ByteFormat::count(1234567), QStringLiteral("1.234.567"));
    }
    {
        const LocaleOverride locale(QLocale(QLocale::English, QLocale::India));
        // Indian English groups the last three digits, then pairs: 1,23,45,678.
        EXPECT_EQ(ByteFormat::count(12345678), QStringLiteral("1,23,45,678"));
    }
    {
        // The C locale of tests and servers groups too, like the neutral number format.
        const LocaleOverride locale(QLocale::c());
        EXPECT_EQ(ByteFormat::count(1204), QStringLiteral("1,204"));
        EXPECT_EQ(ByteFormat::seconds(2.5), QStringLiteral("2.5s"));
    }
}

struct PercentCase {
    quint64 part;
    quint64 total;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const PercentCase& c)
{
    return out << c.part << " of " << c.total;
}

class Shares : public ::testing::TestWithParam<PercentCase> {};

TEST_P(Shares, RoundHalvesAwayFromZero)
{
    // A zero total gives 0% rather than a division by zero. 1 of 200 is exactly 0.5% and rounds up
    // to 1%, and 1 of 8 is 12.5% and becomes 13%. kMax of 1 goes beyond quint64 once multiplied by
    // 100, yet the text is not wrapped to a small figure.
    EXPECT_EQ(ByteFormat::percent(GetParam().part, GetParam().total), QString::fromUtf8(GetParam().expected));
}

constexpr quint64 kMax = std::numeric_limits<quint64>::max();
INSTANTIATE_TEST_SUITE_P(Cases, Shares,
                         ::testing::Values(PercentCase{0, 0, "0%"}, PercentCase{7, 0, "0%"}, PercentCase{1, 3, "33%"},
                                           PercentCase{2, 3, "67%"}, PercentCase{1, 200, "1%"},
                                           PercentCase{1, 8, "13%"}, PercentCase{5, 4, "125%"}, PercentCase{0, 9, "0%"},
                                           PercentCase{kMax, kMax, "100%"},
                                           PercentCase{kMax, 1, "1844674407370955161600%"}));

} // namespace plenwick
