#pragma once
// Helpers for the scan modules' tests: a scan context over a temporary home folder, and the
// safety guard's answer for every command and deletion path a module's findings carry.

#include "Cleaning/SafetyGuard.h"
#include "Model/CleanupItem.h"
#include "Model/ModuleResult.h"
#include "Modules/ScanContext.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace plenwick::testkit {

// A fresh scan of `home` (new diagnostics and tracker) at `now`, never cancelled unless a test is given.
ScanContext scanContext(const QString& home, const QDateTime& now = QDateTime::currentDateTime(),
                        const CancellationTest& isCancelled = {});

// What the guard says about one thing a finding would remove or run.
struct GuardAnswer {
    QString findingID;
    QString subject; // the deletion path, or the command line
    SafetyVerdict verdict;
};

// For every finding: its command (verdictForRunning) or each of its deletion paths
// (verdictForDeleting), judged by a guard of `home` that vouches `leftovers` as the scan report
// would. Protected findings are skipped: the guard refuses them as a whole.
QList<GuardAnswer> guardAnswers(const QList<CleanupItem>& items, const QString& home,
                                const QSet<QString>& leftovers = {});

// The application-leftover paths a scan report holding `result` would vouch for.
QSet<QString> vouchedLeftoverPaths(const ModuleResult& result);

} // namespace plenwick::testkit
