/*
 * Exercises ProjectDetector: its fixed tables of generated-folder names, default roots and marker
 * kinds, the bounded search for generated folders, and the choice of a rebuild command from the
 * nearest lockfile. It also covers inspecting or measuring one project with its git evidence and
 * safety audit, working out a last-use date, and discover, which walks roots under a home and
 * records refused, too-deep and other-volume folders in ScanDiagnostics. Projects from one walk
 * share a HardlinkTracker, so a hard-linked file is credited to the first project measured. Tests
 * build real trees in temporary homes, some with git repositories, tmpfs mounts or an unprivileged
 * child process, and skip when such a setup is not possible.
 */
#include "Projects/ProjectDetector.h"
#include "Projects/ProjectCleanup.h"

#include "Sizing/HardlinkTracker.h"
#include "Support/CoreStrings.h"
#include "Support/GitRepository.h"
#include "Support/NamesNearMarkers.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"
#include "Model/ScanDiagnostics.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {
namespace {

// The expected table entry for one generated-folder name: its category, its kind of way back, and
// that way's payload text.
struct ArtifactCase {
    const char* name;
    ArtifactCategory category;
    Regeneration::Kind kind;
    const char* payload;
};

// The table must hold exactly these 18 names. Each entry's category, regeneration kind and payload
// are checked, including the automatic kind for caches that are written again on their own.
TEST(ProjectDetector, KnowsTheEighteenGeneratedFolderNames)
{
    const ArtifactCase cases[] = {
        {"node_modules", ArtifactCategory::dependencies, Regeneration::Kind::command, "npm install"},
        {"vendor", ArtifactCategory::dependencies, Regeneration::Kind::command, "composer install"},
        {"Pods", ArtifactCategory::dependencies, Regeneration::Kind::command, "pod install"},
        {".venv", ArtifactCategory::dependencies, Regeneration::Kind::command,
         "python -m venv .venv && pip install -r requirements.txt"},
        {"venv", ArtifactCategory::dependencies, Regeneration::Kind::command,
         "python -m venv venv && pip install -r requirements.txt"},
        {"build", ArtifactCategory::build, Regeneration::Kind::action, "Build the project again"},
        {"dist", ArtifactCategory::build, Regeneration::Kind::action, "Build the project again"},
        {"out", ArtifactCategory::build, Regeneration::Kind::action, "Build the project again"},
        {".next", ArtifactCategory::build, Regeneration::Kind::command, "next build"},
        {".nuxt", ArtifactCategory::build, Regeneration::Kind::command, "nuxt build"},
        {".svelte-kit", ArtifactCategory::build, Regeneration::Kind::command, "vite build"},
        {"target", ArtifactCategory::build, Regeneration::Kind::command, "cargo build"},
        {".build", ArtifactCategory::build, Regeneration::Kind::command, "swift build"},
        {"DerivedData", ArtifactCategory::build, Regeneration::Kind::action, "Build the project again in Xcode"},
        {"__pycache__", ArtifactCategory::build, Regeneration::Kind::automatic,
         "Written again the next time Python runs"},
        {".gradle", ArtifactCategory::build, Regeneration::Kind::command, "./gradlew build"},
        {".turbo", ArtifactCategory::build, Regeneration::Kind::automatic, "Rebuilt by the next turbo run"},
        {".parcel-cache", ArtifactCategory::build, Regeneration::Kind::automatic, "Rebuilt by the next parcel run"},
    };
    // The table is looked up by exact folder name.
    const auto& table = ProjectDetector::artifactNames();
    EXPECT_EQ(table.size(), 18);
    for (const ArtifactCase& c : cases) {
        const auto found = table.constFind(QString::fromUtf8(c.name));
        ASSERT_NE(found, table.constEnd()) << c.name;
        EXPECT_EQ(found->category, c.category) << c.name;
        EXPECT_EQ(found->regeneration.kind(), c.kind) << c.name;
        EXPECT_EQ(found->regeneration.payload(), QString::fromUtf8(c.payload)) << c.name;
    }
}

// Matching is exact: a different case, a trailing space or an empty string never counts.
TEST(ProjectDetector, NamesMatchExactlyAndCaseSensitively)
{
    EXPECT_TRUE(ProjectDetector::isArtifactName(QStringLiteral("node_modules")));
    EXPECT_FALSE(ProjectDetector::isArtifactName(QStringLiteral("Node_modules")));
    EXPECT_FALSE(ProjectDetector::isArtifactName(QStringLiteral("pods")));
    EXPECT_FALSE(ProjectDetector::isArtifactName(QStringLiteral("build ")));
    EXPECT_FALSE(ProjectDetector::isArtifactName(QString()));
}

// Roots are relative to the home and must come in exactly this order.
TEST(ProjectDetector, DefaultRootsInOrder)
{
    EXPECT_EQ(ProjectDetector::defaultRoots(),
              QStringList({"Projects", "Developer", "Code", "code", "src", "dev", "work", "repos", "Documents/GitHub",
                           "Sites"}));
}

using testkit::GitRepository;
using testkit::TempHome;
using testkit::TmpfsMount;
using Reason = UnreachableLocation::Reason;

using testkit::s;

// A last-use service that answers one fixed date for every folder.
class FixedLastUsed : public LastUsedDates {
public:
    // Answers the same date for any path, so a test can see that the service's date joins the
    // maximum.
    explicit FixedLastUsed(QDateTime date) : m_date(std::move(date)) {}
    std::optional<QDateTime> lastUsed(const QString&) const override { return m_date; }

private:
    QDateTime m_date;
};

// Reduces projects to their paths, so lists can be compared in one assertion.
QStringList projectPaths(const QList<Project>& projects)
{
    QStringList paths;
    for (const Project& p : projects)
        paths.append(p.path);
    return paths;
}

// ---- kinds, generated folders and their way back -------------------------------------------------

TEST(ProjectDetectorMeasure, KindsFollowTheMarkerRules)
{
    // The output order does not follow the input order: xcode comes before swift. pom.xml and
    // build.gradle both give a single java, placed after node. Main.TF does not match because
    // matching is case-sensitive, and .git alone gives no kind at all.
    EXPECT_EQ(ProjectDetector::kinds({s("Package.swift"), s("App.xcodeproj")}),
              (QList<ProjectKind>{ProjectKind::xcode, ProjectKind::swift}));
    EXPECT_EQ(ProjectDetector::kinds({s("main.tf")}), QList<ProjectKind>{ProjectKind::terraform});
    EXPECT_EQ(ProjectDetector::kinds({s("Main.TF"), s(".git")}), QList<ProjectKind>{});
    EXPECT_EQ(ProjectDetector::kinds({s("pom.xml"), s("build.gradle"), s("package.json")}),
              (QList<ProjectKind>{ProjectKind::node, ProjectKind::java}));
}

// Searching goes at most artifactSearchDepth levels down. It does not descend into a generated
// folder once found, into other hidden folders, into .git, or through symlinks. A nested project's
// own generated folder is still reported for the outer one.
TEST(ProjectDetectorMeasure, GeneratedFoldersAreFoundFiveLevelsDownAndNotEntered)
{
    TempHome home;
    home.file(s("p/a/b/c/d/node_modules/x.js"), 10);   // 5 levels below the project
    home.file(s("p/a/b/c/d/e/node_modules/x.js"), 10); // 6 levels: too deep
    home.file(s("p/node_modules/dist/inner.js"), 10);  // inside a generated folder
    home.file(s("p/.venv/lib/x.py"), 10);              // hidden generated folder
    home.file(s("p/.hidden/build/x.o"), 10);           // inside another hidden folder
    home.file(s("p/.git/build/x"), 10);
    home.file(s("p/nested/package.json"), 10);
    home.file(s("p/nested/target/x"), 10);         // a nested project's folder counts for the outer one
    // The link points back at p/a, so following it would report the deep node_modules a second
    // time.
    home.symlink(home.abs(s("p/a")), s("p/link")); // links are not followed

    QList<ProjectDetector::LocatedArtifact> found;
    // The search starts at depth 0 on the project root and appends to found.
    ProjectDetector::locateArtifacts(home.abs(s("p")), 0, ProjectDetector::artifactSearchDepth, found);
    QStringList paths;
    for (const auto& f : found) {
        paths.append(f.path);
        // Each result's name must equal the last segment of its path.
        EXPECT_EQ(f.path.section(u'/', -1), f.name);
    }
    // Sorted first, because the test does not fix the order of the walk.
    paths.sort();
    EXPECT_EQ(paths,
              (QStringList{home.abs(s("p/.venv")), home.abs(s("p/a/b/c/d/node_modules")),
                           home.abs(s("p/nested/target")), home.abs(s("p/node_modules"))}));
}

// Files to write relative to the project, the generated folder to test, and the command expected,
// or none.
struct WayBackCase {
    const char* what;
    std::vector<const char*> files; // relative to the project
    const char* artifact;           // relative to the project
    std::optional<const char*> command;
};

std::ostream& operator<<(std::ostream& out, const WayBackCase& c)
{
    return out << c.what;
}

class WayBack : public ::testing::TestWithParam<WayBackCase> {};

// regeneration takes the folder name, its full path and the project root. Lockfiles are looked for
// from the folder's parent up to the root.
TEST_P(WayBack, NearestLockfileDecides)
{
    const WayBackCase c = GetParam();
    TempHome home;
    // The generated folder is created first, so the lockfiles and the folder both exist when
    // regeneration runs.
    home.dir(s("p/") + s(c.artifact));
    for (const char* f : c.files)
        home.write(s("p/") + s(f), "x");
    const QString artifactPath = home.abs(s("p/") + s(c.artifact));
    const auto way = ProjectDetector::regeneration(artifactPath.section(u'/', -1), artifactPath, home.abs(s("p")));
    if (c.command)
        EXPECT_EQ(way, Regeneration::command(s(*c.command)));
    else
        EXPECT_EQ(way, std::nullopt);
}

// The rules the rows pin: a lockfile in a nearer folder beats one at the root, and within one
// folder the detector's own list order decides (yarn before npm, composer before go, uv before
// poetry). With no lockfile up to the root there is no command. Names such as __pycache__ have no
// installer at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, WayBack,
    ::testing::Values(
        WayBackCase{"nearer folder wins",
                    {"package-lock.json", "web/pnpm-lock.yaml"},
                    "web/node_modules",
                    "pnpm install"},
        WayBackCase{"list order within one folder", {"yarn.lock", "package-lock.json"}, "node_modules", "yarn install"},
        WayBackCase{"no lockfile up to the root", {}, "a/node_modules", std::nullopt},
        WayBackCase{"lockfile above the project root does not count", {}, "node_modules", std::nullopt},
        WayBackCase{"vendor of a Go module", {"go.mod"}, "vendor", "go mod vendor"},
        WayBackCase{"composer before go", {"go.mod", "composer.lock"}, "vendor", "composer install"},
        WayBackCase{"uv first for virtual environments", {"poetry.lock", "uv.lock"}, ".venv", "uv sync"},
        WayBackCase{"names without installers", {"package-lock.json"}, "__pycache__", std::nullopt}));

