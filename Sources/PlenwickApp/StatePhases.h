#pragma once
// The values AppState holds for the scan and the clean flow, and the confirm sheet's groups: plain
// values a screen can name without the state or the model.

#include "Cleaning/CleanProgress.h"
#include "Cleaning/Receipt.h"
#include "Model/CleanupItem.h"
#include "Model/ModuleID.h"

#include <QList>

namespace plenwick {

// The scan phase.
struct ScanPhase {
    enum class Kind { idle, scanning, done };
    Kind kind = Kind::idle;
    // While scanning: the modules whose results have arrived, in arrival order (an
    // identifier stands twice when two scan modules share it).
    QList<ModuleID> finished;

    static ScanPhase idle() { return {}; }
    static ScanPhase scanning(const QList<ModuleID>& finished = {}) { return {Kind::scanning, finished}; }
    static ScanPhase done() { return {Kind::done, {}}; }
    bool isScanning() const { return kind == Kind::scanning; }
    bool operator==(const ScanPhase&) const = default;
};

// The clean flow's phase; every kind but `none` presents the clean sheet.
struct CleanPhase {
    enum class Kind { none, confirming, running, finished };
    Kind kind = Kind::none;
    CleanProgress progress; // running only
    Receipt receipt;        // finished only
    // Running only, before anything went: another program keeps the history's lock, and the
    // clean-up waits for it, as it must hold the history before its first removal.
    bool waitsForHistory = false;

    static CleanPhase none() { return {}; }
    static CleanPhase confirming() { return {Kind::confirming, {}, {}}; }
    static CleanPhase running(const CleanProgress& progress) { return {Kind::running, progress, {}}; }
    static CleanPhase waitingForHistory(const CleanProgress& progress) { return {Kind::running, progress, {}, true}; }
    static CleanPhase finished(const Receipt& receipt) { return {Kind::finished, {}, receipt}; }
    bool operator==(const CleanPhase&) const = default;
};

// One group of the confirm sheet: a module's selected findings, largest first.
struct ModuleSelection {
    ModuleID module = ModuleID::xcode;
    QList<CleanupItem> items;
    quint64 bytes() const;
    bool operator==(const ModuleSelection&) const = default;
};

} // namespace plenwick
