/*
 * Checks how ProjectCleanup turns measured projects into cleanup offers, picks one way to rebuild
 * a set of removed folders, and lists the folders it vouches for. Small helpers build Project
 * values measured against the fixed clock kNow, so each project's age is an exact number of days.
 * A parameterized table pins which mix of age and audit confidence yields no offer, a review offer
 * or a safe offer. Other tests check every field of one offer, the wording of its explanation, the
 * offer order, how the home path is shortened, and that vouched folders pass SafetyGuard. Tests
 * that format ages or dates pin the time zone to UTC.
 */
#include "Projects/ProjectCleanup.h"

#include "Cleaning/SafetyGuard.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"

#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

using testkit::TempHome;
using testkit::TimeZoneScope;
using Confidence = ProjectSafety::Confidence;
using Weight = SafetySignal::Weight;

namespace {

using testkit::s;

// Every age in these tests is counted back from this instant, so 30 days ago falls exactly on a
// threshold and not a few hours either side of it.
const QDateTime kNow = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// Derives the other sizes from the allocated size: logical is half and the file count is one per
// 100 bytes. For the artifacts of 3000, 1000 and 2500 bytes in OfferCarriesEveryField, that gives
// 6500 allocated, 3250 logical and 30 + 10 + 25 = 65 files, which are the totals the test expects.
DirectoryMeasurement bytes(quint64 allocated)
{
    DirectoryMeasurement m;
    m.allocatedBytes = allocated;
    m.logicalBytes = allocated / 2;
    m.fileCount = qint64(allocated / 100);
    return m;
}

// Unless the caller passes one, the artifact comes back by running npm install, the command that
// most expected offers name.
ProjectArtifact artifact(const QString& path, const QString& name, ArtifactCategory category, quint64 size,
                         const Regeneration& regeneration = Regeneration::command(s("npm install")))
{
    return ProjectArtifact{path, name, category, bytes(size), regeneration};
}

// Git evidence for a repository with one remote, origin, and an upstream branch; the remote URL
// uses a reserved invalid domain. OfferCarriesEveryField starts from this value and then raises
// the unpushed, modified and stash fields.
GitState backedUp()
{
    GitState git(true, {s("origin")}, s("main"), s("origin/main"), 0, 0, 0, false);
    git.remoteURLs = {s("https://example.invalid/me/lantern.git")};
    return git;
}

// Wraps a confidence level, its signals and the git evidence into the audit that a Project
// carries; signals default to none.
ProjectSafety audit(Confidence confidence, const GitState& git = backedUp(), const QList<SafetySignal>& signals = {})
{
    return ProjectSafety(confidence, signals, git);
}

// A project at /work/lantern (outside any home used here) with one node_modules folder.
Project project(std::optional<qint64> daysAgo, std::optional<ProjectSafety> safety,
                QList<ProjectArtifact> artifacts = {artifact(s("/work/lantern/node_modules"), s("node_modules"),
                                                             ArtifactCategory::dependencies, 5000)},
                const QString& path = s("/work/lantern"))
{
    // An empty daysAgo leaves the last use unknown, and a negative one puts it in the future; the
    // table uses both to show that neither case yields an offer.
    std::optional<QDateTime> lastUsed;
    if (daysAgo)
        lastUsed = kNow.addDays(-*daysAgo);
    // The project's name is the last path segment, so /work/lantern is titled lantern. Its whole
    // measurement is fixed at 20000 bytes no matter which artifacts are passed.
    return Project(path, path.section(u'/', -1), {ProjectKind::node}, lastUsed, bytes(20000), artifacts, safety,
                   std::nullopt);
}

// One row of the offer table; what is the label gtest prints when the row fails.
struct OfferCase {
    const char* what;
    Project project;
    std::optional<Classification> expected; // none: no offer
};

// Lets gtest print a failing row by its label instead of dumping raw bytes.
std::ostream& operator<<(std::ostream& out, const OfferCase& c)
{
    return out << c.what;
}

// The fixture holds a UTC time-zone scope for the life of each parameterized test.
class Offers : public ::testing::TestWithParam<OfferCase> {
protected:
    TimeZoneScope zone{"UTC"};
};

TEST_P(Offers, QualifyAndClassifyByAgeAndAudit)
{
    const OfferCase c = GetParam();
    // /home/nobody is not a prefix of /work/lantern, so the detail keeps the full path.
    const QList<CleanupItem> offers = ProjectCleanup::items({c.project}, kNow, s("/home/nobody"));
    if (!c.expected) {
        EXPECT_TRUE(offers.isEmpty());
        return;
    }
    // ASSERT rather than EXPECT, so first() is never called on an empty list.
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers.first().classification, *c.expected);
}

