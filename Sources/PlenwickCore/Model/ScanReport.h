#pragma once
// The one result of a scan: the merged module results (largest first), the volume's figures,
// how long the scan took and when it ended, the projects found and the storage categories.
// Every total, list and set the screens, the guard and the scheduler need is computed from these
// fields on each read; nothing is cached. Built once by the scanner, then an immutable value
// copied to the main thread and read anywhere.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "Model/Classification.h"
#include "Model/CleanupItem.h"
#include "Model/ModuleResult.h"
#include "Model/StorageCategory.h"
#include "Model/UnreachableLocation.h"
#include "Projects/Project.h"
#include "Projects/ProjectRelations.h"
#include "Model/DiskInfo.h"

namespace plenwick {

struct ScanReport {
    QList<ModuleResult> modules;
    std::optional<DiskInfo> disk;
    double duration = 0; // seconds
    QDateTime finishedAt;
    QList<Project> projects;
    QList<StorageCategory> storage;

    // Every finding, module results in report order, findings in their order.
    QList<CleanupItem> allItems() const;

    // How findings of equal size stand in a largest-first list: in the order they were given
    // (the rule), or by identifier (the size map's own tie-break).
    enum class Ties { inOrder, byIdentifier };
    using Keep = std::function<bool(const CleanupItem&)>;
    // The one ordering every list of findings is shown in: those of `items` that `keep` takes
    // (all without one), by allocated bytes, largest first, equal sizes as `ties` says.
    static QList<CleanupItem> largestFirst(const QList<CleanupItem>& items, const Keep& keep = {},
                                           Ties ties = Ties::inOrder);
    // The report's findings that `keep` takes, largest first, equal sizes in report order.
    QList<CleanupItem> largestFirst(const Keep& keep = {}) const { return largestFirst(allItems(), keep); }
    // The results whose tool is installed and that hold at least one finding.
    QList<ModuleResult> installedModules() const;
    static bool isInstalled(const ModuleResult& result)
    {
        return result.isToolchainInstalled && !result.items.isEmpty();
    }
    // Allocated bytes of every finding, whatever its class.
    quint64 developerBytes() const;
    // Allocated bytes of the findings that may be removed here (safe and review, but no command
    // whose tool cannot run here).
    quint64 reclaimableBytes() const;
    // The same, of one class (0 for protected).
    quint64 reclaimableBytes(Classification classification) const;
    // Allocated bytes of the safe and review findings whose tool cannot run here.
    quint64 heldBackBytes() const;
    // How many tools those findings wait for, each counted once however many findings it
    // removes (brew's two commands are one tool).
    qsizetype heldBackTools() const;
    // Allocated bytes of the findings of exactly one class.
    quint64 bytes(Classification classification) const;
    // Every unreachable location, module results in report order.
    QList<UnreachableLocation> unreachable() const;
    // True when a location went uncovered (deliberately skipped ones included) or a storage
    // category could not be measured.
    bool isPartial() const;
    // The paths that the findings of uninstalled applications delete.
    QSet<QString> vouchedLeftoverPaths() const;
    // The projects unused for at least 90 calendar days before the scan ended.
    QList<Project> dormantProjects() const;
    // The rebuildable generated folders of the report's projects.
    QSet<QString> vouchedProjectPaths() const;
    // For each project path, the other projects related to it.
    QHash<QString, QList<ProjectRelation>> projectRelations() const;

    bool operator==(const ScanReport&) const = default;
};

} // namespace plenwick
