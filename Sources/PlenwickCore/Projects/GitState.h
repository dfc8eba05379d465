#pragma once
// A project's local Git evidence at one moment: remotes, the current branch and its upstream,
// changed and untracked entries, stashes, local branches, commits on no remote and linked
// worktrees. Git inspection builds it; the safety audit, the disposal verdict, the recovery
// steps and the relations read it. An immutable snapshot, used on any thread.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Projects/Worktree.h"

namespace plenwick {

struct GitState {
    bool isRepository = false;
    QStringList remotes;
    std::optional<QString> branch;
    std::optional<QString> upstream;
    qint64 unpushedCommits = 0;
    qint64 modifiedFiles = 0;
    qint64 untrackedFiles = 0;
    bool hasStashes = false;
    QStringList localBranches;
    qint64 localOnlyCommits = 0;
    bool inspectionComplete = true;
    QStringList remoteURLs;
    QList<Worktree> worktrees;
    std::optional<QString> mainWorktreePath;
    // False when the worktree listing itself failed: `worktrees` being empty then proves nothing.
    bool worktreesListed = true;
    // Where "git push" sends each remote's commits: remote name → push address, as configured.
    QHash<QString, QString> remotePushURLs;
    // The repository or one of its submodules defines content filters, which the inspection did
    // not run: a change only they would show may be missing, so the evidence cannot vouch for a
    // backup.
    bool skippedFilters = false;
    // Why the inspection could not finish, when a scan again would not mend it (the program's
    // helper for running tools is missing): the audit says this in place of asking for a scan.
    std::optional<QString> incompleteBecause;

    GitState() = default;
    // The first eight fields; the rest keep their defaults.
    GitState(bool isRepository, const QStringList& remotes, const std::optional<QString>& branch,
             const std::optional<QString>& upstream, qint64 unpushedCommits, qint64 modifiedFiles,
             qint64 untrackedFiles, bool hasStashes)
        : isRepository(isRepository), remotes(remotes), branch(branch), upstream(upstream),
          unpushedCommits(unpushedCommits), modifiedFiles(modifiedFiles), untrackedFiles(untrackedFiles),
          hasStashes(hasStashes)
    {
    }

    // The evidence of a folder that holds no ".git": nothing to read, nothing left unread.
    static const GitState& notARepository();

    bool hasRemote() const { return !remotes.isEmpty(); }
    // Every piece of local work is on a remote, as far as the local refs tell.
    bool isFullyBackedUp() const;

    bool operator==(const GitState&) const = default;
};

} // namespace plenwick
