/*
 * Supplies the scan report that the clean-up tests share, plus helpers that turn items or module
 * groups into identifier lists in order and look up a finding by identifier. cleanupReport builds
 * each finding with finding and then detailed. It then changes only the fields a case needs and
 * assembles five module groups, two projects, disk info and a finish time. Each call builds and
 * returns a new report by value, so a test can change its copy without affecting other tests.
 */
#pragma once
// The clean-up screen's fixture report: findings of every class, a review finding removed by a
// command, a module whose tool is not installed, two findings of equal size, project findings
// with and without an audit and one whose project the report lacks, a size the tool reported,
// findings without a date and without paths. Built field by field: nothing touches the disk.

#include "Model/ScanReport.h"
#include "Support/Findings.h"

#include <QTimeZone>

namespace plenwick::testkit {

// These are decimal units, not binary: the tests expect 5 * GB to read "5.0 GB" and 900 + 300 +
// 100 MB to read "1.3 GB".
inline constexpr quint64 GB = 1'000'000'000ULL;
inline constexpr quint64 MB = 1'000'000ULL;

// Takes the item by value and returns the changed copy, filled with the title, the detail and the
// two stored explanation texts that every finding here carries.
inline CleanupItem detailed(CleanupItem item, const QString& title, const QString& detail)
{
    item.storedTitle = title;
    item.storedDetail = detail;
    // The what-it-is sentence is built from the title, so each finding gets its own text.
    item.explanation.storedWhatItIs = title + QStringLiteral(" is what a tool keeps.");
    item.explanation.storedWhatHappensNext = QStringLiteral("It is written again when needed.");
    // Logical size starts out equal to allocated size; a finding that needs them to differ, such
    // as derived data with 6 GB logical against 5 GB allocated, overrides this afterwards.
    item.measurement.logicalBytes = item.measurement.allocatedBytes;
    return item;
}

inline ScanReport cleanupReport()
{
    // Wraps a single path in a delete-paths strategy, which the inspector shows as a paths block.
    const auto paths = [](const QString& path) { return RemovalStrategy::deletePaths({path}); };

    CleanupItem derived =
        detailed(finding(QStringLiteral("xcode.derived"), ModuleID::xcode, Classification::safe, 5 * GB,
                         paths(QStringLiteral("/h/Library/Developer/Xcode/DerivedData"))),
                 QStringLiteral("Derived data"), QStringLiteral("~/Library/Developer/Xcode/DerivedData"));
    // A logical size above the allocated one lets the measurement text show two amounts, 5.0 GB
    // and 6.0 GB.
    derived.measurement.logicalBytes = 6 * GB;
    // This is the only finding with a modification time; the others get the activity text that
    // says no timestamp is available.
    derived.measurement.newestModified = QDateTime(QDate(2026, 3, 4), QTime(13, 46), QTimeZone::utc());
    derived.explanation.storedWhySuggested = QStringLiteral("Nothing has used it for weeks.");
    derived.explanation.regeneratedBy = Regeneration::command(QStringLiteral("xcodebuild build"));
    derived.explanation.facts = {Fact(QStringLiteral("Projects"), QStringLiteral("12"))};

    CleanupItem archives = detailed(finding(QStringLiteral("xcode.archives"), ModuleID::xcode, Classification::review,
                                            2 * GB, paths(QStringLiteral("/h/Library/Developer/Xcode/Archives"))),
                                    QStringLiteral("Archives"), QStringLiteral("~/Library/Developer/Xcode/Archives"));
    archives.explanation.regeneratedBy = Regeneration::action(QStringLiteral("Archive the app again in Xcode."));

    CleanupItem devices =
        detailed(finding(QStringLiteral("xcode.devices"), ModuleID::xcode, Classification::protected_, 3 * GB,
                         paths(QStringLiteral("/h/Library/Developer/Xcode/iOS DeviceSupport"))),
                 QStringLiteral("Device support"), QStringLiteral("~/Library/Developer/Xcode/iOS DeviceSupport"));

    CleanupItem images =
        detailed(finding(QStringLiteral("docker.images"), ModuleID::docker, Classification::review, 2 * GB,
                         RemovalStrategy::runCommand(QStringLiteral("docker"),
                                                     {QStringLiteral("image"), QStringLiteral("prune"),
                                                      QStringLiteral("-a"), QStringLiteral("-f")})),
                 QStringLiteral("Unused images"), QStringLiteral("Docker images no container uses"));
    // Marks the size as reported by the tool rather than measured, and the inspector's measurement
    // text says so.
    images.measurement.source = DirectoryMeasurement::Source::reported;
    images.explanation.regeneratedBy = Regeneration::automatic(QStringLiteral("Pulled again by the next build."));

    CleanupItem buildCache =
        detailed(finding(QStringLiteral("docker.buildCache"), ModuleID::docker, Classification::safe, 2 * GB,
                         RemovalStrategy::runCommand(QStringLiteral("docker"),
                                                     {QStringLiteral("builder"), QStringLiteral("prune"),
                                                      QStringLiteral("-f")})),
                 QStringLiteral("Build cache"), QStringLiteral("Docker build cache"));
    buildCache.measurement.source = DirectoryMeasurement::Source::reported;

    // No removal strategy is passed, so there are no paths to show, and the inspector shows the
    // detail text instead.
    CleanupItem npm = detailed(finding(QStringLiteral("node.npm"), ModuleID::node, Classification::safe, 1 * GB),
                               QStringLiteral("npm cache"), QStringLiteral("Packages npm downloaded"));
    // One unreadable location makes the measurement text call the size a floor.
    npm.measurement.unreadablePaths = {QStringLiteral("/h/.npm/_locks")};

    CleanupItem api = detailed(finding(QStringLiteral("projects.api"), ModuleID::projects, Classification::review,
                                       300 * MB, paths(QStringLiteral("/h/code/api/node_modules"))),
                               QStringLiteral("api"), QStringLiteral("/h/code/api/node_modules"));
    // This path equals the audited project's path below, so this finding's inspection carries
    // safety signals.
    api.projectPath = QStringLiteral("/h/code/api");
    CleanupItem gateway =
        detailed(finding(QStringLiteral("projects.gateway"), ModuleID::projects, Classification::review, 900 * MB,
                         paths(QStringLiteral("/h/code/api-gateway/node_modules"))),
                 QStringLiteral("api-gateway"), QStringLiteral("/h/code/api-gateway/node_modules"));
    gateway.projectPath = QStringLiteral("/h/code/api-gateway");
    CleanupItem lost = detailed(finding(QStringLiteral("projects.lost"), ModuleID::projects, Classification::safe,
                                        100 * MB, paths(QStringLiteral("/h/code/lost/target"))),
                                QStringLiteral("lost"), QStringLiteral("/h/code/lost/target"));
    // No project in the report has this path, so a project lookup for this finding finds nothing.
    lost.projectPath = QStringLiteral("/h/code/lost");

    // At 4 GB this is the second-largest finding, but its module is flagged as not installed, so
    // it never appears in a visible list.
    CleanupItem target = detailed(finding(QStringLiteral("rust.target"), ModuleID::rust, Classification::safe, 4 * GB,
                                          paths(QStringLiteral("/h/.cargo/registry"))),
                                  QStringLiteral("Cargo registry"), QStringLiteral("~/.cargo/registry"));

    ScanReport report;
    // Group order matters: ties between groups go to the earlier group, and ids() flattens in this
    // order.
    report.modules = {
        ModuleResult(ModuleID::xcode, {derived, archives, devices}, {}, true),
        ModuleResult(ModuleID::docker, {images, buildCache}, {}, true),
        ModuleResult(ModuleID::node, {npm}, {}, true),
        ModuleResult(ModuleID::projects, {api, gateway, lost}, {}, true),
        ModuleResult(ModuleID::rust, {target}, {}, false),
    };
    Project audited;
    audited.path = QStringLiteral("/h/code/api");
    audited.name = QStringLiteral("api");
    // This project has one caution signal and one reassuring signal; the inspector's reassuring
    // list gets only the second.
    audited.safety =
        ProjectSafety(ProjectSafety::Confidence::likely,
                      {SafetySignal(SafetySignal::Weight::caution, QStringLiteral("Two local commits are not pushed.")),
                       SafetySignal(SafetySignal::Weight::reassuring, QStringLiteral("The lockfile is committed."))},
                      {});
    // A project with no safety audit, matched by the gateway finding's project path.
    Project unaudited;
    unaudited.path = QStringLiteral("/h/code/api-gateway");
    unaudited.name = QStringLiteral("api-gateway");
    report.projects = {audited, unaudited};
    report.disk = DiskInfo{QStringLiteral("Data"), 500 * GB, 100 * GB};
    report.finishedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
    return report;
}

// Keeps list order, so tests compare orderings and not just membership.
inline QStringList ids(const QList<CleanupItem>& items)
{
    QStringList list;
    for (const CleanupItem& item : items)
        list.append(item.id);
    return list;
}

// Flattens group by group and then item by item, so the result reflects both the group order and
// the row order inside each group.
inline QStringList ids(const QList<ModuleResult>& groups)
{
    QStringList list;
    for (const ModuleResult& group : groups)
        for (const CleanupItem& item : group.items)
            list.append(item.id);
    return list;
}

// Searches every item the report holds, including hidden modules; an unknown identifier returns a
// default-constructed item.
inline CleanupItem itemOf(const ScanReport& report, const QString& id)
{
    for (const CleanupItem& item : report.allItems())
        if (item.id == id)
            return item;
    return {};
}

} // namespace plenwick::testkit
