/*
 * Tests ProtectedSpec, which turns one home-relative location into a protected CleanupItem that is
 * measured and shown but has nothing to delete. item() takes the scan context, the module the item
 * belongs to and a presentation. likeCache adds last-modified and file-count facts and drops an
 * empty location, while bare shows no facts and keeps an empty location. Both give nothing for an
 * absent location or a cancelled scan.
 */
#include "Modules/ProtectedSpec.h"

#include "Modules/ScanContext.h"
#include "Support/HomePath.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

// The fields are the item identifier, the title, the home-relative location and the what-it-is
// text; the item's id is the module prefix joined to the identifier.
const ProtectedSpec sessions{QStringLiteral("claudeCodeSessions"), QStringLiteral("Claude Code session history"),
                             QStringLiteral(".claude/projects"), QStringLiteral("Your own work.")};

using Presentation = ProtectedSpec::Presentation;

TEST(ProtectedSpec, IsMeasuredAndShownButListsNothingToRemove)
{
    testkit::TempHome home;
    home.file(".claude/projects/one/transcript.jsonl", 6000);
    const QString location = home.abs(".claude/projects");
    const ScanContext context = ScanContext::fresh(home.path());

    // These properties must hold for both presentations alike.
    for (const Presentation presentation : {Presentation::likeCache, Presentation::bare}) {
        const std::optional<CleanupItem> item = sessions.item(context, ModuleID::ai, presentation);
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->id, QStringLiteral("ai.claudeCodeSessions"));
        EXPECT_EQ(item->moduleID, ModuleID::ai);
        EXPECT_EQ(item->storedTitle, QStringLiteral("Claude Code session history"));
        EXPECT_EQ(item->classification, Classification::protected_);
        // An empty delete list with no clears path means that cleaning this item cannot remove
        // anything.
        EXPECT_EQ(item->removal, RemovalStrategy::deletePaths({}));
        EXPECT_TRUE(item->pathIdentities.isEmpty());
        EXPECT_EQ(item->clears, std::nullopt);
        // The check uses at least 6000 because bytes() reports allocated size, which can exceed
        // the file's length.
        EXPECT_GE(item->bytes(), quint64(6000));
        EXPECT_EQ(item->explanation.storedWhatItIs, QStringLiteral("Your own work."));
        EXPECT_EQ(item->explanation.storedWhatHappensNext, QStringLiteral("Nothing is removed by Plenwick."));
        EXPECT_EQ(item->explanation.storedWhySuggested, std::nullopt);
        EXPECT_EQ(item->explanation.regeneratedBy, std::nullopt);
    }

    const CleanupItem likeCache = *sessions.item(context, ModuleID::ai, Presentation::likeCache);
    EXPECT_EQ(likeCache.storedDetail, HomePath::display(location));
    // Only likeCache adds facts, here the last-modified day and the file count of the single
    // transcript.
    EXPECT_EQ(likeCache.explanation.facts,
              QList<Fact>({Fact(QStringLiteral("Last modified"), QStringLiteral("today")),
                           Fact(QStringLiteral("Files"), QStringLiteral("1"))}));

    const CleanupItem bare = *sessions.item(context, ModuleID::ai, Presentation::bare);
    EXPECT_EQ(bare.storedDetail, HomePath::display(location));
    EXPECT_TRUE(bare.explanation.facts.isEmpty());
}

TEST(ProtectedSpec, AnEmptyLocationIsLeftOutOnlyWhenShownLikeACache)
{
    testkit::TempHome home;
    // A zero-byte file at the location makes it exist but measure as empty.
    home.file(".claude/projects", 0);
    const ScanContext context = ScanContext::fresh(home.path());

    EXPECT_EQ(sessions.item(context, ModuleID::ai, Presentation::likeCache), std::nullopt);
    const std::optional<CleanupItem> bare = sessions.item(context, ModuleID::ai, Presentation::bare);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->bytes(), quint64(0));
}

TEST(ProtectedSpec, AnAbsentLocationOrACancelledScanGivesNothing)
{
    testkit::TempHome home;
    for (const Presentation presentation : {Presentation::likeCache, Presentation::bare})
        EXPECT_EQ(sessions.item(ScanContext::fresh(home.path()), ModuleID::ai, presentation), std::nullopt);

    home.file(".claude/projects/a", 100);
    // The cancel callback always returns true, so the scan counts as cancelled before anything is
    // measured.
    const ScanContext cancelled = ScanContext::fresh(home.path(), [] { return true; });
    for (const Presentation presentation : {Presentation::likeCache, Presentation::bare})
        EXPECT_EQ(sessions.item(cancelled, ModuleID::ai, presentation), std::nullopt);
}

} // namespace
} // namespace plenwick
