#include "Scanner.h"

#include "Platform/HomeLocations.h"

#include "Support/Saturating.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <exception>
#include <future>
#include <system_error>
#include <thread>

#include "Modules/AIToolsModule.h"
#include "Modules/AndroidModule.h"
#include "Modules/CocoaPodsModule.h"
#include "Modules/DeveloperToolsModule.h"
#include "Modules/DockerModule.h"
#include "Modules/EditorModule.h"
#include "Modules/GoModule.h"
#include "Modules/HomebrewModule.h"
#include "Modules/LeftoversModule.h"
#include "Modules/NodeModule.h"
#include "Modules/PythonModule.h"
#include "Modules/PythonRuntimesModule.h"
#include "Modules/RustModule.h"
#include "Modules/SystemNoiseModule.h"
#include "Modules/XcodeModule.h"
#include "Cleaning/PinnedCommand.h"
#include "Tools/ToolSupervisor.h"
#include "Projects/ProjectCleanup.h"
#include "Support/HomePath.h"
#include "Platform/DiskFigures.h"

namespace plenwick {

namespace {

using Reason = UnreachableLocation::Reason;

// Appends one location per distinct path of `paths` not yet in `known`, sorted, with `reason`.
void appendProblems(QList<UnreachableLocation>& out, QSet<QString>& known, const QStringList& paths, Reason reason)
{
    QStringList fresh;
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (!known.contains(path) && !seen.contains(path)) {
            seen.insert(path);
            fresh.append(path);
        }
    }
    std::sort(fresh.begin(), fresh.end());
    for (const QString& path : fresh) {
        out.append(UnreachableLocation(path, reason, defaultRemedy(reason)));
        known.insert(path);
    }
}

// Takes off a measurement what the settlement credited to others, once per claimant it holds.
void giveBack(DirectoryMeasurement& measurement,
              const QHash<HardlinkTracker::Claimant, HardlinkTracker::Correction>& corrections)
{
    QSet<quint32> applied;
    for (const quint32 claimant : std::as_const(measurement.hardlinkClaims)) {
        if (applied.contains(claimant))
            continue;
        applied.insert(claimant);
        const auto found = corrections.constFind(claimant);
        if (found == corrections.constEnd())
            continue;
        measurement.fileCount = std::max<qint64>(0, measurement.fileCount - found->files);
        measurement.allocatedBytes -= std::min(measurement.allocatedBytes, found->allocatedBytes);
        measurement.logicalBytes -= std::min(measurement.logicalBytes, found->logicalBytes);
        measurement.deduplicatedBytes = addSaturating(measurement.deduplicatedBytes, found->allocatedBytes);
    }
    measurement.hardlinkClaims.clear();
}

} // namespace

void Scanner::settleSharedFiles(HardlinkTracker& hardlinks, QList<ModuleResult>& results, QList<Project>& projects)
{
    // Every measurement in the report took part; those of dropped findings did not survive to it.
    QSet<HardlinkTracker::Claimant> live;
    for (const ModuleResult& result : std::as_const(results)) {
        for (const CleanupItem& item : result.items)
            live.unite(QSet<HardlinkTracker::Claimant>(item.measurement.hardlinkClaims.cbegin(),
                                                       item.measurement.hardlinkClaims.cend()));
    }
    for (const Project& project : std::as_const(projects)) {
        for (const ProjectArtifact& artifact : project.artifacts)
            live.unite(QSet<HardlinkTracker::Claimant>(artifact.measurement.hardlinkClaims.cbegin(),
                                                       artifact.measurement.hardlinkClaims.cend()));
    }
    const auto corrections = hardlinks.settle(live);
    for (ModuleResult& result : results) {
        for (CleanupItem& item : result.items)
            giveBack(item.measurement, corrections);
        result.items.removeIf([](const CleanupItem& item) { return item.measurement.allocatedBytes == 0; });
    }
    for (Project& project : projects) {
        for (ProjectArtifact& artifact : project.artifacts)
            giveBack(artifact.measurement, corrections);
        // A generated folder whose files are all credited elsewhere is no longer one of its own.
        project.artifacts.removeIf(
            [](const ProjectArtifact& artifact) { return artifact.measurement.allocatedBytes == 0; });
        std::stable_sort(project.artifacts.begin(), project.artifacts.end(),
                         [](const ProjectArtifact& a, const ProjectArtifact& b) { return a.bytes() > b.bytes(); });
    }
}

