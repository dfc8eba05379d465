/*
 * Tests for ProjectAuditor::audit, which weighs a project's git state, its generated folders and
 * its top-level files, and returns an ordered list of weighted signals, a confidence and the git
 * state. The main test is driven by a table. Each row writes files into a temporary project folder
 * and builds fake artifacts with modification times and an ignored-path set. It then compares the
 * exact sequence of (weight, text) pairs and the confidence. Two more tests cover a folder that
 * cannot be listed and check that the detector's dependency folder names match the auditor's
 * lockfile table.
 */
#include "Projects/ProjectAuditor.h"

#include "Projects/ProjectDetector.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"

#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

using testkit::TempHome;
using Weight = SafetySignal::Weight;
using Confidence = ProjectSafety::Confidence;

namespace {

using testkit::s;

// A fixed clock, passed to audit, keeps the recent-write checks deterministic. Each artifact's
// newest write is kNow minus its secondsAgo. The rows put the recent boundary at 600 seconds: 599
// counts as recent and 600 does not.
const QDateTime kNow = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// The defaults describe an ignored dependencies folder last written an hour ago. Because this is
// an aggregate, a row can override the trailing fields in order, for example category, then age,
// then ignored.
struct ArtifactSpec {
    const char* relative; // below the project folder
    const char* name;
    ArtifactCategory category = ArtifactCategory::dependencies;
    // With nullopt, newestModified is left unset, which the rows show adds no signal. A negative
    // value puts the write after kNow, and the rows expect that to count as recent.
    std::optional<qint64> secondsAgo = 3600; // newest modification before now
    // When true, the artifact's full path goes into the ignored set handed to audit. When false,
    // the folder is reported as not confirmed ignored.
    bool ignored = true;
};

// A repository whose only remote is origin, on main tracking origin/main, with zero unpushed,
// modified and untracked counts and no stashes. In the rows it yields the "matches origin"
// reassurance.
GitState backedUp()
{
    GitState git(true, {s("origin")}, s("main"), s("origin/main"), 0, 0, 0, false);
    return git;
}

// A repository in step with its remote whose content filters the inspection did not run.
GitState unrunFilters()
{
    // Everything else matches backedUp, so the only change the audit can react to is the skipped
    // filters.
    GitState git = backedUp();
    git.skippedFilters = true;
    return git;
}

// The counts follow the GitState constructor order: unpushed, modified, untracked, stashes.
// localOnlyCommits is not a constructor argument, so it is set afterwards. Passing nullopt for
// both branch and upstream models the detached checkout row.
GitState withRemote(qint64 unpushed, qint64 modified, qint64 untracked, bool stashes, qint64 localOnly = 0,
                    std::optional<QString> branch = s("main"), std::optional<QString> upstream = s("origin/main"))
{
    GitState git(true, {s("origin")}, branch, upstream, unpushed, modified, untracked, stashes);
    git.localOnlyCommits = localOnly;
    return git;
}

// One row of the table. expected lists the signals in the exact order audit must emit them, so any
// change to signal order breaks these rows.
struct AuditCase {
    const char* what;
    GitState git;
    std::vector<ArtifactSpec> artifacts;
    // Each entry is written as a file containing "x" under p/. Only the names matter, and they are
    // matched case-sensitively against the lockfile table.
    std::vector<const char*> files; // top-level entries of the project folder
    std::vector<std::pair<Weight, QString>> expected;
    Confidence confidence;
};

// gtest prints a failing parameter with this operator, so a failure shows the row's label instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const AuditCase& c)
{
    return out << c.what;
}

// These texts are compared verbatim with SafetySignal::storedText, so any change of wording in the
// auditor has to be made here as well.
const QString kIgnored = s("Every directory to be removed is in .gitignore");
const QString kFiltersNotRun =
    s("Git filters this repository defines were not run, so a change only they would show may be missing");
const QString kNoRemote = s("No git remote — the only copy of this work is on this Mac");
const QString kNotRepo = s("Not a git repository — nothing here is backed up by version control");
const QString kRecent =
    s("Something wrote to this project in the last few minutes — a build or dev server is probably running");
const QString kIncomplete = s("Git inspection could not finish — scan again before cleaning this project");
const QString kStashes = s("There are stashed changes, which exist only on this Mac");

// Builds the expected sentence by filling the two %@ placeholders in order: first the lockfile
// name, then the folder name.
QString pins(const char* lockfile, const char* folder)
{
    return CoreStrings::localizedf(s("%@ pins every version %@ would reinstall"), s(lockfile), s(folder));
}
QString noLockfile(const char* folder)
{
    return CoreStrings::localizedf(
        s("No lockfile for %@ — reinstalling gives you current versions, not the ones you had"), s(folder));
}
QString matches(const char* remotes)
{
    return CoreStrings::localizedf(s("Current branch matches the locally recorded upstream on %@"), s(remotes));
}
// names is the already-joined list, such as "build, node_modules". plural picks the "contain …
// are" form, and the rows use it only when two distinct names are listed.
QString notIgnored(const char* names, bool plural)
{
    return CoreStrings::localizedf(
        plural ? s("%@ contain tracked files or are not confirmed ignored by Git; cleanup is blocked")
               : s("%@ contains tracked files or is not confirmed ignored by Git; cleanup is blocked"),
        s(names));
}

// Shows that an untracked count is still reported when there is no repository. It appears as a
// caution ahead of the not-a-repository caution.
GitState notARepositoryWithUntracked()
{
    GitState git = GitState::notARepository();
    git.untrackedFiles = 4;
    return git;
}

// Otherwise backed up. The rows show that the blocking incomplete signal replaces the "matches"
// reassurance and comes first.
GitState incomplete()
{
    GitState git = backedUp();
    git.inspectionComplete = false;
    return git;
}

// The "matches" sentence lists remotes in their given order, joined with ", ", giving "origin,
// backup".
GitState twoRemotes()
{
    GitState git = backedUp();
    git.remotes = {s("origin"), s("backup")};
    return git;
}

} // namespace

