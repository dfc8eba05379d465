/*
 * Opens a directory below an open anchor without following a symbolic link anywhere on the way.
 * Where the kernel allows it, one openat2 call with no-link resolution does this; otherwise the
 * path is walked one openat per component with O_NOFOLLOW, each step closing the descriptor it
 * opened before.
 */
#include "Platform/DirectoryListing.h"

#include <atomic>
#include <cstring>
#include <string>

#include <sys/syscall.h>

#if defined(__linux__) && defined(SYS_openat2)
#include <linux/openat2.h>
#endif

namespace plenwick {

int openBeneath(int anchor, const char* relative)
{
#if defined(__linux__) && defined(SYS_openat2)
    // Once the kernel answers ENOSYS this is set, and every later call goes straight to the
    // per-name walk.
    static std::atomic<bool> resolveUnsupported{false};
    if (!resolveUnsupported.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = quint64(kOpenDirectoryFlags);
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, anchor, relative, &how, sizeof how);
        if (fd >= 0)
            return int(fd);
        // Refused by an older kernel or a system-call filter, or too long for one lookup (a tree
        // deeper than PATH_MAX): resolve one name at a time.
        if (errno != ENOSYS && errno != EPERM && errno != ENAMETOOLONG)
            return -1;
        // Only ENOSYS is remembered; after EPERM or ENAMETOOLONG, just this call falls back, and
        // the next call tries openat2 again.
        if (errno == ENOSYS)
            resolveUnsupported.store(true, std::memory_order_relaxed);
    }
#endif
    int current = anchor;
    std::string name;
    for (const char* rest = relative;;) {
        const char* slash = std::strchr(rest, '/');
        name.assign(rest, slash ? size_t(slash - rest) : std::strlen(rest));
        const int next = ::openat(current, name.c_str(), kOpenDirectoryFlags);
        // The anchor is the caller's and stays open. Each descriptor opened along the way is
        // closed once the next one is tried, and errno from that open is kept.
        if (current != anchor) {
            const int saved = errno;
            ::close(current);
            errno = saved;
        }
        // For "a/b", "a" is opened from the anchor and "b" from a's descriptor; a's descriptor is
        // closed and b's is returned.
        if (next < 0 || !slash)
            return next;
        current = next;
        rest = slash + 1;
    }
}

} // namespace plenwick