// Rows sit in pairs on each side of a threshold. Without an audit, 29 days gives nothing and 30
// days gives review. With certain confidence, 30 to 89 days gives review and 90 days gives safe.
// Likely and unproven stay at review even at 400 days, and risky is never offered. An unknown or
// future last use gives no offer, and so does a project that has no artifacts, only source and
// history, or only rebuildable folders measuring 0 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, Offers,
    ::testing::Values(OfferCase{"no audit, 29 days", project(29, std::nullopt), std::nullopt},
                      OfferCase{"no audit, 30 days", project(30, std::nullopt), Classification::review},
                      OfferCase{"no audit, 200 days", project(200, std::nullopt), Classification::review},
                      OfferCase{"certain, 29 days", project(29, audit(Confidence::certain)), std::nullopt},
                      OfferCase{"certain, 30 days", project(30, audit(Confidence::certain)), Classification::review},
                      OfferCase{"certain, 89 days", project(89, audit(Confidence::certain)), Classification::review},
                      OfferCase{"certain, 90 days", project(90, audit(Confidence::certain)), Classification::safe},
                      OfferCase{"likely, 400 days", project(400, audit(Confidence::likely)), Classification::review},
                      OfferCase{"unproven, 90 days", project(90, audit(Confidence::unproven)), Classification::review},
                      OfferCase{"risky, 30 days", project(30, audit(Confidence::risky)), std::nullopt},
                      OfferCase{"risky, 400 days", project(400, audit(Confidence::risky)), std::nullopt},
                      OfferCase{"last use unknown", project(std::nullopt, audit(Confidence::certain)), std::nullopt},
                      OfferCase{"last use in the future", project(-3, std::nullopt), std::nullopt},
                      OfferCase{"no artifacts", project(120, std::nullopt, {}), std::nullopt},
                      OfferCase{"only source and history",
                                project(120, std::nullopt,
                                        {artifact(s("/work/lantern/.git"), s(".git"),
                                                  ArtifactCategory::sourceAndHistory, 9000)}),
                                std::nullopt},
                      OfferCase{"rebuildable folders of 0 bytes",
                                project(120, std::nullopt,
                                        {artifact(s("/work/lantern/node_modules"), s("node_modules"),
                                                  ArtifactCategory::dependencies, 0)}),
                                std::nullopt}));

