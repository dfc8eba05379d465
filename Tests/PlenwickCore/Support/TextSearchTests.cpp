/*
 * Checks the text search functions against one table of cases. allRanges must list each match
 * without overlap, contains must agree with whether any match exists, and firstRange must equal
 * the first listed range. A FoldedText built once with the same options must answer as contains
 * does. Ranges are a location and a length in UTF-16 code units, as the emoji cases show, yet a
 * match may not end inside a character made of several units. The two stream operators only make
 * failure messages readable.
 */
#include "Support/TextSearch.h"

#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

std::ostream& operator<<(std::ostream& out, const TextRange& r)
{
    return out << r.location << "+" << r.length;
}

struct SearchCase {
    const char* text;
    const char* needle;
    SearchOptions options;
    QList<TextRange> expected;
};

std::ostream& operator<<(std::ostream& out, const SearchCase& c)
{
    return out << "'" << c.needle << "' in '" << c.text << "'";
}

class AllRanges : public ::testing::TestWithParam<SearchCase> {};

TEST_P(AllRanges, FindsEveryMatchWithoutOverlap)
{
    const SearchCase c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QString needle = QString::fromUtf8(c.needle);
    EXPECT_EQ(allRanges(text, needle, c.options), c.expected);
    EXPECT_EQ(contains(text, needle, c.options), !c.expected.isEmpty());
    if (!c.expected.isEmpty()) {
        EXPECT_EQ(firstRange(text, needle, c.options), c.expected.first());
    }
    // Folded once ahead, the text answers as the free function does.
    EXPECT_EQ(FoldedText(text, c.options).contains(FoldedText::foldedNeedle(needle, c.options)), !c.expected.isEmpty());
}

constexpr SearchOptions none{};
constexpr SearchOptions anyCase{SearchOption::caseInsensitive};
constexpr SearchOptions anyAccent{SearchOption::diacriticInsensitive};
constexpr SearchOptions loose = SearchOption::caseInsensitive | SearchOption::diacriticInsensitive;

INSTANTIATE_TEST_SUITE_P(
    Cases, AllRanges,
    ::testing::Values(SearchCase{"aaaa", "aa", none, {{0, 2}, {2, 2}}}, SearchCase{"aaa", "aa", none, {{0, 2}}},
                      SearchCase{"Xcode and xcode", "xcode", none, {{10, 5}}},
                      SearchCase{"Xcode and XCODE", "xCoDe", anyCase, {{0, 5}, {10, 5}}},
                      SearchCase{"Café CAFÉ", "cafe", loose, {{0, 4}, {5, 4}}}, SearchCase{"Café", "cafe", anyCase, {}},
                      SearchCase{"cafe", "café", anyAccent, {{0, 4}}}, SearchCase{"ação", "acao", anyAccent, {{0, 4}}},
                      // The same letter spelled decomposed: one character of two code units.
                      SearchCase{"cafe\xcc\x81!", "café", none, {{0, 5}}}, SearchCase{"cafe\xcc\x81", "cafe", none, {}},
                      SearchCase{"cafe\xcc\x81", "cafe", anyAccent, {{0, 5}}}, SearchCase{"ệx", "x", none, {{1, 1}}},
                      SearchCase{"ệx", "ex", anyAccent, {{0, 2}}}, SearchCase{"😀a😀a", "a", none, {{2, 1}, {5, 1}}},
                      SearchCase{"😀a😀a", "😀", none, {{0, 2}, {3, 2}}},
                      SearchCase{"STRASSE", "strasse", anyCase, {{0, 7}}}, SearchCase{"text", "", loose, {}},
                      SearchCase{"", "a", loose, {}}, SearchCase{"é", "\xcc\x81", anyAccent, {}},
                      SearchCase{"abc", "abcd", none, {}},
                      // A carriage return and a line feed are one character.
                      SearchCase{"a\r\nb", "\n", none, {}}, SearchCase{"a\r\nb", "\r", none, {}},
                      SearchCase{"a\r\nb", "\r\nB", anyCase, {{1, 3}}}, SearchCase{"a\rb\n", "\n", none, {{3, 1}}},
                      SearchCase{"/Users/Al/node_modules", "AL/NODE", anyCase, {{7, 7}}},
                      SearchCase{"/Users/Al/node_modules", "AL/NODE", anyAccent, {}}));

} // namespace plenwick
