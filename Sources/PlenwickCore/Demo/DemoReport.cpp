/*
 * Builds a fixed sample scan report: findings grouped into module results, projects with their Git
 * states and worktrees, a storage breakdown and disk figures, all under one made-up home folder.
 * Every time in it is an offset before one fixed anchor, so its ages never depend on the clock. A
 * table of finding rows in report order feeds modules(), which turns each row into a cleanup item
 * and groups adjacent rows of one module. projects() assembles its entries from small helpers for
 * measurements, repositories, artifacts and signals, and report() gathers every part into one
 * ScanReport.
 */
#include "Demo/DemoReport.h"

#include "Model/CleanupItem.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/Plural.h"
#include "Support/TextMarker.h"

#include <optional>

namespace plenwick {

namespace {

using Confidence = ProjectSafety::Confidence;
using Weight = SafetySignal::Weight;

// Seconds before the anchor.
constexpr qint64 anHour = 3600;
// 24 × anHour; rows state ages as multiples of it, so 14 * aDay puts a newest change 1,209,600
// seconds before the anchor.
constexpr qint64 aDay = 86400;

// Every relative path of the rows, projects and worktrees goes through here, so each sample path
// lies under home() and moves with it.
QString at(const char* relative)
{
    return HomePath::location(DemoReport::home(), QString::fromUtf8(relative));
}

// A folder of the sample's "~/Projects".
QString projectFolder(const char* name)
{
    // The name is appended as text to what at() gives for "Projects/", not passed through
    // HomePath::location itself.
    return at("Projects/") + QString::fromUtf8(name);
}

QDateTime before(qint64 seconds)
{
    // Offsets count back from the fixed anchor rather than the current time: before(3 * aDay) is
    // 259,200 seconds earlier than anchor(), whenever the sample is built.
    return DemoReport::anchor().addSecs(-seconds);
}

// Measured, logical size equal to the allocated one, nothing uncounted.
DirectoryMeasurement measured(quint64 bytes, qint64 newestSecondsBefore)
{
    // Logical and allocated sizes both start at `bytes`; a caller needing a sparse entry
    // overwrites logicalBytes afterwards, as finding() does. Fields not set here keep their
    // defaults.
    DirectoryMeasurement measurement;
    measurement.source = DirectoryMeasurement::Source::measured;
    measurement.allocatedBytes = bytes;
    measurement.logicalBytes = bytes;
    measurement.newestModified = before(newestSecondsBefore);
    return measurement;
}

// One finding as the table states it: texts, size, age, classification and where it lies;
// finding() turns it into a cleanup item.
struct FindingRow {
    const char* id;
    ModuleID module;
    QString title;
    QString detail;
    quint64 bytes;
    // Age of the newest modification inside the finding, in seconds before the anchor.
    qint64 newestSecondsBefore;
    Classification classification;
    // Joined onto home() by at() in finding(), so it must not start with a separator.
    const char* path; // relative to the sample home
    QString whatItIs;
    QString whatHappensNext;
    // Empty for findings nothing rebuilds, such as crash reports or model weights.
    std::optional<Regeneration> regeneratedBy;
};

// In report order; rows of one module are adjacent, and that adjacency makes the module results.
const QList<FindingRow>& findingRows()
{
    // Built once on first use and returned by reference. modules() opens a new result at every
    // change of module, so moving one row of a module away from its neighbours would split that
    // module into two results.
    static const QList<FindingRow> rows{
        {"pnpm-store", ModuleID::node, PLENWICK_TEXT("pnpm store"),
         PLENWICK_TEXT("~/Library/pnpm/store · only unreferenced packages are removed"), 15461882265, 14 * aDay,
         Classification::review, "Library/pnpm/store",
         PLENWICK_TEXT(
             "One copy of every package version pnpm has ever fetched, hard-linked into each project that uses it."),
         PLENWICK_TEXT(
             "Referenced packages stay. Anything no project links to is pruned and refetched on the next install."),
         Regeneration::command(QStringLiteral("pnpm install"))},
        {"npm-cache", ModuleID::node, PLENWICK_TEXT("npm cache"), "~/.npm/_cacache", 5475516416, 14 * aDay,
         Classification::safe, ".npm/_cacache", PLENWICK_TEXT("npm's content-addressed download cache."),
         PLENWICK_TEXT("npm refetches what it needs. Installs are slower once, then identical."),
         Regeneration::command(QStringLiteral("npm install"))},
        {"docker-disk", ModuleID::docker, PLENWICK_TEXT("Docker disk image"),
         "~/Library/Containers/com.docker.docker/Data/vms/0", 17000000000, 14 * aDay, Classification::protected_,
         "Library/Containers/com.docker.docker/Data/vms/0",
         PLENWICK_TEXT("Every image, container, volume and build cache Docker holds, inside one sparse file."),
         PLENWICK_TEXT(
             "Nothing. Deleting this file by hand destroys all of it at once, so Plenwick never edits it directly."),
         std::nullopt},
        {"derived-data", ModuleID::xcode, PLENWICK_TEXT("DerivedData"),
         PLENWICK_TEXT("~/Library/Developer/Xcode/DerivedData · 6 projects"), 8053063680, 3 * aDay,
         Classification::safe, "Library/Developer/Xcode/DerivedData",
         PLENWICK_TEXT("Intermediate build products and indexes Xcode writes while you work."),
         PLENWICK_TEXT("Xcode rebuilds them. The first build after this is slow; nothing is lost."),
         Regeneration::action(PLENWICK_TEXT("Build the project again in Xcode"))},
        {"ios-simulators", ModuleID::xcode, PLENWICK_TEXT("Unavailable simulators"),
         PLENWICK_TEXT("~/Library/Developer/CoreSimulator/Devices · 4 runtimes no longer installed"), 6442450944,
         95 * aDay, Classification::review, "Library/Developer/CoreSimulator/Devices",
         PLENWICK_TEXT("Simulator devices whose runtime has been removed by an Xcode update."),
         PLENWICK_TEXT("The devices go. Anything installed inside them goes with it."),
         Regeneration::action(PLENWICK_TEXT("Create a new device in Xcode's device manager"))},
        {"archives", ModuleID::xcode, PLENWICK_TEXT("Archives"),
         PLENWICK_TEXT("~/Library/Developer/Xcode/Archives · 11 archives older than 6 months"), 3221225472, 190 * aDay,
         Classification::review, "Library/Developer/Xcode/Archives",
         PLENWICK_TEXT("Signed builds you previously submitted, with their dSYMs."),
         PLENWICK_TEXT("You lose the ability to symbolicate crash reports from those exact builds."), std::nullopt},
        {"ollama", ModuleID::tools, PLENWICK_TEXT("Ollama models"), "~/.ollama/models", 10307921510, 40 * aDay,
         Classification::protected_, ".ollama/models",
         PLENWICK_TEXT("Local language model weights you downloaded deliberately."),
         PLENWICK_TEXT("Nothing. These are gigabytes to refetch and Plenwick will not decide that for you."),
         std::nullopt},
        {"huggingface", ModuleID::tools, PLENWICK_TEXT("Hugging Face cache"), "~/.cache/huggingface/hub", 2469396480,
         60 * aDay, Classification::review, ".cache/huggingface/hub",
         PLENWICK_TEXT("Model and dataset files pulled by the transformers library."),
         PLENWICK_TEXT("Refetched on next use, over the network."),
         Regeneration::automatic(PLENWICK_TEXT("Downloaded again when a model is next loaded"))},
        {"uv-cache", ModuleID::python, PLENWICK_TEXT("uv cache"), "~/.cache/uv", 3113851289, 14 * aDay,
         Classification::safe, ".cache/uv", PLENWICK_TEXT("uv's wheel and source distribution cache."),
         PLENWICK_TEXT("Refetched on the next install."), Regeneration::command(QStringLiteral("uv sync"))},
        {"pip-cache", ModuleID::python, PLENWICK_TEXT("pip cache"), "~/Library/Caches/pip", 1825361100, 14 * aDay,
         Classification::safe, "Library/Caches/pip", PLENWICK_TEXT("Wheels pip built or downloaded."),
         PLENWICK_TEXT("Rebuilt or refetched as needed."), Regeneration::command(QStringLiteral("pip install"))},
        {"lantern-node-modules", ModuleID::projects, "lantern", "~/Projects/lantern · node_modules ×3", 3221225472,
         240 * aDay, Classification::review, "Projects/lantern/node_modules",
         PLENWICK_TEXT("Installed dependencies for a project with no activity in eight months."),
         PLENWICK_TEXT("pnpm-lock.yaml pins every version, so a reinstall gives you exactly what you had."),
         Regeneration::command(QStringLiteral("pnpm install"))},
        {"tidepool-target", ModuleID::projects, "tidepool", "~/Projects/tidepool · target", 2684354560, 160 * aDay,
         Classification::review, "Projects/tidepool/target",
         PLENWICK_TEXT("Rust build output, including every dependency compiled for this project."),
         PLENWICK_TEXT("cargo rebuilds it. Cargo.lock pins the versions."),
         Regeneration::command(QStringLiteral("cargo build"))},
        {"vscode-cache", ModuleID::ide, PLENWICK_TEXT("VS Code caches"),
         "~/Library/Application Support/Code/CachedData", 237436109, 14 * aDay, Classification::safe,
         "Library/Application Support/Code/CachedData", PLENWICK_TEXT("Compiled extension and workspace caches."),
         PLENWICK_TEXT("Rebuilt the next time VS Code opens."),
         Regeneration::automatic(PLENWICK_TEXT("Rebuilt on next launch"))},
        {"brew-downloads", ModuleID::homebrew, PLENWICK_TEXT("Homebrew downloads"), "~/Library/Caches/Homebrew",
         186478592, 14 * aDay, Classification::safe, "Library/Caches/Homebrew",
         PLENWICK_TEXT("Bottles and source tarballs Homebrew already installed from."),
         PLENWICK_TEXT("Redownloaded if you reinstall a formula."),
         Regeneration::action(PLENWICK_TEXT("Homebrew re-downloads when needed"))},
        {"crash-reports", ModuleID::system, PLENWICK_TEXT("Crash reports"), "~/Library/Logs/DiagnosticReports",
         561971200, 14 * aDay, Classification::safe, "Library/Logs/DiagnosticReports",
         PLENWICK_TEXT("Crash logs written by apps that quit unexpectedly."),
         PLENWICK_TEXT("Nothing, unless you were about to file a bug with one attached."), std::nullopt},
    };
    return rows;
}

// The sparse disk image: far more logical than allocated bytes.
constexpr quint64 dockerLogicalBytes = 994000000000;

CleanupItem finding(const FindingRow& row)
{
    // The special cases below match these ids as literal text; an id renamed in the table silently
    // loses its facts or its project link.
    const QString id = QString::fromUtf8(row.id);
    DirectoryMeasurement measurement = measured(row.bytes, row.newestSecondsBefore);
    QList<Fact> facts;
    std::optional<QString> projectPath;
    // Only the first matching branch applies; every other row keeps an empty fact list and no
    // project path.
    if (id == QLatin1String("pnpm-store")) {
        facts = {Fact(PLENWICK_TEXT("Counted once"), PLENWICK_TEXT("Hard links are not double-counted"))};
    } else if (id == QLatin1String("docker-disk")) {
        // measured() set both sizes to the row's 17,000,000,000 bytes; only the logical size is
        // raised to 994,000,000,000, so the allocated figure the facts show stays the smaller one.
        measurement.logicalBytes = dockerLogicalBytes;
        // Byte texts follow the number format of the moment the sample is built.
        facts = {Fact(PLENWICK_TEXT("On disk"), ByteFormat::short_(measurement.allocatedBytes)),
                 Fact(PLENWICK_TEXT("Reported size"),
                      CoreStrings::localizedf(QStringLiteral("%@ (sparse)"), ByteFormat::short_(dockerLogicalBytes)))};
    } else if (id == QLatin1String("lantern-node-modules")) {
        // These two findings point at folders that projects() also lists, so each can be tied to
        // its project entry.
        projectPath = projectFolder("lantern");
    } else if (id == QLatin1String("tidepool-target")) {
        projectPath = projectFolder("tidepool");
    }
    // The third argument stays empty for every sample finding; regeneration and facts come
    // straight from the row and the branches above.
    const Explanation explanation(row.whatItIs, row.whatHappensNext, std::nullopt, row.regeneratedBy, facts);
    // Each sample finding removes exactly one location: a one-element list of its path under
    // home().
    return CleanupItem(id, row.module, row.title, row.detail, measurement, row.classification, explanation,
                       RemovalStrategy::deletePaths({at(row.path)}), projectPath);
}

// A sample repository: one remote "origin" at the sample host, nothing unpushed or stashed,
// everything read.
GitState repository(const char* branch, std::optional<QString> upstream, qint64 modifiedFiles, qint64 untrackedFiles,
                    qint64 localOnlyCommits, const QStringList& localBranches, const char* name)
{
    const QString origin = QStringLiteral("origin");
    // Every sample repository is built with the single remote named "origin"; the counts passed in
    // decide which safety texts elsewhere agree with it.
    GitState git(true, {origin}, QString::fromUtf8(branch), std::move(upstream), 0, modifiedFiles, untrackedFiles,
                 false);
    git.localBranches = localBranches;
    git.localOnlyCommits = localOnlyCommits;
    // Marks the inspection as finished, so no part of the sample repository reads as unknown.
    git.inspectionComplete = true;
    // The remote address is built from `name`, so the two orbit-web states share one address.
    const QString address = QStringLiteral("git@git.example.com:morrow/%1.git").arg(QString::fromUtf8(name));
    git.remoteURLs = {address};
    // What inspecting such a repository records too: pushes go where it fetches from.
    git.remotePushURLs = {{origin, address}};
    return git;
}

ProjectArtifact artifact(const char* projectName, const char* name, ArtifactCategory category, quint64 bytes,
                         const Regeneration& regeneratedBy)
{
    // The artifact's name is both the last path component under its project folder and its shown
    // name; every artifact's newest change is fixed at 14 days before the anchor.
    return ProjectArtifact{projectFolder(projectName) + u'/' + QString::fromUtf8(name), QString::fromUtf8(name),
                           category, measured(bytes, 14 * aDay), regeneratedBy};
}

Project project(const char* name, const QList<ProjectKind>& kinds, std::optional<qint64> lastUsedSecondsBefore,
                quint64 bytes, qint64 newestSecondsBefore, const QList<ProjectArtifact>& artifacts,
                Confidence confidence, const QList<SafetySignal>& signals, const GitState& git)
{
    // Stays empty when no age is given, as for the folder that is not a repository.
    std::optional<QDateTime> lastUsed;
    if (lastUsedSecondsBefore)
        lastUsed = before(*lastUsedSecondsBefore);
    // Project folder and name both come from `name`, so projectFolder(name) must match what
    // artifact() used for the same project.
    return Project(projectFolder(name), QString::fromUtf8(name), kinds, lastUsed, measured(bytes, newestSecondsBefore),
                   artifacts, ProjectSafety(confidence, signals, git), std::nullopt);
}

SafetySignal signal(Weight weight, const QString& text)
{
    return SafetySignal(weight, text);
}

// Counted in the language of the moment the sample is built, like an audit's own line.
SafetySignal uncommittedChanges(qint64 count)
{
    // The count is worded through Plural::changes and localized when the sample is built;
    // orbit-web passes 7, the same number of modified files its repository state holds.
    return SafetySignal(Weight::caution,
                        CoreStrings::localizedf(QStringLiteral("%@ in the working tree"), Plural::changes(count)));
}

Worktree worktree(const QString& path, const char* branch, std::optional<QString> prunableReason,
                  std::optional<qint64> lastUsedSecondsBefore, qint64 modifiedFiles)
{
    // Every sample worktree is unlocked and fully inspected; only path, branch, prunable reason,
    // age and modified files differ.
    Worktree linked;
    linked.path = path;
    linked.branch = QString::fromUtf8(branch);
    linked.isLocked = false;
    linked.prunableReason = std::move(prunableReason);
    // Left unset when no age is given, as for the prunable worktree whose folder is gone.
    if (lastUsedSecondsBefore)
        linked.lastUsed = before(*lastUsedSecondsBefore);
    linked.modifiedFiles = modifiedFiles;
    linked.inspectionComplete = true;
    return linked;
}

} // namespace

QString DemoReport::home()
{
    // Fixed rather than the real home folder; at() derives every sample path from it.
    return QStringLiteral("/Users/morrow");
}

QDateTime DemoReport::anchor()
{
    // A fixed UTC moment, built once; before() and finishedAt both count from it.
    static const QDateTime moment = QDateTime::fromSecsSinceEpoch(1789300000, Qt::UTC);
    return moment;
}

DiskInfo DemoReport::disk()
{
    // The last figure equals the free row of storage(), and the middle one equals the sum of all
    // five storage rows.
    return DiskInfo{PLENWICK_TEXT("Macintosh HD"), 1000240963584, 84825604096};
}

QList<StorageCategory> DemoReport::storage()
{
    using Kind = StorageCategory::Kind;
    // Summed, the rows give 74,875,487,027 + 96,636,764,160 + 0 + 743,903,108,301 + 84,825,604,096
    // = 1,000,240,963,584 bytes, the disk's middle figure; the unmeasured documents row counts as
    // zero and carries its reason instead.
    static const QList<StorageCategory> rows{
        StorageCategory(Kind::developer, 74875487027, true),
        StorageCategory(Kind::applications, 96636764160, true),
        StorageCategory(Kind::documents, 0, false, PLENWICK_TEXT("Needs Full Disk Access to measure")),
        StorageCategory(Kind::other, 743903108301, false),
        StorageCategory(Kind::free, 84825604096, true),
    };
    return rows;
}

QList<ModuleResult> DemoReport::modules()
{
    QList<ModuleResult> results;
    for (const FindingRow& row : findingRows()) {
        // A new result opens when the list is empty or the module changes; the fifteen rows form
        // runs of 2, 1, 3, 2, 2, 2, 1, 1 and 1, which makes nine results.
        if (results.isEmpty() || results.last().moduleID != row.module)
            results.append(ModuleResult(row.module, {}, {}, true));
        // Items are rebuilt on every call, so their localized byte texts follow the language of
        // the moment of the call.
        results.last().items.append(finding(row));
    }
    return results;
}

QList<Worktree> DemoReport::orbitWebWorktrees()
{
    // The first worktree lies in a folder projects() lists as a project of its own, whose
    // repository state names orbit-web as its main worktree.
    return {
        worktree(projectFolder("orbit-web-pricing"), "feature/pricing-page", std::nullopt, 2 * aDay, 3),
        worktree(at(".worktrees/orbit-web/safari-scroll"), "fix/safari-scroll", std::nullopt, 128 * aDay, 0),
        worktree(at(".worktrees/orbit-web/checkout-redesign"), "redesign/checkout",
                 QStringLiteral("gitdir file points to non-existent location"), std::nullopt, 0),
    };
}

QList<Project> DemoReport::projects()
{
    using Category = ArtifactCategory;
    const auto command = [](const char* line) { return Regeneration::command(QString::fromUtf8(line)); };
    // origin("main") yields "origin/main", the upstream given to every tracking sample branch.
    const auto origin = [](const char* branch) { return QStringLiteral("origin/") + QString::fromUtf8(branch); };
    // Shared by both orbit-web states: main plus the branch of each worktree, as one repository
    // seen from two checkouts.
    const QStringList orbitBranches{QStringLiteral("feature/pricing-page"), QStringLiteral("fix/safari-scroll"),
                                    QStringLiteral("main"), QStringLiteral("redesign/checkout")};
    const QString everyCommitOnARemote =
        PLENWICK_TEXT("Every commit on every local branch is present on a known remote");
    const QString packageLockPins = PLENWICK_TEXT("package-lock.json pins every version node_modules would reinstall");

    // Seven modified files here agree with the uncommittedChanges(7) signal this project gets
    // below.
    GitState orbitWeb = repository("main", origin("main"), 7, 0, 0, orbitBranches, "orbit-web");
    // Only the main checkout lists the worktrees; the pricing checkout instead points back through
    // mainWorktreePath.
    orbitWeb.worktrees = orbitWebWorktrees();
    GitState orbitWebPricing =
        repository("feature/pricing-page", origin("feature/pricing-page"), 3, 0, 0, orbitBranches, "orbit-web");
    // Ties this checkout to orbit-web, whose worktree list names this same folder.
    orbitWebPricing.mainWorktreePath = projectFolder("orbit-web");

    // Confidence and signals are written by hand, not derived from the repository states, so each
    // pair is kept in agreement manually: atlas-api's two local-only commits and missing upstream
    // match its two blocking signals. Lantern's node_modules artifact is the same 3,221,225,472
    // bytes as its finding row, and its two artifacts total 3,489,660,928 of the project's
    // 3,650,722,201 bytes.
    return {
        project("lantern", {ProjectKind::node}, 240 * aDay, 3650722201, 240 * aDay,
                {artifact("lantern", "node_modules", Category::dependencies, 3221225472, command("pnpm install")),
                 artifact("lantern", ".next", Category::build, 268435456, command("pnpm build"))},
                Confidence::certain,
                {signal(Weight::reassuring,
                        PLENWICK_TEXT("pnpm-lock.yaml pins every version node_modules would reinstall")),
                 signal(Weight::reassuring, everyCommitOnARemote),
                 signal(Weight::reassuring, PLENWICK_TEXT("No uncommitted changes, no stashes"))},
                repository("main", origin("main"), 0, 0, 0, {QStringLiteral("main"), QStringLiteral("release/1.4")},
                           "lantern")),
        project("tidepool", {ProjectKind::rust}, 160 * aDay, 2899102924, 160 * aDay,
                {artifact("tidepool", "target", Category::build, 2684354560, command("cargo build"))},
                Confidence::likely,
                {signal(Weight::reassuring, PLENWICK_TEXT("Cargo.lock pins every version target would rebuild from")),
                 signal(Weight::caution, PLENWICK_TEXT("3 untracked files are not in Git and would not come back"))},
                repository("main", origin("main"), 0, 3, 0,
                           {QStringLiteral("main"), QStringLiteral("perf/simd-decoder")}, "tidepool")),
        project("atlas-api", {ProjectKind::python}, 9 * aDay, 1503238553, 9 * aDay,
                {artifact("atlas-api", ".venv", Category::dependencies, 1181116006, command("uv sync")),
                 artifact("atlas-api", "__pycache__", Category::build, 46137344,
                          Regeneration::automatic(PLENWICK_TEXT("Rewritten on next run")))},
                Confidence::risky,
                {signal(Weight::blocking,
                        PLENWICK_TEXT("2 commits across local branches are absent from known remote refs")),
                 signal(Weight::blocking, PLENWICK_TEXT("Branch spike/batch-ingest is not tracking a remote branch")),
                 signal(Weight::caution,
                        PLENWICK_TEXT(
                            "No lockfile for .venv — reinstalling gives you current versions, not the ones you had"))},
                repository("spike/batch-ingest", std::nullopt, 0, 0, 2,
                           {QStringLiteral("main"), QStringLiteral("spike/batch-ingest")}, "atlas-api")),
        project("orbit-web", {ProjectKind::node, ProjectKind::swift}, aDay, 1181116006, anHour,
                {artifact("orbit-web", "node_modules", Category::dependencies, 966367641, command("npm ci"))},
                Confidence::risky,
                {signal(Weight::blocking, PLENWICK_TEXT("Something wrote to this project an hour ago")),
                 uncommittedChanges(7), signal(Weight::reassuring, packageLockPins)},
                orbitWeb),
        project("orbit-web-pricing", {ProjectKind::node, ProjectKind::swift}, 2 * aDay, 1031798784, 2 * aDay,
                {artifact("orbit-web-pricing", "node_modules", Category::dependencies, 939524096, command("npm ci"))},
                Confidence::likely,
                {uncommittedChanges(3), signal(Weight::reassuring, packageLockPins),
                 signal(Weight::reassuring, PLENWICK_TEXT("Every directory to be removed is in .gitignore"))},
                orbitWebPricing),
        project("northwind", {ProjectKind::xcode}, 420 * aDay, 704643072, 420 * aDay,
                {artifact("northwind", "Pods", Category::dependencies, 629145600, command("pod install"))},
                Confidence::certain,
                {signal(Weight::reassuring, PLENWICK_TEXT("Podfile.lock pins every version Pods would reinstall")),
                 signal(Weight::reassuring, everyCommitOnARemote)},
                repository("main", origin("main"), 0, 0, 0, {QStringLiteral("develop"), QStringLiteral("main")},
                           "northwind")),
        project("ferry", {ProjectKind::go}, std::nullopt, 421527552, 300 * aDay,
                {artifact("ferry", "bin", Category::build, 411041792, command("go build ./..."))}, Confidence::unproven,
                {signal(Weight::caution,
                        PLENWICK_TEXT("Not a Git repository, so nothing can be said about what is backed up"))},
                GitState::notARepository()),
    };
}

ScanReport DemoReport::report()
{
    ScanReport sample;
    sample.modules = modules();
    // The report finishes at the anchor itself, the same moment every age in the sample counts
    // back from.
    sample.finishedAt = anchor();
    sample.projects = projects();
    sample.storage = storage();
    sample.disk = disk();
    sample.duration = 21.4;
    return sample;
}

} // namespace plenwick
