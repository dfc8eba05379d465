/*
 * Checks isSameOrBelow on a table of path and base pairs. A path counts only when it equals the
 * base or continues it past a whole component, so "/home/al/project" is not below "/home/al/proj".
 */
#include "Support/PathBelow.h"

#include <QString>

#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

struct BelowCase {
    const char* path;
    const char* base;
    bool expected;
};

std::ostream& operator<<(std::ostream& out, const BelowCase& c)
{
    return out << c.path << " in " << c.base;
}

class PathBelow : public ::testing::TestWithParam<BelowCase> {};

TEST_P(PathBelow, ComparesWholeComponents)
{
    const BelowCase c = GetParam();
    EXPECT_EQ(isSameOrBelow(QString::fromUtf8(c.path), QString::fromUtf8(c.base)), c.expected);
}

// The trailing-slash rows show the comparison is textual: base "/home/al/" accepts "/home/al//x"
// but not "/home/al/x" or "/home/al". An empty base accepts absolute paths and the empty path but
// not relative ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathBelow,
    ::testing::Values(BelowCase{"/home/al/proj", "/home/al/proj", true},
                      BelowCase{"/home/al/proj/build", "/home/al/proj", true},
                      BelowCase{"/home/al/project", "/home/al/proj", false},
                      BelowCase{"/home/al/proj", "/home/al/proj/build", false},
                      BelowCase{"/home/al", "/home/al/", false}, BelowCase{"/home/al//x", "/home/al/", true},
                      BelowCase{"/home/al/x", "/home/al/", false}, BelowCase{"/home/al/", "/home/al", true},
                      BelowCase{"/", "/", true}, BelowCase{"/home/al", "/", true}, BelowCase{"home/al", "/", false},
                      BelowCase{"/home", "", true}, BelowCase{"", "", true}, BelowCase{"home", "", false}));

} // namespace plenwick