class Audit : public ::testing::TestWithParam<AuditCase> {};

TEST_P(Audit, WeighsTheEvidence)
{
    const AuditCase c = GetParam();
    // TempHome provides a scratch home directory. The project lives in its subfolder p.
    TempHome home;
    const QString folder = home.dir(s("p"));
    for (const char* file : c.files)
        home.write(s("p/") + s(file), "x");

    QList<ProjectArtifact> artifacts;
    QSet<QString> ignored;
    for (const ArtifactSpec& spec : c.artifacts) {
        DirectoryMeasurement m;
        // Every artifact gets the same size and regeneration command, so only its path, name,
        // category, age and ignored status can vary between rows.
        m.allocatedBytes = 4096;
        if (spec.secondsAgo)
            m.newestModified = kNow.addSecs(-*spec.secondsAgo);
        // The ignored set is keyed by the same full path the artifact carries. A relative path
        // such as "web/node_modules" becomes folder/web/node_modules.
        const QString path = folder + u'/' + s(spec.relative);
        artifacts.append(
            ProjectArtifact{path, s(spec.name), spec.category, m, Regeneration::command(s("npm install"))});
        if (spec.ignored)
            ignored.insert(path);
    }
    // The other project fields are empty, nullopt or a zero measurement, so only the folder
    // contents and the artifacts can feed the audit.
    const Project project(folder, s("p"), {}, std::nullopt, DirectoryMeasurement{}, artifacts, std::nullopt,
                          std::nullopt);

    const ProjectSafety safety = ProjectAuditor::audit(project, c.git, ignored, kNow);
    std::vector<std::pair<Weight, QString>> got;
    // Weight and text are collected as pairs, so a wrong order, a wrong weight or a changed
    // sentence all fail the same comparison.
    for (const SafetySignal& signal : safety.signals)
        got.emplace_back(signal.weight, signal.storedText);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(safety.confidence, c.confidence);
    // The audit must hand back the git state it was given, unchanged.
    EXPECT_EQ(safety.git, c.git);
}

