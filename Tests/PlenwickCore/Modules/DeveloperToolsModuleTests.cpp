/*
 * Checks DeveloperToolsModule against a table of its rows: each row's identifier, home-relative
 * location and classification. Rows are reported in table order and only when their location
 * exists. Shared testkit helpers drive most checks from kFindings. The other tests fill temporary
 * homes to check the facts, explanations and removal paths of particular rows.
 */
#include "Modules/DeveloperToolsModule.h"

#include "Support/ModuleFixture.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::identifiers;

// Rows are listed in the module's table order, and the two protected rows pass std::nullopt and
// true as extra fields that the testkit helpers read.
const QList<testkit::ExpectedFinding> kFindings{
    {"tools.pub", ".pub-cache/hosted", Classification::review},
    {"tools.terraform", ".terraform.d/plugin-cache", Classification::review},
    {"tools.hf", ".cache/huggingface/hub", Classification::review},
    {"tools.nvm", ".nvm/.cache/bin", Classification::review},
    {"tools.mise", ".local/share/mise/downloads", Classification::review},
    {"tools.asdf", ".asdf/downloads", Classification::review},
    {"tools.ollama", ".ollama/models", Classification::protected_, std::nullopt, true},
    {"tools.aws", ".aws/cli/cache", Classification::protected_, std::nullopt, true},
};

TEST(DeveloperToolsModule, ReportsEveryRowWithItsClassAndRemovalInTableOrder)
{
    const DeveloperToolsModule module;
    EXPECT_EQ(module.id(), ModuleID::tools);
    testkit::expectFindings(module, kFindings);
}

TEST(DeveloperToolsModule, AbsentLocationsGiveNothingAndEmptyMeasuredOnlyOnesStayForTheScanner)
{
    testkit::expectNothingWhenAbsentOrEmpty(DeveloperToolsModule(), kFindings);
}

TEST(DeveloperToolsModule, OllamaModelsAloneMakeItPresentWithOneProtectedFinding)
{
    testkit::TempHome home;
    // The temporary home is the user's, so its places read from "~" as the user's do.
    const testkit::VariableScope homeVariable("HOME", QFile::encodeName(home.path()));
    // Only the models folder exists, holding a single 70000-byte file, so Ollama's folder alone
    // must make the module present.
    home.file(".ollama/models/blobs/sha256-1", 70000);
    const ScanContext context = ScanContext::fresh(home.path());
    const DeveloperToolsModule module;

    EXPECT_TRUE(module.isPresent(context));
    const ModuleResult result = module.scan(context);
    ASSERT_EQ(identifiers(result), QStringList({QStringLiteral("tools.ollama")}));
    const CleanupItem& ollama = result.items.at(0);
    EXPECT_EQ(ollama.storedTitle, QStringLiteral("Ollama models"));
    EXPECT_EQ(ollama.storedDetail, QStringLiteral("~/.ollama/models")); // as every other row shows its place
    EXPECT_EQ(ollama.classification, Classification::protected_);
    // Unlike the table rows checked below, this row carries no facts, suggestion or regeneration
    // and names no path to remove.
    EXPECT_TRUE(ollama.explanation.facts.isEmpty());
    EXPECT_EQ(ollama.explanation.storedWhySuggested, std::nullopt);
    EXPECT_EQ(ollama.explanation.regeneratedBy, std::nullopt);
    EXPECT_TRUE(ollama.removal.affectedPaths().isEmpty());
}

TEST(DeveloperToolsModule, TableFindingsCarryTheTwoFacts)
{
    testkit::TempHome home;
    testkit::fillLocations(home, testkit::locationsOf(DeveloperToolsModule().specs));
    const ModuleResult result = DeveloperToolsModule().scan(ScanContext::fresh(home.path()));
    // All eight table locations are filled, yet only six items are expected, each with two facts
    // and a stored suggestion; the Ollama row in the test above has no facts, so it cannot be one
    // of them.
    ASSERT_EQ(result.items.size(), 6);
    for (const CleanupItem& item : result.items) {
        SCOPED_TRACE(item.id.toStdString());
        EXPECT_EQ(item.explanation.facts.size(), 2);
        EXPECT_TRUE(item.explanation.storedWhySuggested.has_value());
    }
    // Index 2 in table order is tools.hf, whose regeneration is an action to download the models
    // again.
    EXPECT_EQ(result.items.at(2).explanation.regeneratedBy,
              Regeneration::action(QStringLiteral("Download the required models again using the original model IDs")));
}

TEST(DeveloperToolsModule, LeavesOutAbsentRowsAndKeepsTheOrderOfTheRest)
{
    testkit::TempHome home;
    testkit::fillLocations(home,
                           {QStringLiteral(".aws/cli/cache"), QStringLiteral(".asdf/downloads"),
                            QStringLiteral(".cache/huggingface/hub")});
    // The three locations are filled in an order unlike the table's, yet the identifiers come back
    // in table order: hf, asdf, aws.
    const ModuleResult result = DeveloperToolsModule().scan(ScanContext::fresh(home.path()));
    EXPECT_EQ(identifiers(result),
              QStringList({QStringLiteral("tools.hf"), QStringLiteral("tools.asdf"), QStringLiteral("tools.aws")}));
}

} // namespace
} // namespace plenwick
