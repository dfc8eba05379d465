/*
 * Sets up the duplicate finder the Discovery tests drive, and the helpers they compare against.
 * The constructor gives the scanner a clock an hour ahead, the process table as its open-file
 * test, the temporary home's config folder, and a moveToTrash that moves nothing. record and group
 * build files and groups from lstat and a digest read at that moment. StagedNotices counts and
 * refuses notice calls before passing them to FolderNotices. FolderReads counts a folder's
 * listings from inotify access notices.
 */
#include "DuplicateFixture.h"

#include "Support/PathCodec.h"

#include <algorithm>
#include <cerrno>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick::testkit {

DuplicateFixture::DuplicateFixture()
{
    clock = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3600, Qt::UTC);
    // Both this lambda and moveToTrash capture `this`, so the scanner reads this fixture's `clock`
    // as it stands at each call and fills this fixture's `moved`.
    scanner.clock = [this] { return clock; };
    scanner.openFiles = OpenFileProbe::processTable();
    scanner.configHome = home.abs(QStringLiteral(".config"));
    // When keep() allows the move, the path is appended to `moved` and returned as its own
    // destination with true, and the file stays where it is.
    scanner.moveToTrash = [this](const QString&, const QString& path, const PathIdentity&,
                                 const std::function<bool()>& keep) {
        // Nothing moves, so nothing need go back: a move the question refuses is not recorded.
        if (!keep())
            return Trash::Move{std::nullopt, false};
        moved.append(path);
        return Trash::Move{path, true};
    };
}

DuplicateReport DuplicateFixture::scan(const QString& root, const CancellationTest& isCancelled) const
{
    return scanner.scan(root, home.path(), isCancelled);
}

DuplicateFile DuplicateFixture::record(const QString& path)
{
    struct stat st {};
    ::lstat(PathCodec::encode(path).constData(), &st);
    // lstat describes a symlink itself rather than its target. st_blocks counts 512-byte units, so
    // 9 blocks give 4608 bytes. The modification time keeps whole seconds only, in UTC.
    return DuplicateFile{path, *PathIdentity::read(path), quint64(st.st_size), quint64(st.st_blocks) * 512,
                         QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC)};
}

DuplicateGroup DuplicateFixture::group(const QStringList& paths)
{
    DuplicateGroup group;
    for (const QString& path : paths)
        group.files.append(record(path));
    // Sorting by path makes two groups of the same files equal whatever order their paths came in,
    // and fixes which file the digest is read from.
    std::sort(group.files.begin(), group.files.end(),
              [](const DuplicateFile& a, const DuplicateFile& b) { return a.path < b.path; });
    group.hash = DuplicateScanner::hash(group.files.first(), neverCancelled()).value_or(QString());
    return group;
}

QStringList pathsOf(const DuplicateGroup& group)
{
    QStringList paths;
    for (const DuplicateFile& file : group.files)
        paths.append(file.path);
    return paths;
}

int StagedNotices::inotifyInit(int flags) const
{
    // Every call counts in `opened`, whether refused or not; Refuse::instance fails with EMFILE.
    ++opened;
    if (refuse == Refuse::instance) {
        errno = EMFILE;
        return -1;
    }
    return FolderNotices::inotifyInit(flags);
}

int StagedNotices::inotifyAddWatch(int notices, const char* path, quint32 mask) const
{
    ++watches;
    // beforeWatch runs and `watches` counts before the refusal check, so a refused watch still
    // takes the step and is still counted.
    if (beforeWatch)
        beforeWatch();
    if (refuse == Refuse::watch) {
        errno = ENOSPC;
        return -1;
    }
    return FolderNotices::inotifyAddWatch(notices, path, mask);
}

int StagedNotices::fanotifyInit(unsigned flags, unsigned eventFlags) const
{
    // Without `marks`, fanotify always fails with EMFILE, and no counter records the attempt.
    if (!marks) {
        errno = EMFILE;
        return -1;
    }
    return FolderNotices::fanotifyInit(flags, eventFlags);
}

int StagedNotices::fanotifyMark(int notices, unsigned flags, quint64 mask, int folder) const
{
    ++marked;
    if (beforeWatch)
        beforeWatch();
    return FolderNotices::fanotifyMark(notices, flags, mask, folder);
}

// The instance is non-blocking, so count's reads return at once when no notice is pending. If the
// watch fails, the instance is closed and m_notices stays -1.
FolderReads::FolderReads(const QString& folder) : m_notices(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // Its openings and closings too: a listing's reads are told as one notice, and two listings
    // one after the other are told apart by the closing and opening between them.
    if (m_notices >= 0
        && ::inotify_add_watch(m_notices, PathCodec::encode(folder).constData(),
                               IN_ACCESS | IN_OPEN | IN_CLOSE_NOWRITE | IN_ONLYDIR)
            < 0) {
        ::close(m_notices);
        m_notices = -1;
    }
}

FolderReads::~FolderReads()
{
    if (m_notices >= 0)
        ::close(m_notices);
}

int FolderReads::count()
{
    if (m_notices < 0)
        return -1;
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        // Reads until the queue is empty: EINTR is retried, and a result of 0 or an error such as
        // EAGAIN ends the loop.
        const ssize_t length = ::read(m_notices, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
            // Each record is the event header followed by `len` bytes of name, and `len` is zero
            // for events on the watched folder itself.
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
            // Overflow is sticky: once a notice is lost, this call and every later one return -1.
            // m_count keeps its total across calls.
            m_lost = m_lost || (event->mask & IN_Q_OVERFLOW);
            // The folder's own entries read; not a file inside it.
            if ((event->mask & IN_ACCESS) && event->len == 0)
                ++m_count;
        }
    }
    return m_lost ? -1 : m_count;
}

} // namespace plenwick::testkit
