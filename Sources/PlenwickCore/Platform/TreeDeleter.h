#pragma once
// Deletes one entry below the home folder outright, with everything inside it: the removal of a
// safe finding's path. The entry is reached from the home folder without following any link and
// must still be the entry whose identity was just verified (a link goes as itself, never its
// target); its tree is walked from open descriptors with a stack of its own (any depth, a
// bounded number of descriptors open), never entering another device or mount, going on past
// an error and reporting the first. Plain files go by the listing's entry type, without a status
// call each.
//
// An interface so that tests can put a failing deleter in the cleaner's place; the standard one
// keeps no state. `remove` blocks; any thread, never the GUI thread.

#include "Cleaning/PathIdentity.h"

#include <QString>
#include <functional>
#include <memory>

namespace plenwick {

class TreeDeleter {
public:
    virtual ~TreeDeleter() = default;

    // Removes the entry at `path` (strictly below `home`) and everything below it. Throws
    // RemovalError: `replaced` when the entry is not `identity` any more or its folder cannot be
    // reached from `home` without a link; `system` with the first error met otherwise (what could
    // go went; what lies on another device or mount stays, and is an error).
    virtual void remove(const QString& home, const QString& path, const PathIdentity& identity) const = 0;

    // The deleter of the file system itself.
    static std::shared_ptr<const TreeDeleter> standard();
    // For tests only: the standard deleter calling `betweenLookAndOpen` once the entry was
    // checked and before its folder is opened, so that a test can change the entry there.
    static std::shared_ptr<const TreeDeleter> standardPausing(std::function<void()> betweenLookAndOpen);
};

} // namespace plenwick