// Checks one review offer end to end: its identity, detail text, removed paths, summed
// measurement, explanation sentences and facts.
TEST(ProjectCleanupTests, OfferCarriesEveryField)
{
    TimeZoneScope zone("UTC");
    TempHome home;
    // The folders are real ones under a temporary home, so the detail can abbreviate the home to ~
    // and the offer can record identities for the removed paths.
    const QString root = home.dir(s("Projects/lantern"));
    const QString modules = home.dir(s("Projects/lantern/node_modules"));
    const QString nested = home.dir(s("Projects/lantern/packages/ui/node_modules"));
    const QString dist = home.dir(s("Projects/lantern/dist"));
    ProjectArtifact first = artifact(modules, s("node_modules"), ArtifactCategory::dependencies, 3000);
    // The unreadable path and the deduplicated byte count set on this one artifact must show up
    // unchanged in the offer's combined measurement.
    first.measurement.unreadablePaths = {modules + s("/locked")};
    first.measurement.deduplicatedBytes = 7;
    // The .git entry is source and history: it is left out of the removal, the detail and the
    // removed size. Two folders share the name node_modules, so the detail reads node_modules ×2.
    const QList<ProjectArtifact> artifacts{
        first,
        artifact(root + s("/.git"), s(".git"), ArtifactCategory::sourceAndHistory, 4000),
        artifact(nested, s("node_modules"), ArtifactCategory::dependencies, 1000),
        artifact(dist, s("dist"), ArtifactCategory::build, 2500, Regeneration::command(s("npm run build"))),
    };
    GitState git = backedUp();
    git.unpushedCommits = 2;
    git.modifiedFiles = 3;
    git.hasStashes = true;
    const QList<SafetySignal> signals{SafetySignal(Weight::reassuring, s("fine")),
                                      SafetySignal(Weight::caution, s("first worry")),
                                      SafetySignal(Weight::caution, s("second worry"))};
    Project p = project(120, audit(Confidence::likely, git, signals), artifacts, root);
    // The kept size is this total minus the removed bytes, 20000 − 6500 = 13500, which is the
    // figure the explanation and facts expect.
    p.measurement = bytes(20000);

    const QList<CleanupItem> offers = ProjectCleanup::items({p}, kNow, home.path());
    ASSERT_EQ(offers.size(), 1);
    const CleanupItem& item = offers.first();
    // The identifier is projects. followed by the project path, so two projects never share an id.
    EXPECT_EQ(item.id, s("projects.") + root);
    EXPECT_EQ(item.moduleID, ModuleID::projects);
    EXPECT_EQ(item.title(), s("lantern"));
    EXPECT_EQ(item.detail(), s("~/Projects/lantern · node_modules ×2, dist"));
    EXPECT_EQ(item.classification, Classification::review);
    EXPECT_EQ(item.projectPath, std::optional<QString>(root));
    EXPECT_EQ(item.clears, std::nullopt);
    // Only the three rebuildable folders are removed, in artifact order. The root and its .git
    // folder are not among them.
    EXPECT_EQ(item.removal.affectedPaths(), (QStringList{modules, nested, dist}));
    // One identity is recorded for each affected path.
    EXPECT_EQ(item.pathIdentities.size(), 3);

    const DirectoryMeasurement& m = item.measurement;
    EXPECT_EQ(m.source, DirectoryMeasurement::Source::measured);
    // 3000 + 1000 + 2500; the 4000-byte .git artifact is not counted.
    EXPECT_EQ(m.allocatedBytes, 6500u);
    EXPECT_EQ(m.logicalBytes, 3250u);
    EXPECT_EQ(m.fileCount, 65);
    EXPECT_EQ(m.directoryCount, 0);
    EXPECT_EQ(m.deduplicatedBytes, 7u);
    // The newest modification date is taken from the project's last use. The oldest stays unknown
    // because no artifact supplies one.
    EXPECT_EQ(m.newestModified, p.lastUsed);
    EXPECT_EQ(m.oldestModified, std::nullopt);
    EXPECT_EQ(m.unreadablePaths, QStringList{modules + s("/locked")});
    EXPECT_TRUE(m.otherVolumePaths.isEmpty());

    const Explanation& e = item.explanation;
    // Sizes are summed per name: node_modules 3000 + 1000 = 4000 is shown as 4.0 KB, and dist 2500
    // as 2.5 KB.
    EXPECT_EQ(e.whatItIs(),
              CoreStrings::localizedf(s("Generated directories inside %@: %@. Every one of them is produced by a "
                                        "tool from files that stay exactly where they are."),
                                      s("lantern"), s("node_modules ×2 (4.0 KB), dist (2.5 KB)")));
    // For a review offer the next step joins three sentences with spaces: the age; the caution
    // signals, joined with "; " while the reassuring one is left out; and the source bytes that
    // stay on disk.
    EXPECT_EQ(
        e.whatHappensNext(),
        CoreStrings::localizedf(
            s("You last touched this project %@. Opening it again means waiting for an install or a build."),
            Plural::daysAgo(120))
            + u' ' + CoreStrings::localizedf(s("Before you agree: %@."), s("first worry; second worry")) + u' '
            + CoreStrings::localizedf(s("Your source files and full git history are untouched — %@ stays on disk."),
                                      ByteFormat::short_(13500)));
    // The sentence compares the 120-day age with the 30-day wait and states the 6500 bytes
    // removed.
    EXPECT_EQ(e.whySuggested(),
              CoreStrings::localizedf(
                  s("It has not been touched in %@, which is past the %@ Plenwick waits before offering a "
                    "project. Only generated output is listed — %@ of it — and a named command rebuilds "
                    "every part."),
                  Plural::days(120), Plural::days(30), ByteFormat::short_(6500)));
    // The dependency command wins over dist's npm run build, and both node_modules folders need
    // the same command, so npm install appears only once.
    EXPECT_EQ(e.regeneratedBy, Regeneration::command(s("npm install")));
    // Facts come in a fixed order. The stash fact appears here because hasStashes is true;
    // FactsFollowTheGitEvidence shows a list of six without it.
    const QList<Fact> expectedFacts{Fact(s("Last touched"), p.relativeAge(kNow)),
                                    Fact(s("Remote"), s("origin")),
                                    Fact(s("Unpushed commits"), s("2")),
                                    Fact(s("Uncommitted changes"), s("3")),
                                    Fact(s("Stashes"), s("present")),
                                    Fact(s("Source and history kept"), ByteFormat::short_(13500)),
                                    Fact(s("Removing"), s("node_modules ×2, dist"))};
    EXPECT_EQ(e.facts, expectedFacts);
}

