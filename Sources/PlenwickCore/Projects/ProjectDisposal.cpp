/*
 * Turns the Git evidence stored in a project's safety audit into one of four verdicts and words it
 * three ways: a headline, a consequence sentence and, only when everything is elsewhere, a clone
 * command. assess decides the verdict once. headline, consequence and recoveryCommand only switch
 * on its kind and read its remote or reasons, so they can be called in any order and any number of
 * times.
 */
#include "Projects/ProjectDisposal.h"

#include "Projects/RecoveryCommand.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"
#include "Support/RemoteURL.h"

namespace plenwick {

// The checks run in a fixed order. A missing audit, a folder that is not a repository or an
// incomplete reading each decide before any reason is gathered, so an unread repository never
// yields onlyHere or elsewhere.
ProjectDisposal ProjectDisposal::assess(const Project& project)
{
    if (!project.safety)
        return {Verdict::unknown()};
    const GitState& git = project.safety->git;
    if (!git.isRepository)
        return {Verdict::notTracked()};
    // A failed worktree listing hides whatever worktrees depend on this folder: that is as
    // incomplete as any other failed reading.
    if (!git.inspectionComplete || !git.worktreesListed)
        return {Verdict::unknown()};

    // Each kind of local-only work adds its own phrase, and one reason is enough for onlyHere. For
    // example, 2 modified files and a stash give two phrases, which consequence later joins with
    // commas.
    QStringList reasons;
    if (git.modifiedFiles > 0)
        reasons.append(Plural::changes(git.modifiedFiles));
    if (git.untrackedFiles > 0)
        reasons.append(Plural::untracked(git.untrackedFiles));
    if (git.localOnlyCommits > 0)
        reasons.append(
            CoreStrings::localizedf(QStringLiteral("%@ on no remote"), Plural::commits(git.localOnlyCommits)));
    if (git.hasStashes)
        reasons.append(CoreStrings::localized(QStringLiteral("stashed changes")));
    // The remote checks exclude each other. With no remotes, the upstream and the unpushed count
    // are not consulted. With no upstream, unpushed commits add no further phrase.
    if (git.remotes.isEmpty())
        reasons.append(CoreStrings::localized(QStringLiteral("no remote to clone from")));
    else if (!git.upstream)
        reasons.append(CoreStrings::localized(QStringLiteral("a branch that tracks nothing")));
    else if (git.unpushedCommits > 0)
        reasons.append(CoreStrings::localizedf(QStringLiteral("%@ not pushed"), Plural::commits(git.unpushedCommits)));
    if (!git.worktrees.isEmpty())
        reasons.append(Plural::worktreesDepending(git.worktrees.size()));

    if (!reasons.isEmpty())
        return {Verdict::onlyHere(reasons)};
    // An empty reason list alone is not enough: elsewhere also needs isFullyBackedUp and at least
    // one remote address, otherwise the verdict is unknown.
    if (git.isFullyBackedUp() && !git.remoteURLs.isEmpty())
        return {Verdict::elsewhere(RemoteURL::withoutCredentials(git.remoteURLs.first()))};
    return {Verdict::unknown()};
}

QString ProjectDisposal::headline() const
{
    switch (verdict.kind) {
    case Verdict::Kind::elsewhere:
        return CoreStrings::localized(QStringLiteral("Everything here is also somewhere else"));
    case Verdict::Kind::onlyHere:
        return CoreStrings::localized(QStringLiteral("Some of this exists only here"));
    case Verdict::Kind::notTracked:
        return CoreStrings::localized(QStringLiteral("This folder is not in version control"));
    case Verdict::Kind::unknown:
        break;
    }
    return CoreStrings::localized(QStringLiteral("Plenwick could not read this project's Git state"));
}

QString ProjectDisposal::consequence() const
{
    switch (verdict.kind) {
    case Verdict::Kind::elsewhere:
        return CoreStrings::localizedf(QStringLiteral("Removing the folder costs a clone from %@."), verdict.remote);
    case Verdict::Kind::onlyHere:
        return CoreStrings::localizedf(QStringLiteral("Removing the folder loses %@."),
                                       verdict.reasons.join(QStringLiteral(", ")));
    case Verdict::Kind::notTracked:
        return CoreStrings::localized(QStringLiteral(
            "There is no remote, no history and no command that brings this back. Whatever is here is the only copy."));
    case Verdict::Kind::unknown:
        break;
    }
    return CoreStrings::localized(
        QStringLiteral("Nothing is claimed either way. Check the project yourself before removing anything."));
}

// Only elsewhere carries a remote, so every other verdict has no clone command.
std::optional<QString> ProjectDisposal::recoveryCommand() const
{
    if (verdict.kind != Verdict::Kind::elsewhere)
        return std::nullopt;
    return RecoveryCommand::gitWithOperand({QStringLiteral("clone")}, verdict.remote).display();
}

} // namespace plenwick
