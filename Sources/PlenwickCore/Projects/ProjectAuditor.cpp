/*
 * Builds a project's safety audit from its Git evidence, the generated folders Git confirmed
 * ignored, the lockfiles at its top level and the newest write inside its rebuildable folders.
 * audit appends signals in a fixed order, each weighed as blocking, caution or reassuring.
 * confidence then turns the heaviest weight present, together with the Git evidence, into the
 * verdict. The lockfiles table pairs dependency folder names with the lockfile names that pin
 * them; lockfilesFor and the top-level listing both read it. The disk is read only to list the
 * project folder's own entries.
 */
#include "Projects/ProjectAuditor.h"

#include <QSet>

#include <algorithm>
#include <cstring>

#include "Support/UniqueFd.h"
#include "Platform/DirectoryListing.h"
#include "Support/PathCodec.h"

#include "Support/CoreStrings.h"
#include "Support/Plural.h"
#include "Support/TextMarker.h"

namespace plenwick::ProjectAuditor {

namespace {

using Weight = SafetySignal::Weight;

bool isRebuildable(const ProjectArtifact& artifact)
{
    // The same category rule as isRebuildable for categories, applied to one artifact.
    return artifact.category != ArtifactCategory::sourceAndHistory;
}

// The lockfile names among the entries at the top of `folder`. Only those are kept: a project
// folder may hold hundreds of thousands of entries. An unlistable folder simply has no lockfiles.
QSet<QString> topLevelLockfiles(const QString& folder)
{
    // Built once: every lockfile name in the table as Latin-1 bytes, so listed entries are
    // compared as raw bytes without decoding each one.
    static const QSet<QByteArray> names = [] {
        QSet<QByteArray> all;
        for (const auto& row : lockfiles()) {
            for (const QString& name : row.second)
                all.insert(name.toLatin1());
        }
        return all;
    }();
    QSet<QString> found;
    const UniqueFd fd(::open(PathCodec::encode(folder).constData(), kOpenDirectoryFlags));
    // A folder that cannot be opened gives the empty set, so each dependency group then draws the
    // no-lockfile caution.
    if (!fd.isOpen())
        return found;
    const ListingBuffer buffer;
    listDirectory(fd.get(), buffer, [&](const char* name, unsigned char) {
        // fromRawData only wraps the listing's bytes, so a name is copied only when it is a
        // lockfile; returning true keeps the listing going to the end.
        const QByteArray bytes = QByteArray::fromRawData(name, qsizetype(std::strlen(name)));
        if (names.contains(bytes))
            found.insert(QString::fromLatin1(bytes));
        return true;
    });
    return found;
}

} // namespace

const QList<std::pair<QString, QStringList>>& lockfiles()
{
    static const QList<std::pair<QString, QStringList>> table = [] {
        const QStringList python{QStringLiteral("poetry.lock"), QStringLiteral("uv.lock"),
                                 QStringLiteral("Pipfile.lock")};
        // The python row serves both .venv and venv, and vendor accepts either PHP's or Ruby's
        // lockfile.
        return QList<std::pair<QString, QStringList>>{
            {QStringLiteral("node_modules"),
             {QStringLiteral("pnpm-lock.yaml"), QStringLiteral("package-lock.json"), QStringLiteral("yarn.lock"),
              QStringLiteral("bun.lockb"), QStringLiteral("bun.lock"), QStringLiteral("npm-shrinkwrap.json")}},
            {QStringLiteral(".venv"), python},
            {QStringLiteral("venv"), python},
            {QStringLiteral("Pods"), {QStringLiteral("Podfile.lock")}},
            {QStringLiteral("vendor"), {QStringLiteral("composer.lock"), QStringLiteral("Gemfile.lock")}},
        };
    }();
    return table;
}

const QStringList* lockfilesFor(const QString& folderName)
{
    // Exact folder name, searched in table order; nullptr for a folder with no known lockfile,
    // which audit then skips.
    for (const auto& [name, files] : lockfiles()) {
        if (name == folderName)
            return &files;
    }
    return nullptr;
}

ProjectSafety::Confidence confidence(const QList<SafetySignal>& signalList, const GitState& git)
{
    auto any = [&](Weight weight) {
        return std::any_of(signalList.begin(), signalList.end(),
                           [&](const SafetySignal& s) { return s.weight == weight; });
    };
    // Any blocking signal makes the project risky. A caution makes it likely only for a repository
    // with a remote, and unproven otherwise.
    if (any(Weight::blocking))
        return ProjectSafety::Confidence::risky;
    if (any(Weight::caution))
        return git.isRepository && git.hasRemote() ? ProjectSafety::Confidence::likely
                                                   : ProjectSafety::Confidence::unproven;
    // With no blocking or caution signal, certain needs a full backup. Without one, the result is
    // likely.
    return git.isFullyBackedUp() ? ProjectSafety::Confidence::certain : ProjectSafety::Confidence::likely;
}

ProjectSafety audit(const Project& project, const GitState& git, const QSet<QString>& ignoredArtifacts,
                    const QDateTime& now)
{
    // Every signal lands in this list. The numbered steps below check in turn: unreadable
    // evidence, skipped filters, untracked entries and local-only commits. Step 3 fires only when
    // localOnlyCommits exceeds unpushedCommits: 2 against 5 adds it, while 5 and 5 do not, since
    // step 4 reports the unpushed ones.
    QList<SafetySignal> out;
    auto add = [&](Weight weight, const QString& text) { out.append(SafetySignal(weight, text)); };

    // Steps 5 and 7 look only at rebuildable folders; source and history folders are never judged
    // by ignores or recent writes.
    QList<ProjectArtifact> rebuildable;
    for (const ProjectArtifact& artifact : project.artifacts) {
        if (isRebuildable(artifact))
            rebuildable.append(artifact);
    }

    // 1. Evidence that could not be read is itself a reason to stop.
    if (git.isRepository && !git.inspectionComplete)
        add(Weight::blocking,
            git.incompleteBecause.value_or(
                PLENWICK_TEXT("Git inspection could not finish — scan again before cleaning this project")));

    // The repository's content filters were not run (a scan runs nothing a repository names):
    // a change that only they would show may be missing from the counts, so the evidence can
    // never be taken as proof that everything is backed up.
    if (git.isRepository && git.inspectionComplete && git.skippedFilters)
        add(Weight::caution,
            PLENWICK_TEXT(
                "Git filters this repository defines were not run, so a change only they would show may be missing"));

    // 2. Untracked entries, whatever the folder is.
    if (git.untrackedFiles > 0)
        add(Weight::caution,
            CoreStrings::localizedf(QStringLiteral("%@ not backed up by Git"), Plural::untracked(git.untrackedFiles)));

    // 3. Commits on other local branches that no remote holds.
    if (git.unpushedCommits < git.localOnlyCommits)
        add(Weight::caution, Plural::localOnlyCommits(git.localOnlyCommits));

    // 4. The repository's own state.
    bool checkIgnores = true;
    if (!git.isRepository) {
        add(Weight::caution, PLENWICK_TEXT("Not a git repository — nothing here is backed up by version control"));
        // A folder without Git has nothing Git could confirm ignored, so step 5 is skipped and
        // this single caution stands in for a blocking signal per folder.
        checkIgnores = false;
    } else if (git.remotes.isEmpty()) {
        add(Weight::caution, PLENWICK_TEXT("No git remote — the only copy of this work is on this Mac"));
    } else if (git.isFullyBackedUp()) {
        // Reached only with at least one remote and a full backup; the remotes are listed in their
        // stored order.
        add(Weight::reassuring,
            CoreStrings::localizedf(QStringLiteral("Current branch matches the locally recorded upstream on %@"),
                                    git.remotes.join(QStringLiteral(", "))));
    } else {
        // The remaining ways isFullyBackedUp can fail. Untracked entries, local-only commits,
        // skipped filters and an incomplete reading were already signalled above.
        if (git.unpushedCommits > 0)
            add(Weight::caution,
                CoreStrings::localizedf(QStringLiteral("%@ not pushed to the remote"),
                                        Plural::commits(git.unpushedCommits)));
        // A detached head has no branch, so it draws no caution here even without an upstream.
        if (!git.upstream && git.branch)
            add(Weight::caution,
                CoreStrings::localizedf(QStringLiteral("Branch %@ is not tracking a remote branch"), *git.branch));
        if (git.modifiedFiles > 0)
            add(Weight::caution,
                CoreStrings::localizedf(QStringLiteral("%@ in the working tree"), Plural::changes(git.modifiedFiles)));
        if (git.hasStashes)
            add(Weight::caution, PLENWICK_TEXT("There are stashed changes, which exist only on this Mac"));
    }

    // 5. Only folders Git confirmed as ignored (and holding nothing tracked) can go unnoticed.
    if (checkIgnores && !rebuildable.isEmpty()) {
        QStringList unconfirmed;
        for (const ProjectArtifact& artifact : rebuildable) {
            // Each folder name appears once: three node_modules, one of them not in
            // ignoredArtifacts, add "node_modules" a single time.
            if (!ignoredArtifacts.contains(artifact.path) && !unconfirmed.contains(artifact.name))
                unconfirmed.append(artifact.name);
        }
        if (unconfirmed.isEmpty()) {
            add(Weight::reassuring, PLENWICK_TEXT("Every directory to be removed is in .gitignore"));
        } else {
            // Sorted so the message reads the same whichever folder order the project lists.
            std::sort(unconfirmed.begin(), unconfirmed.end());
            const QString names = unconfirmed.join(QStringLiteral(", "));
            // One name takes the singular wording, several the plural, as in "node_modules, vendor
            // contain tracked files…".
            add(Weight::blocking,
                unconfirmed.size() == 1
                    ? CoreStrings::localizedf(
                        QStringLiteral(
                            "%@ contains tracked files or is not confirmed ignored by Git; cleanup is blocked"),
                        names)
                    : CoreStrings::localizedf(
                        QStringLiteral(
                            "%@ contain tracked files or are not confirmed ignored by Git; cleanup is blocked"),
                        names));
        }
    }

    // 6. Lockfiles pin what a reinstall brings back.
    const QSet<QString> entries = topLevelLockfiles(project.path);
    // artifactGroups gives one group per name, so each dependency folder name draws one lockfile
    // signal however many copies exist.
    for (const ArtifactGroup& group : project.artifactGroups()) {
        if (group.category != ArtifactCategory::dependencies)
            continue;
        const QStringList* candidates = lockfilesFor(group.name);
        if (!candidates)
            continue;
        // The first lockfile in table order wins: a project holding both yarn.lock and
        // package-lock.json is reported with package-lock.json.
        const auto found =
            std::find_if(candidates->begin(), candidates->end(), [&](const QString& f) { return entries.contains(f); });
        if (found != candidates->end())
            add(Weight::reassuring,
                CoreStrings::localizedf(QStringLiteral("%@ pins every version %@ would reinstall"), *found,
                                        group.name));
        else
            add(Weight::caution,
                CoreStrings::localizedf(
                    QStringLiteral(
                        "No lockfile for %@ — reinstalling gives you current versions, not the ones you had"),
                    group.name));
    }

    // 7. A write moments ago means something is probably using these folders right now.
    std::optional<QDateTime> latest;
    // The newest modification across rebuildable folders; a folder with no recorded time is passed
    // over.
    for (const ProjectArtifact& artifact : rebuildable) {
        const auto& modified = artifact.measurement.newestModified;
        if (modified && (!latest || *modified > *latest))
            latest = modified;
    }
    // A write time later than now gives a negative difference, so it blocks as well.
    if (latest && latest->msecsTo(now) < recentWriteSeconds * 1000)
        add(Weight::blocking,
            PLENWICK_TEXT(
                "Something wrote to this project in the last few minutes — a build or dev server is probably running"));

    // The verdict is computed from the finished list, so every signal above counts toward it.
    return ProjectSafety(confidence(out, git), out, git);
}

} // namespace plenwick::ProjectAuditor
