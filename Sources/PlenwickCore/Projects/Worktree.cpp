#include "Projects/Worktree.h"

#include "Support/CalendarDays.h"

namespace plenwick {

bool Worktree::isSpent() const
{
    return inspectionComplete && modifiedFiles <= 0 && untrackedFiles <= 0 && localOnlyCommits <= 0 && !isLocked
        && !isPrunable();
}

std::optional<qint64> Worktree::daysSinceUse(const QDateTime& now) const
{
    return CalendarDays::between(lastUsed, now);
}

QString Worktree::removalCommand() const
{
    if (isPrunable())
        return QStringLiteral("git worktree prune");
    return QStringLiteral("git worktree remove ") + path;
}

} // namespace plenwick
