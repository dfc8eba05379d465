#include "Support/HomePath.h"

#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

struct DisplayCase {
    const char* path;
    const char* home;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const DisplayCase& c)
{
    return out << c.path << " with home " << c.home;
}

class HomeDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(HomeDisplay, ShortensOnlyTheHomeFolderAndWhatLiesBelowIt)
{
    const DisplayCase c = GetParam();
    EXPECT_EQ(HomePath::display(QString::fromUtf8(c.path), QString::fromUtf8(c.home)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, HomeDisplay,
                         ::testing::Values(DisplayCase{"/home/al", "/home/al", "~"},
                                           DisplayCase{"/home/al/Library/Caches", "/home/al", "~/Library/Caches"},
                                           DisplayCase{"/home/alice/x", "/home/al", "/home/alice/x"},
                                           DisplayCase{"/home/al/x", "/home/al/", "~/x"},
                                           DisplayCase{"/usr/lib", "/home/al", "/usr/lib"},
                                           DisplayCase{"/anything", "/", "/anything"},
                                           DisplayCase{"/anything", "", "/anything"},
                                           DisplayCase{"relative/al", "relative", "relative/al"}));

TEST(HomeLocation, JoinsRelativeLocationsUnderTheHomeFolder)
{
    EXPECT_EQ(HomePath::location(QStringLiteral("/home/al"), QStringLiteral("Library/Caches")),
              QStringLiteral("/home/al/Library/Caches"));
    EXPECT_EQ(HomePath::location(QStringLiteral("/home/al"), QString()), QStringLiteral("/home/al"));
}

} // namespace plenwick
