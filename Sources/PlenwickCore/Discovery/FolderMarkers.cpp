#include "Discovery/FolderMarkers.h"

#include "Platform/DirectoryListing.h"
#include "Projects/Project.h"
#include "Support/PathCodec.h"
#include "Support/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace plenwick {

namespace {

// What changes the names in a folder, and what ends its watch.
constexpr quint32 kNoticed =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR;
constexpr int kNoticesFlags = IN_NONBLOCK | IN_CLOEXEC;
// The same by a fanotify mark: each reported with the folder's handle and the name (directories
// made or removed in it and its own going included).
constexpr quint64 kMarked = FAN_CREATE | FAN_DELETE | FAN_MOVED_FROM | FAN_MOVED_TO | FAN_DELETE_SELF | FAN_ONDIR;
constexpr unsigned kMarksFlags = FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME;
// A folder of fewer entries costs less to list again than to watch or to ask by name.
constexpr int kWatchedFrom = 64;

constexpr qint64 kSecond = 1'000'000'000;
// How far the stamps' clock may lag the real-time clock: the time since its last tick (a
// hundredth of a second on the slowest tick), with room to spare.
constexpr qint64 kStampLag = kSecond / 10;
// How far the real-time clock may go back (against the monotonic one) before the listings it
// dated tell nothing: well within kStampLag, so that a change after a listing still gets a later
// stamp than the one the listing was taken at.
constexpr qint64 kClockBack = kSecond / 100;

#ifndef XFS_SUPER_MAGIC
#define XFS_SUPER_MAGIC 0x58465342
#endif
#ifndef F2FS_SUPER_MAGIC
#define F2FS_SUPER_MAGIC 0xF2F52010
#endif

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * kSecond + time.tv_nsec;
}

qint64 clockNow(clockid_t clock)
{
    struct timespec now {};
    ::clock_gettime(clock, &now);
    return nanoseconds(now);
}

// File systems whose every change goes through this system's own calls, so that each is noticed
// and stamped by its clock: not one shared over a network, a user-space one, or a layer over
// others.
bool changesOnlyHere(int fd)
{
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

// How a fanotify event names a folder: its file system's id, then the handle (type and bytes).
QByteArray markedId(const __kernel_fsid_t& fsid, int handleType, const unsigned char* handle, unsigned handleBytes)
{
    QByteArray id(reinterpret_cast<const char*>(&fsid), sizeof fsid);
    id.append(reinterpret_cast<const char*>(&handleType), sizeof handleType);
    id.append(reinterpret_cast<const char*>(handle), qsizetype(handleBytes));
    return id;
}

// The same for the folder open on `fd`; none when the system cannot name it so.
std::optional<QByteArray> markedIdOf(int fd)
{
    struct statfs system {};
    struct {
        struct file_handle handle;
        unsigned char bytes[MAX_HANDLE_SZ];
    } named{};
    named.handle.handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (::fstatfs(fd, &system) != 0 || ::name_to_handle_at(fd, "", &named.handle, &mount, AT_EMPTY_PATH) != 0)
        return std::nullopt;
    __kernel_fsid_t fsid{};
    static_assert(sizeof fsid == sizeof system.f_fsid);
    std::memcpy(&fsid, &system.f_fsid, sizeof fsid);
    return markedId(fsid, named.handle.handle_type, named.handle.f_handle, named.handle.handle_bytes);
}

} // namespace

int FolderNotices::inotifyInit(int flags) const
{
    return ::inotify_init1(flags);
}

int FolderNotices::inotifyAddWatch(int notices, const char* path, quint32 mask) const
{
    return ::inotify_add_watch(notices, path, mask);
}

int FolderNotices::fanotifyInit(unsigned flags, unsigned eventFlags) const
{
    return ::fanotify_init(flags, eventFlags);
}

int FolderNotices::fanotifyMark(int notices, unsigned flags, quint64 mask, int folder) const
{
    return ::fanotify_mark(notices, flags, mask, folder, nullptr);
}

qint64 FolderNotices::realTime() const
{
    return clockNow(CLOCK_REALTIME);
}

