/*
 * Checks EditorModule against a table of three expected findings, each an id, a home-relative
 * folder and a classification, through shared fixture helpers that fill a temporary home and
 * compare the scan's items in table order. A further test fills only the JetBrains folder to show
 * that one folder makes the module present and that its finding carries a regeneration step and a
 * reason it was suggested.
 */
#include "Modules/EditorModule.h"

#include "Support/ModuleFixture.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

// The order here is the order the module must report in.
const QList<testkit::ExpectedFinding> kFindings{
    {"ide.vscode", "Library/Application Support/Code/CachedData", Classification::safe},
    {"ide.cursor", "Library/Application Support/Cursor/CachedData", Classification::safe},
    {"ide.jetbrains", "Library/Caches/JetBrains", Classification::review},
};

TEST(EditorModule, ReportsEveryRowWithItsClassAndRemovalInTableOrder)
{
    const EditorModule module;
    EXPECT_EQ(module.id(), ModuleID::ide);
    testkit::expectFindings(module, kFindings);
}

TEST(EditorModule, AbsentAndEmptyLocationsGiveNoFindings)
{
    testkit::expectNothingWhenAbsentOrEmpty(EditorModule(), kFindings);
}

TEST(EditorModule, OneFolderMakesItPresentAndEveryRowIsExplained)
{
    testkit::TempHome home;
    testkit::fillLocations(home, {QStringLiteral("Library/Caches/JetBrains")});
    const ScanContext context = ScanContext::fresh(home.path());
    EXPECT_TRUE(EditorModule().isPresent(context));
    const ModuleResult result = EditorModule().scan(context);
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_EQ(result.items.at(0).explanation.regeneratedBy, Regeneration::action(QStringLiteral("Reopen the project")));
    EXPECT_TRUE(result.items.at(0).explanation.storedWhySuggested.has_value());
}

} // namespace
} // namespace plenwick
