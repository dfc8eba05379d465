/*
 * Tests GoModule against a table of two expected cache findings, checked through the shared
 * fixture helpers. It also checks that either a go tool on the search path or a go folder in the
 * home makes the module present. module() builds a fresh GoModule from the fake tool folder on
 * each call, so a tool added partway through a test is seen by the next call.
 */
#include "Modules/GoModule.h"

#include "Support/ModuleFixture.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

// The module cache is cleared through the listed env command. The build cache lists no command, so
// it goes by deletion. Both are classified safe.
const QList<testkit::ExpectedFinding> kExpected{
    {"go.goModules", "go/pkg/mod", Classification::safe,
     CacheSpec::Command{"/usr/bin/env", {"go", "clean", "-modcache"}}},
    {"go.goBuild", "Library/Caches/go-build", Classification::safe},
};

class GoModuleTest : public ::testing::Test {
protected:
    testkit::FakeTools tools; // empty unless a test adds go
    GoModule module() const { return GoModule({tools.path()}); }
};

TEST_F(GoModuleTest, TheModuleCacheGoesByGosOwnCommandTheBuildCacheByDeletion)
{
    testkit::expectFindings(module(), kExpected);
    testkit::expectNothingWhenAbsentOrEmpty(module(), kExpected);
}

TEST_F(GoModuleTest, TheGoToolOnTheSearchPathIsEnoughToBePresent)
{
    testkit::TempHome home;
    EXPECT_FALSE(module().isPresent(ScanContext::fresh(home.path())));
    tools.add("go", "exit 0");
    const ModuleResult result = module().scan(ScanContext::fresh(home.path()));
    EXPECT_TRUE(result.isToolchainInstalled);
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_FALSE(tools.ran("go")); // looked up, never run
}

TEST_F(GoModuleTest, TheGoFolderAloneIsEnoughToBePresent)
{
    testkit::TempHome home;
    home.dir("go/src");
    EXPECT_TRUE(module().isPresent(ScanContext::fresh(home.path())));
}

TEST_F(GoModuleTest, TheModuleCacheIsNeverDeletedByPath)
{
    testkit::TempHome home;
    home.file("go/pkg/mod/cache/download/mod.zip", 8192);
    const ModuleResult result = module().scan(ScanContext::fresh(home.path()));
    ASSERT_EQ(testkit::identifiers(result), QStringList({"go.goModules"}));
    // An empty affected-path list shows the module cache is removed only by the command, while
    // clears still names the folder whose size the scan reports.
    EXPECT_TRUE(result.items[0].removal.affectedPaths().isEmpty());
    EXPECT_EQ(result.items[0].clears, home.abs("go/pkg/mod"));
}

} // namespace
} // namespace plenwick
