/*
 * Checks NodeModule scans of a temporary home: whether the module counts as present, one finding
 * per cache in a fixed order, each with its classification, removal command or delete paths, and
 * facts, and how the package store's size accounts for files already linked from projects measured
 * earlier through the same ScanContext.
 */
#include "Modules/NodeModule.h"

#include "Support/ByteFormat.h"
#include "Support/HomePath.h"
#include "Support/ModuleFixture.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

// A config file alone such as .npmrc gives no findings and does not mark the toolchain as
// installed.
TEST(NodeModule, AbsentWithoutAnyOfItsFolders)
{
    testkit::TempHome home;
    home.file(".npmrc", 10);
    const ModuleResult result = NodeModule().scan(ScanContext::fresh(home.path()));
    EXPECT_EQ(result.moduleID, ModuleID::node);
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_TRUE(result.unreachable.isEmpty());
    EXPECT_FALSE(result.isToolchainInstalled);
}

// Both Library/pnpm/store and .pnpm-store exist here, to check that only the first store candidate
// is used.
TEST(NodeModule, EveryCacheWithItsRemoval)
{
    testkit::TempHome home;
    home.file(".npm/_cacache/content-v2/sha512/aa/blob", 8192);
    home.file("Library/pnpm/store/v3/files/00/blob", 8192);
    home.file(".pnpm-store/v3/files/00/blob", 8192);
    home.file("Library/Caches/Yarn/v6/npm-left-pad.tgz", 4096);
    home.file(".bun/install/cache/left-pad/index.js", 4096);
    const ModuleResult result = NodeModule().scan(ScanContext::fresh(home.path()));
    EXPECT_TRUE(result.isToolchainInstalled);
    ASSERT_EQ(testkit::identifiers(result),
              QStringList({"node.npmCache", "node.pnpmStore", "node.yarnCache", "node.bunCache"}));

    const CleanupItem& npm = result.items[0];
    EXPECT_EQ(npm.classification, Classification::safe);
    // The npm cache is cleared by a command run through /usr/bin/env, while clears names the
    // folder that command empties.
    EXPECT_EQ(npm.removal, RemovalStrategy::runCommand("/usr/bin/env", {"npm", "cache", "clean", "--force"}));
    EXPECT_EQ(npm.clears, home.abs(".npm/_cacache"));
    EXPECT_TRUE(npm.pathIdentities.isEmpty());
    // The second fact counts the cache's entries from the measured file count.
    EXPECT_EQ(npm.explanation.facts[1], Fact("Entries", ByteFormat::count(npm.measurement.fileCount)));

    // The first store place that exists is the store; the later one is never looked at.
    const CleanupItem& pnpm = result.items[1];
    EXPECT_EQ(pnpm.classification, Classification::review);
    EXPECT_EQ(pnpm.removal, RemovalStrategy::runCommand("/usr/bin/env", {"pnpm", "store", "prune"}));
    // Library/pnpm/store wins over .pnpm-store, which also exists.
    EXPECT_EQ(pnpm.clears, home.abs("Library/pnpm/store"));
    EXPECT_EQ(pnpm.storedDetail,
              HomePath::display(home.abs("Library/pnpm/store")) + " \u00b7 only unreferenced packages are removed");
    EXPECT_EQ(pnpm.explanation.facts,
              QList<Fact>({Fact("Store size", ByteFormat::short_(pnpm.measurement.allocatedBytes)),
                           Fact("Already linked elsewhere", "none seen yet"),
                           Fact("Removed via", "pnpm store prune")}));

    // The yarn and bun caches have no command and are removed by deleting their folders.
    EXPECT_EQ(result.items[2].removal, RemovalStrategy::deletePaths({home.abs("Library/Caches/Yarn")}));
    EXPECT_EQ(result.items[2].explanation.facts.size(), 1);
    EXPECT_EQ(result.items[3].removal, RemovalStrategy::deletePaths({home.abs(".bun/install/cache")}));

    // The guard objects to no finding, so every removal above is one it would let through.
    EXPECT_EQ(testkit::guardObjections(result, home.path()), QStringList());
}

// Marker folders alone make the toolchain count as installed, but with no cache folders there is
// nothing to report.
TEST(NodeModule, MarkersWithoutCachesArePresentButEmpty)
{
    testkit::TempHome home;
    home.dir(".npm");
    home.dir(".bun");
    const ModuleResult result = NodeModule().scan(ScanContext::fresh(home.path()));
    EXPECT_TRUE(result.isToolchainInstalled);
    EXPECT_TRUE(result.items.isEmpty());
}

TEST(NodeModule, AStoreFoundOnlyInTheHomeFolderAndAlreadyLinkedFromAProject)
{
    testkit::TempHome home;
    home.file(".pnpm-store/v3/files/00/blob", 64 * 1024);
    // The store's only blob is hardlinked into a project's node_modules, so both share the same
    // blocks.
    home.hardlink(".pnpm-store/v3/files/00/blob", "Work/app/node_modules/left-pad/index.js");
    const ScanContext context = ScanContext::fresh(home.path());
    // Measuring the project first through the same context records the shared file, so the store's
    // later measurement sees it as already linked.
    ASSERT_TRUE(context.measure(home.abs("Work/app/node_modules")).has_value()); // the project, measured first
    const ModuleResult result = NodeModule().scan(context);
    const CleanupItem* pnpm = testkit::finding(result, "node.pnpmStore");
    ASSERT_NE(pnpm, nullptr);
    EXPECT_EQ(pnpm->clears, home.abs(".pnpm-store"));
    EXPECT_EQ(pnpm->storedDetail,
              HomePath::display(home.abs(".pnpm-store")) + " \u00b7 only unreferenced packages are removed");
    // At least the 64 KiB blob must count as deduplicated; allocation can round the figure up.
    EXPECT_GE(pnpm->measurement.deduplicatedBytes, 64U * 1024);
    EXPECT_EQ(pnpm->explanation.facts[1],
              Fact("Already linked elsewhere", ByteFormat::short_(pnpm->measurement.deduplicatedBytes)));
    EXPECT_EQ(testkit::guardObjections(result, home.path()), QStringList());
}

// An empty yarn cache folder is still reported, and its detail is just the folder's display path.
TEST(NodeModule, AnEmptyCacheIsStillAFinding)
{
    testkit::TempHome home;
    home.dir("Library/Caches/Yarn");
    const ModuleResult result = NodeModule().scan(ScanContext::fresh(home.path()));
    ASSERT_EQ(testkit::identifiers(result), QStringList({"node.yarnCache"}));
    EXPECT_EQ(result.items[0].storedDetail, HomePath::display(home.abs("Library/Caches/Yarn")));
}

} // namespace
} // namespace plenwick
