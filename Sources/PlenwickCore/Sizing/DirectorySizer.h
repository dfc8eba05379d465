#pragma once
// Measures a folder tree on disk into a DirectoryMeasurement: allocated bytes from block counts,
// stated sizes, counts and content ages, staying on the root's device, counting each hard-linked
// file once per HardlinkTracker, listing what could not be read or lies on another volume.
//
// Stateless: one sizer may serve any number of measurements at once, from any thread. The serial
// `measure` runs on the caller's thread; `measurePaths` fans out through a TaskGroup, and
// `measureConcurrently` through a task arena of the walks' own with more slots than there are
// processors (a cold disk lists fastest with many listings in flight); both block the caller,
// which helps run the walks (so they may be called from plain threads and from inside engine
// tasks alike). The tracker and the cancellation test belong to the caller, must outlive the
// call, and are used from several threads at once.

#include <QHash>
#include <QString>
#include <QStringList>

#include "Model/DirectoryMeasurement.h"
#include "Sizing/HardlinkTracker.h"
#include "Support/CancellationFlag.h"

namespace plenwick {

class DirectorySizer {
public:
    DirectorySizer() = default;

    // The serial walk of one root. Never throws: failures become part of the measurement; a stop
    // before the start gives the empty measurement, a later stop what was counted so far. The test
    // is asked before the walk and at every 1,024th entry.
    // With a `claimant` of the tracker's, multiply-linked files are claimed ranked (see
    // HardlinkTracker) and the measurement names the claimant.
    DirectoryMeasurement measure(const QString& path, HardlinkTracker* hardlinks = nullptr,
                                 const CancellationTest& isCancelled = {},
                                 HardlinkTracker::Claimant claimant = HardlinkTracker::unranked) const;

    // The same figure as `measure` (apart from the order of the path lists), walked in parallel:
    // the top of the tree is split into work units, the files met while splitting counted at once,
    // and the units walked as concurrent tasks.
    DirectoryMeasurement measureConcurrently(const QString& path, HardlinkTracker* hardlinks = nullptr,
                                             const CancellationTest& isCancelled = {},
                                             HardlinkTracker::Claimant claimant = HardlinkTracker::unranked) const;

    // One serial walk per given path, all at once, sharing the tracker; a path given twice is
    // walked twice and the later walk to finish wins.
    QHash<QString, DirectoryMeasurement> measurePaths(const QStringList& paths, HardlinkTracker& hardlinks,
                                                      const CancellationTest& isCancelled = {}) const;

    // The number of work units the split aims at: four per walk slot, at least 8.
    static int splitTarget();
    // How many walks the concurrent measurements keep in flight at most, all of them together:
    // four per processor, at least 16, since a walk mostly waits on the disk.
    static int walksInFlight();

private:
    DirectoryMeasurement splitAndWalk(const QString& path, HardlinkTracker* hardlinks,
                                      HardlinkTracker::Claimant claimant, const CancellationTest& isCancelled) const;
};

} // namespace plenwick