// Across the rows, any blocking signal makes the confidence risky. A caution makes it likely, or
// unproven when there is no repository or no remote. Only reassurance gives certain. Repeated
// folder names are reported once and sorted. sourceAndHistory folders are never checked. With no
// remote, modified files and stashes are not reported. Lockfiles are chosen in table order, not
// folder order, so package-lock.json wins over yarn.lock. A go.mod does not pin vendor. The newest
// write of any generated folder counts, wherever it appears in the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, Audit,
    ::testing::Values(
        AuditCase{"fully backed up, ignored, pinned",
                  backedUp(),
                  {{"node_modules", "node_modules"}},
                  {"package-lock.json"},
                  {{Weight::reassuring, matches("origin")},
                   {Weight::reassuring, kIgnored},
                   {Weight::reassuring, pins("package-lock.json", "node_modules")}},
                  Confidence::certain},
        AuditCase{"not confirmed ignored",
                  backedUp(),
                  {{"node_modules", "node_modules", ArtifactCategory::dependencies, 3600, false}},
                  {"package-lock.json"},
                  {{Weight::reassuring, matches("origin")},
                   {Weight::blocking, notIgnored("node_modules", false)},
                   {Weight::reassuring, pins("package-lock.json", "node_modules")}},
                  Confidence::risky},
        AuditCase{"same name twice is named once",
                  backedUp(),
                  {{"node_modules", "node_modules", ArtifactCategory::dependencies, 3600, false},
                   {"web/node_modules", "node_modules", ArtifactCategory::dependencies, 3600, false}},
                  {"yarn.lock"},
                  {{Weight::reassuring, matches("origin")},
                   {Weight::blocking, notIgnored("node_modules", false)},
                   {Weight::reassuring, pins("yarn.lock", "node_modules")}},
                  Confidence::risky},
        AuditCase{"two names sorted, plural sentence",
                  backedUp(),
                  {{"node_modules", "node_modules", ArtifactCategory::dependencies, 3600, false},
                   {"build", "build", ArtifactCategory::build, 3600, false}},
                  {"package-lock.json"},
                  {{Weight::reassuring, matches("origin")},
                   {Weight::blocking, notIgnored("build, node_modules", true)},
                   {Weight::reassuring, pins("package-lock.json", "node_modules")}},
                  Confidence::risky},
        AuditCase{"source and history is never offered nor checked",
                  backedUp(),
                  {{"keep", "keep", ArtifactCategory::sourceAndHistory, 10, false}},
                  {},
                  {{Weight::reassuring, matches("origin")}},
                  Confidence::certain},
        AuditCase{"not a repository",
                  GitState::notARepository(),
                  {{"node_modules", "node_modules", ArtifactCategory::dependencies, 3600, false}},
                  {"package-lock.json"},
                  {{Weight::caution, kNotRepo}, {Weight::reassuring, pins("package-lock.json", "node_modules")}},
                  Confidence::unproven},
        AuditCase{"not a repository, written just now",
                  GitState::notARepository(),
                  {{"dist", "dist", ArtifactCategory::build, 30}},
                  {},
                  {{Weight::caution, kNotRepo}, {Weight::blocking, kRecent}},
                  Confidence::risky},
        AuditCase{"untracked counted even outside a repository",
                  notARepositoryWithUntracked(),
                  {},
                  {},
                  {{Weight::caution, CoreStrings::localizedf(s("%@ not backed up by Git"), Plural::untracked(4))},
                   {Weight::caution, kNotRepo}},
                  Confidence::unproven},
        AuditCase{"no remote hides changes and stashes",
                  GitState(true, {}, s("main"), std::nullopt, 0, 3, 0, true),
                  {},
                  {},
                  {{Weight::caution, kNoRemote}},
                  Confidence::unproven},
        AuditCase{"unpushed equal to local-only",
                  withRemote(2, 0, 0, false, 2),
                  {},
                  {},
                  {{Weight::caution, CoreStrings::localizedf(s("%@ not pushed to the remote"), Plural::commits(2))}},
                  Confidence::likely},
        AuditCase{"local-only beyond unpushed",
                  withRemote(0, 0, 0, false, 3),
                  {},
                  {},
                  {{Weight::caution, Plural::localOnlyCommits(3)}},
                  Confidence::likely},
        AuditCase{"every other repository caution in order",
                  withRemote(1, 2, 0, true, 0, s("topic"), std::nullopt),
                  {},
                  {},
                  {{Weight::caution, CoreStrings::localizedf(s("%@ not pushed to the remote"), Plural::commits(1))},
                   {Weight::caution,
                    CoreStrings::localizedf(s("Branch %@ is not tracking a remote branch"), s("topic"))},
                   {Weight::caution, CoreStrings::localizedf(s("%@ in the working tree"), Plural::changes(2))},
                   {Weight::caution, kStashes}},
                  Confidence::likely},
        AuditCase{"detached checkout with remotes",
                  withRemote(0, 0, 0, false, 0, std::nullopt, std::nullopt),
                  {},
                  {},
                  {},
                  Confidence::likely},
        AuditCase{"incomplete inspection comes first",
                  incomplete(),
                  {{"node_modules", "node_modules"}},
                  {"package-lock.json"},
                  {{Weight::blocking, kIncomplete},
                   {Weight::reassuring, kIgnored},
                   {Weight::reassuring, pins("package-lock.json", "node_modules")}},
                  Confidence::risky},
        AuditCase{"lockfile table order, not folder order",
                  backedUp(),
                  {{"node_modules", "node_modules"}},
                  {"yarn.lock", "package-lock.json"},
                  {{Weight::reassuring, matches("origin")},
                   {Weight::reassuring, kIgnored},
                   {Weight::reassuring, pins("package-lock.json", "node_modules")}},
                  Confidence::certain},
        AuditCase{"lockfile in other letter case does not count",
                  twoRemotes(),
                  {{"node_modules", "node_modules"}},
                  {"Package-Lock.json"},
                  {{Weight::reassuring, matches("origin, backup")},
                   {Weight::reassuring, kIgnored},
                   {Weight::caution, noLockfile("node_modules")}},
                  Confidence::likely},
        AuditCase{"vendor without lockfile",
                  backedUp(),
                  {{"vendor", "vendor"}},
                  {"go.mod"},
                  {{Weight::reassuring, matches("origin")},
                   {Weight::reassuring, kIgnored},
                   {Weight::caution, noLockfile("vendor")}},
                  Confidence::likely},
        AuditCase{"exactly 600 seconds is not recent",
                  backedUp(),
                  {{"dist", "dist", ArtifactCategory::build, 600}},
                  {},
                  {{Weight::reassuring, matches("origin")}, {Weight::reassuring, kIgnored}},
                  Confidence::certain},
        AuditCase{"599 seconds is recent",
                  backedUp(),
                  {{"dist", "dist", ArtifactCategory::build, 599}},
                  {},
                  {{Weight::reassuring, matches("origin")},
                   {Weight::reassuring, kIgnored},
                   {Weight::blocking, kRecent}},
                  Confidence::risky},
        AuditCase{"a write in the future is recent",
                  backedUp(),
                  {{"dist", "dist", ArtifactCategory::build, -120}},
                  {},
                  {{Weight::reassuring, matches("origin")},
                   {Weight::reassuring, kIgnored},
                   {Weight::blocking, kRecent}},
                  Confidence::risky},
        AuditCase{"no modification dates add nothing",
                  backedUp(),
                  {{"dist", "dist", ArtifactCategory::build, std::nullopt}},
                  {},
                  {{Weight::reassuring, matches("origin")}, {Weight::reassuring, kIgnored}},
                  Confidence::certain},
        // The newest write of all generated folders counts, wherever it is in the list.
        AuditCase{"the second of two folders written seconds ago",
                  backedUp(),
                  {{"dist", "dist", ArtifactCategory::build, 3600}, {"build", "build", ArtifactCategory::build, 5}},
                  {},
                  {{Weight::reassuring, matches("origin")},
                   {Weight::reassuring, kIgnored},
                   {Weight::blocking, kRecent}},
                  Confidence::risky},
        AuditCase{"the first of two folders written seconds ago",
                  backedUp(),
                  {{"dist", "dist", ArtifactCategory::build, 5}, {"build", "build", ArtifactCategory::build, 3600}},
                  {},
                  {{Weight::reassuring, matches("origin")},
                   {Weight::reassuring, kIgnored},
                   {Weight::blocking, kRecent}},
                  Confidence::risky},
        AuditCase{"filters the repository defines were not run",
                  unrunFilters(),
                  {{"dist", "dist", ArtifactCategory::build}},
                  {},
                  {{Weight::caution, kFiltersNotRun}, {Weight::reassuring, kIgnored}},
                  Confidence::likely}));

