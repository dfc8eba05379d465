#include "Modules/HomebrewModule.h"

#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

struct AutoremoveCase {
    const char* name;
    const char* output;
    std::optional<QStringList> expected;
};

std::ostream& operator<<(std::ostream& out, const AutoremoveCase& c)
{
    return out << c.name;
}

class ParseAutoremove : public ::testing::TestWithParam<AutoremoveCase> {};

TEST_P(ParseAutoremove, TrustsOnlyACompleteListOfValidNames)
{
    const AutoremoveCase c = GetParam();
    EXPECT_EQ(HomebrewModule::parseAutoremove(QString::fromUtf8(c.output)), c.expected);
}

const std::optional<QStringList> kNoList = std::nullopt;

INSTANTIATE_TEST_SUITE_P(Valid, ParseAutoremove,
    ::testing::Values(
        AutoremoveCase{"nothing printed", "", QStringList()},
        AutoremoveCase{"only white space", " \n\t\r\n \n", QStringList()},
        AutoremoveCase{"two names with an empty line between",
                       "==> Would autoremove 2 unneeded formulae:\nlibyaml\n\nopenssl@3\n",
                       QStringList{"libyaml", "openssl@3"}},
        AutoremoveCase{"lines before the header and spaces around names",
                       "Warning: something\n==> Would autoremove 1 unneeded formula:\n  \t python@3.12  \n",
                       QStringList{"python@3.12"}},
        AutoremoveCase{"carriage returns and other line breaks",
                       "==> Would autoremove +2 unneeded formulae:\r\nlibfoo\u2028gcc+extra_1\r\n",
                       QStringList{"libfoo", "gcc+extra_1"}},
        AutoremoveCase{"tapped names of two and three segments",
                       "Would autoremove 2 unneeded formulae:\nhomebrew/core/jq\nvendor/tool-x\n",
                       QStringList{"homebrew/core/jq", "vendor/tool-x"}},
        AutoremoveCase{"the last marker counts",
                       "Would autoremove Would autoremove 1 formula:\nxz\n", QStringList{"xz"}}));

INSTANTIATE_TEST_SUITE_P(Invalid, ParseAutoremove,
    ::testing::Values(
        AutoremoveCase{"no header", "Error: Permission denied @ rb_sysopen\n", kNoList},
        AutoremoveCase{"header in another case", "would autoremove 1 formula:\nxz\n", kNoList},
        AutoremoveCase{"fewer names than the count", "Would autoremove 3 unneeded formulae:\na\nb\n", kNoList},
        AutoremoveCase{"more names than the count", "Would autoremove 2 unneeded formulae:\na\nb\nc\n", kNoList},
        AutoremoveCase{"a name listed twice", "Would autoremove 2 unneeded formulae:\na\na\n", kNoList},
        AutoremoveCase{"a count of zero", "Would autoremove 0 unneeded formulae:\n", kNoList},
        AutoremoveCase{"a negative count", "Would autoremove -1 unneeded formulae:\na\n", kNoList},
        AutoremoveCase{"a count that is not a number", "Would autoremove two unneeded formulae:\na\nb\n", kNoList},
        AutoremoveCase{"a count beyond 64 bits", "Would autoremove 99999999999999999999 formulae:\na\n", kNoList},
        AutoremoveCase{"nothing after the marker", "Would autoremove \n", kNoList},
        AutoremoveCase{"four segments", "Would autoremove 1 formula:\na/b/c/d\n", kNoList},
        AutoremoveCase{"a name beginning with a dash", "Would autoremove 1 formula:\n-rf\n", kNoList},
        AutoremoveCase{"a name beginning with a dot", "Would autoremove 1 formula:\n.hidden\n", kNoList},
        AutoremoveCase{"a parent segment", "Would autoremove 1 formula:\ntap/..\n", kNoList},
        AutoremoveCase{"a name with a space", "Would autoremove 1 formula:\nfoo bar\n", kNoList},
        AutoremoveCase{"an absolute name", "Would autoremove 1 formula:\n/etc\n", kNoList},
        AutoremoveCase{"a non-ASCII letter", "Would autoremove 1 formula:\nl\u00e9a\n", kNoList},
        AutoremoveCase{"a shell character", "Would autoremove 1 formula:\na;rm\n", kNoList}));

} // namespace plenwick