// A safe offer (certain confidence, 90 days) says nothing happens until the project is reopened.
TEST(ProjectCleanupTests, SafeOfferPromisesNothingUntilReopened)
{
    TimeZoneScope zone("UTC");
    const QList<CleanupItem> offers =
        ProjectCleanup::items({project(90, audit(Confidence::certain))}, kNow, s("/home/nobody"));
    ASSERT_EQ(offers.size(), 1);
    // The home /home/nobody does not contain the project, so the path is shown in full.
    EXPECT_EQ(offers.first().detail(), s("/work/lantern · node_modules"));
    EXPECT_TRUE(offers.first().explanation.whatHappensNext().startsWith(CoreStrings::localizedf(
        s("Nothing, until you open %@ again. When you do, one install or build command puts it back."), s("lantern"))));
    // The audit has no signals, so no caution sentence is added to the next-step text.
    EXPECT_FALSE(offers.first().explanation.whatHappensNext().contains(
        CoreStrings::localizedf(s("Before you agree: %@."), s(""))));
}

TEST(ProjectCleanupTests, FactsFollowTheGitEvidence)
{
    TimeZoneScope zone("UTC");
    // value(0) yields a default item when nothing is offered, so a missing offer shows up as an
    // empty list rather than a crash.
    const auto factsOf = [](const std::optional<ProjectSafety>& safety) {
        const QList<CleanupItem> offers = ProjectCleanup::items({project(60, safety)}, kNow, s("/home/nobody"));
        QStringList labels;
        for (const Fact& fact : offers.value(0).explanation.facts)
            labels.append(fact.storedLabel + u'=' + fact.storedValue);
        return labels;
    };
    GitState noRemote(true, {}, s("main"), std::nullopt, 0, 0, 0, false);
    const QStringList withoutRemote = factsOf(audit(Confidence::unproven, noRemote));
    // mid(1, 3) skips the leading Last touched fact. With no remote, the Remote fact reads none
    // and both counts still appear.
    EXPECT_EQ(withoutRemote.mid(1, 3),
              (QStringList{s("Remote=none"), s("Unpushed commits=0"), s("Uncommitted changes=0")}));
    // Six facts: last touched, remote, two counts, source kept and removing. There is no stash
    // fact because that flag is false here.
    EXPECT_EQ(withoutRemote.size(), 6);

    // Outside a repository a single Version control=none fact replaces the remote and count facts,
    // leaving four.
    const QStringList notRepository = factsOf(audit(Confidence::unproven, GitState::notARepository()));
    ASSERT_EQ(notRepository.size(), 4);
    EXPECT_EQ(notRepository.at(1), s("Version control=none"));

    // Without an audit only the last-touched, source-kept and removing facts remain.
    const QStringList unaudited = factsOf(std::nullopt);
    ASSERT_EQ(unaudited.size(), 3);
    EXPECT_TRUE(unaudited.at(1).startsWith(s("Source and history kept=")));
}

