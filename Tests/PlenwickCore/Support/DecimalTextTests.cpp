/*
 * Checks that DecimalText::integer accepts only one optional sign followed by ASCII digits that
 * fit in a signed 64-bit value. It also checks that DecimalText::number reads finite decimals with
 * a point whatever the process locale. Each test walks a table of text and expected optional
 * result, naming the text on failure.
 */
#include "Support/DecimalText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace plenwick {

TEST(DecimalText, IntegersAreASignAndDigitsWithinSixtyFourBits)
{
    // "9223372036854775808" is one past the largest qint64, so overflow gives nullopt rather than
    // wrapping; the rows with spaces and a full-width digit show that nothing is trimmed and only
    // ASCII digits count.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"12", 12},
        {"+7", 7},
        {"-2", -2},
        {"0", 0},
        {"9223372036854775807", 9223372036854775807ll},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"１", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DecimalText::integer(QString::fromUtf8(text)), expected) << text;
}

TEST(DecimalText, NumbersAreFiniteAndReadWithAPointWhateverTheLocale)
{
    // The application sets the user's locale for the whole process; a comma locale must not
    // change what a tool's "1.5" means (skipped silently where no such locale is installed).
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1.5", 1.5},
        {"+2", 2.0},
        {"-0.25", -0.25},
        {"2e3", 2000.0},
        {".5", 0.5},
        {"1,5", std::nullopt},
        {"", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"1.5x", std::nullopt},
        {" 1", std::nullopt},
        {"0x1p3", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DecimalText::number(QString::fromUtf8(text)), expected) << text;
    // Restores the C locale so that later tests in the same process do not run under the comma
    // locale; EXPECT failures do not stop the test before this line.
    std::setlocale(LC_ALL, "C");
}

} // namespace plenwick
