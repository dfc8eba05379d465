#pragma once
// Deletes one entry below the home folder outright, with everything inside it: the removal of a
// safe finding's path. The entry is reached from the home folder without following any link and
// must still be the entry whose identity was just verified (a link goes as itself, never its
// target); its tree is walked from open descriptors with a stack of its own (any depth, a
// bounded number of descriptors open), never entering another device or mount, going on past
// an error and reporting the first. Plain files go by the listing's entry type, without a status
// call each.
//
// A removal that is watched counts what goes as it goes (the space each entry held; a file only
// when its last link went, so one linked from outside what goes frees nothing), tells its watcher
// now and then, and stops between two entries when asked: an entry goes whole or stays. Given
// what the guard's walk just saw of the tree, it takes each singly linked file's size from there
// instead of reading its status again, wherever the folder and the entry are still the ones the
// walk saw.
//
// An interface so that tests can put a failing deleter in the cleaner's place; the standard one
// keeps no state. `remove` blocks; any thread, never the GUI thread.

#include "Support/PathIdentity.h"
#include "Support/CancellationFlag.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace plenwick {

class HardlinkTracker;
class TreeCensus;

class TreeDeleter {
public:
    // What one watched removal took away so far.
    struct Tally {
        quint64 bytes = 0;       // allocated bytes of what went
        quint64 files = 0;       // entries that went, folders not counted
        quint64 directories = 0; // folders that went
        bool stopped = false;    // it stopped early because its watcher asked it to
    };
    // What a watched removal is given.
    struct Watch {
        // Asked before every entry; once true the removal stops there.
        CancellationTest isCancelled;
        // Told the tally so far, on the removing thread, at most once per `interval`.
        std::function<void(const Tally&)> onProgress;
        std::chrono::milliseconds interval{100};
        // Shared by the paths of one finding: what they freed of the files the guard saw singly
        // linked, so that one linked again since into a later path does not count twice.
        HardlinkTracker* hardlinks = nullptr;
        // What the guard's walk of this very path saw, moments before; none: every file's status
        // is read as it goes.
        const TreeCensus* census = nullptr;
        // Later paths of the finding follow, sharing `hardlinks`: by the end, every file counted
        // is claimed there, so that one linked into them meanwhile does not count again.
        bool laterPathsFollow = false;
    };

    virtual ~TreeDeleter() = default;

    // Removes the entry at `path` (strictly below `home`) and everything below it. Throws
    // RemovalError: `replaced` when the entry is not `identity` any more or its folder cannot be
    // reached from `home` without a link; `system` with the first error met otherwise (what could
    // go went; what lies on another device or mount stays, and is an error).
    virtual void remove(const QString& home, const QString& path, const PathIdentity& identity) const = 0;

    // remove(), watched: adds what went to `tally` as it goes (also when it throws) and stops early,
    // with `tally.stopped` set and nothing thrown, once `watch.isCancelled` answers true. This
    // one measures the entry first and counts it whole, as the sizer measures it, once remove()
    // took it (or, when remove() stopped on an error, what the same entry lost), for deleters
    // that cannot count themselves (tests' stand-ins).
    virtual void removeWatched(const QString& home, const QString& path, const PathIdentity& identity,
                               const Watch& watch, Tally& tally) const;

    // The deleter of the file system itself.
    static std::shared_ptr<const TreeDeleter> standard();
    // For tests only: the standard deleter calling `betweenLookAndOpen` once the entry was
    // checked and before its folder is opened, so that a test can change the entry there.
    static std::shared_ptr<const TreeDeleter> standardPausing(std::function<void()> betweenLookAndOpen);
};

} // namespace plenwick