// ---- measuring one project -----------------------------------------------------------------------

TEST(ProjectDetectorMeasure, MeasuresAProjectWithItsGitEvidenceAndAudit)
{
    // The repository has no remote, and it ignores node_modules but not build.
    TempHome home;
    GitRepository git(home.path());
    const QString project = home.abs(s("Projects/web"));
    git.init(project);
    // The package's name is scoped, yet the expected declaredName is plain web.
    home.write(s("Projects/web/package.json"), R"({"name": "@acme/web"})");
    home.write(s("Projects/web/package-lock.json"), "{}");
    home.write(s("Projects/web/.gitignore"), "node_modules/\n");
    git.commitAll(project, s("first"));
    // Written after the commit, so these files are untracked.
    home.file(s("Projects/web/node_modules/big.js"), 200000);
    home.file(s("Projects/web/packages/ui/node_modules/small.js"), 10000);
    home.file(s("Projects/web/build/out.js"), 50000); // not ignored

    const ProjectDetector detector;
    const auto measured = detector.inspect(project);
    ASSERT_TRUE(measured.has_value());
    EXPECT_EQ(measured->path, project);
    EXPECT_EQ(measured->name, s("web"));
    EXPECT_EQ(measured->declaredName, s("web"));
    EXPECT_EQ(measured->kinds, QList<ProjectKind>{ProjectKind::node});
    // Three generated folders; in this tree their expected order matches their sizes of 200000,
    // 50000 and 10000 bytes.
    ASSERT_EQ(measured->artifacts.size(), 3);
    EXPECT_EQ(measured->artifacts[0].path, project + s("/node_modules"));
    // npm install comes from package-lock.json at the root. build has no lockfile rule, so it
    // keeps the table's action.
    EXPECT_EQ(measured->artifacts[0].regeneratedBy, Regeneration::command(s("npm install")));
    EXPECT_EQ(measured->artifacts[1].name, s("build"));
    EXPECT_EQ(measured->artifacts[1].regeneratedBy, Regeneration::action(s("Build the project again")));
    EXPECT_EQ(measured->artifacts[2].path, project + s("/packages/ui/node_modules"));
    // At least the 260000 bytes of generated files written; file-system blocks may add more.
    EXPECT_GE(measured->totalBytes(), 260000u);

    ASSERT_TRUE(measured->safety.has_value());
    const ProjectSafety& safety = *measured->safety;
    EXPECT_TRUE(safety.git.isRepository);
    EXPECT_EQ(safety.git.remotes, QStringList{});
    // Blocking concerns make the project risky.
    EXPECT_EQ(safety.confidence, ProjectSafety::Confidence::risky);
    const QList<SafetySignal> concerns = safety.concerns();
    // Only "build" is not covered by the ignore rule; the folders were written moments ago.
    EXPECT_TRUE(concerns.contains(
        SafetySignal(SafetySignal::Weight::caution, s("No git remote — the only copy of this work is on this Mac"))));
    EXPECT_TRUE(concerns.contains(SafetySignal(
        SafetySignal::Weight::blocking,
        CoreStrings::localizedf(s("%@ contains tracked files or is not confirmed ignored by Git; cleanup is blocked"),
                                s("build")))));
    // The freshly written files put the running-process warning last among the concerns.
    EXPECT_EQ(
        concerns.last(),
        SafetySignal(
            SafetySignal::Weight::blocking,
            s("Something wrote to this project in the last few minutes — a build or dev server is probably running")));
    // The reassuring signal names the lockfile and the folder it covers.
    EXPECT_TRUE(
        safety.reassuring().contains(SafetySignal(SafetySignal::Weight::reassuring,
                                                  CoreStrings::localizedf(s("%@ pins every version %@ would reinstall"),
                                                                          s("package-lock.json"), s("node_modules")))));
}

