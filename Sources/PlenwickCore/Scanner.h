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

#include "Cleaning/Receipt.h"
#include "Model/ModuleResult.h"
#include "Model/ScanReport.h"
#include "Modules/ScanContext.h"
#include "Modules/ScanModule.h"
#include "Projects/ProjectDetector.h"
#include "Platform/FullDiskAccess.h"
#include "Tools/ProcessRunner.h"
#include "Settings/Preferences.h"
#include "Storage/StorageSurvey.h"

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
    // The modules without a place on this system (HomeLocations::hasPlaceHere) whose folders
    // `home` holds all the same: some module of theirs answers present there, so a scan reports
    // them. Reads a few folders' existence; any thread.
    static QSet<ModuleID> foundWithoutPlace(const ModuleList& modules, const QString& home);

    ScanReport scan(const ScanContext& context, bool includeProjects,
                    const ModuleFinished& onModuleFinished = {}) const;

    // One result per ModuleID occurring in `results`: the first result of an identifier takes
    // the findings and locations of the later ones; installed when any of them is.
    static QList<ModuleResult> merge(const QList<ModuleResult>& results);

    // Credits each file hard-linked into several findings or generated folders to one of them by
    // the tracker's fixed rule (the earlier module, then the smaller path), takes it off the
    // others, and drops what is left with nothing.
    static void settleSharedFiles(HardlinkTracker& hardlinks, QList<ModuleResult>& results, QList<Project>& projects);

    ModuleList modules;
    Preferences preferences;
    // The runner whose helper and search path the findings' removal commands will go through:
    // a command finding whose tool it cannot run says so, and when it cannot run any tool at all
    // the report names the missing helper once.
    ProcessRunner toolRunner;
    FullDiskAccess fullDiskAccess;
    ProjectDetector projectDetector;
    StorageSurvey storageSurvey;
    // The history's receipts, read when projects are discovered: a project's last use leaves
    // out what Plenwick's own removals did to its folder. None: not read. A history that
    // cannot be read leaves every time counted.
    std::function<QList<Receipt>()> history;
    // Modules left out besides those the settings switch off, read as each scan starts (the
    // user's switches the settings file has not taken yet). None: only the settings'.
    std::function<QSet<ModuleID>()> alsoSwitchedOff;

private:
    // The phases of a scan, in the order `scan` runs them.
    // The enabled modules that find their tool or data: the only ones given a thread.
    ModuleList presentModules(const ScanContext& context, const QSet<ModuleID>& disabled) const;
    // What the storage survey counts outside the developer's findings; never throws, as it runs
    // beside the modules and is awaited last.
    StorageSurvey::NonDeveloperBytes surveyNonDeveloper(const ScanContext& context) const;
    // The projects under `roots`, audited by the scan's clock; never throws either.
    QList<Project> discoverProjects(const ScanContext& context, const QStringList& roots) const;
    // Every active module on a thread of its own, their results in the module list's order.
    QList<ModuleResult> runModules(const ModuleList& active, const ScanContext& context,
                                   const ModuleFinished& onModuleFinished) const;
    // One module, its problem paths listed and its empty findings dropped.
    ModuleResult runModule(const ScanModule& module, const ScanContext& context,
                           const ModuleFinished& onModuleFinished) const;
    // An empty, uninstalled result for each module that did not run, so every module is listed.
    QList<ModuleResult> placeholders(const ModuleList& active) const;
    // What only the whole scan knows it could not cover: folders blocked for want of Full Disk
    // Access, the projects' unreadable and other-volume parts and the diagnostics' entries.
    QList<UnreachableLocation> unreachableBeyondModules(const ScanContext& context,
                                                        const QList<Project>& projects) const;
    // Merged by identifier, largest first, ties in declaration order.
    static QList<ModuleResult> ranked(const QList<ModuleResult>& results);
};

} // namespace plenwick
