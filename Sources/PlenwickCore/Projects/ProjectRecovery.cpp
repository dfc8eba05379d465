/*
 * Chooses the single next step that would let a project be brought back from elsewhere:
 * initialise, commit, publish or push. It derives that step from the project's Git state, explains
 * it and builds its commands. For the steps allowed to run, it also runs them. next picks the step
 * by a fixed priority, and explanation, commands and command read only the chosen step, name, path
 * and destination. run checks each command with the recovery guard and inspects Git once more
 * before the first command. It refuses unless next would still choose the same recovery. It then
 * runs the commands in order, stops at the first failure and masks credentials in any output it
 * returns.
 */
#include "Projects/ProjectRecovery.h"

#include "Projects/GitInspector.h"
#include "Projects/RecoveryGuard.h"
#include "Support/CoreStrings.h"
#include "Support/RemoteURL.h"
#include "Tools/ProcessError.h"

namespace plenwick {

namespace {

// The remote a push goes to: the one the current branch tracks, else "origin", else the first.
QString pushRemote(const GitState& git)
{
    // The longest remote name that prefixes the upstream followed by '/' wins. With remotes "a"
    // and "a/b" and upstream "a/b/main", the push goes to "a/b".
    QString best;
    if (git.upstream) {
        for (const QString& remote : git.remotes) {
            if (git.upstream->startsWith(remote + u'/') && remote.size() > best.size())
                best = remote;
        }
    }
    if (!best.isEmpty())
        return best;
    if (git.remotes.contains(QStringLiteral("origin")))
        return QStringLiteral("origin");
    // The list is not empty here, because next returns publish for a project without remotes
    // before calling this.
    return git.remotes.first();
}

// Output shown to the user may quote a remote address with a password in it.
QString masked(const QString& text)
{
    return ProcessError::maskCredentials(text);
}

} // namespace

// Without a safety audit there is no Git evidence, so no step is proposed.
std::optional<ProjectRecovery> ProjectRecovery::next(const Project& project, Forge forge)
{
    if (!project.safety)
        return std::nullopt;
    return next(project.path, project.name, project.safety->git, forge);
}

std::optional<ProjectRecovery> ProjectRecovery::next(const QString& path, const QString& name, const GitState& git,
                                                     Forge forge)
{
    // Priority order: an incomplete reading proposes nothing; after that come no repository,
    // uncommitted or stashed work, no remote, and then unpushed work. Each earlier case hides the
    // later ones, and a project with nothing left gets none.
    if (!git.inspectionComplete)
        return std::nullopt;
    if (!git.isRepository)
        return ProjectRecovery{Step::initialise(), name, path, std::nullopt};
    if (git.modifiedFiles > 0 || git.untrackedFiles > 0 || git.hasStashes)
        return ProjectRecovery{Step::commit(), name, path, std::nullopt};
    if (git.remotes.isEmpty())
        return ProjectRecovery{Step::publish(forge), name, path, std::nullopt};
    if (git.unpushedCommits > 0 || git.localOnlyCommits > 0 || !git.upstream) {
        const QString remote = pushRemote(git);
        std::optional<QString> url;
        // The push address is filled in only when one is known for that remote, and it is given
        // without credentials.
        if (git.remotePushURLs.contains(remote))
            url = RemoteURL::withoutCredentials(git.remotePushURLs.value(remote));
        return ProjectRecovery{Step::push(), name, path, Destination{remote, url}};
    }
    return std::nullopt;
}

QString ProjectRecovery::explanation() const
{
    switch (step.kind) {
    case Step::Kind::publish:
        if (step.forge == Forge::gitHubCLI)
            return CoreStrings::localized(QStringLiteral(
                "There is no remote to clone from. The GitHub CLI on this Mac can create a private repository and push "
                "to it — Plenwick does not do it for you, and never sees your credentials."));
        return CoreStrings::localized(QStringLiteral(
            "There is no remote to clone from. Create an empty repository on whichever host you use — GitHub, GitLab, "
            "your own — and point this folder at it."));
    case Step::Kind::initialise:
        return CoreStrings::localized(QStringLiteral(
            "This folder is not a repository, so there is nothing to push anywhere. That is the first step."));
    case Step::Kind::commit:
        return CoreStrings::localized(QStringLiteral(
            "Work that is not committed cannot be pushed. Commit it first, then this project can go somewhere else."));
    case Step::Kind::push:
        break;
    }
    return CoreStrings::localized(QStringLiteral("Everything is committed. What is here is not on the remote yet."));
}

QList<RecoveryCommand> ProjectRecovery::commands() const
{
    // Every git command uses -C with the project path, so it acts on the project whatever the
    // working folder. Only the steps isRunnable accepts are ever executed; the others are for
    // display.
    const QString git = QStringLiteral("git");
    const QString c = QStringLiteral("-C");
    switch (step.kind) {
    case Step::Kind::publish:
        if (step.forge == Forge::gitHubCLI)
            return {{QStringLiteral("gh"),
                     {QStringLiteral("repo"), QStringLiteral("create"), name, QStringLiteral("--private"),
                      QStringLiteral("--source=") + path, QStringLiteral("--push")}}};
        // The literal "<url>" is left for the user to replace with their new repository's address.
        return {{git,
                 {c, path, QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                  QStringLiteral("<url>")}},
                {git,
                 {c, path, QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("origin"),
                  QStringLiteral("--all")}}};
    case Step::Kind::initialise:
        return {{git, {c, path, QStringLiteral("init")}},
                {git, {c, path, QStringLiteral("add"), QStringLiteral(".")}},
                {git, {c, path, QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("First commit")}}};
    case Step::Kind::commit:
        return {{git, {c, path, QStringLiteral("add"), QStringLiteral("-A")}},
                {git, {c, path, QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("Work in progress")}}};
    case Step::Kind::push:
        break;
    }
    // The remote is named so the push goes where the confirmation said, and every pushed branch
    // gets its upstream, so the step is not proposed again once it succeeded.
    const QString remote = destination ? destination->remote : QStringLiteral("origin");
    return {
        {git, {c, path, QStringLiteral("push"), QStringLiteral("--all"), QStringLiteral("--set-upstream"), remote}}};
}

QString ProjectRecovery::command() const
{
    // One displayed command per line, in the order run would execute them.
    QStringList lines;
    for (const RecoveryCommand& each : commands())
        lines.append(each.display());
    return lines.join(u'\n');
}

bool ProjectRecovery::isRunnable() const
{
    // Only the GitHub CLI publish and the push can be run from here. run refuses every other step
    // as notOurs.
    return (step.kind == Step::Kind::publish && step.forge == Forge::gitHubCLI) || step.kind == Step::Kind::push;
}

ProjectRecovery::Outcome ProjectRecovery::run(const ProcessRunner& runner, const QString& home,
                                              const CancellationTest& isCancelled) const
{
    if (!isRunnable())
        return Outcome::failed(RecoveryFailure::notOurs());
    // A missing cancellation test is replaced, so every later call can invoke it directly.
    const CancellationTest cancelled = isCancelled ? isCancelled : neverCancelled();

    QString collected;
    bool checkedAfresh = false;
    for (const RecoveryCommand& each : commands()) {
        // The guard judges each command before anything else happens to it. One refusal ends the
        // run, and commands that already ran are not undone.
        const SafetyVerdict verdict = RecoveryGuard::verdict(each, path, home);
        if (!verdict.isAllowed())
            return Outcome::failed(RecoveryFailure::refused(verdict.reason().value_or(QString())));

        // The fresh inspection happens only once, just before the first command, and not again for
        // each command.
        if (!checkedAfresh) {
            // The step was chosen from the last scan; the project may have changed since.
            if (cancelled())
                return Outcome::failed(RecoveryFailure::couldNotRun(each.display()));
            GitInspector inspector;
            inspector.runner = runner;
            // The fresh reading goes through the same runner the commands use.
            const GitState fresh = inspector.inspect(path, cancelled);
            if (!fresh.inspectionComplete)
                return Outcome::failed(RecoveryFailure::refused(CoreStrings::localized(
                    QStringLiteral("Plenwick could not read this project's Git state again just now"))));
            // The recovery recomputed from the fresh state must compare equal to this one. For
            // example, a new uncommitted file since the scan turns push into commit, so the run is
            // refused instead of pushing.
            if (next(path, name, fresh, step.forge) != std::optional<ProjectRecovery>(*this))
                return Outcome::failed(RecoveryFailure::refused(CoreStrings::localized(QStringLiteral(
                    "the project has changed since it was scanned; scan again to see the step it needs now"))));
            checkedAfresh = true;
        }

        // A stop asked for before this command starts leaves it unstarted; one that comes later
        // stops a tool that may already have pushed or created something.
        if (cancelled())
            return Outcome::failed(RecoveryFailure::couldNotRun(each.display()));
        ProcessResult result;
        try {
            // No prompt may wait for an answer that cannot come; nothing inherited may point
            // git at another repository or configuration.
            result = runner.run(each.executable, each.arguments, timeLimit, cancelled, {},
                                ProcessRunner::gitVariables(), {QStringLiteral("GIT_TERMINAL_PROMPT=0")});
        } catch (const ProcessError& error) {
            // A missing executable counts as a command that could not run. Every other process
            // error is reported as stopped, since the tool may already have acted.
            if (error.kind() == ProcessError::Kind::notFound)
                return Outcome::failed(RecoveryFailure::couldNotRun(each.display()));
            return Outcome::failed(RecoveryFailure::stopped(each.display()));
        } catch (...) {
            // Any other exception is treated like a command that never started.
            return Outcome::failed(RecoveryFailure::couldNotRun(each.display()));
        }
        // A non-zero exit stops at this command. Its error output is reported, or its standard
        // output when the error output is empty, with credentials masked.
        if (result.status != 0) {
            const QString output = result.stderr_.isEmpty() ? result.stdout_ : result.stderr_;
            return Outcome::failed(RecoveryFailure::failed(each.display(), masked(output)));
        }
        // The output of every successful command is kept, standard output before error output,
        // masked like failures.
        collected += masked(result.stdout_) + masked(result.stderr_);
    }
    return Outcome::success(collected);
}

} // namespace plenwick