TEST(ProjectDetectorMeasure, LinkedWorktreeInsideAGeneratedFolderKeepsItFromBeingConfirmed)
{
    // "build" is ignored and holds nothing the main checkout tracks, but a linked worktree with
    // uncommitted work lives inside it: removing "build" would remove that work.
    TempHome home;
    GitRepository git(home.path());
    const QString project = home.abs(s("Projects/tool"));
    git.init(project);
    home.write(s("Projects/tool/Cargo.toml"), "[package]\nname = \"tool\"\n");
    home.write(s("Projects/tool/.gitignore"), "build/\ntarget/\n");
    git.commitAll(project, s("first"));
    // Adds a linked worktree at build/feature on a new branch, so its checkout lies inside the
    // ignored build folder.
    git.git(project, {s("worktree"), s("add"), s("-q"), s("-b"), s("feature"), s("build/feature")});
    home.file(s("Projects/tool/build/feature/notes.txt"), 20000);
    home.file(s("Projects/tool/target/debug/tool"), 20000);

    const auto measured = ProjectDetector().inspect(project);
    ASSERT_TRUE(measured.has_value());
    ASSERT_TRUE(measured->safety.has_value());
    // The linked worktree shows up in the git evidence, and that alone is enough to block build.
    ASSERT_EQ(measured->safety->git.worktrees.size(), 1);
    EXPECT_TRUE(measured->safety->concerns().contains(SafetySignal(
        SafetySignal::Weight::blocking,
        CoreStrings::localizedf(s("%@ contains tracked files or is not confirmed ignored by Git; cleanup is blocked"),
                                s("build")))));
}