qint64 FolderNotices::monotonicTime() const
{
    return clockNow(CLOCK_MONOTONIC);
}

std::shared_ptr<const FolderNotices> FolderNotices::system()
{
    static const std::shared_ptr<const FolderNotices> notices = std::make_shared<FolderNotices>();
    return notices;
}

FolderMarkers::FolderMarkers(std::shared_ptr<const FolderNotices> notices)
    : m_system(notices ? std::move(notices) : FolderNotices::system()), m_notices(m_system->inotifyInit(kNoticesFlags))
{
}

FolderMarkers::~FolderMarkers()
{
    if (m_notices >= 0)
        ::close(m_notices);
    if (m_marks && *m_marks >= 0)
        ::close(*m_marks);
}

bool FolderMarkers::isProject(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return true;
    const UniqueFd folder(::open(PathCodec::encode(path).constData(), kOpenDirectoryFlags & ~O_NOFOLLOW));
    struct stat status {};
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0)
        return true;
    return markerIn(folder.get(), status).value_or(true);
}

std::optional<bool> FolderMarkers::markerIn(int fd, const struct stat& status)
{
    drain();
    Folder& folder = m_folders[Key{quint64(status.st_dev), quint64(status.st_ino)}];
    if (folder.known)
        return folder.marker;
    // A folder is listed the first time it is asked about, as a folder above a single copy is;
    // from the next question on a long one is watched, where it can be, and listed again only
    // when a notice says the answer may have changed. The watch comes before the listing:
    // whatever changes once the listing began is noticed.
    if (++folder.asked >= 2 && folder.entries >= kWatchedFrom && folder.watch < 0 && !folder.marked
        && !folder.unwatchable) {
        const Key key{quint64(status.st_dev), quint64(status.st_ino)};
        folder.stamped = changesOnlyHere(fd);
        if (folder.stamped && m_notices >= 0) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            folder.watch = m_system->inotifyAddWatch(m_notices, self.constData(), kNoticed);
        }
        if (folder.watch >= 0)
            m_watched.insert(folder.watch, key);
        else if (folder.stamped && mark(fd, key))
            folder.marked = true;
        else
            folder.unwatchable = true;
    }
    if (folder.watch >= 0 || folder.marked) {
        const std::optional<bool> marker = list(fd, &folder.entries);
        if (marker) {
            folder.marker = *marker;
            folder.known = true;
        }
        return marker;
    }
    if (folder.unwatchable && folder.stamped && folder.entries >= kWatchedFrom)
        return markerByStamps(fd, status, folder);
    return listStamped(fd, status, folder);
}

