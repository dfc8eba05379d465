#pragma once
// One linked worktree of a repository: a further checkout of the same repository in another
// folder, with its own branch, changes and perhaps commits. Git inspection makes these
// snapshots; the disposal verdict and the projects screen read them. A plain value, used on any
// thread.

#include <QDateTime>
#include <QString>
#include <optional>

namespace plenwick {

struct Worktree {
    QString path;                  // as git lists it
    std::optional<QString> branch; // absent for a detached HEAD
    bool isLocked = false;
    std::optional<QString> prunableReason; // present when git reports the entry as prunable
    std::optional<QDateTime> lastUsed;     // modification date of the worktree's folder
    qint64 modifiedFiles = 0;
    qint64 untrackedFiles = 0;
    qint64 localOnlyCommits = 0;
    bool inspectionComplete = true;

    QString id() const { return path; }
    bool isPrunable() const { return prunableReason.has_value(); }
    // Something in it exists nowhere else: changes, untracked entries or unpublished commits.
    bool carriesWork() const { return modifiedFiles > 0 || untrackedFiles > 0 || localOnlyCommits > 0; }
    // Fully read, empty of work, unlocked and still present.
    bool isSpent() const;
    // Whole calendar days from the last use to `now`; none without a last use.
    std::optional<qint64> daysSinceUse(const QDateTime& now) const;
    // One localised sentence on what the worktree holds, in the interface language of the moment.
    QString state() const;
    // The command the user can copy to remove it, its path shell-quoted; the program never
    // runs it.
    QString removalCommand() const;

    bool operator==(const Worktree&) const = default;
};

} // namespace plenwick