// Five build folders of 5000, 4000, 3000, 2000 and 1000 bytes. What-it-is names only the four
// largest, so .next at 2000 bytes is shown as 2.0 KB and target is dropped. The detail and the
// Removing fact still list all five.
TEST(ProjectCleanupTests, WhatItIsNamesTheFourLargestGroups)
{
    TimeZoneScope zone("UTC");
    QList<ProjectArtifact> artifacts;
    const char* names[] = {"node_modules", "dist", "build", ".next", "target"};
    quint64 size = 5000;
    for (const char* name : names) {
        artifacts.append(artifact(s("/work/lantern/") + s(name), s(name), ArtifactCategory::build, size));
        size -= 1000;
    }
    const QList<CleanupItem> offers =
        ProjectCleanup::items({project(60, std::nullopt, artifacts)}, kNow, s("/home/nobody"));
    ASSERT_EQ(offers.size(), 1);
    const QString whatItIs = offers.first().explanation.whatItIs();
    EXPECT_TRUE(whatItIs.contains(s(".next (2.0 KB)")));
    EXPECT_FALSE(whatItIs.contains(s("target")));
    EXPECT_EQ(offers.first().detail(), s("/work/lantern · node_modules, dist, build, .next, target"));
    EXPECT_EQ(offers.first().explanation.facts.last().storedValue, s("node_modules, dist, build, .next, target"));
}

// A set of artifacts paired with the way back primaryRegeneration should pick for them, or none.
struct RegenerationCase {
    const char* what;
    QList<ProjectArtifact> artifacts;
    std::optional<Regeneration> expected;
};

std::ostream& operator<<(std::ostream& out, const RegenerationCase& c)
{
    return out << c.what;
}

// Has no fixture state; every row is a pure call on a list of artifacts.
class PrimaryRegeneration : public ::testing::TestWithParam<RegenerationCase> {};

TEST_P(PrimaryRegeneration, PrefersDependencyCommands)
{
    EXPECT_EQ(ProjectCleanup::primaryRegeneration(GetParam().artifacts), GetParam().expected);
}

// An action, not a command: something the user does by hand.
const Regeneration kOpen = Regeneration::action(s("Open the project in Xcode"));

// The rows trace the rule. Dependency commands are merged without repeats and joined with " && ",
// the larger folder first. Pods at 300 comes before node_modules at 100, and dist's 900 bytes are
// ignored because dependencies exist. Equal sizes keep the artifact order. Only when no dependency
// command exists does the largest folder's own way back win: DerivedData's action at 700 bytes, or
// target's cargo build, since vendor comes back only by an action.
INSTANTIATE_TEST_SUITE_P(
    Table, PrimaryRegeneration,
    ::testing::Values(
        RegenerationCase{"none", {}, std::nullopt},
        RegenerationCase{"the same command once",
                         {artifact(s("/p/a/node_modules"), s("node_modules"), ArtifactCategory::dependencies, 100),
                          artifact(s("/p/b/node_modules"), s("node_modules"), ArtifactCategory::dependencies, 300)},
                         Regeneration::command(s("npm install"))},
        RegenerationCase{"two commands, the larger folder's first",
                         {artifact(s("/p/node_modules"), s("node_modules"), ArtifactCategory::dependencies, 100),
                          artifact(s("/p/Pods"), s("Pods"), ArtifactCategory::dependencies, 300,
                                   Regeneration::command(s("pod install"))),
                          artifact(s("/p/dist"), s("dist"), ArtifactCategory::build, 900,
                                   Regeneration::command(s("npm run build")))},
                         Regeneration::command(s("pod install && npm install"))},
        RegenerationCase{"equal sizes keep artifact order",
                         {artifact(s("/p/node_modules"), s("node_modules"), ArtifactCategory::dependencies, 100),
                          artifact(s("/p/Pods"), s("Pods"), ArtifactCategory::dependencies, 100,
                                   Regeneration::command(s("pod install")))},
                         Regeneration::command(s("npm install && pod install"))},
        RegenerationCase{"all build output: the largest folder's way back",
                         {artifact(s("/p/dist"), s("dist"), ArtifactCategory::build, 100,
                                   Regeneration::command(s("npm run build"))),
                          artifact(s("/p/DerivedData"), s("DerivedData"), ArtifactCategory::build, 700, kOpen)},
                         kOpen},
        RegenerationCase{"dependencies that come back by an action",
                         {artifact(s("/p/vendor"), s("vendor"), ArtifactCategory::dependencies, 100, kOpen),
                          artifact(s("/p/target"), s("target"), ArtifactCategory::build, 700,
                                   Regeneration::command(s("cargo build")))},
                         Regeneration::command(s("cargo build"))}));