// A missing folder gives nothing, and so does a real project once the cancellation flag is set
// before the call.
TEST(ProjectDetectorMeasure, FoldersThatYieldNoProject)
{
    TempHome home;
    const ProjectDetector detector;
    EXPECT_EQ(detector.inspect(home.abs(s("missing"))), std::nullopt);
    home.file(s("p/package.json"), 100);
    const auto flag = CancellationFlag::make();
    flag->cancel();
    EXPECT_EQ(detector.inspect(home.abs(s("p")), flag->checker()), std::nullopt);
}

// Last use is the latest of the listed entries' signs, the folder's own date, the git HEAD and
// FETCH_HEAD dates, and the platform's last-use service. It is cut to whole seconds, which is why
// the 700 ms added here are dropped.
TEST(ProjectDetectorMeasure, LastUseIsTheLatestOfItsSigns)
{
    TempHome home;
    const QDateTime old = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime fetched = QDateTime(QDate(2024, 5, 5), QTime(10, 0, 0), Qt::UTC);
    home.file(s("p/README.md"), 10);
    home.file(s("p/notes.txt"), 10);
    home.file(s("p/.git/HEAD"), 10);
    home.file(s("p/.git/FETCH_HEAD"), 10);
    // The folder is touched last, because creating its files would move its date forward.
    for (const char* f : {"p/README.md", "p/notes.txt", "p/.git/HEAD", "p"})
        home.touch(s(f), old);
    home.touch(s("p/.git/FETCH_HEAD"), fetched.addMSecs(700));

    ProjectDetector detector;
    const QStringList entries{s("README.md"), s("notes.txt"), s(".git")};
    // A fetch alone moves the last use forward; whole seconds only.
    EXPECT_EQ(detector.lastUsed(home.abs(s("p")), entries), fetched);

    // Without git files the folder's own date counts; files not in the list do not.
    home.touch(s("p/notes.txt"), fetched);
    EXPECT_EQ(detector.lastUsed(home.abs(s("p")), {s("README.md"), s("notes.txt")}), fetched);
    TempHome plain;
    plain.file(s("q/notes.txt"), 10);
    plain.touch(s("q/notes.txt"), fetched);
    // q's date is set after its file for the same reason. The file's newer date does not raise the
    // result here.
    plain.touch(s("q"), old);
    EXPECT_EQ(detector.lastUsed(plain.abs(s("q")), {s("notes.txt")}), old);

    // The platform's last-use date joins the maximum.
    const QDateTime recent = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    // Replaces the detector's last-use service with one that always answers the 2025 date.
    detector.lastUsedDates = std::make_shared<FixedLastUsed>(recent);
    EXPECT_EQ(detector.lastUsed(plain.abs(s("q")), {s("notes.txt")}), recent);
    // This platform has no such service.
    EXPECT_EQ(LastUsedDates::system()->lastUsed(plain.abs(s("q"))), std::nullopt);
}

