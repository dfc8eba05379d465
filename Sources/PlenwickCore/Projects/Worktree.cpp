/*
 * Derives, from a worktree's counts and flags, what the projects screen shows about it: whether it
 * is spent, the calendar days since its folder was last used, a sentence on what it holds and the
 * command that removes it.
 */
#include "Projects/Worktree.h"

#include "Projects/RecoveryCommand.h"

#include "Support/CalendarDays.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"

namespace plenwick {

bool Worktree::isSpent() const
{
    // The "<= 0" tests treat a negative count like zero. An unfinished reading, a lock or a
    // prunable entry keeps a worktree from being spent even when it holds no work.
    return inspectionComplete && modifiedFiles <= 0 && untrackedFiles <= 0 && localOnlyCommits <= 0 && !isLocked
        && !isPrunable();
}

std::optional<qint64> Worktree::daysSinceUse(const QDateTime& now) const
{
    return CalendarDays::between(lastUsed, now);
}

QString Worktree::state() const
{
    // A missing folder, then an unfinished reading, then a lock each take the place of the counts,
    // which are not reported in those cases.
    if (isPrunable())
        return CoreStrings::localized(QStringLiteral("The folder is gone; only git's record of it is left"));
    if (!inspectionComplete)
        return CoreStrings::localized(
            QStringLiteral("Plenwick could not finish reading this worktree, so it makes no claim about it"));
    if (isLocked)
        return CoreStrings::localized(QStringLiteral("Locked, so git will not remove it"));
    QStringList phrases;
    if (modifiedFiles > 0)
        phrases.append(Plural::changes(modifiedFiles));
    if (untrackedFiles > 0)
        phrases.append(Plural::untracked(untrackedFiles));
    if (localOnlyCommits > 0)
        phrases.append(CoreStrings::localizedf(QStringLiteral("%@ on no remote"), Plural::commits(localOnlyCommits)));
    if (phrases.isEmpty())
        return CoreStrings::localized(QStringLiteral("Clean, and every commit is on a remote"));
    return CoreStrings::localizedf(QStringLiteral("Holds %@"), phrases.join(QStringLiteral(", ")));
}

QString Worktree::removalCommand() const
{
    // A prunable entry has no folder left, so pruning clears git's record instead of removing a
    // path.
    if (isPrunable())
        return QStringLiteral("git worktree prune");
    // The path comes from the repository: quoted, it stays one word when pasted into a shell.
    return RecoveryCommand::gitWithOperand({QStringLiteral("worktree"), QStringLiteral("remove")}, path).display();
}

} // namespace plenwick