// Offers are sorted by size, largest first, with ties kept in input order, and the same input
// always gives an equal result.
TEST(ProjectCleanupTests, LargestFirstAndEqualSizesKeepTheGivenOrder)
{
    TimeZoneScope zone("UTC");
    const auto one = [](const char* name, quint64 size) {
        const QString path = s("/work/") + s(name);
        return project(60, std::nullopt,
                       {artifact(path + s("/node_modules"), s("node_modules"), ArtifactCategory::dependencies, size)},
                       path);
    };
    // first and second both measure 500 and must keep this relative order.
    const QList<Project> projects{one("small", 100), one("first", 500), one("big", 900), one("second", 500)};
    QStringList titles;
    for (const CleanupItem& item : ProjectCleanup::items(projects, kNow, s("/home/nobody")))
        titles.append(item.storedTitle);
    EXPECT_EQ(titles, (QStringList{s("big"), s("first"), s("second"), s("small")}));
    // Two calls on the same input must produce equal lists, so nothing in an offer depends on
    // hashing or timing.
    EXPECT_EQ(ProjectCleanup::items(projects, kNow, s("/home/nobody")),
              ProjectCleanup::items(projects, kNow, s("/home/nobody")));
}

// The home /home/al is a text prefix of /home/alice but does not end at a folder boundary, so no ~
// is put in.
TEST(ProjectCleanupTests, HomeIsShortenedOnlyAtAFolderBoundary)
{
    TimeZoneScope zone("UTC");
    const Project p =
        project(60, std::nullopt, {artifact(s("/home/alice/x/dist"), s("dist"), ArtifactCategory::build, 10)},
                s("/home/alice/x"));
    EXPECT_EQ(ProjectCleanup::items({p}, kNow, s("/home/al")).value(0).detail(), s("/home/alice/x · dist"));
    EXPECT_EQ(ProjectCleanup::items({p}, kNow, s("/home/alice")).value(0).detail(), s("~/x · dist"));
}

// Vouching ignores the offer rules. A risky project used today still vouches for its node_modules,
// and a project with no known last use vouches for a 0-byte target. Only source and history, such
// as .git, are left out.
TEST(ProjectCleanupTests, VouchedPathsAreEveryRebuildableFolder)
{
    EXPECT_TRUE(ProjectCleanup::vouchedPaths({}).isEmpty());
    const QList<Project> projects{
        project(0, audit(Confidence::risky)),
        project(std::nullopt, std::nullopt,
                {artifact(s("/work/b/.git"), s(".git"), ArtifactCategory::sourceAndHistory, 100),
                 artifact(s("/work/b/target"), s("target"), ArtifactCategory::build, 0)},
                s("/work/b")),
    };
    EXPECT_EQ(ProjectCleanup::vouchedPaths(projects),
              (QSet<QString>{s("/work/lantern/node_modules"), s("/work/b/target")}));
}

TEST(ProjectCleanupTests, VouchedFoldersPassTheRemovalGuard)
{
    TempHome home;
    const QString root = home.dir(s("Documents/site"));
    const QString modules = home.dir(s("Documents/site/node_modules"));
    const QString source = home.dir(s("Documents/site/src"));
    const Project p =
        project(1, std::nullopt, {artifact(modules, s("node_modules"), ArtifactCategory::dependencies, 10)}, root);
    // The guard gets the home, an empty second list and the vouched set, so only the vouched
    // node_modules can be allowed.
    const SafetyGuard guard(home.path(), {}, ProjectCleanup::vouchedPaths({p}));
    EXPECT_TRUE(guard.verdictForDeleting(modules).isAllowed());
    // src sits inside the same project but was never vouched, so deleting it is refused.
    EXPECT_FALSE(guard.verdictForDeleting(source).isAllowed());
}

} // namespace
} // namespace plenwick
