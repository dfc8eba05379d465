/*
 * Tests LeftoversModule, which groups ~/Library entries by application identifier and offers one
 * review item per identifier whose application is not installed. An identifier needs an entry in a
 * proof folder: in these tests, Containers or Saved Application State. Its entries in other
 * folders, such as Caches and HTTPStorages, then join the same group. Each test scans a temporary
 * home with a fixed locator listing the installed applications and a byte floor for each
 * application's total. It then checks identifiers, removal paths, measurements and explanation
 * facts.
 */
#include "Modules/LeftoversModule.h"

#include "Model/ScanReport.h"
#include "Support/ModuleFixture.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Folder prefixes end in a slash so entry names are appended directly.
const QString kSupport = QStringLiteral("Library/Application Support/");
const QString kContainers = QStringLiteral("Library/Containers/");
const QString kCaches = QStringLiteral("Library/Caches/");
const QString kSavedState = QStringLiteral("Library/Saved Application State/");
const QString kHttp = QStringLiteral("Library/HTTPStorages/");

class LeftoversModuleTest : public ::testing::Test {
protected:
    testkit::TempHome home;
    std::shared_ptr<FixedApplicationLocator> installed = std::make_shared<FixedApplicationLocator>();

    // Builds a new module for each call, with apps as the installed identifiers; floor is the
    // least total an application must reach to be offered.
    ModuleResult scan(quint64 floor, const QSet<QString>& apps = {}, const CancellationTest& cancel = {}) const
    {
        const LeftoversModule module(floor, std::make_shared<FixedApplicationLocator>(apps));
        return module.scan(ScanContext::fresh(home.path(), cancel));
    }
    // Allocated bytes of what lies at `relative`, as the scan measures it.
    quint64 measured(const QString& relative) const
    {
        // Uses the same measure call as the scan, so expected sizes match its allocation rounding
        // exactly.
        return ScanContext::fresh(home.path()).measure(home.abs(relative))->allocatedBytes;
    }
};

TEST_F(LeftoversModuleTest, AnUninstalledApplicationWithProofBecomesOneReviewFinding)
{
    home.file(kContainers + "org.example.Editor/Data/Library/db.sqlite", 8192);
    home.file(kCaches + "org.example.Editor/blob", 4096);
    home.file(kSavedState + "org.example.Editor.savedState/windows.plist", 4096);
    home.file(kCaches + "org.example.Editor/more", 4096);
    // A floor of 1 lets any non-empty group through.
    const ModuleResult result = scan(1);

    EXPECT_EQ(result.moduleID, ModuleID::leftovers);
    EXPECT_TRUE(result.isToolchainInstalled);
    EXPECT_TRUE(result.unreachable.isEmpty());
    ASSERT_EQ(result.items.size(), 1);
    const CleanupItem& item = result.items[0];
    EXPECT_EQ(item.id, "leftovers.org.example.Editor");
    EXPECT_EQ(item.storedTitle, "Editor");
    EXPECT_EQ(item.classification, Classification::review);
    EXPECT_EQ(item.storedDetail, "org.example.Editor \u00b7 Caches, Containers, Saved Application State");
    // One path per folder entry, in path order here; Caches appears once although two files were
    // made in it.
    EXPECT_EQ(item.removal,
              RemovalStrategy::deletePaths({home.abs(kCaches + "org.example.Editor"),
                                            home.abs(kContainers + "org.example.Editor"),
                                            home.abs(kSavedState + "org.example.Editor.savedState")}));
    EXPECT_EQ(item.pathIdentities.size(), 3);
    EXPECT_EQ(item.measurement.allocatedBytes,
              measured(kContainers + "org.example.Editor") + measured(kCaches + "org.example.Editor")
                  + measured(kSavedState + "org.example.Editor.savedState"));
    // The item keeps allocated bytes and the newest change only: no file count and no oldest date
    // are expected.
    EXPECT_EQ(item.measurement.fileCount, 0);
    EXPECT_TRUE(item.measurement.newestModified.has_value());
    EXPECT_FALSE(item.measurement.oldestModified.has_value());
    // One fact per folder, in the same order as the removal paths, then the last change; files
    // written just now read as today.
    EXPECT_EQ(item.explanation.facts,
              QList<Fact>({Fact("Caches", "downloaded and generated files the app can rebuild"),
                           Fact("Containers", "the sandboxed home folder, including its documents"),
                           Fact("Saved Application State", "which windows were open last time"),
                           Fact("Last changed", "today")}));
    EXPECT_EQ(item.explanation.storedWhatItIs,
              "Files left in ~/Library by Editor, which is not installed on this computer. "
              "Removing an application does not remove these.");
    EXPECT_FALSE(item.explanation.regeneratedBy.has_value());

    // The scan report vouches these paths, and the guard then accepts every one of them.
    ScanReport report;
    report.modules = {result};
    const QSet<QString> vouched = report.vouchedLeftoverPaths();
    EXPECT_EQ(vouched.size(), 3);
    EXPECT_EQ(testkit::guardObjections(result, home.path(), vouched), QStringList());
    // Unvouched, the same paths are ordinary ones, and most lie where nothing may be cleaned.
    EXPECT_NE(testkit::guardObjections(result, home.path()), QStringList());
}

