/*
 * Checks that ProtectedFindings::apply turns findings inside the user's protected paths into
 * protected ones and leaves everything else as it was. Each table row wraps one finding in a
 * single-module report, builds a SafetyGuard from the temporary home and the row's protected
 * paths, and compares the one item that comes back. A demoted item must carry exactly one extra
 * explanation fact labelled "Protected" and must add nothing to the reclaimable bytes.
 */
#include "Cleaning/ProtectedFindings.h"

#include "Support/Findings.h"
#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {

using testkit::s;
using testkit::TempHome;

namespace {

// One table row: a trace name, the protected paths as the user wrote them, the finding to run
// through apply, and the classification it must end with.
struct ProtectionCase {
    const char* name;
    QStringList protectedPaths;
    CleanupItem finding;
    Classification expected;
};

// Wraps a single item in a report with one ModuleResult for the item's own module, so allItems()
// should hold exactly that item.
ScanReport reportOf(const CleanupItem& item)
{
    ScanReport report;
    report.modules.append(ModuleResult(item.moduleID, {item}, {}, true));
    return report;
}

} // namespace

TEST(ProtectedFindings, WhatTheUsersProtectedPathsKeepInPlaceIsShownAsProtected)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    TempHome home;
    const QString cache = home.dir(s("Library/Caches/tool"));
    home.dir(s("Library/Caches/other"));
    // Makes "~/caches-link" point at the Caches folder, so "~/caches-link/tool" names the same
    // folder as the cache through a different path.
    home.symlink(home.abs(s("Library/Caches")), s("caches-link"));
    const auto deleting = [&](Classification classification, const QString& path) {
        return testkit::finding(s("system.tool"), ModuleID::system, classification, 4096,
                                RemovalStrategy::deletePaths({path}));
    };
    // A command finding names no path in its strategy, so the folder it clears is given through
    // actsOn for protection to match against.
    CleanupItem npm = testkit::finding(s("node.npm"), ModuleID::node, Classification::safe, 4096,
                                       RemovalStrategy::runCommand(s("npm"), {s("cache"), s("clean"), s("--force")}));
    npm.actsOn = home.abs(s(".npm"));
    const ProtectionCase cases[] = {
        {"the finding's own folder",
         {s("~/Library/Caches/tool")},
         deleting(Classification::safe, cache),
         Classification::protected_},
        {"a folder above it, written relative to home",
         {s("Library/Caches")},
         deleting(Classification::review, cache),
         Classification::protected_},
        {"the same folder reached through a link",
         {s("~/caches-link/tool")},
         deleting(Classification::safe, cache),
         Classification::protected_},
        {"the place a command clears", {s("~/.npm")}, npm, Classification::protected_},
        {"a folder beside it",
         {s("~/Library/Caches/other")},
         deleting(Classification::safe, cache),
         Classification::safe},
        {"no protected path", {}, deleting(Classification::safe, cache), Classification::safe},
        // Refused whatever the user protected: the clean-up says why, its class stays.
        {"a path the guard refuses anyway",
         {s("~/Library/Caches/other")},
         deleting(Classification::safe, home.abs(s("Documents/tool"))),
         Classification::safe},
    };
    for (const ProtectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard takes a set, so any duplicates in a row's list would collapse.
        const QSet<QString> protectedPaths(c.protectedPaths.cbegin(), c.protectedPaths.cend());
        const ScanReport report =
            ProtectedFindings::apply(reportOf(c.finding), SafetyGuard(home.path(), protectedPaths));
        ASSERT_EQ(report.allItems().size(), 1);
        const CleanupItem& item = report.allItems().first();
        EXPECT_EQ(item.classification, c.expected);
        // When the class is unchanged the whole item must equal the input, so no fact or other
        // field may be added to it.
        if (c.expected == c.finding.classification) {
            EXPECT_EQ(item, c.finding);
            continue;
        }
        // Exactly one fact is appended after the ones the finding already had.
        ASSERT_EQ(item.explanation.facts.size(), c.finding.explanation.facts.size() + 1);
        EXPECT_EQ(item.explanation.facts.last().label(), s("Protected"));
        EXPECT_TRUE(item.explanation.facts.last().value().startsWith(s("inside a protected path: ")))
            << item.explanation.facts.last().value().toStdString();
        // With its only item protected, the report has nothing left to reclaim.
        EXPECT_EQ(report.reclaimableBytes(), 0u);
    }
}

} // namespace plenwick
