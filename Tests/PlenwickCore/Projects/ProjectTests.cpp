#include "Projects/Project.h"
#include "Projects/ProjectCleanup.h"
#include "Projects/ProjectRelations.h"

#include "Support/CoreStrings.h"
#include "Support/LanguageOverride.h"
#include "Support/NamesNearMarkers.h"
#include "Support/PathCodec.h"
#include "Support/TestKit.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

ProjectArtifact artifact(const QString& path, const QString& name, quint64 bytes,
                         ArtifactCategory category = ArtifactCategory::dependencies)
{
    DirectoryMeasurement measurement;
    measurement.allocatedBytes = bytes;
    return ProjectArtifact{path, name, category, measurement, Regeneration::command(QStringLiteral("npm install"))};
}

Project project(quint64 total, const QList<ProjectArtifact>& artifacts, const std::optional<QDateTime>& lastUsed = {})
{
    DirectoryMeasurement measurement;
    measurement.allocatedBytes = total;
    return Project(QStringLiteral("/p/app"), QStringLiteral("app"), {ProjectKind::node}, lastUsed, measurement,
                   artifacts, std::nullopt, QStringLiteral("@acme/app"));
}

TEST(Project, GroupsArtifactsByNameLargestFirst)
{
    const Project p = project(2000,
                              {artifact("/p/app/a/node_modules", "node_modules", 100),
                               artifact("/p/app/.build", ".build", 250, ArtifactCategory::build),
                               artifact("/p/app/b/node_modules", "node_modules", 300)});
    const QList<ArtifactGroup> groups = p.artifactGroups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].name, QStringLiteral("node_modules"));
    EXPECT_EQ(groups[0].count, 2);
    EXPECT_EQ(groups[0].bytes, 400U);
    EXPECT_EQ(groups[0].paths, QStringList({"/p/app/a/node_modules", "/p/app/b/node_modules"}));
    EXPECT_EQ(groups[0].label(), QStringLiteral("node_modules \u00D72"));
    EXPECT_EQ(groups[1].label(), QStringLiteral(".build"));
    EXPECT_EQ(p.rebuildableBytes(), 650U);
    EXPECT_EQ(p.keptBytes(), 1350U);
    EXPECT_EQ(p.declaredName, QStringLiteral("@acme/app"));
}

TEST(Project, SourceAndHistoryIsNeverRebuildableAndKeptBytesNeverWrap)
{
    const Project p = project(100,
                              {artifact("/p/app/x", "x", 500, ArtifactCategory::sourceAndHistory),
                               artifact("/p/app/node_modules", "node_modules", 300)});
    EXPECT_EQ(p.rebuildableBytes(), 300U);
    EXPECT_EQ(p.keptBytes(), 0U);
    EXPECT_EQ(p.artifactGroups().size(), 2);
    EXPECT_EQ(ProjectCleanup::vouchedPaths({p}), QSet<QString>({"/p/app/node_modules"}));
    EXPECT_EQ(project(10, {}).keptBytes(), 10U);
}

