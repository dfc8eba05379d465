/*
 * Checks AndroidModule: its five findings and classes in table order, and how absent and empty
 * locations are handled. It checks that nothing is measured unless one of three sign folders
 * exists. It also checks the virtual-device count, detail and facts on emulator images, and the
 * single fact on system images. Each test builds a temporary home and scans a fresh context rooted
 * there.
 */
#include "Modules/AndroidModule.h"

#include "Support/LanguageOverride.h"
#include "Support/ModuleFixture.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <atomic>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::identifiers;

const QList<testkit::ExpectedFinding> kFindings{
    {"android.gradle", ".gradle/caches", Classification::safe},
    {"android.gradleWrapper", ".gradle/wrapper/dists", Classification::safe},
    {"android.androidBuild", ".android/build-cache", Classification::safe},
    {"android.avd", ".android/avd", Classification::review, std::nullopt, true},
    {"android.systemImages", "Library/Android/sdk/system-images", Classification::review, std::nullopt, true},
};

TEST(AndroidModule, ReportsEveryRowWithItsClassAndRemovalInTableOrder)
{
    const AndroidModule module;
    // The shared fixture then compares findings, classes and removals with the table.
    EXPECT_EQ(module.id(), ModuleID::android);
    testkit::expectFindings(module, kFindings);
}

TEST(AndroidModule, AbsentLocationsGiveNothingAndEmptyBuiltOnesStayForTheScanner)
{
    // The shared fixture checks absent and empty locations against the table's last two fields.
    testkit::expectNothingWhenAbsentOrEmpty(AndroidModule(), kFindings);
}

TEST(AndroidModule, WithoutAnySignOfAndroidNothingIsMeasured)
{
    // The three signs are .gradle, .android and Library/Android/sdk.
    testkit::TempHome home;
    // Folders a careless scan would measure, but none of the three signs.
    home.file("Library/Android/other/x", 100);
    std::atomic<int> asked{0};
    // The cancellation check counts each call and never cancels.
    const ScanContext context = ScanContext::fresh(home.path(), [&asked] {
        ++asked;
        return false;
    });
    const ModuleResult result = AndroidModule().scan(context);
    EXPECT_TRUE(result.items.isEmpty());
    // Without a sign the toolchain is reported as not installed.
    EXPECT_FALSE(result.isToolchainInstalled);
    EXPECT_EQ(asked.load(), 0); // every measurement asks the cancellation test first
}

TEST(AndroidModule, EachSignAloneMakesItPresent)
{
    for (const QString& sign :
         {QStringLiteral(".gradle"), QStringLiteral(".android"), QStringLiteral("Library/Android/sdk")}) {
        SCOPED_TRACE(sign.toStdString());
        testkit::TempHome home;
        // An empty sign folder makes the module installed even though it yields no findings.
        home.dir(sign);
        const ModuleResult result = AndroidModule().scan(ScanContext::fresh(home.path()));
        EXPECT_TRUE(result.isToolchainInstalled);
        EXPECT_TRUE(result.items.isEmpty());
    }
}

TEST(AndroidModule, CountsTheVirtualDevicesInTheDetailAndTheFacts)
{
    // English is fixed so the detail and fact texts can be compared literally.
    const testkit::LanguageOverride english(QStringLiteral("en"));
    testkit::TempHome home;
    // Two device folders are counted. The .ini file is not counted, and neither is the hidden
    // folder, so the count is 2.
    home.file(".android/avd/Pixel_7.avd/userdata.img", 50000);
    home.file(".android/avd/Tablet.avd/userdata.img", 50000);
    home.write(".android/avd/Pixel_7.ini", "path=...");
    home.dir(".android/avd/.hidden.avd"); // hidden entries are not listed
    const QString location = home.abs(".android/avd");
    const ScanContext context = ScanContext::fresh(home.path());

    const ModuleResult result = AndroidModule().scan(context);
    ASSERT_EQ(identifiers(result), QStringList({QStringLiteral("android.avd")}));
    const CleanupItem& avd = result.items.at(0);
    EXPECT_EQ(avd.storedTitle, QStringLiteral("Emulator images"));
    // The count is put in front of the common detail for the folder.
    EXPECT_EQ(avd.storedDetail, QStringLiteral("2 virtual devices · ") + CacheSpec::detail(location));
    EXPECT_EQ(avd.explanation.facts,
              QList<Fact>({Fact(QStringLiteral("Virtual devices"), QStringLiteral("2")),
                           Fact(QStringLiteral("Last used"), QStringLiteral("today"))}));
    EXPECT_EQ(avd.explanation.regeneratedBy,
              Regeneration::action(QStringLiteral("Recreate the device in Android Studio's Device Manager")));
    // The removal deletes the whole device folder, and that folder's identity is recorded.
    EXPECT_EQ(avd.removal, RemovalStrategy::deletePaths({location}));
    EXPECT_TRUE(avd.pathIdentities.contains(location));
}

TEST(AndroidModule, AVirtualDevicesFolderWithoutDevicesStillGivesAFinding)
{
    const testkit::LanguageOverride english(QStringLiteral("en"));
    testkit::TempHome home;
    // A folder holding only an ini file still yields a finding, with a count of 0.
    home.file(".android/avd/leftover.ini", 3000);
    const ModuleResult result = AndroidModule().scan(ScanContext::fresh(home.path()));
    ASSERT_EQ(identifiers(result), QStringList({QStringLiteral("android.avd")}));
    EXPECT_TRUE(result.items.at(0).storedDetail.startsWith(QStringLiteral("0 virtual devices · ")));
    EXPECT_EQ(result.items.at(0).explanation.facts.at(0).storedValue, QStringLiteral("0"));
}

TEST(AndroidModule, SystemImagesCarryOnlyTheLastUsedFact)
{
    testkit::TempHome home;
    // System images get the common detail alone and only the last-used fact.
    home.file("Library/Android/sdk/system-images/android-34/arm64/system.img", 40000);
    const ModuleResult result = AndroidModule().scan(ScanContext::fresh(home.path()));
    ASSERT_EQ(identifiers(result), QStringList({QStringLiteral("android.systemImages")}));
    const CleanupItem& images = result.items.at(0);
    EXPECT_EQ(images.storedDetail, CacheSpec::detail(home.abs("Library/Android/sdk/system-images")));
    EXPECT_EQ(images.explanation.facts, QList<Fact>({Fact(QStringLiteral("Last used"), QStringLiteral("today"))}));
}

} // namespace
} // namespace plenwick
