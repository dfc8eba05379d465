/*
 * Tests that SystemNoiseModule reports diagnostic reports and iOS device logs as safe findings in
 * table order, and nothing for absent or empty folders. It also checks that a device-logs path
 * with spaces in it is treated as a single folder, measured with all its files.
 */
#include "Modules/SystemNoiseModule.h"

#include "Support/ModuleFixture.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Rows are listed in the module's table order, which expectFindings checks.
const QList<testkit::ExpectedFinding> kFindings{
    {"system.diagnostics", "Library/Logs/DiagnosticReports", Classification::safe},
    {"system.deviceLogs", "Library/Developer/Xcode/iOS Device Logs", Classification::safe},
};

TEST(SystemNoiseModule, ReportsEveryRowWithItsClassAndRemovalInTableOrder)
{
    const SystemNoiseModule module;
    EXPECT_EQ(module.id(), ModuleID::system);
    testkit::expectFindings(module, kFindings);
}

TEST(SystemNoiseModule, AbsentAndEmptyLocationsGiveNoFindings)
{
    testkit::expectNothingWhenAbsentOrEmpty(SystemNoiseModule(), kFindings);
}

TEST(SystemNoiseModule, DeviceLogsWithSpacesInTheirPathAreOneFolder)
{
    testkit::TempHome home;
    home.file("Library/Developer/Xcode/iOS Device Logs/My Phone/one.crash", 3000);
    home.file("Library/Developer/Xcode/iOS Device Logs/My Phone/two.crash", 3000);
    const ModuleResult result = SystemNoiseModule().scan(ScanContext::fresh(home.path()));
    ASSERT_EQ(result.items.size(), 1);
    // The removal targets the whole logs folder, not each device's subfolder, and the file count
    // includes both crash files.
    EXPECT_EQ(result.items.at(0).removal.affectedPaths(),
              QStringList({home.abs("Library/Developer/Xcode/iOS Device Logs")}));
    EXPECT_EQ(result.items.at(0).measurement.fileCount, 2);
    EXPECT_EQ(result.items.at(0).explanation.regeneratedBy,
              Regeneration::automatic(QStringLiteral("Copied again when you next connect the device")));
}

} // namespace
} // namespace plenwick
