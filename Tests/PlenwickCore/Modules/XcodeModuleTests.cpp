/*
 * Tests XcodeModule, which reports DerivedData, old archives, device support, the SwiftPM cache,
 * unavailable simulator devices and simulator caches. Unavailable devices come from running a fake
 * xcrun, a shell script from testkit::FakeTools that prints canned JSON, exits with a canned
 * status and records its arguments. The static unavailableDeviceIDs parser accepts only
 * well-formed listings. A failed run, a malformed listing, oversized output or a missing tool each
 * become one unreachable Devices location, and the other findings are unaffected. The listing runs
 * only when the Devices folder exists and the scan has not been cancelled.
 */
#include "Modules/XcodeModule.h"

#include "Support/ModuleFixture.h"
#include "Support/ByteFormat.h"
#include "Support/HomePath.h"
#include "Support/Plural.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

using Reason = UnreachableLocation::Reason;

// Simulator devices are folders under this path, each named by its udid.
const QString kDevices = QStringLiteral("Library/Developer/CoreSimulator/Devices");
const QString kUuidA = QStringLiteral("0A6C2F0E-1B2C-4D5E-8F90-123456789ABC");
// This ID is in lower case; the listing tests show the parser accepts it alongside the upper-case
// IDs.
const QString kUuidB = QStringLiteral("1b7d3e4f-2c3d-4e5f-9a01-23456789abcd");
const QString kUuidC = QStringLiteral("2C8E4F50-3D4E-4F60-AB12-3456789ABCDE");

