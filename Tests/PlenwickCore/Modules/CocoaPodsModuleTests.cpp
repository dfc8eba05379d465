/*
 * Scans of a temporary home by CocoaPodsModule, checking which of its two findings appear and how
 * each is classified and removed. The CocoaPods cache under Library/Caches is expected as a row
 * that deletes its whole folder. ~/.cocoapods/repos is reported with no paths to remove. Either
 * folder alone marks the toolchain as installed.
 */
#include "Modules/CocoaPodsModule.h"

#include "Support/ByteFormat.h"
#include "Support/HomePath.h"
#include "Support/ModuleFixture.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(CocoaPodsModule, AbsentWithoutItsFolders)
{
    testkit::TempHome home;
    home.file("Library/Caches/Other/file", 4096);
    // A cache folder of another tool does not count: there are no items and no toolchain, yet the
    // result still carries ModuleID::xcode.
    const ModuleResult result = CocoaPodsModule().scan(ScanContext::fresh(home.path()));
    EXPECT_EQ(result.moduleID, ModuleID::xcode);
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_FALSE(result.isToolchainInstalled);
}

TEST(CocoaPodsModule, TheCacheIsSafeAndTheSpecRepositoriesAreOnlyShown)
{
    testkit::TempHome home;
    home.file("Library/Caches/CocoaPods/Pods/Release/Alamofire.zip", 8192);
    home.file(".cocoapods/repos/trunk/Specs/a.json", 4096);
    home.file(".cocoapods/repos/private/.git/HEAD", 100);
    const ModuleResult result = CocoaPodsModule().scan(ScanContext::fresh(home.path()));
    EXPECT_TRUE(result.isToolchainInstalled);
    // Identifiers come back cache first, and the index-based checks below rely on that order.
    ASSERT_EQ(testkit::identifiers(result), QStringList({"cocoapods.cache", "cocoapods.repos"}));

    const CleanupItem& cache = result.items[0];
    EXPECT_EQ(cache.moduleID, ModuleID::xcode);
    EXPECT_EQ(cache.classification, Classification::safe);
    // Removal targets the whole CocoaPods cache folder, not only the single zip written inside it.
    EXPECT_EQ(cache.removal, RemovalStrategy::deletePaths({home.abs("Library/Caches/CocoaPods")}));
    EXPECT_EQ(cache.storedDetail, HomePath::display(home.abs("Library/Caches/CocoaPods")));
    EXPECT_EQ(cache.explanation.regeneratedBy, Regeneration::command("pod install"));

    const CleanupItem& repos = result.items[1];
    EXPECT_EQ(repos.moduleID, ModuleID::xcode);
    EXPECT_EQ(repos.classification, Classification::protected_);
    // The repos row gets an empty deletion list and no path identities, so nothing under it can be
    // removed.
    EXPECT_EQ(repos.removal, RemovalStrategy::deletePaths({}));
    EXPECT_TRUE(repos.pathIdentities.isEmpty());
    EXPECT_EQ(repos.storedDetail,
              HomePath::display(home.abs(".cocoapods/repos"))
                  + " \u00b7 spec indexes and possible private Git repositories");
    EXPECT_FALSE(repos.explanation.storedWhySuggested.has_value());
    ASSERT_EQ(repos.explanation.facts.size(), 2);
    // The second fact is the file count, formatted by ByteFormat::count from the row's own
    // measurement.
    EXPECT_EQ(repos.explanation.facts[1], Fact("Files", ByteFormat::count(repos.measurement.fileCount)));

    EXPECT_EQ(testkit::guardObjections(result, home.path()), QStringList());
}

TEST(CocoaPodsModule, OnlyTheMarkerFolderGivesOnlyTheProtectedFindingEvenWhenEmpty)
{
    testkit::TempHome home;
    // An empty repos folder with no cache still makes the toolchain present, but with only the
    // protected row.
    home.dir(".cocoapods/repos");
    const ModuleResult result = CocoaPodsModule().scan(ScanContext::fresh(home.path()));
    EXPECT_TRUE(result.isToolchainInstalled);
    ASSERT_EQ(testkit::identifiers(result), QStringList({"cocoapods.repos"}));
    EXPECT_EQ(result.items[0].classification, Classification::protected_);
}

} // namespace
} // namespace plenwick
