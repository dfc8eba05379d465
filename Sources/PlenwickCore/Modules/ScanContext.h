#pragma once
// The environment of one scan, handed to every module: the home folder, the scan's clock and the
// moment the scan started by it, the measurer, the scan's shared hard-link tracker and diagnostics, and the
// cancellation test; plus the few operations every module needs in one form (measure a path,
// word an age, list a folder, count days). Made once per scan by its caller (application model,
// scheduler, onboarding), copied into every module task and dropped with the scan. The context
// itself is immutable; its two shared objects guard themselves, so every operation may run on
// any thread at once. `measure` blocks while the sizer fans out.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "Model/DirectoryMeasurement.h"
#include "Sizing/DirectorySizer.h"
#include "Platform/HomeLocations.h"
#include "Sizing/HardlinkTracker.h"
#include "Support/CalendarClock.h"
#include "Support/CancellationFlag.h"
#include "Model/ScanDiagnostics.h"

namespace plenwick {

class ScanContext {
public:
    // One entry of a folder listing.
    struct Entry {
        QString url;        // absolute path of the entry
        QDateTime modified; // its content modification date, or distantPast() when unreadable
        bool operator==(const Entry&) const = default;
    };

    std::shared_ptr<ScanDiagnostics> diagnostics;
    QString home;
    DirectorySizer sizer;
    std::shared_ptr<HardlinkTracker> hardlinks;
    // What the scan reads the date from: its start below, the projects' audit, the idle-project
    // offers and the report's finishing time.
    CalendarClock clock;
    // The moment the scan started, read once from `clock`: every age the modules word counts
    // from it.
    QDateTime now;
    CancellationTest isCancelled;
    QSet<QString> activeProjectPaths;
    // The module's place in the scan's list: its measurements then claim shared hard-linked files
    // ranked, so the scan credits each to the same finding every time (see HardlinkTracker). None
    // outside a scan's module tasks: the first measurement to meet a file counts it.
    std::optional<int> claimRank;
    // Where the tools keep what the module tables name: the scan's home folder read through the
    // process's base-folder variables unless the caller gave its own.
    HomeLocations locations;

    // Stores the arguments and reads the start from `clock`; without a cancellation test the
    // scan is never cancelled.
    ScanContext(const QString& home, std::shared_ptr<ScanDiagnostics> diagnostics, const DirectorySizer& sizer,
                std::shared_ptr<HardlinkTracker> hardlinks, const CalendarClock& clock,
                const QSet<QString>& activeProjectPaths = {}, const CancellationTest& isCancelled = {});

    // The context of a new scan of `home`: new diagnostics and tracker, the time by `clock` (the
    // system's unless given), no active projects.
    static ScanContext fresh(const QString& home, const CancellationTest& isCancelled = {},
                             const CalendarClock& clock = {});
    // The same for `locations`' home folder, read through `locations`.
    static ScanContext fresh(const HomeLocations& locations, const CancellationTest& isCancelled = {},
                             const CalendarClock& clock = {});

    // The date a listing gives an entry whose date cannot be read: older than any real date.
    static QDateTime distantPast();

    // The places of `relative` that exist, in the map's order, each folder once: a folder reached
    // twice (the same device and inode, links followed) keeps its first place, and of two places
    // one inside the other only the outer stays, so nothing is measured or deleted twice.
    QStringList places(const QString& relative) const;
    // The first place of `relative` that exists, else its first place.
    QString path(const QString& relative) const;
    // Every one of `absolutePaths` measured in order through the scan's tracker and added up
    // (a hard-linked file shared between them counts once). None once the scan is cancelled or
    // when none of them exists.
    std::optional<DirectoryMeasurement> measureAll(const QStringList& absolutePaths) const;
    // True when something exists at `absolutePath` (following symbolic links).
    static bool exists(const QString& absolutePath);
    // Measures the tree at `absolutePath` with the scan's tracker, recording its unreadable and
    // other-volume parts in the diagnostics. None once the scan is cancelled or when nothing
    // exists there; otherwise whatever was measured, partial or empty.
    std::optional<DirectoryMeasurement> measure(const QString& absolutePath) const;
    // The age of `date` relative to the scan's start, in words.
    QString relativeAge(const std::optional<QDateTime>& date) const;
    // The folder's direct entries that are not hidden, in listing order, with their dates. A
    // folder that exists but cannot be listed is recorded as permission denied; either way the
    // list is then empty.
    QList<Entry> children(const QString& absoluteFolder) const;
    // Whole calendar days from `date` to the scan's start; negative for a later date.
    std::optional<qint64> days(const std::optional<QDateTime>& since) const;
};

} // namespace plenwick