// Builds one device object for a listing; available=false marks it as a device whose runtime is
// unavailable.
QByteArray device(const QString& udid, bool available)
{
    return QStringLiteral(R"({"udid": "%1", "isAvailable": %2, "name": "iPhone", "state": "Shutdown"})")
        .arg(udid, available ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

class XcodeModuleTest : public ::testing::Test {
protected:
    testkit::TempHome home;
    testkit::FakeTools tools;
    QDateTime now = QDateTime::currentDateTime();

    // The fake tools are shell scripts: they need the system's own folders to run.
    ProcessRunner runner() const { return ProcessRunner({tools.path(), "/usr/bin", "/bin"}); }
    // The module gets the runner and an explicit path to the fake xcrun, so no real tool is found
    // on the system.
    XcodeModule module() const { return XcodeModule(runner(), tools.path() + "/xcrun"); }
    ModuleResult scan(const CancellationTest& cancel = {}) const
    {
        // The cancellation test is passed into the ScanContext the module scans with.
        return module().scan(ScanContext::fresh(home.path(), cancel));
    }
    // Sets the fake xcrun's stdout and exit status for the next run.
    void listing(const QByteArray& json, int status = 0) const { tools.canned("xcrun", json, status); }
};

TEST_F(XcodeModuleTest, AbsentWithoutXcodeOrSimulatorFoldersEvenWithAPackageCache)
{
    home.file("Library/Caches/org.swift.swiftpm/repo.pack", 8192);
    listing("{}");
    const ModuleResult result = scan();
    EXPECT_EQ(result.moduleID, ModuleID::xcode);
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_TRUE(result.unreachable.isEmpty());
    EXPECT_FALSE(result.isToolchainInstalled);
    // The SwiftPM cache alone does not make the module present, so the listing is never asked for.
    EXPECT_FALSE(tools.ran("xcrun"));
}

TEST_F(XcodeModuleTest, FindsEverySixFindingInOrderWithTheirTextsAndRemovals)
{
    home.file("Library/Developer/Xcode/DerivedData/App-abc/Build/out.o", 16384);
    home.file("Library/Developer/Xcode/DerivedData/Tool-def/Index/data", 4096);
    // A hidden file in DerivedData is not counted as a project, so two projects are reported.
    home.file("Library/Developer/Xcode/DerivedData/.hidden", 10);
    home.file("Library/Developer/Xcode/Archives/2024-01-01/App.xcarchive/dSYM", 32768);
    home.file("Library/Developer/Xcode/Archives/2024-02-01/App.xcarchive/dSYM", 8192);
    home.file("Library/Developer/Xcode/Archives/2026-11-30/App.xcarchive/dSYM", 65536);
    // Archives 91 and 400 days old are past the limit, while the one touched exactly 90 days ago
    // is kept.
    home.touch("Library/Developer/Xcode/Archives/2024-01-01", now.addDays(-91));
    home.touch("Library/Developer/Xcode/Archives/2024-02-01", now.addDays(-400));
    home.touch("Library/Developer/Xcode/Archives/2026-11-30", now.addDays(-90));
    home.file("Library/Developer/Xcode/iOS DeviceSupport/17.2 (21C62)/Symbols/lib", 4096);
    home.file("Library/Developer/Xcode/iOS DeviceSupport/16.4 (20E247)/Symbols/lib", 4096);
    home.file("Library/Caches/org.swift.swiftpm/repositories/pkg.pack", 4096);
    home.file(kDevices + "/" + kUuidA + "/data/app.db", 12288);
    home.file(kDevices + "/" + kUuidB + "/data/app.db", 4096);
    home.file(kDevices + "/" + kUuidC + "/data/huge.db", 1 << 20);
    home.file("Library/Developer/CoreSimulator/Caches/dyld/cache", 4096);
    // The same unavailable device under two runtimes; an available device with an odd identifier.
    listing("{\"devices\": {\"com.apple.CoreSimulator.SimRuntime.iOS-16-4\": [" + device(kUuidA, false) + ","
            + device(kUuidC, true) + "," + device(QStringLiteral("not-a-uuid"), true)
            + "], \"com.apple.CoreSimulator.SimRuntime.iOS-17-2\": [" + device(kUuidB, false) + ","
            + device(kUuidA, false) + "]}}");

    const ModuleResult result = scan();
    EXPECT_TRUE(result.isToolchainInstalled);
    EXPECT_TRUE(result.unreachable.isEmpty());
    ASSERT_EQ(testkit::identifiers(result),
              QStringList({"xcode.derivedData", "xcode.archives", "xcode.deviceSupport", "xcode.spm",
                           "xcode.simulators.unavailable", "xcode.simulators.caches"}));
    // The fake tool must have been called with exactly the module's listing arguments.
    EXPECT_EQ(tools.arguments("xcrun"), XcodeModule::listingArguments());

    const CleanupItem& derived = *testkit::finding(result, "xcode.derivedData");
    const QString derivedPath = home.abs("Library/Developer/Xcode/DerivedData");
    EXPECT_EQ(derived.classification, Classification::safe);
    EXPECT_EQ(derived.storedDetail, HomePath::display(derivedPath) + QStringLiteral(" \u00b7 ") + Plural::projects(2));
    EXPECT_EQ(derived.removal, RemovalStrategy::deletePaths({derivedPath}));
    EXPECT_TRUE(derived.pathIdentities.contains(derivedPath));
    ASSERT_EQ(derived.explanation.facts.size(), 3);
    EXPECT_EQ(derived.explanation.facts[0].storedLabel, "Last modified");
    // Files created during the test are dated today.
    EXPECT_EQ(derived.explanation.facts[0].storedValue, "today");
    EXPECT_EQ(derived.explanation.facts[1], Fact("Projects affected", "2"));
    EXPECT_EQ(derived.explanation.facts[2], Fact("Files", ByteFormat::count(derived.measurement.fileCount)));
    EXPECT_EQ(derived.explanation.regeneratedBy, Regeneration::action("Build the project again in Xcode"));

    // Only the entries older than 90 whole days are measured and removed.
    const CleanupItem& archives = *testkit::finding(result, "xcode.archives");
    const QString archivesPath = home.abs("Library/Developer/Xcode/Archives");
    EXPECT_EQ(archives.classification, Classification::review);
    // "2 of 3" counts the old folders out of all archive folders.
    EXPECT_EQ(archives.storedDetail, Plural::archiveFolders(2) + " of 3 \u00b7 " + HomePath::display(archivesPath));
    QStringList removed = archives.removal.affectedPaths();
    removed.sort();
    EXPECT_EQ(removed, QStringList({archivesPath + "/2024-01-01", archivesPath + "/2024-02-01"}));
    // The lower bound is the two old archives' files, 32768 + 8192 = 40960. The upper bound is
    // 65536, because the recent archive is excluded from the size.
    EXPECT_GE(archives.measurement.allocatedBytes, 40960U);
    EXPECT_LT(archives.measurement.allocatedBytes, 65536U);
    EXPECT_EQ(archives.explanation.facts,
              QList<Fact>({Fact("Older than 90 days", "2"), Fact("Newer folders kept", "1")}));
    // Removed archives cannot be rebuilt, so no regeneration is given.
    EXPECT_FALSE(archives.explanation.regeneratedBy.has_value());

    const CleanupItem& support = *testkit::finding(result, "xcode.deviceSupport");
    EXPECT_EQ(support.storedDetail, "2 iOS versions cached for debugging");
    EXPECT_EQ(support.explanation.facts[0], Fact("iOS versions", "2"));

    const CleanupItem& spm = *testkit::finding(result, "xcode.spm");
    EXPECT_EQ(spm.storedDetail, HomePath::display(home.abs("Library/Caches/org.swift.swiftpm")));
    EXPECT_EQ(spm.explanation.regeneratedBy, Regeneration::command("swift package resolve"));

    // Unavailable devices only, each once, sorted; the bootable one is never walked.
    const CleanupItem& retired = *testkit::finding(result, "xcode.simulators.unavailable");
    EXPECT_EQ(retired.classification, Classification::review);
    EXPECT_EQ(retired.storedDetail, "2 devices whose runtime is unavailable");
    // Unavailable devices are removed by running simctl rather than by deleting paths, so the
    // finding names no path identities.
    EXPECT_EQ(retired.removal, RemovalStrategy::runCommand("/usr/bin/xcrun", {"simctl", "delete", "unavailable"}));
    EXPECT_TRUE(retired.pathIdentities.isEmpty());
    // simctl names no total: its receipt counts what the device set lost.
    EXPECT_EQ(retired.clears, home.abs("Library/Developer/CoreSimulator/Devices"));
    // The lower bound is A's 12288 plus B's 4096, which is 16384. Available device C's 1 MiB file
    // stays below the upper bound, showing C is not measured.
    EXPECT_GE(retired.measurement.allocatedBytes, 16384U);
    EXPECT_LT(retired.measurement.allocatedBytes, quint64(1 << 20));
    // The device IDs are joined by newlines, each listed once, in sorted order.
    EXPECT_EQ(retired.explanation.facts,
              QList<Fact>({Fact("Device IDs", kUuidA + "\n" + kUuidB),
                           Fact("Removed via", "xcrun simctl delete unavailable")}));

    const CleanupItem& caches = *testkit::finding(result, "xcode.simulators.caches");
    EXPECT_EQ(caches.classification, Classification::safe);
    EXPECT_EQ(caches.removal, RemovalStrategy::deletePaths({home.abs("Library/Developer/CoreSimulator/Caches")}));

    // Every removal path in all six findings passes the guard.
    EXPECT_EQ(testkit::guardObjections(result, home.path()), QStringList());
}

TEST_F(XcodeModuleTest, OnlyTheSimulatorFolderIsEnoughAndAnEmptyDerivedDataStillCounts)
{
    home.dir("Library/Developer/CoreSimulator");
    // The CoreSimulator folder alone makes the module present.
    EXPECT_TRUE(module().isPresent(ScanContext::fresh(home.path())));

    home.dir("Library/Developer/Xcode/DerivedData");
    const ModuleResult result = scan();
    ASSERT_EQ(testkit::identifiers(result), QStringList({"xcode.derivedData"}));
    // An empty DerivedData folder is still a finding, with a count of zero projects.
    EXPECT_TRUE(result.items[0].storedDetail.endsWith(Plural::projects(0)));
    EXPECT_FALSE(tools.ran("xcrun")); // no Devices folder, no listing
}

TEST_F(XcodeModuleTest, ArchivesWhoseOldEntriesHoldNothingGiveNoFinding)
{
    // The only old entry holds zero bytes and the other entry is too recent, so nothing old has
    // any size and no archives finding appears.
    home.file("Library/Developer/Xcode/Archives/empty-archive", 0);
    home.touch("Library/Developer/Xcode/Archives/empty-archive", now.addDays(-200));
    home.file("Library/Developer/Xcode/Archives/recent/App.xcarchive/dSYM", 8192);
    EXPECT_EQ(testkit::finding(scan(), "xcode.archives"), nullptr);
}

TEST_F(XcodeModuleTest, AFailedListingIsOneUnreachableDevicesFolderAndNothingElseChanges)
{
    struct Case {
        const char* name;
        QByteArray output;
        int status;
    };
    // A valid listing, used as the base for the exit-status and truncation cases.
    const QByteArray valid = "{\"devices\": {\"r\": [" + device(kUuidA, false) + "]}}";
    // Each case must be rejected as a whole: wrong JSON types, a missing or non-boolean
    // isAvailable, unavailable udids that are paths, cut-off or empty output, very deep nesting
    // and trailing text after valid JSON.
    const QList<Case> cases{
        {"exit status 1", valid, 1},
        {"not JSON", "xcrun: error: unable to find utility \"simctl\"", 0},
        {"no devices object", "{\"runtimes\": []}", 0},
        {"devices not an object", "{\"devices\": []}", 0},
        {"runtime not an array", "{\"devices\": {\"r\": {}}}", 0},
        {"device without udid", "{\"devices\": {\"r\": [{\"isAvailable\": false}]}}", 0},
        {"availability as text",
         "{\"devices\": {\"r\": [{\"udid\": \"" + kUuidA.toUtf8() + "\", \"isAvailable\": \"no\"}]}}", 0},
        {"unavailable device named like a path",
         "{\"devices\": {\"r\": [" + device(kUuidA, false) + "," + device("../../../Documents", false) + "]}}", 0},
        {"truncated", valid.left(valid.size() / 2), 0},
        {"empty", "", 0},
        {"udid as a number", "{\"devices\": {\"r\": [{\"udid\": 42, \"isAvailable\": false}]}}", 0},
        {"device not an object", "{\"devices\": {\"r\": [\"" + kUuidA.toUtf8() + "\"]}}", 0},
        {"an available device without availability",
         "{\"devices\": {\"r\": [" + device(kUuidA, false) + ", {\"udid\": \"" + kUuidB.toUtf8() + "\"}]}}", 0},
        {"unavailable device with an absolute path", "{\"devices\": {\"r\": [" + device("/etc/passwd", false) + "]}}",
         0},
        {"unavailable device with a UUID and a path after it",
         "{\"devices\": {\"r\": [" + device(kUuidA + "/../..", false) + "]}}", 0},
        {"nested beyond reason", QByteArray(100000, '[') + QByteArray(100000, ']'), 0},
        {"valid listing followed by garbage", valid + "\nrm -rf /", 0},
    };
    // The Devices folder exists so the listing does run, and the simulator caches finding must
    // survive every failure.
    home.file(kDevices + "/" + kUuidA + "/data.db", 8192);
    home.file("Library/Developer/CoreSimulator/Caches/cache", 4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listing(c.output, c.status);
        const ModuleResult result = scan();
        EXPECT_TRUE(result.isToolchainInstalled);
        EXPECT_EQ(testkit::identifiers(result), QStringList({"xcode.simulators.caches"}));
        // A failure always gives exactly this one location, with reason toolchainNotRunning and
        // this message.
        EXPECT_EQ(result.unreachable,
                  QList<UnreachableLocation>({UnreachableLocation(
                      home.abs(kDevices), Reason::toolchainNotRunning,
                      "Xcode could not list simulator availability. Open Xcode and scan again.")}));
    }
}

TEST_F(XcodeModuleTest, RunawayListingOutputIsAFailedListing)
{
    home.file(kDevices + "/" + kUuidA + "/data.db", 8192);
    // A valid listing padded past the runner's output cap: never read, never trusted.
    QByteArray padded = "{\"devices\": {\"r\": [" + device(kUuidA, false) + "]}, \"padding\": \"";
    padded += QByteArray(8192, 'x') + "\"}";
    // The parser accepts the padded listing itself, so the failure below can only come from the
    // runner's cap.
    ASSERT_TRUE(XcodeModule::unavailableDeviceIDs(QString::fromUtf8(padded)).has_value());
    listing(padded);
    // The second argument caps the output at 4096 bytes, less than the padded listing's more than
    // 8192 bytes.
    const ProcessRunner capped({tools.path(), "/usr/bin", "/bin"}, 4096);
    const ModuleResult result = XcodeModule(capped, tools.path() + "/xcrun").scan(ScanContext::fresh(home.path()));
    EXPECT_EQ(testkit::finding(result, "xcode.simulators.unavailable"), nullptr);
    ASSERT_EQ(result.unreachable.size(), 1);
    EXPECT_EQ(result.unreachable[0].path, home.abs(kDevices));
    EXPECT_EQ(result.unreachable[0].reason, Reason::toolchainNotRunning);
}

TEST_F(XcodeModuleTest, AMissingToolIsAFailedListing)
{
    home.dir(kDevices);
    // A tool path that does not exist counts the same as a failed run.
    const ModuleResult result =
        XcodeModule(runner(), tools.path() + "/no-such-xcrun").scan(ScanContext::fresh(home.path()));
    ASSERT_EQ(result.unreachable.size(), 1);
    EXPECT_EQ(result.unreachable[0].reason, Reason::toolchainNotRunning);
}

TEST_F(XcodeModuleTest, NoUnavailableDevicesGiveNeitherFindingNorUnreachableLocation)
{
    home.file(kDevices + "/" + kUuidC + "/data.db", 8192);
    // A runtime with an empty device array is accepted, and only available devices give neither a
    // finding nor a failure.
    listing("{\"devices\": {\"r\": [" + device(kUuidC, true) + "], \"empty\": []}}");
    const ModuleResult result = scan();
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_TRUE(result.unreachable.isEmpty());
}

TEST_F(XcodeModuleTest, ACancelledScanAsksNoToolAndReportsNothing)
{
    home.file(kDevices + "/" + kUuidA + "/data.db", 8192);
    listing("oops", 1);
    // The cancellation test always answers yes. The module still reports itself installed, but it
    // runs no tool, even one that would fail, and reports nothing.
    const ModuleResult result = scan([] { return true; });
    EXPECT_TRUE(result.isToolchainInstalled);
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_TRUE(result.unreachable.isEmpty());
    EXPECT_FALSE(tools.ran("xcrun"));
}

TEST(XcodeModuleListing, ReadsTheUnavailableDevicesOnly)
{
    const QString a = kUuidA;
    const QString b = kUuidB;
    // An empty devices object parses as an empty list, not as nullopt.
    EXPECT_EQ(XcodeModule::unavailableDeviceIDs("{\"devices\": {}}"), QStringList());
    // B appears under both runtimes but is returned once, and the results are sorted a then b. The
    // extra top-level key and the available device with an odd ID are ignored.
    EXPECT_EQ(XcodeModule::unavailableDeviceIDs("{\"devices\": {\"x\": [" + device(b, false) + "," + device(a, false)
                                                + "], \"y\": [" + device(b, false) + "," + device("odd", true)
                                                + "]}, \"extra\": 1}"),
              QStringList({a, b}));
    // A top-level array is rejected.
    EXPECT_EQ(XcodeModule::unavailableDeviceIDs("[1, 2]"), std::nullopt);
    // An unavailable udid of the right length with a final 'g' where a hex digit belongs is
    // rejected, as is the 35-character udid below.
    EXPECT_EQ(XcodeModule::unavailableDeviceIDs("{\"devices\": {\"x\": [" + device(a.left(35) + "g", false) + "]}}"),
              std::nullopt);
    EXPECT_EQ(XcodeModule::unavailableDeviceIDs("{\"devices\": {\"x\": [" + device(a.left(35), false) + "]}}"),
              std::nullopt);
    // A device given as a bare string rather than an object is rejected.
    EXPECT_EQ(XcodeModule::unavailableDeviceIDs("{\"devices\": {\"x\": [\"" + a + "\"]}}"), std::nullopt);
}

} // namespace
} // namespace plenwick
