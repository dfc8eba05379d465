/*
 * Derives a finished scan's totals, item lists and path sets from its module results, storage
 * categories and projects. Every query computes its answer afresh on each call and never changes
 * the report, so the order of calls does not matter. Byte totals add up each module's own figures
 * through addSaturating. Item and location lists are joined in module order. The project queries
 * hand the project list to ProjectCleanup and ProjectRelations.
 */
#include "Model/ScanReport.h"

#include "Support/Saturating.h"

#include "Projects/ProjectCleanup.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace plenwick {

QList<CleanupItem> ScanReport::allItems() const
{
    QList<CleanupItem> items;
    // Keeps module order first, then each module's own item order.
    for (const ModuleResult& result : modules)
        items.append(result.items);
    return items;
}

QList<CleanupItem> ScanReport::largestFirst(const QList<CleanupItem>& items, const Keep& keep, Ties ties)
{
    // Positions are sorted, not the findings: moving a finding moves a dozen members, and the
    // screens ask again at every keystroke.
    std::vector<qsizetype> order;
    order.reserve(size_t(items.size()));
    // An empty keep keeps every item.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!keep || keep(items[i]))
            order.push_back(i);
    }
    // For equal sizes without byIdentifier, the comparator returns false both ways, so stable_sort
    // keeps the input order. For example, sizes 5, 9, 5 give 9 first, then the two 5s in their
    // original order.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const CleanupItem& left = items[a];
        const CleanupItem& right = items[b];
        if (left.bytes() != right.bytes())
            return left.bytes() > right.bytes();
        // With byIdentifier, equal sizes order by ascending id, so the result no longer depends on
        // the input order.
        return ties == Ties::byIdentifier && left.id < right.id;
    });
    QList<CleanupItem> sorted;
    sorted.reserve(qsizetype(order.size()));
    for (const qsizetype i : order)
        sorted.append(items[i]);
    return sorted;
}

QList<ModuleResult> ScanReport::installedModules() const
{
    QList<ModuleResult> installed;
    for (const ModuleResult& result : modules) {
        if (isInstalled(result))
            installed.append(result);
    }
    return installed;
}

quint64 ScanReport::developerBytes() const
{
    quint64 total = 0;
    for (const ModuleResult& result : modules)
        total = addSaturating(total, result.totalBytes());
    return total;
}

quint64 ScanReport::reclaimableBytes() const
{
    quint64 total = 0;
    for (const ModuleResult& result : modules)
        total = addSaturating(total, result.reclaimableBytes());
    return total;
}

quint64 ScanReport::reclaimableBytes(Classification classification) const
{
    quint64 total = 0;
    for (const ModuleResult& result : modules)
        total = addSaturating(total, result.reclaimableBytes(classification));
    return total;
}

quint64 ScanReport::heldBackBytes() const
{
    quint64 total = 0;
    for (const ModuleResult& result : modules)
        total = addSaturating(total, result.heldBackBytes());
    return total;
}

qsizetype ScanReport::heldBackTools() const
{
    QSet<QString> tools;
    for (const ModuleResult& result : modules) {
        for (const CleanupItem& item : result.items) {
            // Only held-back findings count. A command counts by its program, so two findings
            // running the same program count once; any other finding counts by its id.
            if (!item.isHeldBack())
                continue;
            const RemovalStrategy::RunCommand* command = item.removal.asRunCommand();
            tools.insert(command ? command->program() : item.id);
        }
    }
    return tools.size();
}

quint64 ScanReport::bytes(Classification classification) const
{
    quint64 total = 0;
    for (const ModuleResult& result : modules)
        total = addSaturating(total, result.bytes(classification));
    return total;
}

QList<UnreachableLocation> ScanReport::unreachable() const
{
    QList<UnreachableLocation> locations;
    for (const ModuleResult& result : modules)
        locations.append(result.unreachable);
    return locations;
}

bool ScanReport::isPartial() const
{
    // Partial when any module left a location unreached or any storage category carries a blocked
    // reason. A report with no modules and no categories is not partial.
    for (const ModuleResult& result : modules) {
        if (!result.unreachable.isEmpty())
            return true;
    }
    for (const StorageCategory& category : storage) {
        if (category.storedBlockedReason)
            return true;
    }
    return false;
}

QSet<QString> ScanReport::vouchedLeftoverPaths() const
{
    QSet<QString> paths;
    for (const ModuleResult& result : modules) {
        for (const CleanupItem& item : result.items) {
            // Only leftover findings removed by deleting paths contribute their paths; leftovers
            // with any other removal add nothing.
            if (item.moduleID != ModuleID::leftovers)
                continue;
            if (const auto* deletion = item.removal.asDeletePaths()) {
                for (const QString& path : deletion->paths)
                    paths.insert(path);
            }
        }
    }
    return paths;
}

QList<Project> ScanReport::dormantProjects() const
{
    QList<Project> dormant;
    for (const Project& project : projects) {
        // Dormancy is judged against the report's finishedAt rather than the current time, so a
        // report kept and asked again later gives the same list.
        if (project.isDormant(finishedAt))
            dormant.append(project);
    }
    return dormant;
}

QSet<QString> ScanReport::vouchedProjectPaths() const
{
    return ProjectCleanup::vouchedPaths(projects);
}

QHash<QString, QList<ProjectRelation>> ScanReport::projectRelations() const
{
    return ProjectRelations::related(projects);
}

} // namespace plenwick