TEST(ProjectDetectorMeasure, HardLinkedGeneratedFilesCountOnceInTheScan)
{
    TempHome home;
    // Folders take no blocks on tmpfs, so a folder of already-counted files measures 0 there.
    TmpfsMount mount(home.abs(s("volume")));
    // Mounting needs rights the runner may lack, so the test is skipped rather than failed.
    if (!mount.ok())
        GTEST_SKIP() << mount.reason().toStdString();
    home.file(s("volume/a/package.json"), 10);
    home.file(s("volume/a/node_modules/shared.js"), 100000);
    home.file(s("volume/b/package.json"), 10);
    // The same file, hard linked into b's node_modules.
    home.hardlink(s("volume/a/node_modules/shared.js"), s("volume/b/node_modules/shared.js"));

    const ProjectDetector detector;
    HardlinkTracker shared;
    // Order matters: the project measured first through the shared tracker gets the bytes.
    const auto first = detector.measure(home.abs(s("volume/a")), shared);
    const auto second = detector.measure(home.abs(s("volume/b")), shared);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->artifacts.size(), 1);
    EXPECT_GE(first->artifacts[0].bytes(), 100000u);
    // Already counted through the shared tracker: the second folder is left out...
    EXPECT_TRUE(second->artifacts.isEmpty());
    // ...while each project's own total still counts the file.
    EXPECT_GE(second->totalBytes(), 100000u);
}

// ---- discovery -----------------------------------------------------------------------------------

class Discovery : public ::testing::Test {
protected:
    // One home, diagnostics record and hardlink tracker per test. Repeated discover calls within a
    // test add to the same diagnostics.
    TempHome home;
    ScanDiagnostics diagnostics;
    HardlinkTracker hardlinks;
    ProjectDetector detector;

    // An empty homePath means the temporary home. The depth limit defaults to 32 levels, the same
    // as DefaultDepthListsThirtyTwoLevels.
    QList<Project> discover(const QStringList& roots, int maximumDepth = 32, const QString& homePath = {})
    {
        return detector.discover(homePath.isEmpty() ? home.path() : homePath, roots, maximumDepth, diagnostics,
                                 hardlinks);
    }
    // A copy of every refused or skipped location recorded so far.
    QList<ScanDiagnostics::Entry> recorded() const { return diagnostics.entries(); }
};

// A marker file or a .git entry, whether a folder or a pointer file, makes a project. A project's
// subfolders are not searched, generated and hidden folders are never entered, and results come
// largest first.
TEST_F(Discovery, FindsProjectsLargestFirstWithoutEnteringThem)
{
    home.file(s("Projects/small/package.json"), 100);
    home.file(s("Projects/group/big/Cargo.toml"), 300000);
    home.file(s("Projects/group/big/sub/package.json"), 10); // inside a project: not separate
    home.file(s("Projects/group/repo/.git/HEAD"), 20000);    // ".git" alone makes a project
    home.write(s("Projects/group/worktree/.git"), "gitdir: /elsewhere\n");
    home.file(s("Projects/group/worktree/file"), 20000);
    home.file(s("Projects/node_modules/pkg/package.json"), 10); // never entered
    home.file(s("Projects/.hidden/package.json"), 10);          // hidden: never entered
    home.file(s("Projects/notes.txt"), 10);

    const QList<Project> found = discover({s("Projects")});
    // small, big, repo and worktree; big's sub, node_modules/pkg and .hidden are not projects.
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[0].path, home.abs(s("Projects/group/big")));
    EXPECT_EQ(found.last().path, home.abs(s("Projects/small")));
    QStringList paths = projectPaths(found);
    paths.sort();
    EXPECT_EQ(paths,
              (QStringList{home.abs(s("Projects/group/big")), home.abs(s("Projects/group/repo")),
                           home.abs(s("Projects/group/worktree")), home.abs(s("Projects/small"))}));
    for (const Project& p : found) {
        if (p.path.endsWith(s("/repo")) || p.path.endsWith(s("/worktree"))) {
            // A .git entry alone marks a project but gives it no kind.
            EXPECT_TRUE(p.kinds.isEmpty());
        }
    }
    // Nothing in this tree is refused, so nothing is recorded.
    EXPECT_TRUE(recorded().isEmpty());
}

