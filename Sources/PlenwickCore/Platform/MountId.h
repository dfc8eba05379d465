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

// The mount of `name` inside the open directory `dirfd` (a final link not followed; "" for the
// directory itself). Nothing when the entry cannot be examined or the kernel cannot say which
// mount it is on: a caller that relies on the answer to keep a walk inside one mount must take
// that as a failure, not as "no mount".
inline std::optional<quint64> mountIdOf(int dirfd, const char* name)
{
    bool failed = false;
    return mountIdAt(dirfd, name, AT_SYMLINK_NOFOLLOW | (name[0] == '\0' ? AT_EMPTY_PATH : 0), &failed);
}

} // namespace plenwick
