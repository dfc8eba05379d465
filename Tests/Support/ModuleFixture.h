#pragma once
// Helpers for the tests of the table-driven toolchain modules: fill a fixture home with the
// locations of a table, read a result's identifiers, and ask a safety guard for that home
// about every finding. Nothing here touches the real home folder.

#include <QList>
#include <QString>
#include <QStringList>

#include "Model/ModuleResult.h"
#include "Modules/CacheSpec.h"
#include "Modules/ProtectedSpec.h"
#include "Modules/ScanModule.h"
#include "Support/TestKit.h"

namespace plenwick::testkit {

// One file of `bytes` bytes inside each folder of `relatives`, so each measures above zero.
void fillLocations(const TempHome& home, const QStringList& relatives, qint64 bytes = 10000);

// The locations of a table, relative to the home folder, in table order.
QStringList locationsOf(const QList<CacheSpec>& specs);
QStringList locationsOf(const QList<ProtectedSpec>& specs);

// The findings' identifiers in result order.
QStringList identifiers(const ModuleResult& result);

// What a safety guard for `home` (no protected paths, nothing vouched for) says against the
// findings of `result`: one line per removable finding it refuses, and one per protected
// finding it does not refuse as protected. Empty when the guard agrees with every finding.
QStringList guardObjections(const ModuleResult& result, const QString& home);

// One finding a module must report when every location of its tables is filled.
struct ExpectedFinding {
    QString id;
    QString location; // relative to the home folder
    Classification classification;
    std::optional<CacheSpec::Command> command = std::nullopt;
    bool keptWhenEmpty = false; // still reported when the location measures 0 bytes
};

// Fills every expected location of a fresh home, scans, and checks the findings one by one in
// order: identifier, module, class, removal (the command clearing the location, a deletion of
// exactly the location, or nothing for a protected finding), no unreachable locations, the
// module installed, and the safety guard for that home agreeing with every finding.
void expectFindings(const ScanModule& module, const QList<ExpectedFinding>& expected);

// A home without any location gives no findings and no installed tool; a home where every
// location exists but measures 0 bytes gives only the findings kept when empty.
void expectNothingWhenAbsentOrEmpty(const ScanModule& module, const QList<ExpectedFinding>& expected);

} // namespace plenwick::testkit
