#pragma once
// What the engine remembers about a file-system entry when it is found, so that just before
// removing it the cleaner can tell whether the entry at that path is still the same one: a
// replaced, remounted, retyped or re-permissioned entry reads as a different identity. Describes
// the entry itself, never a symbolic link's target. A plain value; `read` runs on any thread.

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace plenwick {

struct PathIdentity {
    quint64 device = 0; // st_dev
    quint64 inode = 0;  // st_ino
    quint16 mode = 0;   // st_mode: file type and permission bits

    // The identity of the entry at `path` (lstat, never following a final symbolic link), or
    // nothing when it cannot be examined: missing, refused, empty or not a valid path.
    static std::optional<PathIdentity> read(const QString& path);

    bool operator==(const PathIdentity&) const = default;
};

inline size_t qHash(const PathIdentity& identity, size_t seed = 0) noexcept
{
    return qHashMulti(seed, identity.device, identity.inode, identity.mode);
}

} // namespace plenwick
