#pragma once
// Why a recovery step did not run to its end: the guard (or the fresh look at the project)
// refused it, a command could not be started, a command was stopped after it had started (so
// part of it may have happened), a command failed, or the step is not one the program runs.
// Carries the message the projects screen shows. A plain value, used on any thread.

#include <QString>

namespace plenwick {

struct RecoveryFailure {
    enum class Kind { refused, couldNotRun, stopped, failed, notOurs };

    Kind kind = Kind::notOurs;
    QString reason;  // refused: the localised reason
    QString command; // couldNotRun, stopped, failed: the command's display text
    QString output;  // failed: its error output, or else its standard output

    static RecoveryFailure refused(const QString& reason) { return {Kind::refused, reason, {}, {}}; }
    // The tool never started (missing, or the run was cancelled before it was launched).
    static RecoveryFailure couldNotRun(const QString& command) { return {Kind::couldNotRun, {}, command, {}}; }
    // The tool started and was stopped before it ended (time limit, cancellation, a prompt it
    // waited on, runaway output): what it did so far stays done.
    static RecoveryFailure stopped(const QString& command) { return {Kind::stopped, {}, command, {}}; }
    static RecoveryFailure failed(const QString& command, const QString& output)
    {
        return {Kind::failed, {}, command, output};
    }
    static RecoveryFailure notOurs() { return {Kind::notOurs, {}, {}, {}}; }

    // The localised message shown for the failure.
    QString text() const;

    bool operator==(const RecoveryFailure&) const = default;
};

} // namespace plenwick
