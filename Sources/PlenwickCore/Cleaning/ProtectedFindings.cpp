/*
 * Marks as protected every finding the guard refuses only because of its protected paths, found by
 * checking each finding against the guard and against a copy with those paths cleared.
 */
#include "Cleaning/ProtectedFindings.h"

#include "Support/TextMarker.h"

namespace plenwick::ProtectedFindings {

ScanReport apply(ScanReport report, const SafetyGuard& guard)
{
    if (guard.protectedPaths.isEmpty())
        return report;
    SafetyGuard unprotected = guard;
    unprotected.protectedPaths.clear();
    for (ModuleResult& module : report.modules) {
        for (CleanupItem& item : module.items) {
            if (item.classification == Classification::protected_)
                continue;
            const SafetyVerdict verdict = guard.verdict(item);
            // A refusal the copy would allow is the protected paths' doing; any other refusal
            // keeps the finding's class.
            if (verdict.isAllowed() || !unprotected.verdict(item).isAllowed())
                continue;
            item.classification = Classification::protected_;
            item.explanation.facts.append(Fact(PLENWICK_TEXT("Protected"), verdict.reason().value_or(QString())));
        }
    }
    return report;
}

} // namespace plenwick::ProtectedFindings
