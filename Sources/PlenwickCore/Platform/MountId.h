#pragma once
// Which mount a file-system entry belongs to. A folder bound onto another place of the same
// volume shares its device number but not its mount, so comparing devices alone would let a
// walk wander into, say, the Documents folder bound inside a cache: the guard's tree check and
// the tree deleter both compare mounts as well. Pure system calls; any thread.

#include <QtGlobal>
#include <fcntl.h>
#include <optional>

namespace plenwick {

// The mount id of `path` relative to the open directory `dirfd` (statx with `flags`, such as
// AT_SYMLINK_NOFOLLOW, or AT_EMPTY_PATH with "" for `dirfd` itself). Nothing when the kernel
// does not report mounts; then `*failed` says whether the entry could not be read at all.
std::optional<quint64> mountIdAt(int dirfd, const char* path, int flags, bool* failed);

// The mount of the entry at `path`, not following a final link.
inline std::optional<quint64> mountOf(const char* path, bool* failed)
{
    return mountIdAt(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, failed);
}

} // namespace plenwick
