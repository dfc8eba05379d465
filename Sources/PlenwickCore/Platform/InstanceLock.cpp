#include "Platform/InstanceLock.h"

#include "Platform/DefaultsStore.h"
#include "Support/PathCodec.h"

#include <QDir>
#include <QFileInfo>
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
int heldDescriptor = -1; // guarded by `lock`

// The folder is private to the user: the lock file names nothing secret, but a folder others
// can write to would let them take the lock first.
bool makePrivateFolder(const QString& folder)
{
    const QByteArray bytes = PathCodec::encode(folder);
    if (::mkdir(bytes.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return QDir().mkpath(folder) && QFileInfo(folder).isDir();
    struct stat info {};
    return ::lstat(bytes.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

QString standardPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith(u'/'))
        return QDir::cleanPath(runtime) + QStringLiteral("/Plenwick/instance.lock");
    return QFileInfo(FileDefaultsStore::standardPath()).path() + QStringLiteral("/instance.lock");
}

bool acquire()
{
    return acquire(standardPath());
}

bool acquire(const QString& path)
{
    QMutexLocker locker(&lock);
    if (heldDescriptor >= 0)
        return true;
    if (!makePrivateFolder(QFileInfo(path).path()))
        return false;
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    heldDescriptor = fd;
    return true;
}

bool isHeld()
{
    QMutexLocker locker(&lock);
    return heldDescriptor >= 0;
}

void release()
{
    QMutexLocker locker(&lock);
    if (heldDescriptor < 0)
        return;
    ::flock(heldDescriptor, LOCK_UN);
    ::close(heldDescriptor);
    heldDescriptor = -1;
}

} // namespace plenwick::InstanceLock