// The path does not exist, so listing its top-level files fails. The audit then treats the folder
// as having no lockfile and reports the no-lockfile caution second, after the not-a-repository
// caution.
TEST(ProjectAuditorTests, UnlistableFolderHasNoLockfiles)
{
    DirectoryMeasurement m;
    // The artifact has a size but no modification date, so no recent-write signal can appear. The
    // ignored set is empty, so only two signals are expected.
    m.allocatedBytes = 1;
    const Project project(s("/nonexistent/plenwick/p"), s("p"), {}, std::nullopt, m,
                          {ProjectArtifact{s("/nonexistent/plenwick/p/Pods"), s("Pods"), ArtifactCategory::dependencies,
                                           m, Regeneration::command(s("pod install"))}},
                          std::nullopt, std::nullopt);
    const ProjectSafety safety = ProjectAuditor::audit(project, GitState::notARepository(), {}, kNow);
    // ASSERT stops the test here, so the signals[1] access below never reads past a shorter list.
    ASSERT_EQ(safety.signals.size(), 2);
    EXPECT_EQ(safety.signals[1], SafetySignal(Weight::caution, noLockfile("Pods")));
    EXPECT_EQ(safety.confidence, Confidence::unproven);
}

// Every folder name the detector files under dependencies must have exactly one lockfile row, and
// every row must name such a folder. Sorting both lists makes the comparison independent of order,
// but a duplicated row would still fail it.
TEST(ProjectAuditorTests, DependencyFoldersAreExactlyTheLockfileRows)
{
    QStringList dependencyNames;
    // artifactNames is walked through its iterators because each entry's name is its key and the
    // category is read from its value.
    for (auto it = ProjectDetector::artifactNames().begin(); it != ProjectDetector::artifactNames().end(); ++it) {
        if (it->category == ArtifactCategory::dependencies)
            dependencyNames.append(it.key());
    }
    QStringList rows;
    // The first element of each lockfile row is the dependency folder name, which is compared with
    // the detector's keys.
    for (const auto& row : ProjectAuditor::lockfiles())
        rows.append(row.first);
    dependencyNames.sort();
    rows.sort();
    EXPECT_EQ(dependencyNames, rows);
}

} // namespace plenwick
