#pragma once
// The spine of the engine: one scan runs every enabled module that finds its tool or data, all
// at once, beside the storage survey and project discovery, then adds what only the whole scan
// can know (folders blocked for want of Full Disk Access, the places the scan could not cover,
// the clean-up offers of idle projects), merges everything into one result per ModuleID, largest
// first, and returns one ScanReport. Holds no state between scans and never fails; a cancelled
// scan still returns a complete report, which the caller may discard.
//
// `scan` blocks its calling thread (never call it on the GUI thread). Each module runs on a plain
// thread of its own, because modules block on tools; their measurements fan out through the
// engine's task group. The finished-module callback is called from those threads, possibly at
// the same time for two modules.

#include <QList>
#include <functional>
#include <memory>

#include "Model/ModuleResult.h"
#include "Model/ScanReport.h"
#include "Modules/ScanContext.h"
#include "Modules/ScanModule.h"
#include "Projects/ProjectDetector.h"
#include "System/FullDiskAccess.h"
#include "System/Preferences.h"
#include "System/StorageSurvey.h"

namespace plenwick {

class Scanner {
public:
    using ModuleList = QList<std::shared_ptr<const ScanModule>>;
    using ModuleFinished = std::function<void(const ModuleResult&)>;

    // The modules to run, in the order they are asked whether they are present. The settings
    // are read at every scan (disabled modules, project roots); tests pass their own.
    explicit Scanner(ModuleList modules, Preferences preferences = Preferences::shared());

    // The program's fifteen modules in their fixed order, built once on first use.
    static const ModuleList& defaultModules();

    ScanReport scan(const ScanContext& context, bool includeProjects, const ModuleFinished& onModuleFinished = {}) const;

    // One result per ModuleID occurring in `results`: the first result of an identifier takes
    // the findings and locations of the later ones; installed when any of them is.
    static QList<ModuleResult> merge(const QList<ModuleResult>& results);

    // Credits each file hard-linked into several findings or generated folders to one of them by
    // the tracker's fixed rule (the earlier module, then the smaller path), takes it off the
    // others, and drops what is left with nothing.
    static void settleSharedFiles(HardlinkTracker& hardlinks, QList<ModuleResult>& results, QList<Project>& projects);

    ModuleList modules;
    Preferences preferences;
    FullDiskAccess fullDiskAccess;
    ProjectDetector projectDetector;
    StorageSurvey storageSurvey;

private:
    ModuleResult runModule(const ScanModule& module, const ScanContext& context,
                           const ModuleFinished& onModuleFinished) const;
};

} // namespace plenwick
