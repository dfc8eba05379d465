#include "Platform/InstanceLock.h"

#include "Support/HomePath.h"
#include "Support/PathCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick::InstanceLock {

namespace {

QMutex lock;
QList<int> heldDescriptors; // guarded by `lock`

// A folder no one but this user may change: ours, and not writable by group or others.
bool isOwnAndClosed(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens `folder` as a private folder of this user, making it (mode 0700, its missing parents in
// the ordinary way) when it is missing. A folder of ours that others may only read or enter is
// closed to them; one that is a link, belongs to someone else or that others may write to is
// refused: -1.
int openPrivateFolder(const QString& folder)
{
    const QByteArray bytes = PathCodec::encode(folder);
    if (::mkdir(bytes.constData(), 0700) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(folder).path());
        ::mkdir(bytes.constData(), 0700);
    }
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    const bool usable =
        ::fstat(fd, &info) == 0 && isOwnAndClosed(info) && ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The runtime folder itself (the parent of our folder in it) must be the user's own and closed
// to everyone else, as the session makes it; it is looked at, never changed.
bool isPrivateRuntimeFolder(const QString& folder)
{
    struct stat info {};
    return ::stat(PathCodec::encode(folder).constData(), &info) == 0 && isOwnAndClosed(info)
        && (info.st_mode & 077) == 0;
}

// The lock file `path` in its private folder, locked: its descriptor (>= 0); or `heldElsewhere`
// when another process holds it; or `refused` when its folder is refused, or the file cannot be
// opened or is no plain file of ours.
constexpr int heldElsewhere = -1;
constexpr int refused = -2;

int lockFile(const QString& path)
{
    const QFileInfo info(path);
    const int folder = openPrivateFolder(info.path());
    if (folder < 0)
        return refused;
    const int fd = ::openat(folder, PathCodec::encode(info.fileName()).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    ::close(folder);
    if (fd < 0)
        return refused;
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) {
        ::close(fd);
        return refused;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return heldElsewhere;
    }
    return fd;
}

} // namespace

QString standardPath()
{
    const QString home = HomePath::processHome();
    // The real path, so that copies given the home folder through a link share one lock.
    const QString real = QFileInfo(home).canonicalFilePath();
    return HomePath::location(real.isEmpty() ? home : real, QStringLiteral(".local/state/Plenwick/instance.lock"));
}

std::optional<QString> runtimePath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !runtime.startsWith(u'/'))
        return std::nullopt;
    return QDir::cleanPath(runtime) + QStringLiteral("/Plenwick/instance.lock");
}

bool acquire()
{
    return acquire(standardPath(), runtimePath());
}

bool acquire(const QString& path, const std::optional<QString>& runtime)
{
    QMutexLocker locker(&lock);
    if (!heldDescriptors.isEmpty())
        return true;
    const int fixed = lockFile(path);
    if (fixed < 0)
        return false;
    QList<int> held{fixed};
    // A runtime folder that is not ours alone (one left in the environment by another user's
    // session, a shared folder), or our folder in it that others could change, is passed over:
    // the fixed lock decides by itself. Only another copy holding the lock there keeps us out.
    if (runtime && isPrivateRuntimeFolder(QFileInfo(QFileInfo(*runtime).path()).path())) {
        const int inRuntime = lockFile(*runtime);
        if (inRuntime == heldElsewhere) {
            ::close(fixed);
            return false;
        }
        if (inRuntime >= 0)
            held.append(inRuntime);
    }
    heldDescriptors = held;
    return true;
}

bool isPrivateFolder(const QString& folder)
{
    struct stat info {};
    return ::lstat(PathCodec::encode(folder).constData(), &info) == 0 && isOwnAndClosed(info);
}

bool isHeld()
{
    QMutexLocker locker(&lock);
    return !heldDescriptors.isEmpty();
}

void release()
{
    QMutexLocker locker(&lock);
    for (const int fd : std::as_const(heldDescriptors)) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    heldDescriptors.clear();
}

} // namespace plenwick::InstanceLock
