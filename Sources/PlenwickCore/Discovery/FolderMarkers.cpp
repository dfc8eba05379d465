#include "Discovery/FolderMarkers.h"

#include "Platform/DirectoryListing.h"
#include "Projects/Project.h"
#include "Support/PathCodec.h"
#include "Support/UniqueFd.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace plenwick {

namespace {

// What changes the names in a folder, and what ends its watch.
constexpr quint32 kNoticed =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR;
// A folder of fewer entries costs less to list again than to watch.
constexpr int kWatchedFrom = 64;

#ifndef XFS_SUPER_MAGIC
#define XFS_SUPER_MAGIC 0x58465342
#endif
#ifndef F2FS_SUPER_MAGIC
#define F2FS_SUPER_MAGIC 0xF2F52010
#endif

QList<QByteArray> markers(bool endings)
{
    QList<QByteArray> found;
    if (!endings)
        found.append(QByteArrayLiteral(".git"));
    for (ProjectKind kind : allCases<ProjectKind>()) {
        for (const QString& marker : plenwick::marker(kind)) {
            if (marker.startsWith(u'.') == endings && !found.contains(marker.toUtf8()))
                found.append(marker.toUtf8());
        }
    }
    return found;
}

} // namespace

const QList<QByteArray>& projectMarkerNames()
{
    static const QList<QByteArray> names = markers(false);
    return names;
}

const QList<QByteArray>& projectMarkerEndings()
{
    static const QList<QByteArray> endings = markers(true);
    return endings;
}

bool isProjectMarker(QByteArrayView name)
{
    for (const QByteArray& whole : projectMarkerNames()) {
        if (name == whole)
            return true;
    }
    for (const QByteArray& ending : projectMarkerEndings()) {
        if (name.endsWith(ending))
            return true;
    }
    return false;
}

FolderMarkers::FolderMarkers() : m_notices(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderMarkers::~FolderMarkers()
{
    if (m_notices >= 0)
        ::close(m_notices);
}

bool FolderMarkers::isProject(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return true;
    const UniqueFd folder(::open(PathCodec::encode(path).constData(), kOpenDirectoryFlags & ~O_NOFOLLOW));
    struct stat status {};
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0)
        return true;
    return markerIn(folder.get(), Key{quint64(status.st_dev), quint64(status.st_ino)}).value_or(true);
}

std::optional<bool> FolderMarkers::markerIn(int fd, const Key& key)
{
    drain();
    Folder& folder = m_folders[key];
    if (folder.known)
        return folder.marker;
    // A folder is listed the first time it is asked about, as a folder above a single copy is;
    // from the next question on a long one is watched, where it can be, and listed again only
    // when a notice says the answer may have changed. The watch comes before the listing:
    // whatever changes once the listing began is noticed.
    if (++folder.asked >= 2 && folder.entries >= kWatchedFrom && folder.watch < 0 && !folder.unwatchable) {
        if (mayWatch(fd)) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            folder.watch = ::inotify_add_watch(m_notices, self.constData(), kNoticed);
        }
        if (folder.watch >= 0)
            m_watched.insert(folder.watch, key);
        else
            folder.unwatchable = true;
    }
    const std::optional<bool> marker = list(fd, &folder.entries);
    if (marker && folder.watch >= 0) {
        folder.marker = *marker;
        folder.known = true;
    }
    return marker;
}

std::optional<bool> FolderMarkers::list(int fd, int* entries)
{
    bool marker = false;
    *entries = 0;
    const ListingBuffer buffer;
    const bool complete = listDirectory(fd, buffer, [&](const char* name) {
        ++*entries;
        marker = isProjectMarker(QByteArrayView(name, qsizetype(std::strlen(name))));
        return !marker;
    });
    if (!complete)
        return std::nullopt;
    return marker;
}

void FolderMarkers::drain()
{
    if (m_notices < 0 || m_watched.isEmpty())
        return;
    alignas(struct inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_notices, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Notices were lost, a folder's going among them perhaps (its watch then stands
                // for nothing, and its device and inode may come back as another folder's): every
                // watch is dropped with the descriptor that holds them, and every folder is asked
                // about anew, watched again from its second question on.
                ::close(m_notices);
                m_notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
                m_watched.clear();
                m_folders.clear();
                return;
            }
            const auto watched = m_watched.constFind(event->wd);
            if (watched == m_watched.cend())
                continue;
            const Key key = *watched;
            if (event->mask & IN_IGNORED) {
                // The folder went: whatever has its path now is another folder.
                m_folders.remove(key);
                m_watched.remove(event->wd);
                continue;
            }
            Folder& folder = m_folders[key];
            if (event->mask & (IN_DELETE_SELF | IN_UNMOUNT)) {
                folder.known = false;
                continue;
            }
            // A name made, removed or renamed either way: only a marker's can change the answer.
            if (event->len > 0 && isProjectMarker(QByteArrayView(event->name, qsizetype(std::strlen(event->name)))))
                folder.known = false;
        }
    }
}

bool FolderMarkers::mayWatch(int fd) const
{
    if (m_notices < 0)
        return false;
    // File systems whose every change goes through this system's own calls, and so is noticed:
    // not one shared over a network, a user-space one, or a layer over others.
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0)
        return false;
    switch (quint64(quint32(system.f_type))) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace plenwick
