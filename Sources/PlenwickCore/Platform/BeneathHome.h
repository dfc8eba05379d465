#pragma once
// Reaching an entry below the home folder the way a removal must: the folder that holds it is
// opened from the home folder one component at a time without following any link, so a folder
// on the way swapped for a link (or for anything leading elsewhere) after the checks cannot
// redirect what is removed; the entry is then named relative to that open folder. Used by the
// tree deleter and the Trash. Any thread.
// It is the second hold of the rule the safety guard states first, when it refuses a path with
// a linked parent (SafetyGuard::symlinkVerdict): the guard's answer explains the refusal to the
// user, this one holds after it; change the two together.

#include "Support/PathIdentity.h"
#include "Support/UniqueFd.h"

#include <QString>
#include <string>
#include <sys/stat.h>

namespace plenwick {

struct EntryBeneathHome {
    UniqueFd parent;  // the folder holding the entry, open
    std::string name; // the entry's name in it (bytes)
};

// Opens the folder holding `path`, which must lie strictly below `home` (both absolute, written
// plainly: no ".", ".." or empty components), and checks that the entry there still is
// `identity`; `*status` receives the entry's status (not following a link). Throws RemovalError:
// `replaced` for a path that is not plainly below home, a link or non-folder on the way, or an
// entry that is gone or another one; `system` when a step fails otherwise.
EntryBeneathHome openVerifiedEntry(const QString& home, const QString& path, const PathIdentity& identity,
                                   struct stat* status);

// Whether `status` (from lstat or fstatat without following links) describes `identity`.
inline bool hasIdentity(const struct stat& status, const PathIdentity& identity)
{
    return quint64(status.st_dev) == identity.device && quint64(status.st_ino) == identity.inode
        && quint16(status.st_mode) == identity.mode;
}

} // namespace plenwick
