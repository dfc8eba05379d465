/*
 * Localised wording for a project's safety audit, together with its signals split by weight into
 * concerns and reassuring lines.
 */
#include "Projects/ProjectSafety.h"

#include "Support/CoreStrings.h"

namespace plenwick {

QString SafetySignal::text() const
{
    // Localised on every call, so a language change shows the next time the text is read.
    return CoreStrings::localized(storedText);
}

QString ProjectSafety::headline() const
{
    switch (confidence) {
    case Confidence::certain:
        return CoreStrings::localized(QStringLiteral("Rebuild evidence and locally recorded Git refs support cleanup"));
    case Confidence::likely:
        return CoreStrings::localized(QStringLiteral("Reproducible, but not everything in this project is backed up"));
    case Confidence::unproven:
        return CoreStrings::localized(QStringLiteral("Plenwick cannot prove this is reproducible"));
    case Confidence::risky:
        return CoreStrings::localized(QStringLiteral("Cleanup blocked by the evidence below"));
    }
    return {};
}

QList<SafetySignal> ProjectSafety::concerns() const
{
    QList<SafetySignal> result;
    for (const SafetySignal& signal : signals) {
        // Both caution and blocking lines count as concerns.
        if (signal.weight != SafetySignal::Weight::reassuring)
            result.append(signal);
    }
    return result;
}

QList<SafetySignal> ProjectSafety::reassuring() const
{
    QList<SafetySignal> result;
    for (const SafetySignal& signal : signals) {
        if (signal.weight == SafetySignal::Weight::reassuring)
            result.append(signal);
    }
    return result;
}

} // namespace plenwick