Scanner::Scanner(ModuleList modules, Preferences preferences)
    : modules(std::move(modules)), preferences(std::move(preferences))
{
    storageSurvey.fullDiskAccess = fullDiskAccess;
}

ModuleResult Scanner::runModule(const ScanModule& module, const ScanContext& context,
                                const ModuleFinished& onModuleFinished) const
{
    if (context.isCancelled && context.isCancelled())
        return ModuleResult(module.id(), {}, {}, true);

    ModuleResult result;
    try {
        result = module.scan(context);
    } catch (const std::exception& error) {
        // A module must report its own problems; one that throws anyway loses its findings
        // rather than the whole scan.
        qWarning("Scan module %s failed: %s", qPrintable(rawValue(module.id())), error.what());
        result = ModuleResult(module.id(), {}, {}, true);
    } catch (...) {
        qWarning("Scan module %s failed", qPrintable(rawValue(module.id())));
        result = ModuleResult(module.id(), {}, {}, true);
    }

    QSet<QString> known;
    for (const UnreachableLocation& location : result.unreachable)
        known.insert(location.path);
    QStringList unreadable;
    QStringList otherVolume;
    for (const CleanupItem& item : result.items) {
        unreadable += item.measurement.unreadablePaths;
        otherVolume += item.measurement.otherVolumePaths;
    }
    appendProblems(result.unreachable, known, unreadable, Reason::permissionDenied);
    appendProblems(result.unreachable, known, otherVolume, Reason::differentVolume);

    result.items.removeIf([](const CleanupItem& item) { return item.measurement.allocatedBytes == 0; });
    // Said before anything is confirmed, rather than found out once the user has.
    // A module may have found a reason of its own (an engine that is not the user's); that the
    // tool cannot run at all comes first.
    for (CleanupItem& item : result.items) {
        if (std::optional<QString> reason = PinnedCommand::toolUnavailable(item, toolRunner))
            item.toolUnavailable = std::move(reason);
    }

    if (onModuleFinished) {
        // The callback runs on this module's own thread: an exception escaping it would end
        // the program.
        try {
            onModuleFinished(result);
        } catch (const std::exception& error) {
            qWarning("Module-finished callback failed: %s", error.what());
        } catch (...) {
            qWarning("Module-finished callback failed");
        }
    }
    return result;
}

Scanner::ModuleList Scanner::presentModules(const ScanContext& context, const QSet<ModuleID>& disabled) const
{
    ModuleList active;
    for (const auto& module : modules) {
        if (disabled.contains(module->id()))
            continue;
        if (module->isPresent(context))
            active.append(module);
    }
    return active;
}

StorageSurvey::NonDeveloperBytes Scanner::surveyNonDeveloper(const ScanContext& context) const
{
    try {
        return storageSurvey.measureNonDeveloper(context.home, context.isCancelled);
    } catch (const std::exception& error) {
        qWarning("Storage survey failed: %s", error.what());
        return StorageSurvey::NonDeveloperBytes();
    }
}

QList<Project> Scanner::discoverProjects(const ScanContext& context, const QStringList& roots) const
{
    if (context.isCancelled && context.isCancelled())
        return {};
    try {
        // The audit dates recent writes by the scan's clock.
        ProjectDetector detector = projectDetector;
        detector.clock = context.clock;
        if (history) {
            try {
                detector.ownRemovals = std::make_shared<const OwnRemovals>(removalsRecorded(history()));
            } catch (...) {
                // Without the history every modification time counts, as it did before any clean-up.
            }
        }
        // Generated folders rank after every module in the credit of shared files.
        return detector.discover(context.home, roots, 32, *context.diagnostics, *context.hardlinks, context.isCancelled,
                                 int(modules.size()));
    } catch (const std::exception& error) {
        // Discovery never fails by design; if it throws anyway the scan goes on without projects.
        qWarning("Project discovery failed: %s", error.what());
        return {};
    }
}

