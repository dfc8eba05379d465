#pragma once
// The one next step that gets a project's unsaved work off this machine (initialise a
// repository, commit, publish to a new remote, push), with its explanation and copyable shell
// commands. Two steps can be run by the program on the user's request: publishing through the
// forge's tool and pushing with git. Before such a step runs, every command passes the recovery
// guard and the project's Git state is read afresh: a step that no longer fits is refused.
// Values derived from the last scan's evidence; `run` blocks (call it off the GUI thread), all
// else is pure and safe from any thread.

#include <QList>
#include <QString>
#include <optional>

#include "Projects/Forge.h"
#include "Projects/GitState.h"
#include "Projects/Project.h"
#include "Projects/RecoveryCommand.h"
#include "Projects/RecoveryFailure.h"
#include "Support/CancellationFlag.h"
#include "Tools/ProcessRunner.h"

namespace plenwick {

struct ProjectRecovery {
    struct Step {
        enum class Kind { publish, initialise, commit, push };
        Kind kind = Kind::push;
        Forge forge = Forge::plainGit; // how a publish step publishes; plainGit for the others

        static Step publish(Forge forge) { return {Kind::publish, forge}; }
        static Step initialise() { return {Kind::initialise, Forge::plainGit}; }
        static Step commit() { return {Kind::commit, Forge::plainGit}; }
        static Step push() { return {Kind::push, Forge::plainGit}; }

        bool operator==(const Step&) const = default;
    };

    // Where a push sends the code: the remote's name and its push address without
    // credentials (none when the scan did not learn it).
    struct Destination {
        QString remote;
        std::optional<QString> url;
        bool operator==(const Destination&) const = default;
    };

    // What `run` gives back: the collected output of every command, or why it stopped.
    struct Outcome {
        std::optional<QString> output;
        std::optional<RecoveryFailure> failure;

        static Outcome success(const QString& output) { return {output, std::nullopt}; }
        static Outcome failed(const RecoveryFailure& failure) { return {std::nullopt, failure}; }
        bool isSuccess() const { return output.has_value(); }
        bool operator==(const Outcome&) const = default;
    };

    // Seconds each command of a step may take.
    static constexpr double timeLimit = 120.0;

    Step step;
    QString name;                           // the project's name, which becomes the repository name
    QString path;                           // the project folder's absolute path
    std::optional<Destination> destination; // push steps only

    // The next step for `project` from its stored Git evidence; none without an audit, after an
    // incomplete inspection, or when nothing is left to do.
    static std::optional<ProjectRecovery> next(const Project& project, Forge forge);
    // The same from a Git state directly (the fresh check before a run uses it).
    static std::optional<ProjectRecovery> next(const QString& path, const QString& name, const GitState& git,
                                               Forge forge);

    // The step's explanation, localised.
    QString explanation() const;
    // The step's commands, in the order they run.
    QList<RecoveryCommand> commands() const;
    // Every command's display text, one per line (no trailing line feed).
    QString command() const;
    // Publishing with the forge's tool and pushing are the only steps the program runs.
    bool isRunnable() const;

    // Runs a runnable step: each command passes the guard, the project's Git state is read
    // again before the first one starts and must still call for this very step, then the
    // commands run one after another (git without inherited GIT_* variables and never waiting
    // on a prompt). Stops at the first failure; never throws. Blocks.
    Outcome run(const ProcessRunner& runner, const QString& home,
                const CancellationTest& isCancelled = neverCancelled()) const;

    bool operator==(const ProjectRecovery&) const = default;
};

} // namespace plenwick