TEST_F(LeftoversModuleTest, AnInstalledApplicationYieldsNothingFromAnyFolder)
{
    home.file(kContainers + "org.example.Editor/data", 8192);
    home.file(kCaches + "org.example.Editor/data", 8192);
    home.file(kContainers + "net.other.Gone/data", 8192);
    // Marking Editor installed drops both its Containers and Caches entries and leaves only Gone;
    // with nothing installed, both are offered.
    EXPECT_EQ(testkit::identifiers(scan(1, {"org.example.Editor"})), QStringList({"leftovers.net.other.Gone"}));
    EXPECT_EQ(testkit::identifiers(scan(1)).size(), 2);
}

TEST_F(LeftoversModuleTest, WithoutAnEntryInAProofFolderNothingIsOffered)
{
    home.file(kSupport + "org.example.Big/db", 1 << 20);
    home.file(kCaches + "org.example.Big/blob", 1 << 20);
    // Application Support and Caches give no proof, so megabyte entries there produce nothing.
    EXPECT_TRUE(scan(1).items.isEmpty());
}

TEST_F(LeftoversModuleTest, SavedStateAloneIsProofAndCookiesJoinTheGroup)
{
    home.file(kSavedState + "io.sample.Viewer.savedState/state", 4096);
    home.file(kHttp + "io.sample.Viewer.binarycookies", 4096);
    home.file(kHttp + "io.sample.Viewer/cache", 4096);
    const ModuleResult result = scan(1);
    ASSERT_EQ(testkit::identifiers(result), QStringList({"leftovers.io.sample.Viewer"}));
    EXPECT_EQ(result.items[0].removal.affectedPaths(),
              QStringList({home.abs(kHttp + "io.sample.Viewer"), home.abs(kHttp + "io.sample.Viewer.binarycookies"),
                           home.abs(kSavedState + "io.sample.Viewer.savedState")}));
    EXPECT_EQ(result.items[0].storedDetail, "io.sample.Viewer \u00b7 HTTPStorages, Saved Application State");
    EXPECT_EQ(result.items[0].explanation.facts.size(), 3); // one fact per folder, then "Last changed"
}

TEST_F(LeftoversModuleTest, TheFloorAppliesToTheApplicationsTotal)
{
    for (int i = 0; i < 10; ++i)
        home.file(kCaches + QStringLiteral("org.example.Many/part%1").arg(i), 4096);
    home.dir(kContainers + "org.example.Many");
    // The floor is compared with the sum over all the application's folders, including the empty
    // Containers folder that supplies the proof.
    const quint64 total = measured(kCaches + "org.example.Many") + measured(kContainers + "org.example.Many");
    ASSERT_GT(total, measured(kCaches + "org.example.Many/part0"));

    const ModuleResult atFloor = scan(total);
    ASSERT_EQ(atFloor.items.size(), 1);
    EXPECT_EQ(atFloor.items[0].bytes(), total);
    // Exactly total is offered, so the floor is inclusive; total + 1 is not.
    EXPECT_TRUE(scan(total + 1).items.isEmpty());
}

TEST_F(LeftoversModuleTest, IdentifiersDifferingInCaseAreSeparateApplications)
{
    home.file(kContainers + "org.example.app/data", 8192);
    home.file(kCaches + "org.example.App/data", 8192);
    // Identifiers match case-sensitively, so the Caches entry for App neither joins app's group
    // nor has proof of its own.
    EXPECT_EQ(testkit::identifiers(scan(1)), QStringList({"leftovers.org.example.app"}));
}

