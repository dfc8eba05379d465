/*
 * Runs looksLikeBundleIdentifier over a table of names paired with expected answers, as a
 * parameterised suite whose printer names the failing case. The cases show that a name needs at
 * least three dot-separated labels. A suffix such as .plist or .savedState may follow a full
 * identifier but is not counted as a label. Empty labels, spaces and punctuation are refused,
 * while non-ASCII letters, hyphens and underscores pass. Lower-case com.apple names are refused,
 * yet the capitalised Com.Apple.Tool passes.
 */
#include "Support/BundleIdentifier.h"

#include <gtest/gtest.h>

#include <ostream>

namespace plenwick {
namespace {

struct BundleCase {
    const char* name;
    bool expected;
};

std::ostream& operator<<(std::ostream& out, const BundleCase& c)
{
    return out << c.name;
}

class BundleIdentifier : public ::testing::TestWithParam<BundleCase> {};

TEST_P(BundleIdentifier, RecognisesReverseDomainNames)
{
    const BundleCase c = GetParam();
    EXPECT_EQ(looksLikeBundleIdentifier(QString::fromUtf8(c.name)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Names, BundleIdentifier,
                         ::testing::Values(BundleCase{"com.vendor.tool", true},
                                           BundleCase{"com.vendor.tool.savedState", true},
                                           BundleCase{"com.vendor.tool.plist", true},
                                           BundleCase{"com.vendor.tool.binarycookies", true},
                                           BundleCase{"org.vendor.tool", true}, BundleCase{"io.vendor-x.tool_2", true},
                                           BundleCase{"com.vëndor.tööl", true}, BundleCase{"com.vendor", false},
                                           BundleCase{"com.vendor.plist", false}, BundleCase{"com..vendor.tool", false},
                                           BundleCase{".com.vendor.tool", false}, BundleCase{"com.apple.Safari", false},
                                           BundleCase{"com.apple", false}, BundleCase{"com.apple.savedState", false},
                                           BundleCase{"Com.Apple.Tool", true}, BundleCase{"com.vendor.my tool", false},
                                           BundleCase{"com.vendor.tool!", false}, BundleCase{"Tool", false}));

} // namespace
} // namespace plenwick
