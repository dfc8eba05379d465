/*
 * Ownership is judged against the effective user id; a file owned by root passes as well.
 */
#include "Platform/FileOwner.h"

#include <unistd.h>

namespace plenwick::FileOwner {

bool ownedByUserOrRoot(const struct stat& status)
{
    return status.st_uid == 0 || status.st_uid == ::geteuid();
}

bool ownedByUserOrRoot(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && ownedByUserOrRoot(status);
}

} // namespace plenwick::FileOwner