QList<ModuleResult> Scanner::runModules(const ModuleList& active, const ScanContext& context,
                                        const ModuleFinished& onModuleFinished) const
{
    // One plain thread per module. Results are kept in the order of the module list rather than
    // the order the threads happen to finish, so that two modules sharing an identifier (Xcode
    // and CocoaPods, the two Python modules) always list their findings the same way.
    std::vector<ModuleResult> slots(size_t(active.size()));
    std::vector<std::thread> threads;
    threads.reserve(size_t(active.size()));
    for (qsizetype i = 0; i < active.size(); ++i) {
        // Each module measures under its place in the list: a file hard-linked into two
        // findings is credited by that order, not by which walk met it first.
        ScanContext moduleContext = context;
        moduleContext.claimRank = int(modules.indexOf(active[i]));
        auto work = [this, module = active[i], slot = &slots[size_t(i)], moduleContext, &onModuleFinished] {
            *slot = runModule(*module, moduleContext, onModuleFinished);
        };
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            work(); // no thread to be had: run the module here rather than lose it
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    return QList<ModuleResult>(slots.begin(), slots.end());
}

QList<ModuleResult> Scanner::placeholders(const ModuleList& active) const
{
    QSet<ModuleID> activeIDs;
    for (const auto& module : active)
        activeIDs.insert(module->id());
    QList<ModuleResult> absent;
    for (const auto& module : modules) {
        if (!activeIDs.contains(module->id()))
            absent.append(ModuleResult(module->id(), {}, {}, false));
    }
    return absent;
}

QList<UnreachableLocation> Scanner::unreachableBeyondModules(const ScanContext& context,
                                                             const QList<Project>& projects) const
{
    QList<UnreachableLocation> locations;
    // Every tool the scan asked failed for this one reason, which another scan does not mend.
    if (const std::optional<QString> helper = toolRunner.cannotRunTools())
        locations.append(UnreachableLocation(ToolSupervisor::expectedPath(), Reason::toolchainNotRunning, *helper));
    if (!fullDiskAccess.isGranted()) {
        const QStringList blocked = FullDiskAccess::blockedPaths(
            {HomePath::location(context.home, QStringLiteral("Library/Application Support")),
             HomePath::location(context.home, QStringLiteral("Library/Containers"))});
        for (const QString& path : blocked)
            locations.append(UnreachableLocation(path, Reason::permissionDenied, FullDiskAccess::remedy()));
    }

    QMap<QString, Reason> reasons;
    for (const Project& project : projects) {
        for (const QString& path : project.measurement.otherVolumePaths)
            reasons.insert(path, Reason::differentVolume);
    }
    for (const Project& project : projects) {
        for (const QString& path : project.measurement.unreadablePaths)
            reasons.insert(path, Reason::permissionDenied);
    }
    for (const ScanDiagnostics::Entry& entry : context.diagnostics->entries()) {
        if (reasons.contains(entry.path) && isDeliberate(entry.reason))
            continue;
        reasons.insert(entry.path, entry.reason);
    }
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        locations.append(UnreachableLocation(it.key(), it.value(), defaultRemedy(it.value())));
    return locations;
}

QList<ModuleResult> Scanner::ranked(const QList<ModuleResult>& results)
{
    // Equal totals keep ModuleID declaration order, so the same disk gives the same report.
    QList<ModuleResult> merged = merge(results);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const ModuleResult& a, const ModuleResult& b) { return int(a.moduleID) < int(b.moduleID); });
    std::stable_sort(merged.begin(), merged.end(),
                     [](const ModuleResult& a, const ModuleResult& b) { return a.totalBytes() > b.totalBytes(); });
    return merged;
}

