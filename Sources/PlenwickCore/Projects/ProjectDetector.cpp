/*
 * Finds project folders under the home's search roots and measures each one. `discover` screens
 * the roots, and `collect` walks them down to folders holding a project marker. Worker threads
 * then call `measure`, which lists the top level, sizes the whole folder, finds generated folders
 * with `locateArtifacts` and measures each against the scan-wide hardlink tracker. It picks a
 * reinstall command from nearby lockfiles, dates the last use, gathers Git evidence and hands all
 * of it to `ProjectAuditor::audit`. During measuring the workers share an atomic index into the
 * found list and a mutex-guarded result list. `order` gives the results one fixed order.
 */
#include "Projects/ProjectDetector.h"

#include "Support/UniqueFd.h"
#include "Platform/DirectoryListing.h"
#include "Support/PathCodec.h"

#include "Support/ResolvedPath.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

#include "Projects/ProjectAuditor.h"
#include "Projects/ProjectManifest.h"
#include "Sizing/HardlinkTracker.h"
#include "Support/HomePath.h"
#include "Support/TextMarker.h"
#include "Model/ScanDiagnostics.h"

namespace plenwick {

// Folder name → category and default way back. Names match exactly and case-sensitively, at any
// depth `locateArtifacts` reaches. The static table is built once on first use.
const QHash<QString, ProjectDetector::ArtifactRule>& ProjectDetector::artifactNames()
{
    using Rule = ArtifactRule;
    const auto dependencies = ArtifactCategory::dependencies;
    const auto build = ArtifactCategory::build;
    static const QHash<QString, ArtifactRule> table{
        {QStringLiteral("node_modules"), Rule{dependencies, Regeneration::command(QStringLiteral("npm install"))}},
        {QStringLiteral("vendor"), Rule{dependencies, Regeneration::command(QStringLiteral("composer install"))}},
        {QStringLiteral("Pods"), Rule{dependencies, Regeneration::command(QStringLiteral("pod install"))}},
        {QStringLiteral(".venv"),
         Rule{dependencies,
              Regeneration::command(QStringLiteral("python -m venv .venv && pip install -r requirements.txt"))}},
        {QStringLiteral("venv"),
         Rule{dependencies,
              Regeneration::command(QStringLiteral("python -m venv venv && pip install -r requirements.txt"))}},
        {QStringLiteral("build"), Rule{build, Regeneration::action(PLENWICK_TEXT("Build the project again"))}},
        {QStringLiteral("dist"), Rule{build, Regeneration::action(PLENWICK_TEXT("Build the project again"))}},
        {QStringLiteral("out"), Rule{build, Regeneration::action(PLENWICK_TEXT("Build the project again"))}},
        {QStringLiteral(".next"), Rule{build, Regeneration::command(QStringLiteral("next build"))}},
        {QStringLiteral(".nuxt"), Rule{build, Regeneration::command(QStringLiteral("nuxt build"))}},
        {QStringLiteral(".svelte-kit"), Rule{build, Regeneration::command(QStringLiteral("vite build"))}},
        {QStringLiteral("target"), Rule{build, Regeneration::command(QStringLiteral("cargo build"))}},
        {QStringLiteral(".build"), Rule{build, Regeneration::command(QStringLiteral("swift build"))}},
        {QStringLiteral("DerivedData"),
         Rule{build, Regeneration::action(PLENWICK_TEXT("Build the project again in Xcode"))}},
        {QStringLiteral("__pycache__"),
         Rule{build, Regeneration::automatic(PLENWICK_TEXT("Written again the next time Python runs"))}},
        {QStringLiteral(".gradle"), Rule{build, Regeneration::command(QStringLiteral("./gradlew build"))}},
        {QStringLiteral(".turbo"),
         Rule{build, Regeneration::automatic(PLENWICK_TEXT("Rebuilt by the next turbo run"))}},
        {QStringLiteral(".parcel-cache"),
         Rule{build, Regeneration::automatic(PLENWICK_TEXT("Rebuilt by the next parcel run"))}},
    };
    return table;
}

bool ProjectDetector::isArtifactName(const QString& name)
{
    return artifactNames().contains(name);
}

// Relative roots are placed under the home folder by `discover`.
const QStringList& ProjectDetector::defaultRoots()
{
    static const QStringList roots{
        QStringLiteral("Projects"), QStringLiteral("Developer"), QStringLiteral("Code"),
        QStringLiteral("code"),     QStringLiteral("src"),       QStringLiteral("dev"),
        QStringLiteral("work"),     QStringLiteral("repos"),     QStringLiteral("Documents/GitHub"),
        QStringLiteral("Sites"),
    };
    return roots;
}

namespace {

// `type` is the directory-entry type from the listing; some file systems give `DT_UNKNOWN`.
struct Entry {
    QString name;
    unsigned char type;
};

// The entries of `folder` that `keep` accepts (every one without it), with their directory-entry
// type, "." and ".." left out; none when the folder cannot be listed, or only in part.
std::optional<QList<Entry>> readEntries(const QString& folder, const std::function<bool(const QString&)>& keep = {})
{
    // A folder that cannot be opened yields none, the same as a failed listing.
    const UniqueFd fd(::open(PathCodec::encode(folder).constData(), kOpenDirectoryFlags));
    if (!fd.isOpen())
        return std::nullopt;
    QList<Entry> entries;
    const ListingBuffer buffer;
    // The filter runs per name while listing, so rejected names are never stored; returning true
    // continues the listing.
    const bool listed = listDirectory(fd.get(), buffer, [&](const char* rawName, unsigned char type) {
        QString name = PathCodec::decode(rawName);
        if (!keep || keep(name))
            entries.append(Entry{std::move(name), type});
        return true;
    });
    // A listing that stopped part way counts as unreadable, not as a shorter folder.
    if (!listed)
        return std::nullopt;
    return entries;
}

// Files whose modification marks a project as used.
const QStringList& lastUseFiles()
{
    static const QStringList names{QStringLiteral("package.json"),  QStringLiteral("Cargo.toml"),
                                   QStringLiteral("go.mod"),        QStringLiteral("pyproject.toml"),
                                   QStringLiteral("Package.swift"), QStringLiteral("README.md")};
    return names;
}

// The top-level names of a project that its measurement reads: its manifests, the files that
// date its last use, ".git", and one name per kind whose marker it matches. A project folder may
// hold hundreds of thousands of entries; none of the rest is kept.
std::optional<QStringList> projectEntries(const QString& folder)
{
    // `kindsSeen` keeps only the first name matching each kind's marker, so a folder with
    // thousands of matching files stores one name per kind.
    QSet<ProjectKind> kindsSeen;
    const auto relevant = [&](const QString& name) {
        if (name == QLatin1String(".git") || ProjectManifest::fileNames().contains(name)
            || lastUseFiles().contains(name))
            return true;
        for (const ProjectKind kind : allCases<ProjectKind>()) {
            if (!kindsSeen.contains(kind) && matchesMarker(kind, name)) {
                kindsSeen.insert(kind);
                return true;
            }
        }
        return false;
    };
    const auto listing = readEntries(folder, relevant);
    if (!listing)
        return std::nullopt;
    QStringList names;
    for (const Entry& entry : *listing)
        names.append(entry.name);
    return names;
}

QStringList namesOf(const QList<Entry>& entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const Entry& entry : entries)
        names.append(entry.name);
    return names;
}

// `lstat` reports a link itself, not its target, so callers see links as links.
std::optional<struct stat> linkStatus(const QString& path)
{
    struct stat info {};
    if (::lstat(PathCodec::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// `stat` follows links: a dangling link counts as absent.
bool exists(const QString& path)
{
    struct stat info {};
    return ::stat(PathCodec::encode(path).constData(), &info) == 0;
}

// Examples: "/a/b" → "/a", "/a" → "/", and a name without a slash → "/".
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// Avoids a double slash when `folder` is "/".
QString child(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// An empty test means never cancelled.
bool cancelled(const CancellationTest& isCancelled)
{
    return isCancelled && isCancelled();
}

} // namespace

// Within each list, order is preference: at one folder level the first lockfile present wins, so
// with both `pnpm-lock.yaml` and `package-lock.json` the command is "pnpm install". Both Python
// folder names share one list.
const QHash<QString, QList<std::pair<QString, QString>>>& ProjectDetector::installers()
{
    static const QHash<QString, QList<std::pair<QString, QString>>> table = [] {
        using Pairs = QList<std::pair<QString, QString>>;
        const Pairs python{{QStringLiteral("uv.lock"), QStringLiteral("uv sync")},
                           {QStringLiteral("poetry.lock"), QStringLiteral("poetry install")},
                           {QStringLiteral("Pipfile.lock"), QStringLiteral("pipenv install")}};
        return QHash<QString, Pairs>{
            {QStringLiteral("node_modules"),
             {{QStringLiteral("pnpm-lock.yaml"), QStringLiteral("pnpm install")},
              {QStringLiteral("bun.lock"), QStringLiteral("bun install")},
              {QStringLiteral("bun.lockb"), QStringLiteral("bun install")},
              {QStringLiteral("yarn.lock"), QStringLiteral("yarn install")},
              {QStringLiteral("package-lock.json"), QStringLiteral("npm install")},
              {QStringLiteral("npm-shrinkwrap.json"), QStringLiteral("npm install")}}},
            {QStringLiteral(".venv"), python},
            {QStringLiteral("venv"), python},
            {QStringLiteral("vendor"),
             {{QStringLiteral("composer.lock"), QStringLiteral("composer install")},
              {QStringLiteral("Gemfile.lock"), QStringLiteral("bundle install")},
              {QStringLiteral("go.mod"), QStringLiteral("go mod vendor")}}},
        };
    }();
    return table;
}

// Twice the ideal thread count, at least 2: 8 reported cores give 16, and a count of 1 (or
// unknown) gives 2.
int ProjectDetector::measuringConcurrency()
{
    return std::max(2, 2 * QThread::idealThreadCount());
}

// Each kind appears once, in `allCases` order, if any entry matches its marker.
QList<ProjectKind> ProjectDetector::kinds(const QStringList& entries)
{
    QList<ProjectKind> found;
    for (const ProjectKind kind : allCases<ProjectKind>()) {
        if (std::any_of(entries.begin(), entries.end(), [&](const QString& name) { return matchesMarker(kind, name); }))
            found.append(kind);
    }
    return found;
}

// Walks from the folder's parent up to the project root, checking lockfiles at each level, so the
// nearest level wins. Example: root /p, folder /p/web/node_modules: /p/web is checked first, then
// /p; with no lockfile at either, the result is none and the caller keeps the table's default. A
// name absent from `installers()` returns none at once.
std::optional<Regeneration> ProjectDetector::regeneration(const QString& name, const QString& path,
                                                          const QString& projectRoot)
{
    const auto pairs = installers().constFind(name);
    if (pairs == installers().constEnd())
        return std::nullopt;
    const QString inside = projectRoot + u'/';
    QString current = parentOf(path);
    while (true) {
        // Stops if the walk is outside the project, so a lockfile above the root never decides.
        if (current != projectRoot && !current.startsWith(inside))
            return std::nullopt;
        for (const auto& [lockfile, command] : *pairs) {
            if (exists(child(current, lockfile)))
                return Regeneration::command(command);
        }
        if (current == projectRoot)
            return std::nullopt;
        const QString up = parentOf(current);
        // At "/" the parent is itself; this ends the loop there.
        if (up == current)
            return std::nullopt;
        current = up;
    }
}

// Descends at most `maximumDepth` levels below `folder`. Artifact folders are recorded but never
// entered, so nothing nested inside `node_modules` is reported separately. Other hidden folders
// are not entered, but hidden artifact names such as `.venv` still match because the name check
// comes first. Unopenable folders are skipped silently.
void ProjectDetector::locateArtifacts(const QString& folder, int depth, int maximumDepth, QList<LocatedArtifact>& into,
                                      const CancellationTest& isCancelled)
{
    if (cancelled(isCancelled) || depth > maximumDepth)
        return;
    const UniqueFd fd(::open(PathCodec::encode(folder).constData(), kOpenDirectoryFlags));
    if (!fd.isOpen())
        return;
    const ListingBuffer buffer;
    listDirectory(fd.get(), buffer, [&](const char* rawName, unsigned char type) {
        // Returning false stops the listing at once on cancellation.
        if (cancelled(isCancelled))
            return false;
        if (std::strcmp(rawName, ".git") == 0)
            return true;
        // Only `DT_DIR` counts; links (`DT_LNK`) are never followed into.
        bool isFolder = type == DT_DIR;
        // Some file systems report no entry type: look at the entry itself rather than
        // missing every generated folder on them.
        if (type == DT_UNKNOWN) {
            struct stat info {};
            // `AT_SYMLINK_NOFOLLOW` keeps an untyped link from being taken for the folder it
            // points to.
            isFolder = ::fstatat(fd.get(), rawName, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (!isFolder)
            return true;
        const QString name = PathCodec::decode(rawName);
        const QString path = child(folder, name);
        if (isArtifactName(name))
            into.append(LocatedArtifact{path, name});
        else if (!name.startsWith(u'.'))
            locateArtifacts(path, depth + 1, maximumDepth, into, isCancelled);
        return true;
    });
}

// The newest of several dates: the recorded last use, the three Git files, the project folder
// itself and the use-marking files present at top level. Times come from `lstat`, at whole-second
// precision, in UTC. None when none of them can be read.
std::optional<QDateTime> ProjectDetector::lastUsed(const QString& path, const QStringList& entries) const
{
    std::optional<QDateTime> latest;
    auto consider = [&](const std::optional<QDateTime>& date) {
        if (date && (!latest || *date > *latest))
            latest = date;
    };
    auto modified = [&](const QString& name) -> std::optional<QDateTime> {
        // An empty name means the project folder itself.
        const auto info = linkStatus(name.isEmpty() ? path : child(path, name));
        if (!info)
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(qint64(info->st_mtim.tv_sec), Qt::UTC);
    };

    // Both `lastUsedDates` and `ownRemovals` are optional; without them their evidence is simply
    // left out.
    if (lastUsedDates)
        consider(lastUsedDates->lastUsed(path));
    for (const char* gitFile : {".git/index", ".git/HEAD", ".git/FETCH_HEAD"})
        consider(modified(QString::fromLatin1(gitFile)));
    // Removing a generated folder changes the project folder's time: Plenwick's doing, not use.
    const std::optional<QDateTime> folderModified = modified(QString());
    if (!(folderModified && ownRemovals && ownRemovals->explains(path, *folderModified)))
        consider(folderModified);
    for (const QString& name : lastUseFiles()) {
        // Only names the top-level listing kept are checked, sparing a `lstat` per absent file.
        if (entries.contains(name))
            consider(modified(name));
    }
    return latest;
}

std::optional<Project> ProjectDetector::measure(const QString& path, HardlinkTracker& artifactHardlinks,
                                                const CancellationTest& isCancelled,
                                                std::optional<int> artifactClaimRank) const
{
    // A missing test is replaced so `test()` can be called directly below.
    const CancellationTest test = isCancelled ? isCancelled : neverCancelled();
    if (test())
        return std::nullopt;
    // An unreadable top level gives no project at all.
    const std::optional<QStringList> listed = projectEntries(path);
    if (!listed)
        return std::nullopt;
    const QStringList& entries = *listed;

    // The whole folder counts every file of its own once, whatever else the scan measured.
    HardlinkTracker ownTracker;
    const DirectoryMeasurement whole = sizer.measureConcurrently(path, &ownTracker, test);
    // A folder with no allocated bytes is not reported as a project.
    if (whole.allocatedBytes == 0)
        return std::nullopt;

    QList<LocatedArtifact> located;
    locateArtifacts(path, 0, artifactSearchDepth, located, test);
    QList<ProjectArtifact> artifacts;
    for (const LocatedArtifact& found : located) {
        // With a claim rank, the scan-wide tracker decides which claimant the folder's files are
        // counted for; without one, they are measured unranked.
        const HardlinkTracker::Claimant claimant =
            artifactClaimRank ? artifactHardlinks.claimant(*artifactClaimRank, found.path) : HardlinkTracker::unranked;
        const DirectoryMeasurement measurement =
            sizer.measureConcurrently(found.path, &artifactHardlinks, test, claimant);
        // Empty generated folders are dropped, so they never reach an offer.
        if (measurement.allocatedBytes == 0)
            continue;
        // `locateArtifacts` records only names found in this table, so the lookup always has a
        // row.
        const ArtifactRule& rule = *artifactNames().constFind(found.name);
        // A command found from a lockfile takes precedence over the table's default.
        const Regeneration way = regeneration(found.name, found.path, path).value_or(rule.regeneration);
        artifacts.append(ProjectArtifact{found.path, found.name, rule.category, measurement, way});
    }
    // Largest first; equal sizes keep discovery order.
    std::stable_sort(artifacts.begin(), artifacts.end(),
                     [](const ProjectArtifact& a, const ProjectArtifact& b) { return a.bytes() > b.bytes(); });

    // The display name is the last path segment. The last use may be none, and safety stays unset
    // until the audit below.
    Project project(path, path.section(u'/', -1), kinds(entries), lastUsed(path, entries), whole, artifacts,
                    std::nullopt, ProjectManifest::declaredName(path, entries));

    // Only rebuildable folders are asked about Git ignores.
    QStringList candidates;
    for (const ProjectArtifact& artifact : project.artifacts) {
        if (isRebuildable(artifact.category))
            candidates.append(artifact.path);
    }
    // An incomplete inspection blocks the offer whatever git would say about ignores (and a git
    // that stalled would only make the project wait as long again): the ignores are read only
    // after a complete one.
    GitInspector::ProjectEvidence evidence = git.inspectProject(path, candidates, test);
    // Without the helper every tool run fails, and another scan would fail the same way.
    if (evidence.state.isRepository && !evidence.state.inspectionComplete)
        evidence.state.incompleteBecause = git.runner.cannotRunTools();
    const GitState& gitState = evidence.state;
    QSet<QString> ignored;
    // Ignores count only from a repository whose inspection completed; otherwise `ignored` stays
    // empty and no folder is confirmed.
    if (gitState.isRepository && gitState.inspectionComplete) {
        ignored = evidence.ignored;
        // A linked worktree is a checkout of its own, with its own uncommitted work: a generated
        // folder that holds one is not the disposable output its ignore rule says it is. Without
        // a worktree listing there is no telling, so nothing is confirmed.
        if (!gitState.worktreesListed)
            ignored.clear();
        // Drops any ignored folder that is a linked worktree or contains one, comparing resolved
        // paths. Example: worktree /p/build/wt removes /p/build. The added '/' keeps /p/build from
        // matching /p/build2.
        for (const Worktree& worktree : gitState.worktrees) {
            const QString linked = resolvedPath(worktree.path).value_or(QDir::cleanPath(worktree.path));
            ignored.removeIf([&](const QString& artifactPath) {
                const QString folder = resolvedPath(artifactPath).value_or(artifactPath);
                return linked == folder || linked.startsWith(folder + u'/');
            });
        }
    }
    // The audit is the last step, run once every artifact has been measured and the ignored set
    // filtered.
    project.safety = ProjectAuditor::audit(project, gitState, ignored, clock.now());
    return project;
}

// A fresh tracker and no claim rank: the project is measured on its own, not against the rest of a
// scan.
std::optional<Project> ProjectDetector::inspect(const QString& path, const CancellationTest& isCancelled) const
{
    HardlinkTracker tracker;
    return measure(path, tracker, isCancelled);
}

// Depth beyond the limit is recorded as `searchDepth`, and an unlistable folder as
// `permissionDenied`. A non-folder or a link is passed over silently. A folder holding a project
// marker is taken and not descended into, so projects nested inside a project are not found
// separately. Hidden and artifact-named children are skipped.
void ProjectDetector::collect(const QString& folder, int depth, int maximumDepth, QStringList& into,
                              const CancellationTest& isCancelled, ScanDiagnostics& diagnostics) const
{
    if (cancelled(isCancelled))
        return;
    if (depth > maximumDepth) {
        diagnostics.record(folder, UnreachableLocation::Reason::searchDepth);
        return;
    }
    const auto info = linkStatus(folder);
    if (!info || !S_ISDIR(info->st_mode))
        return;
    const auto listing = readEntries(folder);
    if (!listing) {
        diagnostics.record(folder, UnreachableLocation::Reason::permissionDenied);
        return;
    }
    const QStringList names = namesOf(*listing);
    if (holdsProjectMarker(names)) {
        into.append(folder);
        return;
    }
    for (const Entry& entry : *listing) {
        if (entry.name.startsWith(u'.') || isArtifactName(entry.name))
            continue;
        // Only real folders are entered: files and links are passed over (an entry of unknown
        // type is examined).
        if (entry.type != DT_DIR && entry.type != DT_UNKNOWN)
            continue;
        const QString path = child(folder, entry.name);
        // `lstat` makes a link to a folder fail `S_ISDIR`, so links are never followed.
        const auto childInfo = linkStatus(path);
        if (!childInfo || !S_ISDIR(childInfo->st_mode))
            continue;
        // A child on another device than its parent is recorded as `differentVolume`, not walked.
        if (childInfo->st_dev == info->st_dev)
            collect(path, depth + 1, maximumDepth, into, isCancelled, diagnostics);
        else
            diagnostics.record(path, UnreachableLocation::Reason::differentVolume);
    }
}

QList<Project> ProjectDetector::discover(const QString& home, const QStringList& roots, int maximumDepth,
                                         ScanDiagnostics& diagnostics, HardlinkTracker& artifactHardlinks,
                                         const CancellationTest& isCancelled,
                                         std::optional<int> artifactClaimRank) const
{
    // `cleanPath` drops a trailing slash and "." parts so the prefix checks below compare like
    // with like.
    const QString homePath = QDir::cleanPath(home);
    // A home reached through a link (/home -> /var/home) is compared in its resolved form, so
    // only links at or below the roots themselves refuse a root.
    const QString resolvedHome = resolvedPath(homePath).value_or(homePath);
    const auto homeInfo = linkStatus(resolvedHome);

    QStringList candidates;
    for (const QString& root : roots) {
        // Relative roots go under home; absolute ones are taken as given. When home is reached
        // through a link, a root written in the resolved form is rewritten to the home form.
        // Example: home /home/u resolving to /var/home/u turns /var/home/u/src into /home/u/src.
        QString candidate = QDir::cleanPath(root.startsWith(u'/') ? root : HomePath::location(homePath, root));
        if (resolvedHome != homePath && candidate.startsWith(resolvedHome + u'/'))
            candidate = homePath + candidate.mid(resolvedHome.size());
        // Roots that clean to the same path are kept once.
        if (!candidates.contains(candidate))
            candidates.append(candidate);
    }

    QStringList accepted;
    const QString homePrefix = homePath + u'/';
    for (const QString& candidate : candidates) {
        // Refused when outside home, or when its resolved form is not the resolved home plus the
        // same tail. A refused root is one redirected by a link at or below it. A root is also
        // refused on a different device from home, or when only home's `lstat` succeeded.
        bool refused = !candidate.startsWith(homePrefix);
        if (!refused) {
            const auto real = resolvedPath(candidate);
            refused = !real || *real != resolvedHome + candidate.mid(homePath.size());
        }
        if (!refused) {
            const auto info = linkStatus(candidate);
            refused = info ? (!homeInfo || info->st_dev != homeInfo->st_dev) : homeInfo.has_value();
        }
        // Missing roots are skipped silently; refusals of existing ones are recorded as
        // `permissionDenied`.
        if (!exists(candidate))
            continue;
        if (refused)
            diagnostics.record(candidate, UnreachableLocation::Reason::permissionDenied);
        else
            accepted.append(candidate);
    }
    // Roots inside another accepted root are dropped so no folder is walked twice. Example:
    // "/h/code" and "/h/code/work" leave only "/h/code". Sorting fixes the walk order.
    std::sort(accepted.begin(), accepted.end());
    QStringList walkRoots;
    for (const QString& root : accepted) {
        const bool nested = std::any_of(accepted.begin(), accepted.end(),
                                        [&](const QString& other) { return root.startsWith(other + u'/'); });
        if (!nested)
            walkRoots.append(root);
    }

    QStringList found;
    for (const QString& root : walkRoots)
        collect(root, 0, maximumDepth, found, isCancelled, diagnostics);

    // Measuring a project is mostly waiting (disk, git), so several run at once, on plain
    // threads because git blocks; the number is bounded so a large home does not start a thread
    // and a git process per project.
    QList<Project> gathered;
    // `gathered` is appended to only under this lock.
    std::mutex gatheredLock;
    std::atomic<qsizetype> next{0};
    auto worker = [&] {
        while (true) {
            // Each index goes to exactly one worker; the counter only grows, and every worker
            // stops once it passes the end.
            const qsizetype index = next.fetch_add(1);
            if (index >= found.size())
                return;
            try {
                std::optional<Project> project =
                    measure(found.at(index), artifactHardlinks, isCancelled, artifactClaimRank);
                if (project) {
                    std::lock_guard<std::mutex> locker(gatheredLock);
                    gathered.append(std::move(*project));
                }
            } catch (...) {
                // A project that could not be measured is left out, like any other failure.
            }
        }
    };
    // One less than the worker count because the calling thread works too. With no projects this
    // is -1, and no thread starts.
    const qsizetype helpers = std::min<qsizetype>(found.size(), measuringConcurrency()) - 1;
    std::vector<std::thread> threads;
    for (qsizetype i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones running, and this one, share the rest
        }
    }
    // The calling thread always works, so the list is measured even if no helper thread could be
    // started.
    worker();
    for (std::thread& thread : threads)
        thread.join();

    // Threads append in finishing order; `order` makes the result repeatable.
    order(gathered);
    return gathered;
}

// Largest allocated size first; equal sizes ordered by path ascending, which gives a total order
// for distinct paths despite `std::sort` being unstable.
void ProjectDetector::order(QList<Project>& projects)
{
    // The measuring threads finish in any order: projects of one size are put in the order of
    // their paths, so the list reads the same from one scan and one launch to the next.
    std::sort(projects.begin(), projects.end(), [](const Project& a, const Project& b) {
        if (a.measurement.allocatedBytes != b.measurement.allocatedBytes)
            return a.measurement.allocatedBytes > b.measurement.allocatedBytes;
        return a.path < b.path;
    });
}

} // namespace plenwick
