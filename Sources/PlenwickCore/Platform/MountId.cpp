/*
 * Reads an entry's mount id through statx, and returns nothing when the kernel leaves that id out.
 */
#include "Platform/MountId.h"

#include <cerrno>
#include <sys/stat.h>

namespace plenwick {

std::optional<quint64> mountIdAt(int dirfd, const char* path, int flags, bool* failed)
{
    struct statx sx {};
    if (::statx(dirfd, path, flags, STATX_MNT_ID, &sx) != 0) {
        *failed = errno != ENOSYS;
        return std::nullopt;
    }
    *failed = false;
    if (!(sx.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return quint64(sx.stx_mnt_id);
}

} // namespace plenwick