TEST_F(LeftoversModuleTest, HiddenAndUnidentifiedEntriesAreNeverConsidered)
{
    // Each name is rejected: hidden, without dots, a two-part name, an Apple identifier, an empty
    // segment, a space, or a disallowed trailing character.
    for (const char* name : {".org.example.Hidden", "Editor", "org.example", "com.apple.Safari", "org..example.x",
                             "org.example.with space", "org.example.x.plist.tmp~"})
        home.file(kContainers + QString::fromUtf8(name) + "/data", 8192);
    EXPECT_TRUE(scan(1).items.isEmpty());
}

TEST_F(LeftoversModuleTest, LargestFirstAndEqualSizesInTheOrderTheyWereFound)
{
    home.file(kContainers + "org.example.Small/data", 4096);
    home.file(kContainers + "org.example.Large/data", 64 * 1024);
    home.file(kContainers + "org.example.Same/data", 4096);
    const ModuleResult result = scan(1);
    ASSERT_EQ(result.items.size(), 3);
    // Size decides first: 64 KiB comes before the two 4 KiB entries.
    EXPECT_EQ(result.items[0].id, "leftovers.org.example.Large");
    // The two equal ones keep the order the folder listing gave them.
    QStringList listed;
    // The expected tie order is read from the same listing call the scan uses, since listing order
    // need not be alphabetical.
    for (const ScanContext::Entry& entry : ScanContext::fresh(home.path()).children(home.abs(kContainers))) {
        if (!entry.url.endsWith("Large"))
            listed.append("leftovers." + entry.url.mid(entry.url.lastIndexOf('/') + 1));
    }
    EXPECT_EQ(QStringList({result.items[1].id, result.items[2].id}), listed);
}

TEST_F(LeftoversModuleTest, WithoutAnyDatedFileTheLastChangeIsUnknown)
{
    home.dir(kContainers + "org.example.Empty/Data");
    // A floor of 0 lets an empty group through; with no dated file the last-change fact reads
    // unknown.
    const ModuleResult result = scan(0);
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_FALSE(result.items[0].measurement.newestModified.has_value());
    EXPECT_EQ(result.items[0].explanation.facts.last(), Fact("Last changed", "unknown"));
}

TEST_F(LeftoversModuleTest, PresenceAndCancellation)
{
    const LeftoversModule module(20000000, installed);
    // An empty home has none of the Library folders, so the module is absent.
    EXPECT_FALSE(module.isPresent(ScanContext::fresh(home.path())));
    // Creating every scanned folder empty makes the module present, yet gives no items.
    for (const LeftoversModule::Location& location : LeftoversModule::locations())
        home.dir(location.directory);
    EXPECT_TRUE(module.isPresent(ScanContext::fresh(home.path())));
    const ModuleResult empty = scan(1);
    EXPECT_TRUE(empty.items.isEmpty());
    EXPECT_TRUE(empty.isToolchainInstalled);

    home.file(kContainers + "org.example.Editor/data", 8192);
    // A cancellation test that always answers true stops the scan before any item is built.
    EXPECT_TRUE(scan(1, {}, [] { return true; }).items.isEmpty());
}

TEST(LeftoversModuleNames, IdentifiersAndReadableNames)
{
    // The .savedState and .binarycookies suffixes are stripped to give the identifier; com.apple
    // identifiers and dotless names give none.
    EXPECT_EQ(LeftoversModule::bundleIdentifier("org.example.Editor.savedState"), "org.example.Editor");
    EXPECT_EQ(LeftoversModule::bundleIdentifier("org.example.Editor.binarycookies"), "org.example.Editor");
    EXPECT_EQ(LeftoversModule::bundleIdentifier("org.example.Editor"), "org.example.Editor");
    EXPECT_EQ(LeftoversModule::bundleIdentifier("com.apple.dt.Xcode"), std::nullopt);
    EXPECT_EQ(LeftoversModule::bundleIdentifier("Google"), std::nullopt);

    // A trailing plugin segment is passed over, so "a.b.editor.plugin" gives Editor. Otherwise the
    // last segment is used, with its first letter upper-cased even when non-ASCII, and "..." comes
    // back unchanged.
    EXPECT_EQ(LeftoversModule::readableName("a.b.editor.plugin"), "Editor");
    EXPECT_EQ(LeftoversModule::readableName("org.example"), "Example");
    EXPECT_EQ(LeftoversModule::readableName("tool"), "Tool");
    EXPECT_EQ(LeftoversModule::readableName("..."), "...");
    EXPECT_EQ(LeftoversModule::readableName("org.example.\u00e9diteur"), "\u00c9diteur");
}

} // namespace
} // namespace plenwick
