#pragma once
// The environment of one scan, handed to every module: the home folder, the moment the scan
// started, the measurer, the scan's shared hard-link tracker and diagnostics, and the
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

#include "Sizing/DirectoryMeasurement.h"
#include "Sizing/DirectorySizer.h"
#include "Sizing/HardlinkTracker.h"
#include "System/CancellationFlag.h"
#include "System/ScanDiagnostics.h"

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
    QDateTime now;
    CancellationTest isCancelled;
    QSet<QString> activeProjectPaths;
    // The module's place in the scan's list: its measurements then claim shared hard-linked files
    // ranked, so the scan credits each to the same finding every time (see HardlinkTracker). None
    // outside a scan's module tasks: the first measurement to meet a file counts it.
    std::optional<int> claimRank;

    // Stores the arguments; without a cancellation test the scan is never cancelled.
    ScanContext(const QString& home, std::shared_ptr<ScanDiagnostics> diagnostics, const DirectorySizer& sizer,
                std::shared_ptr<HardlinkTracker> hardlinks, const QDateTime& now,
                const QSet<QString>& activeProjectPaths = {}, const CancellationTest& isCancelled = {});

    // The context of a new scan of `home`: new diagnostics and tracker, the current time, no
    // active projects.
    static ScanContext fresh(const QString& home, const CancellationTest& isCancelled = {});

    // The date a listing gives an entry whose date cannot be read: older than any real date.
    static QDateTime distantPast();

    // `relative` under the home folder.
    QString path(const QString& relative) const;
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
