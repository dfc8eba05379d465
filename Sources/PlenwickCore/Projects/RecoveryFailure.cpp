/*
 * Turns a recovery failure into the localised message the projects screen shows. The wording is
 * chosen by its kind and filled in with the reason or the command's display text. A failed command
 * shows its own output when it has any.
 */
#include "Projects/RecoveryFailure.h"

#include "Support/CoreStrings.h"

namespace plenwick {

QString RecoveryFailure::text() const
{
    switch (kind) {
    case Kind::refused:
        return CoreStrings::localizedf(QStringLiteral("Refused: %@"), reason);
    case Kind::couldNotRun:
        return CoreStrings::localizedf(QStringLiteral("Could not start %@."), command);
    case Kind::stopped:
        return CoreStrings::localizedf(QStringLiteral("%@ was stopped before it finished; part of it may already have "
                                                      "happened. Scan again before running it again."),
                                       command);
    case Kind::failed:
        // The tool's own words say best what went wrong.
        return output.isEmpty() ? CoreStrings::localized(QStringLiteral("The command failed.")) : output;
    // notOurs breaks out of the switch to the closing message below, as would any kind value the
    // switch does not list.
    case Kind::notOurs:
        break;
    }
    return CoreStrings::localized(
        QStringLiteral("Plenwick does not run this step. Copy the command and run it yourself."));
}

} // namespace plenwick
