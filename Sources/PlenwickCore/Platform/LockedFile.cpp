#include "Platform/LockedFile.h"

#include "Support/DescriptorIO.h"
#include "Platform/FileOwner.h"
#include "Platform/RegularFile.h"
#include "Support/UniqueFd.h"
#include "Platform/DirectoryListing.h"
#include "Support/PathCodec.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace plenwick {

namespace {

// The lock files this process holds at the moment (a lock file may be held by two threads in
// turn, never at once). A writer holding its file's lock knows that any temporary file of that
// file it finds was left by a writer that did not finish.
std::mutex& heldLocksMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::multiset<QByteArray>& heldLocks()
{
    static std::multiset<QByteArray> locks;
    return locks;
}

bool holdsLock(const QByteArray& lockPath)
{
    const std::lock_guard<std::mutex> guard(heldLocksMutex());
    return heldLocks().count(lockPath) > 0;
}

// The six characters mkostemp puts in place of "XXXXXX".
bool isTemporaryLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether `entry` is `prefix` and six such characters: a temporary file of ours.
bool isTemporaryName(const char* entry, const QByteArray& prefix)
{
    const size_t length = std::strlen(entry);
    if (length != size_t(prefix.size()) + 6 || std::memcmp(entry, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    return std::all_of(entry + prefix.size(), entry + length, isTemporaryLetter);
}

// Gives the open unnamed file `fd` a new name `prefix` + six characters in the open folder
// `folder`. False, with errno set, when it cannot be named.
bool nameUnnamed(int fd, int folder, const QByteArray& prefix, QByteArray* name)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = prefix;
        for (int i = 0; i < 6; ++i)
            candidate += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        int linked = ::linkat(AT_FDCWD, self.constData(), folder, candidate.constData(), AT_SYMLINK_FOLLOW);
        // Without /proc, the direct way, which some systems allow only to privileged processes.
        if (linked != 0 && errno == ENOENT)
            linked = ::linkat(fd, "", folder, candidate.constData(), AT_EMPTY_PATH);
        if (linked == 0) {
            *name = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Removes the temporary files (`prefix` and six characters) in the open folder `folder` that
// writers which did not finish left there: plain files of this user's only, so that nothing of
// anyone else's, and nothing that merely looks alike, goes. Only for a writer that holds the
// file's lock. `kept` (may be empty) is the writer's own, kept with room for what it writes next.
void removeLeftTemporaries(int folder, const QByteArray& prefix, const QByteArray& kept)
{
    std::vector<QByteArray> left;
    const ListingBuffer buffer;
    listDirectory(folder, buffer, [&](const char* name, unsigned char) {
        if (isTemporaryName(name, prefix) && name != kept)
            left.emplace_back(name);
        return true;
    });
    for (const QByteArray& name : left) {
        struct stat info {};
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid())
            ::unlinkat(folder, name.constData(), 0);
    }
}

// A new temporary file in the open folder `folder`: unnamed where the file system allows it,
// else named `prefix` and six characters (its name in `*name`). -1, with errno set, when none
// can be made.
int newTemporary(int folder, const QByteArray& folderPath, const QByteArray& prefix, mode_t mode, QByteArray* name)
{
    name->clear();
    const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0)
        return fd;
    QByteArray pattern = folderPath + '/' + prefix + "XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0)
        *name = pattern.mid(folderPath.size() + 1);
    return named;
}

} // namespace

LockedFile::LockedFile(QString path) : m_path(std::move(path)) {}

QString LockedFile::folder() const
{
    const qsizetype slash = m_path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : m_path.left(slash);
}

QString LockedFile::lockPath() const
{
    const QString name = m_path.mid(m_path.lastIndexOf(u'/') + 1);
    return folder() + QStringLiteral("/.") + name + QStringLiteral(".lock");
}

bool LockedFile::makeFolder(mode_t mode) const
{
    const QByteArray target = PathCodec::encode(folder());
    struct stat info {};
    // Something else in a folder's place says so, for whoever tells the user why nothing was written.
    if (::stat(target.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            errno = ENOTDIR;
        return S_ISDIR(info.st_mode);
    }
    // From the top down: each missing folder is made in turn; one made meanwhile by someone else
    // is just as good.
    for (qsizetype slash = target.indexOf('/', 1);; slash = target.indexOf('/', slash + 1)) {
        const bool last = slash < 0;
        const QByteArray part = last ? target : target.left(slash);
        if (!part.isEmpty() && ::mkdir(part.constData(), last ? mode : 0755) != 0 && errno != EEXIST)
            return false;
        if (last)
            break;
    }
    if (::stat(target.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        errno = ENOTDIR;
    return S_ISDIR(info.st_mode);
}

LockedFile::Lock::Lock(int fd, int error, QByteArray lockPath)
    : m_fd(fd), m_error(error), m_lockPath(std::move(lockPath))
{
    if (m_fd >= 0) {
        const std::lock_guard<std::mutex> guard(heldLocksMutex());
        heldLocks().insert(m_lockPath);
    }
}

LockedFile::Lock::Lock(Lock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_lockPath(std::move(other.m_lockPath))
{
}

LockedFile::Lock::~Lock()
{
    if (m_fd < 0)
        return;
    {
        const std::lock_guard<std::mutex> guard(heldLocksMutex());
        heldLocks().erase(heldLocks().find(m_lockPath));
    }
    ::close(m_fd); // closing releases the lock
}

namespace {

// The test of the innermost EndWaitsWhen of this thread, or none.
thread_local const CancellationTest* endWaits = nullptr;

bool waitEnded()
{
    return endWaits && *endWaits && (*endWaits)();
}

} // namespace

LockedFile::EndWaitsWhen::EndWaitsWhen(CancellationTest test) : m_test(std::move(test)), m_outer(endWaits)
{
    endWaits = &m_test;
}

LockedFile::EndWaitsWhen::~EndWaitsWhen()
{
    endWaits = m_outer;
}

namespace {

// The innermost TellWhenWaiting of this thread, or none.
thread_local LockedFile::TellWhenWaiting* tellWaiting = nullptr;

// The size of the plain file at `path`; 0 for anything else (nothing there, a folder, a pipe).
qint64 plainFileSize(const QString& path)
{
    struct stat info {};
    if (::lstat(PathCodec::encode(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return qint64(info.st_size);
}

} // namespace

LockedFile::TellWhenWaiting::TellWhenWaiting(std::chrono::milliseconds after, std::function<void()> tell)
    : m_after(after), m_tell(std::move(tell)), m_outer(tellWaiting)
{
    tellWaiting = this;
}

LockedFile::TellWhenWaiting::~TellWhenWaiting()
{
    tellWaiting = m_outer;
}

std::chrono::milliseconds LockedFile::writerWait(qint64 sizeLimit) const
{
    const qint64 counted = std::clamp<qint64>(plainFileSize(m_path), 0, std::max<qint64>(sizeLimit, 0));
    return lockWait + std::chrono::milliseconds(counted / bytesPerMillisecond);
}

LockedFile::Lock LockedFile::lock(qint64 sizeLimit) const
{
    // Refused unread after the wait anyway: no wait for it.
    if (plainFileSize(m_path) > sizeLimit)
        return Lock(-1, EFBIG, {});
    return lock(lockWaitForTests ? *lockWaitForTests : writerWait(sizeLimit));
}

LockedFile::Lock LockedFile::lock(std::chrono::milliseconds wait) const
{
    const QByteArray path = PathCodec::encode(lockPath());
    // Never through a link left in its place (O_NOFOLLOW refuses it, dangling or not), and only
    // a plain file: a lock taken on a device or a pipe would exclude nobody who opens the name.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return Lock(-1, errno, {});
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Lock(-1, EINVAL, {});
    }
    // flock has no wait of its own that ends: it is asked without blocking, at first every
    // millisecond (a write of ours ends within a few), then less often, until the wait is over.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + wait;
    auto pause = std::chrono::milliseconds(1);
    TellWhenWaiting* const tell = tellWaiting;
    bool told = false;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        if (error == EINTR)
            continue;
        if (error == EWOULDBLOCK) {
            const auto now = std::chrono::steady_clock::now();
            if (tell && !told && now - start >= tell->m_after && tell->m_tell) {
                told = true;
                tell->m_tell();
            }
            if (waitEnded())
                error = ECANCELED;
            else if (now < deadline) {
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
                pause = std::min(pause * 2, std::chrono::milliseconds(50));
                continue;
            }
        }
        ::close(fd);
        return Lock(-1, error, {});
    }
    return Lock(fd, 0, path);
}

QList<qint64> LockedFile::lockHolders() const
{
    QList<qint64> holders;
    struct stat lockFile {};
    if (::stat(PathCodec::encode(lockPath()).constData(), &lockFile) != 0)
        return holders;
    // "1: FLOCK  ADVISORY  WRITE 4242 08:02:131074 0 EOF": the device's major and minor in hex, the
    // inode; a waiter's line has "->" after the number and holds nothing. The file tells no size:
    // it is read to its end, bounded, so a system with a great many locks is not read whole.
    const UniqueFd fd(::open("/proc/locks", O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen())
        return holders;
    QByteArray listing;
    char chunk[16384];
    while (listing.size() < 8 * 1024 * 1024) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        listing.append(chunk, qsizetype(got));
    }
    const QByteArray device = QByteArray::number(qulonglong(major(lockFile.st_dev)), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(qulonglong(minor(lockFile.st_dev)), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(qulonglong(lockFile.st_ino));
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(5) != device)
            continue;
        bool ok = false;
        const qint64 pid = fields.at(4).toLongLong(&ok);
        if (ok && pid > 0 && !holders.contains(pid))
            holders.append(pid);
    }
    return holders;
}

std::optional<QByteArray> LockedFile::read(int* error, qint64 limit, qint64* size) const
{
    // Read only when it is a plain file, which is looked at before it is opened: a pipe in its
    // place would block every reader, a device like /dev/zero would never end, and opening some
    // devices does something by itself.
    struct stat info {};
    const UniqueFd fd(RegularFile::open(AT_FDCWD, PathCodec::encode(m_path), nullptr, &info));
    if (!fd.isOpen()) {
        // ownedByAnother says one thing only, whatever else refused the open.
        const int refused = errno == ownedByAnother ? EACCES : errno;
        // Another account's file that the user may not even open (mode 0600) is still another
        // account's: judged by the name the open refused, looked at as the open looks (no link
        // followed), and said so only when a plain file of another owner stands there.
        struct stat named {};
        if (refused == EACCES && ::lstat(PathCodec::encode(m_path).constData(), &named) == 0 && S_ISREG(named.st_mode)
            && !FileOwner::ownedByUserOrRoot(named)) {
            *error = ownedByAnother;
            return std::nullopt;
        }
        *error = refused;
        return std::nullopt;
    }
    if (size)
        *size = qint64(info.st_size);
    // The file as opened, not whatever the path names a moment later.
    if (!FileOwner::ownedByUserOrRoot(info)) {
        *error = ownedByAnother;
        return std::nullopt;
    }
    // Judged by its size first: a file far beyond anything the program writes is refused at
    // once, without a byte of it in memory.
    if (qint64(info.st_size) > limit) {
        *error = EFBIG;
        return std::nullopt;
    }
    // One byte beyond the limit tells a file that grew while it was read apart.
    QByteArray contents;
    contents.reserve(qsizetype(info.st_size) + 1);
    for (;;) {
        if (contents.size() == contents.capacity())
            contents.reserve(std::min<qsizetype>(contents.capacity() * 2 + 64 * 1024, limit + 1));
        const qsizetype room = std::min<qsizetype>(contents.capacity(), limit + 1) - contents.size();
        const qsizetype at = contents.size();
        contents.resize(at + room);
        const ssize_t n = readSome(fd.get(), contents.data() + at, size_t(room));
        contents.resize(at + std::max<ssize_t>(n, 0));
        if (n < 0) {
            *error = errno;
            return std::nullopt;
        }
        if (contents.size() > limit) {
            *error = EFBIG;
            return std::nullopt;
        }
        if (n == 0)
            break;
    }
    *error = 0;
    return contents;
}

LockedFile::Prepared::Prepared(int fd, QByteArray folder, QByteArray name, qint64 room)
    : m_fd(fd), m_folder(std::move(folder)), m_name(std::move(name)), m_room(room)
{
}

LockedFile::Prepared::Prepared(Prepared&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_folder(std::move(other.m_folder)), m_name(std::exchange(other.m_name, {})),
      m_room(other.m_room)
{
}

LockedFile::Prepared::~Prepared()
{
    if (m_fd < 0)
        return;
    if (!m_name.isEmpty())
        ::unlink((m_folder + '/' + m_name).constData());
    ::close(m_fd);
}

std::optional<LockedFile::Prepared> LockedFile::prepare(qint64 bytes, mode_t mode, int* error) const
{
    const QString name = m_path.mid(m_path.lastIndexOf(u'/') + 1);
    const QByteArray folderPath = PathCodec::encode(folder());
    const QByteArray prefix = PathCodec::encode(QStringLiteral(".") + name) + temporaryInfix;
    const UniqueFd folderFd(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.isOpen()) {
        *error = errno;
        return std::nullopt;
    }
    QByteArray temporary;
    const int fd = newTemporary(folderFd.get(), folderPath, prefix, mode, &temporary);
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    Prepared prepared(fd, folderPath, temporary, std::max<qint64>(bytes, 0));
    // The blocks themselves, not a size: a sparse file would still need them when it is written.
    const int allocated = bytes > 0 ? ::posix_fallocate(fd, 0, off_t(bytes)) : 0;
    if (allocated != 0) {
        *error = allocated;
        return std::nullopt;
    }
    *error = 0;
    return prepared;
}

namespace {

// Flushes the folder open as `fd` (at `path`). False, with errno, when that failed.
bool flushed(int fd, const QByteArray& path)
{
    if (LockedFile::folderFlushForTests) {
        if (const int refused = LockedFile::folderFlushForTests(path)) {
            errno = refused;
            return false;
        }
    }
    return ::fsync(fd) == 0;
}

} // namespace

bool LockedFile::replace(const QByteArray& bytes, mode_t mode, Prepared* prepared, int* folderNotFlushed) const
{
    if (folderNotFlushed)
        *folderNotFlushed = 0;
    const QString name = m_path.mid(m_path.lastIndexOf(u'/') + 1);
    const QByteArray folderPath = PathCodec::encode(folder());
    const QByteArray prefix = PathCodec::encode(QStringLiteral(".") + name) + temporaryInfix;
    UniqueFd folderFd(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.isOpen())
        return false;
    if (holdsLock(PathCodec::encode(lockPath())))
        removeLeftTemporaries(folderFd.get(), prefix,
                              prepared && prepared->m_folder == folderPath ? prepared->m_name : QByteArray());

    // Written without a name where the file system allows it: a writer killed before the end
    // leaves no copy behind. Elsewhere a named temporary file, which the next writer removes.
    QByteArray temporary; // its name in the folder, once it has one
    UniqueFd fd;
    if (prepared && prepared->m_fd >= 0 && prepared->m_folder == folderPath) {
        // A named one that the lock holder's clean-up took for a leftover meanwhile is gone:
        // the contents then go through a new file, as without one.
        const bool named = !prepared->m_name.isEmpty();
        struct stat info {};
        if (!named || ::fstatat(folderFd.get(), prepared->m_name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            fd.reset(std::exchange(prepared->m_fd, -1));
            temporary = std::exchange(prepared->m_name, {});
        }
    }
    if (fd.isOpen()) {
        // Its blocks were allocated beforehand; what is not needed of them goes back.
        if (::ftruncate(fd.get(), off_t(bytes.size())) != 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
            const int error = errno;
            if (!temporary.isEmpty())
                ::unlinkat(folderFd.get(), temporary.constData(), 0);
            errno = error;
            return false;
        }
    } else {
        fd.reset(newTemporary(folderFd.get(), folderPath, prefix, mode, &temporary));
        if (!fd.isOpen())
            return false;
    }
    const bool unnamed = temporary.isEmpty();
    // Flushed before it takes the file's name: after a crash the name must not lead to contents
    // that never reached the disk (an empty history reads as damaged and stops every clean-up).
    // No test can stage that crash; the call stays for it.
    bool ok = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    int error = ok ? 0 : errno;
    if (ok && beforeNamingForTests)
        beforeNamingForTests();
    if (ok && unnamed && !nameUnnamed(fd.get(), folderFd.get(), prefix, &temporary)) {
        ok = false;
        error = errno;
    }
    if (::close(fd.release()) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok
        && ::renameat(folderFd.get(), temporary.constData(), folderFd.get(), PathCodec::encode(name).constData())
            != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        if (!temporary.isEmpty())
            ::unlinkat(folderFd.get(), temporary.constData(), 0);
        errno = error;
        return false;
    }
    // Make the rename itself durable.
    if (!flushed(folderFd.get(), folderPath) && folderNotFlushed)
        *folderNotFlushed = errno;
    return true;
}

bool LockedFile::flushFolder() const
{
    const QByteArray path = PathCodec::encode(folder());
    const UniqueFd folderFd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folderFd.isOpen() && flushed(folderFd.get(), path);
}

} // namespace plenwick
