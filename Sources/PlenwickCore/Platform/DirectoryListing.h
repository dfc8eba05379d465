#pragma once
// The raw pieces every walk of a directory tree shares: opening a directory below an open one
// without following a link anywhere on the way, and listing a directory's names straight from
// the kernel in large batches (with each entry's type where the file system tells it, so a
// caller can skip a status call per file). Pure system calls on byte names; any thread.

#include <QtGlobal>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <type_traits>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace plenwick {

// A directory opened for listing: never through a final link, never inherited by a tool, and
// never blocking on something that only looks like a directory.
constexpr int kOpenDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Opens the directory at `relative` below the open directory `anchor`, refusing a symbolic link
// in any component: a folder swapped for a link while the tree is walked is never followed out
// of it. One call where the kernel can resolve the whole path that way, else one open per name.
// -1 with errno set on failure.
int openBeneath(int anchor, const char* relative);

// The directory `name` (one component) inside the open directory `parent`, opened as above;
// -1 with errno set on failure.
inline int openDirectoryAt(int parent, const char* name)
{
    return ::openat(parent, name, kOpenDirectoryFlags);
}

inline bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Room for one batch of directory entries. Left uninitialised: every walk task has its own, and
// filling it with zeros would cost more than the listing of a small folder.
struct ListingBuffer {
    static constexpr size_t kSize = 32 * 1024;
    std::unique_ptr<char[]> bytes{new char[kSize]};
    char* data() const { return bytes.get(); }
    static constexpr size_t size() { return kSize; }
};

// One entry handed to a listing's visitor, with its type and inode when the visitor takes them.
template <typename Visit>
bool visitEntry(Visit& visit, const char* name, unsigned char type, quint64 inode)
{
    if constexpr (std::is_invocable_v<Visit&, const char*, unsigned char, quint64>)
        return visit(name, type, inode);
    else if constexpr (std::is_invocable_v<Visit&, const char*, unsigned char>)
        return visit(name, type);
    else
        return visit(name);
}

// Calls visit(name), visit(name, type) with the entry's DT_* type (DT_UNKNOWN when the file
// system does not say), or visit(name, type, inode) with the inode the listing gives (which a
// file system may not keep equal to the entry's status), for every entry of the open directory
// except "." and "..", in the order the file system lists them, until visit answers false. False
// when the listing itself failed (errno tells why).
template <typename Visit>
bool listDirectory(int fd, const ListingBuffer& buffer, Visit&& visit)
{
#if defined(__linux__)
    for (;;) {
        const ssize_t length = ::getdents64(fd, buffer.data(), buffer.size());
        if (length == 0)
            return true;
        if (length < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            offset += entry->d_reclen;
            if (isDotOrDotDot(entry->d_name))
                continue;
            if (!visitEntry(visit, static_cast<const char*>(entry->d_name), static_cast<unsigned char>(entry->d_type),
                            quint64(entry->d_ino)))
                return true;
        }
    }
#else
    (void)buffer;
    // A copy that a tool started meanwhile by another thread does not inherit.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            errno = error;
            return error == 0;
        }
        if (isDotOrDotDot(entry->d_name))
            continue;
        if (!visitEntry(visit, static_cast<const char*>(entry->d_name), static_cast<unsigned char>(entry->d_type),
                        quint64(entry->d_ino))) {
            ::closedir(dir);
            return true;
        }
    }
#endif
}

} // namespace plenwick
