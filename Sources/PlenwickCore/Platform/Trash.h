#pragma once
// Moving an entry to the Trash, the freedesktop.org way (never Qt's, which misplaces files): the
// home trash "$XDG_DATA_HOME/Trash" for entries on its mount, else the Trash at the top of the
// entry's own mount ("$topdir/.Trash/$uid" when ".Trash" is a sticky folder and no link, else
// "$topdir/.Trash-$uid"), and a clear error when none can be used: the entry is never copied.
// The ".trashinfo" file is made first (exclusively, under a name no other entry has), then the
// entry is renamed into "files" from the open folder that holds it, without replacing anything,
// right after its identity was checked once more; when the move fails the info file goes again.
// Standard tools (trash-list, the file managers) list and restore what it trashed.
//
// An interface so that tests can put a failing Trash in the cleaner's place. `moveToTrash`
// blocks; any thread, never the GUI thread.

#include "Support/PathIdentity.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

class Trash {
public:
    virtual ~Trash() = default;

    // Moves the entry at `path` (strictly below `home`, reached from it without following any
    // link) to the Trash and returns its new location. Throws RemovalError: `replaced` when the
    // entry is not `identity` any more, `noTrash` when its volume has no usable Trash, `system`
    // when a step fails.
    virtual QString moveToTrash(const QString& home, const QString& path, const PathIdentity& identity) const = 0;

    // What moveToTrashIf() did.
    struct Move {
        // Where the entry is in the Trash; none once it went back.
        std::optional<QString> location;
        // What the question answered, right after the entry went in.
        bool kept = true;
    };
    // moveToTrash(), asking `keep` right after the entry went into the Trash: when it answers
    // false the entry goes back where it was (into the very folder it left, under its own name,
    // replacing nothing) and its info file goes, and the result has no location. An entry that
    // cannot go back (something took its name meanwhile) stays in the Trash, at the location
    // returned. This one asks after moveToTrash() and cannot put anything back (tests' stand-ins).
    virtual Move moveToTrashIf(const QString& home, const QString& path, const PathIdentity& identity,
                               const std::function<bool()>& keep) const;

    // The freedesktop.org Trash whose home trash is "<dataHome>/Trash".
    static std::shared_ptr<const Trash> freedesktop(const QString& dataHome);
    // "$XDG_DATA_HOME" when it is an absolute path, else "~/.local/share" of the process.
    static QString standardDataHome();
    // freedesktop(standardDataHome()).
    static std::shared_ptr<const Trash> standard();
    // For tests only: the freedesktop Trash calling `beforeLastLook` once the entry was checked
    // and its info file made, right before the last look at it and the move, so that a test can
    // change the entry in that window; and `beforeTake` with each name found free, right before
    // its info file is made, so that a test can take the name meanwhile as another program would.
    static std::shared_ptr<const Trash> freedesktopPausing(const QString& dataHome,
                                                           std::function<void()> beforeLastLook,
                                                           std::function<void(const QString& name)> beforeTake = {});
};

} // namespace plenwick