TEST_F(Discovery, ProjectsNamedWithBytesThatAreNotUtf8KeepTheirOwnNamesAndFigures)
{
    // A folder named by the byte 0xFF beside one really named U+FFFD, and one with a Latin-1 é:
    // three projects, each measured once under its own bytes, their offers told apart.
    const QByteArray names[] = {QByteArray("\xFF"), QByteArray("\xEF\xBF\xBD"), QByteArray("caf\xE9")};
    const qint64 sizes[] = {100'000, 300'000, 600'000};
    for (int i = 0; i < 3; ++i) {
        // PathCodec maps each raw byte name to a QString and back, so the three folders stay
        // distinct on disk.
        const QString folder = s("Projects/") + PathCodec::decode(names[i]);
        home.write(folder + s("/package.json"), "{}");
        home.file(folder + s("/node_modules/pkg/index.js"), sizes[i]);
        for (const QString& entry : {s("/node_modules/pkg/index.js"), s("/node_modules/pkg"), s("/node_modules"),
                                     s("/package.json"), QString()})
            home.touch(folder + entry, QDateTime::currentDateTimeUtc().addDays(-200));
    }

    const QList<Project> found = discover({s("Projects")});
    ASSERT_EQ(found.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The sizes grow with i, so found is in reverse order of the names array.
        const Project& project = found[2 - i]; // largest first
        // Compared as encoded bytes, so each path must return the exact bytes of its folder name.
        EXPECT_EQ(PathCodec::encode(project.path), PathCodec::encode(home.abs(s("Projects"))) + '/' + names[i]);
        ASSERT_EQ(project.artifacts.size(), 1);
        EXPECT_GE(project.artifacts[0].bytes(), quint64(sizes[i]));
        // The margin allows for directories and block rounding without letting one project take
        // another's bytes.
        EXPECT_LT(project.artifacts[0].bytes(), quint64(sizes[i]) + 100'000);
    }
    // Called without a home path; the offers must still be told apart by their ids.
    const QList<CleanupItem> offers = ProjectCleanup::items(found, QDateTime::currentDateTimeUtc());
    ASSERT_EQ(offers.size(), 3);
    QSet<QString> identifiers;
    for (const CleanupItem& offer : offers)
        identifiers.insert(offer.id);
    // Three distinct ids, even though two names would read alike once decoded.
    EXPECT_EQ(identifiers.size(), 3);
}

// A folder holding one name near the marker rules is a project, of the kinds its measurement
// tells, exactly when the rule says so; otherwise the walk goes on into it and finds the project
// below.
TEST_F(Discovery, NamesNearTheMarkerRulesMakeAProjectOnlyAsTheRuleSays)
{
    // Each case gets its own home, so one case's files cannot affect another.
    for (const testkit::NameNearMarkers& near : testkit::namesNearMarkers()) {
        SCOPED_TRACE(testkit::describe(near));
        TempHome own;
        testkit::makeNear(own, s("Code/p"), near);
        own.file(s("Code/p/notes.txt"), 4096);
        own.file(s("Code/p/inner/package.json"), 4096);
        ScanDiagnostics ownDiagnostics;
        HardlinkTracker ownHardlinks;
        // Uses the fixture's detector but fresh diagnostics and a fresh tracker for each case.
        const QList<Project> found = detector.discover(own.path(), {s("Code")}, 32, ownDiagnostics, ownHardlinks);
        if (near.project) {
            ASSERT_EQ(projectPaths(found), QStringList{own.abs(s("Code/p"))});
            EXPECT_EQ(found.first().kinds, near.kinds);
        } else {
            EXPECT_EQ(projectPaths(found), QStringList{own.abs(s("Code/p/inner"))});
        }
    }
}

// A code folder with a bare clone among its projects (git names bare clones and mirrors
// "<name>.git"): each project is found with its own evidence, and the code folder is none.
TEST_F(Discovery, ABareCloneMakesNoProjectOfTheFolderThatHoldsIt)
{
    GitRepository git(home.path());
    const QString alpha = home.abs(s("Code/alpha"));
    git.init(alpha);
    home.write(s("Code/alpha/package.json"), R"({"name": "alpha"})");
    home.write(s("Code/alpha/.gitignore"), "node_modules/\n");
    git.commitAll(alpha, s("first"));
    home.file(s("Code/alpha/node_modules/left-pad/index.js"), 200000);
    home.write(s("Code/beta/Cargo.toml"), "[package]\nname = \"beta\"\n");
    home.write(s("Code/gamma/go.mod"), "module example.com/gamma\n");
    const QString dotfiles = home.abs(s("dotfiles"));
    git.init(dotfiles);
    home.write(s("dotfiles/.bashrc"), "set -o vi\n");
    git.commitAll(dotfiles, s("dotfiles"));
    // The bare clone named dotfiles.git sits inside Code. It makes neither Code nor itself a
    // project.
    git.git(home.abs(s("Code")), {s("clone"), s("-q"), s("--bare"), dotfiles, s("dotfiles.git")});

    QList<Project> found = discover({s("Code")});
    // Sorted by path, because discover orders by size.
    std::sort(found.begin(), found.end(), [](const Project& a, const Project& b) { return a.path < b.path; });
    ASSERT_EQ(projectPaths(found), (QStringList{alpha, home.abs(s("Code/beta")), home.abs(s("Code/gamma"))}));
    EXPECT_EQ(found[0].kinds, QList<ProjectKind>{ProjectKind::node});
    ASSERT_TRUE(found[0].safety.has_value());
    EXPECT_TRUE(found[0].safety->git.isRepository);
    ASSERT_EQ(found[0].artifacts.size(), 1);
    EXPECT_EQ(found[0].artifacts[0].path, alpha + s("/node_modules"));
    EXPECT_EQ(found[1].kinds, QList<ProjectKind>{ProjectKind::rust});
    EXPECT_EQ(found[2].kinds, QList<ProjectKind>{ProjectKind::go});
}

// A root that holds a marker is returned whole, and its inner Cargo.toml is not a second project.
TEST_F(Discovery, RootThatIsAProjectIsOneProject)
{
    home.file(s("code/package.json"), 100);
    home.file(s("code/inner/Cargo.toml"), 100);
    EXPECT_EQ(projectPaths(discover({s("code")})), QStringList{home.abs(s("code"))});
}

// The same root written relative, absolute or with a trailing slash, a root nested in another, and
// a missing root: each project still comes back exactly once.
TEST_F(Discovery, RootsAreWalkedOnce)
{
    home.file(s("Projects/a/package.json"), 100);
    home.file(s("Developer/work/b/package.json"), 100);
    home.file(s("Developer/c/package.json"), 100);
    const QList<Project> found = discover(
        {s("Projects"), home.abs(s("Projects")), s("Projects/"), s("Developer/work"), s("Developer"), s("Missing")});
    QStringList paths = projectPaths(found);
    paths.sort();
    EXPECT_EQ(paths,
              (QStringList{home.abs(s("Developer/c")), home.abs(s("Developer/work/b")), home.abs(s("Projects/a"))}));
    EXPECT_TRUE(recorded().isEmpty()); // a missing root leaves no record
}

// A symlinked root, a root reached through a link, the home itself, a folder outside the home, and
// a ../ path out of it are all refused as permissionDenied. These five roots produce four records.
TEST_F(Discovery, RefusedRootsAreRecorded)
{
    home.file(s("real/a/package.json"), 100);
    home.symlink(home.abs(s("real")), s("linked"));
    home.file(s("under/x/package.json"), 100);
    home.symlink(home.abs(s("under")), s("viaLink"));
    TempHome outside;
    outside.file(s("o/package.json"), 100);

    const QList<Project> found = discover(
        {s("linked"), s("viaLink/x"), home.path(), outside.path(), s("../") + outside.path().section(u'/', -1)});
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(recorded().size(), 4);
    QStringList recordedPaths;
    for (const auto& e : recorded()) {
        recordedPaths.append(e.path);
        EXPECT_EQ(e.reason, Reason::permissionDenied);
    }
    EXPECT_TRUE(recordedPaths.contains(home.abs(s("linked"))));
    EXPECT_TRUE(recordedPaths.contains(home.abs(s("viaLink/x"))));
    EXPECT_TRUE(recordedPaths.contains(home.path()));
    EXPECT_TRUE(recordedPaths.contains(outside.path()));
}

// The home path runs through a link. Roots under it are still walked, and the results keep the
// linked spelling.
TEST_F(Discovery, HomeReachedThroughALinkStillWalksItsRoots)
{
    home.file(s("var/home/al/Projects/app/package.json"), 100);
    home.symlink(home.abs(s("var/home")), s("home"));
    const QString linkedHome = home.abs(s("home/al"));
    const QList<Project> found = discover({s("Projects"), home.abs(s("var/home/al/Projects"))}, 32, linkedHome);
    EXPECT_EQ(projectPaths(found), QStringList{linkedHome + s("/Projects/app")});
    EXPECT_TRUE(recorded().isEmpty());
}

TEST_F(Discovery, DepthLimitIsRecorded)
{
    // With a limit of 3 a folder 3 levels below the root is listed; the one below is not.
    home.file(s("src/1/2/3/p/package.json"), 100);
    home.file(s("src/1/2/q/package.json"), 100);
    // A limit of 3: q is found, and the too-deep folder p is recorded with searchDepth.
    const QList<Project> found = discover({s("src")}, 3);
    EXPECT_EQ(projectPaths(found), QStringList{home.abs(s("src/1/2/q"))});
    EXPECT_EQ(recorded(), (QList<ScanDiagnostics::Entry>{{home.abs(s("src/1/2/3/p")), Reason::searchDepth}}));
}

TEST_F(Discovery, DefaultDepthListsThirtyTwoLevels)
{
    QString deep = s("dev");
    for (int i = 1; i <= 32; ++i)
        deep += s("/d");
    // The deepest folder is itself a project and is not entered, so its "more" subfolder is never
    // reached.
    home.file(deep + s("/package.json"), 100); // the folder 32 levels down is a project
    home.file(deep + s("/more/notes.txt"), 1); // 33 levels: beyond the limit
    home.file(s("dev/d/other/e/package.json"), 10);
    const QList<Project> found = discover({s("dev")});
    EXPECT_EQ(found.size(), 2);
    EXPECT_TRUE(recorded().isEmpty()); // the deepest folder is a project and is not entered

    // Without the marker the walk enters the deepest folder, and its 33rd-level child is recorded
    // as too deep.
    QFile::remove(home.abs(deep + s("/package.json")));
    ScanDiagnostics fresh;
    detector.discover(home.path(), {s("dev")}, 32, fresh, hardlinks);
    QStringList depthPaths;
    for (const auto& e : fresh.entries()) {
        EXPECT_EQ(e.reason, Reason::searchDepth);
        depthPaths.append(e.path);
    }
    EXPECT_TRUE(depthPaths.contains(home.abs(deep + s("/more"))));
}

// A mount inside a root is recorded as differentVolume and skipped. A root that is itself a mount
// is refused as permissionDenied.
TEST_F(Discovery, OtherVolumesAreNotEntered)
{
    home.file(s("repos/a/package.json"), 100);
    TmpfsMount inner(home.abs(s("repos/mounted")));
    if (!inner.ok())
        GTEST_SKIP() << inner.reason().toStdString();
    home.file(s("repos/mounted/b/package.json"), 100);
    TmpfsMount rootMount(home.abs(s("Sites")));
    home.file(s("Sites/c/package.json"), 100);

    const QList<Project> found = discover({s("repos"), s("Sites")});
    EXPECT_EQ(projectPaths(found), QStringList{home.abs(s("repos/a"))});
    EXPECT_EQ(recorded(),
              (QList<ScanDiagnostics::Entry>{{home.abs(s("Sites")), Reason::permissionDenied},
                                             {home.abs(s("repos/mounted")), Reason::differentVolume}}));
}

TEST_F(Discovery, UnreadableFoldersAreRecorded)
{
    home.dir(s("work/locked/b"));
    home.file(s("work/locked/b/package.json"), 100);
    home.dir(s("repos"));
    // 0700 leaves these folders to their owner, so the other user run below cannot read them.
    home.chmod(s("work/locked"), 0700);
    home.chmod(s("repos"), 0700);
    testkit::openUpFolders(home.path());

    // Root reads everything: the refusal needs a user without rights to these folders. The
    // child finds no project, so it only walks and starts no thread.
    const QString homePath = home.path();
    // The child's exit code tells what went wrong: 2 if any project was found, 3 if the records
    // differ, and 0 if both checks pass.
    const int status = testkit::runUnprivileged([&] {
        ScanDiagnostics childDiagnostics;
        HardlinkTracker tracker;
        const QList<Project> found =
            ProjectDetector().discover(homePath, {s("work"), s("repos")}, 32, childDiagnostics, tracker);
        if (!found.isEmpty())
            return 2;
        const QList<ScanDiagnostics::Entry> expected{{homePath + s("/repos"), Reason::permissionDenied},
                                                     {homePath + s("/work/locked"), Reason::permissionDenied}};
        return childDiagnostics.entries() == expected ? 0 : 3;
    });
    // 125 or -1 means the child could not be started as another user, so the test is skipped.
    if (status == 125 || status == -1)
        GTEST_SKIP() << "could not run a child as an unprivileged user";
    EXPECT_EQ(status, 0);
}

TEST_F(Discovery, ManyProjectsAreAllMeasured)
{
    // More projects than run at once: every one comes back, sorted by size.
    const int count = ProjectDetector::measuringConcurrency() + 7;
    for (int i = 0; i < count; ++i)
        home.file(s("Projects/p%1/package.json").replace(s("%1"), QString::number(i)), 4096 * (i + 1));
    const QList<Project> found = discover({s("Projects")});
    ASSERT_EQ(found.size(), count);
    for (qsizetype i = 1; i < found.size(); ++i)
        EXPECT_GE(found[i - 1].totalBytes(), found[i].totalBytes());
    EXPECT_EQ(found.first().path, home.abs(s("Projects/p%1").replace(s("%1"), QString::number(count - 1))));
}

// The measuring threads finish in any order: projects of one size come in the order of their
// paths, so the list reads the same from one launch to the next.
TEST(ProjectDetectorOrder, ProjectsOfOneSizeComeInTheOrderOfTheirPaths)
{
    // Only the path and allocated bytes are set, since they are all that order() reads.
    const auto project = [](const char* path, quint64 bytes) {
        Project p;
        p.path = QString::fromUtf8(path);
        p.measurement.allocatedBytes = bytes;
        return p;
    };
    struct Case {
        const char* name;
        QList<Project> finished; // in the order their measurements finished
        QStringList expected;
    };
    const Case cases[] = {
        {"one size, finished backwards",
         {project("/h/Projects/c", 4096), project("/h/Projects/b", 4096), project("/h/Projects/a", 4096)},
         {s("/h/Projects/a"), s("/h/Projects/b"), s("/h/Projects/c")}},
        {"larger first, then by path",
         {project("/h/Projects/z", 4096), project("/h/Projects/y", 8192), project("/h/Projects/b", 4096),
          project("/h/Projects/x", 8192)},
         {s("/h/Projects/x"), s("/h/Projects/y"), s("/h/Projects/b"), s("/h/Projects/z")}},
        {"already in order", {project("/h/a", 2), project("/h/b", 1)}, {s("/h/a"), s("/h/b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Project> projects = c.finished;
        // order() sorts by size, largest first, and breaks ties by path, whatever order the
        // measurements finished in.
        ProjectDetector::order(projects);
        EXPECT_EQ(projectPaths(projects), c.expected);
    }
}

TEST_F(Discovery, CancelledDiscoveryFindsNothing)
{
    home.file(s("Projects/a/package.json"), 100);
    const auto flag = CancellationFlag::make();
    flag->cancel();
    // With the flag already cancelled, discover returns an empty list even though a project
    // exists.
    EXPECT_TRUE(detector.discover(home.path(), {s("Projects")}, 32, diagnostics, hardlinks, flag->checker()).isEmpty());
}

} // namespace
} // namespace plenwick