TEST(Project, AgesAreWholeCalendarDays)
{
    testkit::TimeZoneScope zone("UTC");
    testkit::LanguageOverride language(QStringLiteral("en"));
    const QDateTime now(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(project(1, {}).daysSinceUse(now), std::nullopt);
    EXPECT_FALSE(project(1, {}).isDormant(now));
    EXPECT_EQ(project(1, {}).relativeAge(now), QStringLiteral("unknown"));
    EXPECT_EQ(project(1, {}, now.addSecs(-23 * 3600)).daysSinceUse(now), 0);
    EXPECT_EQ(project(1, {}, now.addDays(2)).daysSinceUse(now), -2);
    EXPECT_EQ(project(1, {}, now.addDays(2)).relativeAge(now), QStringLiteral("today"));
    EXPECT_FALSE(project(1, {}, now.addDays(-89)).isDormant(now));
    EXPECT_EQ(project(1, {}, now.addDays(-89)).relativeAge(now), QStringLiteral("2 months ago"));
    EXPECT_TRUE(project(1, {}, now.addDays(-90)).isDormant(now));
    EXPECT_EQ(project(1, {}, now.addDays(-90)).relativeAge(now), QStringLiteral("3 months ago"));
}

TEST(ProjectKind, MarkersMatchNamesOrEndings)
{
    EXPECT_TRUE(matchesMarker(ProjectKind::xcode, QStringLiteral("App.xcodeproj")));
    EXPECT_TRUE(matchesMarker(ProjectKind::terraform, QStringLiteral("infra.tf")));
    EXPECT_FALSE(matchesMarker(ProjectKind::terraform, QStringLiteral("Main.TF")));
    EXPECT_TRUE(matchesMarker(ProjectKind::java, QStringLiteral("build.gradle.kts")));
    EXPECT_FALSE(matchesMarker(ProjectKind::node, QStringLiteral("my-package.json")));
    EXPECT_EQ(fromRaw<ProjectKind>(QStringLiteral("Node")), std::nullopt);
    EXPECT_EQ(fromRaw<ProjectKind>(QStringLiteral("node")), ProjectKind::node);
    EXPECT_EQ(allCases<ProjectKind>().size(), 11);
    EXPECT_EQ(fromRaw<ArtifactCategory>(QStringLiteral("sourceAndHistory")), ArtifactCategory::sourceAndHistory);
}

// ".git" is a whole name like "Package.swift"; only a kind's marker that begins with "." is an
// ending. A bare clone "x.git" makes no project, whatever the road asks.
TEST(ProjectKind, GitIsAWholeNameAndOnlyAKindsMarkerAnEnding)
{
    for (const testkit::NameNearMarkers& near : testkit::namesNearMarkers()) {
        SCOPED_TRACE(testkit::describe(near));
        const QString name = QLatin1String(near.name);
        EXPECT_EQ(isProjectMarker(PathCodec::encode(name)), near.project);
        EXPECT_EQ(holdsProjectMarker({QStringLiteral("notes.txt"), name}), near.project);
        QList<ProjectKind> kinds;
        for (const ProjectKind kind : allCases<ProjectKind>()) {
            if (matchesMarker(kind, name))
                kinds.append(kind);
        }
        EXPECT_EQ(kinds, near.kinds);
    }
}

TEST(ProjectSafety, SplitsConcernsFromReassuranceInStoredOrder)
{
    using W = SafetySignal::Weight;
    const ProjectSafety safety(ProjectSafety::Confidence::unproven,
                               {SafetySignal(W::reassuring, "r1"), SafetySignal(W::blocking, "b1"),
                                SafetySignal(W::caution, "c1"), SafetySignal(W::reassuring, "r2"),
                                SafetySignal(W::caution, "c2")},
                               GitState::notARepository());
    EXPECT_EQ(safety.concerns(),
              QList<SafetySignal>(
                  {SafetySignal(W::blocking, "b1"), SafetySignal(W::caution, "c1"), SafetySignal(W::caution, "c2")}));
    EXPECT_EQ(safety.reassuring(),
              QList<SafetySignal>({SafetySignal(W::reassuring, "r1"), SafetySignal(W::reassuring, "r2")}));
    EXPECT_EQ(safety.headline(), CoreStrings::localized(QStringLiteral("Plenwick cannot prove this is reproducible")));
    EXPECT_LT(ProjectSafety::Confidence::certain, ProjectSafety::Confidence::risky);
}

TEST(GitState, IsFullyBackedUpOnlyWithNothingLocalOnly)
{
    GitState clean(true, {"origin"}, QStringLiteral("main"), QStringLiteral("origin/main"), 0, 0, 0, false);
    EXPECT_TRUE(clean.isFullyBackedUp());
    GitState stashed = clean;
    stashed.hasStashes = true;
    EXPECT_FALSE(stashed.isFullyBackedUp());
    GitState incomplete = clean;
    incomplete.inspectionComplete = false;
    EXPECT_FALSE(incomplete.isFullyBackedUp());
    EXPECT_FALSE(GitState::notARepository().isRepository);
    EXPECT_TRUE(GitState::notARepository().inspectionComplete);
    EXPECT_FALSE(GitState::notARepository().hasRemote());
}

TEST(Worktree, RemovalCommandAndSpentState)
{
    Worktree worktree{
        QStringLiteral("/w/feature x"), QStringLiteral("feature"), false, std::nullopt, std::nullopt, 0, 0, 0, true};
    EXPECT_TRUE(worktree.isSpent());
    EXPECT_EQ(worktree.removalCommand(), QStringLiteral("git worktree remove '/w/feature x'"));
    worktree.isLocked = true;
    EXPECT_FALSE(worktree.isSpent());
    worktree.prunableReason = QStringLiteral("gitdir file points to non-existent location");
    EXPECT_EQ(worktree.removalCommand(), QStringLiteral("git worktree prune"));
    EXPECT_EQ(worktree.daysSinceUse(QDateTime::currentDateTimeUtc()), std::nullopt);
}

TEST(ProjectRelation, HeadlineSaysWhetherTheRelationIsProven)
{
    const ProjectRelation proven{"/p/b", "b", {ProjectRelation::Basis::Kind::sharedRemote, "host/o/r"}};
    const ProjectRelation possible{"/p/c", "c", {ProjectRelation::Basis::Kind::hasVariant, "c"}};
    EXPECT_TRUE(proven.isProven());
    EXPECT_EQ(proven.headline(), CoreStrings::localized(QStringLiteral("Same repository")));
    EXPECT_EQ(possible.headline(), CoreStrings::localized(QStringLiteral("Possibly related")));
    const ProjectRelation::Basis variant{ProjectRelation::Basis::Kind::variantOf, "c"};
    EXPECT_EQ(possible.basis.rank(), variant.rank());
}

} // namespace
} // namespace plenwick
