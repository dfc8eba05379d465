/*
 * Checks AIToolsModule against a table of its five findings, giving each id, relative location and
 * class in report order. It covers that absent or empty locations yield nothing, and that cache
 * findings carry a why-suggested sentence and a regeneration while protected ones carry only
 * facts. It also covers how presence and order follow which locations exist. Each test fills
 * chosen locations in a temporary home and scans a fresh context rooted there.
 */
#include "Modules/AIToolsModule.h"

#include "Support/ModuleFixture.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::fillLocations;
using testkit::identifiers;

// Every finding of the module, in the order it reports them.
const QList<testkit::ExpectedFinding> kFindings{
    {"ai.claudeCodeNode", "Library/Caches/claude-cli-nodejs", Classification::safe},
    {"ai.claudeCodePlugins", ".claude/plugins/cache", Classification::review},
    {"ai.codeiumBrowser", ".codeium/ws-browser", Classification::review},
    {"ai.claudeCodeSessions", ".claude/projects", Classification::protected_},
    {"ai.claudeCodeFileHistory", ".claude/file-history", Classification::protected_},
};

TEST(AIToolsModule, ReportsEveryRowWithItsClassAndRemovalInTableOrder)
{
    // The shared fixture compares the scan's findings, classes and removals with the table.
    const AIToolsModule module;
    EXPECT_EQ(module.id(), ModuleID::ai);
    testkit::expectFindings(module, kFindings);
}

TEST(AIToolsModule, AbsentAndEmptyLocationsGiveNoFindings)
{
    // The shared fixture checks that absent locations and empty ones yield no findings.
    testkit::expectNothingWhenAbsentOrEmpty(AIToolsModule(), kFindings);
}

TEST(AIToolsModule, CacheFindingsExplainThemselvesAndProtectedOnesOnlyCarryTheFacts)
{
    testkit::TempHome home;
    // Both the cache rows and the protected rows are filled, so all five findings appear.
    fillLocations(home, testkit::locationsOf(AIToolsModule().specs));
    fillLocations(home, testkit::locationsOf(AIToolsModule().protectedSpecs));
    const ModuleResult result = AIToolsModule().scan(ScanContext::fresh(home.path()));
    ASSERT_EQ(result.items.size(), 5);
    for (const CleanupItem& item : result.items) {
        SCOPED_TRACE(item.id.toStdString());
        const Explanation& explanation = item.explanation;
        // Every finding carries exactly two facts, last modified and then file count.
        ASSERT_EQ(explanation.facts.size(), 2);
        EXPECT_EQ(explanation.facts.at(0).storedLabel, QStringLiteral("Last modified"));
        EXPECT_EQ(explanation.facts.at(1).storedLabel, QStringLiteral("Files"));
        // Protected findings have no why-suggested sentence and no regeneration. Cache findings
        // have both.
        const bool isProtected = item.classification == Classification::protected_;
        EXPECT_EQ(explanation.storedWhySuggested.has_value(), !isProtected);
        EXPECT_EQ(explanation.regeneratedBy.has_value(), !isProtected);
    }
    // The first finding uses the common cache sentence and is written again automatically.
    EXPECT_EQ(result.items.at(0).explanation.storedWhySuggested, CacheSpec::commonCacheSentence());
    EXPECT_EQ(result.items.at(0).explanation.regeneratedBy,
              Regeneration::automatic(QStringLiteral("Written again the next time Claude Code runs in that folder")));
}

TEST(AIToolsModule, OnlySessionHistoryMakesItPresentWithOneProtectedFinding)
{
    testkit::TempHome home;
    // Only the session history location exists.
    fillLocations(home, {QStringLiteral(".claude/projects")});
    const ScanContext context = ScanContext::fresh(home.path());
    const AIToolsModule module;

    // That one protected location is enough for the module to count as present and installed.
    EXPECT_TRUE(module.isPresent(context));
    const ModuleResult result = module.scan(context);
    ASSERT_EQ(identifiers(result), QStringList({QStringLiteral("ai.claudeCodeSessions")}));
    EXPECT_EQ(result.items.at(0).storedTitle, QStringLiteral("Claude Code session history"));
    EXPECT_EQ(result.items.at(0).classification, Classification::protected_);
    // The protected finding's removal touches no paths.
    EXPECT_TRUE(result.items.at(0).removal.affectedPaths().isEmpty());
    EXPECT_TRUE(result.isToolchainInstalled);
}

TEST(AIToolsModule, LeavesOutAbsentRowsAndKeepsTheOrderOfTheRest)
{
    testkit::TempHome home;
    // The locations are filled out of table order, yet the result follows the table and leaves out
    // the two absent rows.
    fillLocations(home,
                  {QStringLiteral(".claude/file-history"), QStringLiteral(".codeium/ws-browser"),
                   QStringLiteral("Library/Caches/claude-cli-nodejs")});
    const ModuleResult result = AIToolsModule().scan(ScanContext::fresh(home.path()));
    EXPECT_EQ(identifiers(result),
              QStringList({QStringLiteral("ai.claudeCodeNode"), QStringLiteral("ai.codeiumBrowser"),
                           QStringLiteral("ai.claudeCodeFileHistory")}));
}

} // namespace
} // namespace plenwick
