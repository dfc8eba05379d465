/*
 * Builds scan contexts and guard checks for module tests: scanContext gives each scan its own
 * diagnostics and hardlink tracker, guardAnswers asks a SafetyGuard about every command or
 * deletion path of the findings, and vouchedLeftoverPaths supplies the leftover set guardAnswers
 * can take.
 */
#include "ModuleTestKit.h"

#include "Model/ScanReport.h"

namespace plenwick::testkit {

ScanContext scanContext(const QString& home, const QDateTime& now, const CancellationTest& isCancelled)
{
    // New shared diagnostics and tracker on each call keep one scan's state from reaching another.
    return ScanContext(home, std::make_shared<ScanDiagnostics>(), DirectorySizer(), std::make_shared<HardlinkTracker>(),
                       now, {}, isCancelled);
}

QList<GuardAnswer> guardAnswers(const QList<CleanupItem>& items, const QString& home, const QSet<QString>& leftovers)
{
    const SafetyGuard guard(home, {}, {}, leftovers);
    QList<GuardAnswer> answers;
    for (const CleanupItem& item : items) {
        if (item.classification == Classification::protected_)
            continue;
        // A run-command removal gives one answer for the whole command line; any other removal
        // gives one per affected path, so a finding with no paths gives none.
        if (const auto* command = item.removal.asRunCommand()) {
            answers.append({item.id, item.removal.description(),
                            guard.verdictForRunning(command->executable, command->arguments)});
            continue;
        }
        for (const QString& path : item.removal.affectedPaths())
            answers.append({item.id, path, guard.verdictForDeleting(path)});
    }
    return answers;
}

QSet<QString> vouchedLeftoverPaths(const ModuleResult& result)
{
    ScanReport report;
    report.modules = {result};
    return report.vouchedLeftoverPaths();
}

} // namespace plenwick::testkit