ScanReport Scanner::scan(const ScanContext& context, bool includeProjects, const ModuleFinished& onModuleFinished) const
{
    QElapsedTimer took;
    took.start();
    // The settings as the scan starts, read once for all it needs of them.
    const Preferences::Snapshot settings = preferences.read();
    QSet<ModuleID> disabled = settings.disabledModules();
    if (alsoSwitchedOff)
        disabled.unite(alsoSwitchedOff());
    const ModuleList active = presentModules(context, disabled);

    // The two child operations start first and are awaited last: the slow parts overlap.
    auto survey = std::async(std::launch::async, [this, &context] { return surveyNonDeveloper(context); });
    const bool withProjects = includeProjects && !disabled.contains(ModuleID::projects);
    auto discovery = std::async(std::launch::async, [this, &context, withProjects, roots = settings.projectRoots()] {
        return withProjects ? discoverProjects(context, roots) : QList<Project>();
    });

    QList<ModuleResult> finished = runModules(active, context, onModuleFinished);
    QList<Project> projects = discovery.get();
    settleSharedFiles(*context.hardlinks, finished, projects);

    QList<ModuleResult> all = finished + placeholders(active);
    if (!projects.isEmpty()) {
        const QList<CleanupItem> offers = ProjectCleanup::items(projects, context.clock.now());
        if (!offers.isEmpty())
            all.append(ModuleResult(ModuleID::projects, offers, {}, true));
    }
    const QList<UnreachableLocation> systemLocations = unreachableBeyondModules(context, projects);
    if (!systemLocations.isEmpty())
        all.append(ModuleResult(ModuleID::system, {}, systemLocations, true));

    ScanReport report;
    report.modules = ranked(all);
    report.disk = DiskFigures::current(HomePath::processHome());
    quint64 developerBytes = 0;
    for (const ModuleResult& result : std::as_const(report.modules)) {
        for (const CleanupItem& item : result.items)
            developerBytes = addSaturating(developerBytes, item.measurement.allocatedBytes);
    }
    const StorageSurvey::NonDeveloperBytes nonDeveloper = survey.get();
    if (report.disk)
        report.storage = StorageSurvey::compose(*report.disk, developerBytes, nonDeveloper);
    report.duration = double(took.elapsed()) / 1000.0;
    report.finishedAt = context.clock.now();
    report.projects = projects;
    return report;
}

QList<ModuleResult> Scanner::merge(const QList<ModuleResult>& results)
{
    QList<ModuleResult> merged;
    QHash<ModuleID, qsizetype> index;
    for (const ModuleResult& result : results) {
        const auto found = index.constFind(result.moduleID);
        if (found == index.constEnd()) {
            index.insert(result.moduleID, merged.size());
            merged.append(result);
            continue;
        }
        ModuleResult& target = merged[*found];
        target.items += result.items;
        target.unreachable += result.unreachable;
        target.isToolchainInstalled = target.isToolchainInstalled || result.isToolchainInstalled;
    }
    return merged;
}

QSet<ModuleID> Scanner::foundWithoutPlace(const ModuleList& modules, const QString& home)
{
    QSet<ModuleID> found;
    const ScanContext context = ScanContext::fresh(home);
    for (const auto& module : modules) {
        if (module && !HomeLocations::hasPlaceHere(module->id()) && !found.contains(module->id())
            && module->isPresent(context))
            found.insert(module->id());
    }
    return found;
}

const Scanner::ModuleList& Scanner::defaultModules()
{
    // The program's fixed order. Built once: Homebrew locates its executable here, once per process.
    static const ModuleList list = [] {
        ModuleList modules;
        modules.append(std::make_shared<XcodeModule>());
        modules.append(std::make_shared<CocoaPodsModule>());
        modules.append(std::make_shared<DockerModule>());
        modules.append(std::make_shared<NodeModule>());
        modules.append(std::make_shared<PythonModule>());
        modules.append(std::make_shared<AndroidModule>());
        modules.append(std::make_shared<HomebrewModule>());
        modules.append(std::make_shared<EditorModule>());
        modules.append(std::make_shared<RustModule>());
        modules.append(std::make_shared<GoModule>());
        modules.append(std::make_shared<PythonRuntimesModule>());
        modules.append(std::make_shared<SystemNoiseModule>());
        modules.append(std::make_shared<LeftoversModule>(20'000'000));
        modules.append(std::make_shared<DeveloperToolsModule>());
        modules.append(std::make_shared<AIToolsModule>());
        return modules;
    }();
    return list;
}

} // namespace plenwick
