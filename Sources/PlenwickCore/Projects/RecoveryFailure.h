#pragma once
// Why a recovery step did not run to its end: the guard (or the fresh look at the project)
// refused it, a command could not be run, a command failed, or the step is not one the program
// runs. Carries the message the projects screen shows. A plain value, used on any thread.

#include <QString>

namespace plenwick {

struct RecoveryFailure {
    enum class Kind { refused, couldNotRun, failed, notOurs };

    Kind kind = Kind::notOurs;
    QString reason;  // refused: the localised reason
    QString command; // couldNotRun, failed: the command's display text
    QString output;  // failed: its error output, or else its standard output

    static RecoveryFailure refused(const QString& reason) { return {Kind::refused, reason, {}, {}}; }
    static RecoveryFailure couldNotRun(const QString& command) { return {Kind::couldNotRun, {}, command, {}}; }
    static RecoveryFailure failed(const QString& command, const QString& output) { return {Kind::failed, {}, command, output}; }
    static RecoveryFailure notOurs() { return {Kind::notOurs, {}, {}, {}}; }

    // The localised message shown for the failure.
    QString text() const;

    bool operator==(const RecoveryFailure&) const = default;
};

} // namespace plenwick
