#include "Platform/LockedFile.h"

#include "Platform/DescriptorIO.h"
#include "Platform/RegularFile.h"
#include "Support/PathCodec.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plenwick {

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
    if (::stat(target.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // From the top down: each missing folder is made in turn; one made meanwhile by someone else
    // is just as good.
    for (qsizetype slash = target.indexOf('/', 1); ; slash = target.indexOf('/', slash + 1)) {
        const bool last = slash < 0;
        const QByteArray part = last ? target : target.left(slash);
        if (!part.isEmpty() && ::mkdir(part.constData(), last ? mode : 0755) != 0 && errno != EEXIST)
            return false;
        if (last)
            break;
    }
    return ::stat(target.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

LockedFile::Lock::Lock(Lock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error) {}

LockedFile::Lock::~Lock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

LockedFile::Lock LockedFile::lock() const
{
    const int fd = ::open(PathCodec::encode(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Lock(-1, errno);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return Lock(-1, error);
        }
    }
    return Lock(fd, 0);
}

std::optional<QByteArray> LockedFile::read(int* error) const
{
    // Read only when it is a plain file, which is looked at before it is opened: a pipe in its
    // place would block every reader, a device like /dev/zero would never end, and opening some
    // devices does something by itself.
    struct stat info {};
    const int fd = RegularFile::open(AT_FDCWD, PathCodec::encode(m_path), nullptr, &info);
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    QByteArray contents;
    if (info.st_size > 0)
        contents.reserve(qsizetype(info.st_size));
    if (!readAll(fd, contents)) {
        *error = errno;
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    *error = 0;
    return contents;
}

bool LockedFile::replace(const QByteArray& bytes, mode_t mode) const
{
    const QString name = m_path.mid(m_path.lastIndexOf(u'/') + 1);
    QByteArray temporary = PathCodec::encode(folder() + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.constData(), PathCodec::encode(m_path).constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        errno = error;
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(PathCodec::encode(folder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace plenwick