std::optional<bool> FolderMarkers::markerByStamps(int fd, const struct stat& status, Folder& folder)
{
    // The whole names, each asked for by its name, as fresh as a listing whatever the stamps say.
    for (const QByteArray& name : projectMarkerNames()) {
        struct stat entry {};
        if (::fstatat(fd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return true;
    }
    // The endings from the last listing, while the folder's stamps say no name changed since.
    if (folder.listedAs && folder.listedAs->changed == nanoseconds(status.st_ctim)
        && folder.listedAs->modified == nanoseconds(status.st_mtim)
        && m_system->realTime() - m_system->monotonicTime() >= folder.listedAs->clock - kClockBack)
        return folder.listedMarker;
    return listStamped(fd, status, folder);
}

std::optional<bool> FolderMarkers::listStamped(int fd, const struct stat& status, Folder& folder)
{
    // `status` was read before the listing begins: a change since may make the listing find more
    // than the status says, never less.
    const qint64 monotonic = m_system->monotonicTime();
    const qint64 began = m_system->realTime();
    folder.listedAs.reset();
    const std::optional<bool> marker = list(fd, &folder.entries);
    if (!marker)
        return marker;
    folder.listedMarker = *marker;
    // A file system that keeps whole seconds stamps every change of a second alike (a nanosecond
    // part of 0 in both times says so, or is a billionth's chance).
    const qint64 changed = nanoseconds(status.st_ctim);
    const qint64 grain = status.st_ctim.tv_nsec == 0 && status.st_mtim.tv_nsec == 0 ? kSecond : 0;
    if (changed + grain + kStampLag < began)
        folder.listedAs = Stamp{changed, nanoseconds(status.st_mtim), began - monotonic};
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

bool FolderMarkers::mark(int fd, const Key& key)
{
    if (!m_marks)
        m_marks = m_system->fanotifyInit(kMarksFlags, O_RDONLY | O_CLOEXEC);
    if (*m_marks < 0)
        return false;
    const std::optional<QByteArray> id = markedIdOf(fd);
    if (!id || m_system->fanotifyMark(*m_marks, FAN_MARK_ADD, kMarked, fd) != 0)
        return false;
    m_marked.insert(*id, key);
    return true;
}

void FolderMarkers::restart()
{
    if (m_notices >= 0)
        ::close(m_notices);
    m_notices = m_system->inotifyInit(kNoticesFlags);
    if (m_marks && *m_marks >= 0)
        ::close(*m_marks);
    m_marks.reset();
    m_watched.clear();
    m_marked.clear();
    m_folders.clear();
}

void FolderMarkers::named(const Key& key, QByteArrayView name)
{
    if (isProjectMarker(name))
        m_folders[key].known = false;
}

void FolderMarkers::drain()
{
    drainWatches();
    drainMarks();
}

void FolderMarkers::drainMarks()
{
    if (!m_marks || *m_marks < 0 || m_marked.isEmpty())
        return;
    alignas(struct fanotify_event_metadata) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(*m_marks, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return;
        qsizetype left = length;
        for (const auto* event = reinterpret_cast<const struct fanotify_event_metadata*>(buffer);
             FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
            if (event->vers != FANOTIFY_METADATA_VERSION || (event->mask & FAN_Q_OVERFLOW)) {
                // Notices lost, or not understood: as with inotify, everything is asked anew.
                restart();
                return;
            }
            // The folder's handle and the name, in the event's one record of them.
            const char* at = reinterpret_cast<const char*>(event) + event->metadata_len;
            const char* end = reinterpret_cast<const char*>(event) + event->event_len;
            std::optional<Key> key;
            std::optional<QByteArrayView> name;
            bool read = false;
            while (at + qsizetype(sizeof(struct fanotify_event_info_header)) <= end) {
                const auto* record = reinterpret_cast<const struct fanotify_event_info_fid*>(at);
                if (record->hdr.len == 0 || at + record->hdr.len > end)
                    break;
                if (record->hdr.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME
                    || record->hdr.info_type == FAN_EVENT_INFO_TYPE_DFID) {
                    const auto* handle = reinterpret_cast<const struct file_handle*>(record->handle);
                    const auto* bytes = reinterpret_cast<const unsigned char*>(handle->f_handle);
                    const auto found =
                        m_marked.constFind(markedId(record->fsid, handle->handle_type, bytes, handle->handle_bytes));
                    if (found != m_marked.cend())
                        key = *found;
                    if (record->hdr.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME) {
                        const char* text = reinterpret_cast<const char*>(bytes + handle->handle_bytes);
                        name = QByteArrayView(text, qsizetype(::strnlen(text, size_t(end - text))));
                    }
                    read = true;
                }
                at += record->hdr.len;
            }
            if (!read || !key) {
                // A notice this cannot tie to a folder: every folder is listed again.
                for (Folder& folder : m_folders)
                    folder.known = false;
                continue;
            }
            if (event->mask & FAN_DELETE_SELF) {
                // The folder went (its mark with it): whatever has its path now is another folder.
                m_folders.remove(*key);
                for (auto it = m_marked.begin(); it != m_marked.end();)
                    it = *it == *key ? m_marked.erase(it) : std::next(it);
                continue;
            }
            if (name)
                named(*key, *name);
            else
                m_folders[*key].known = false;
        }
    }
}

void FolderMarkers::drainWatches()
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
                restart();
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
            if (event->len > 0)
                named(key, QByteArrayView(event->name, qsizetype(std::strlen(event->name))));
        }
    }
}

} // namespace plenwick
