#include "Platform/RegularFile.h"

#include "Support/UniqueFd.h"
#include "Platform/DirectoryListing.h"
#include "Support/PathCodec.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace plenwick::RegularFile {

namespace {

void set(Failure* failure, Failure value)
{
    if (failure)
        *failure = value;
}

} // namespace

int open(int folder, const QByteArray& name, Failure* failure, struct stat* status)
{
    for (int look = 1;; ++look) {
        struct stat before {};
        if (name.isEmpty() || ::fstatat(folder, name.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
            set(failure,
                errno == ENOENT || errno == ENOTDIR || name.isEmpty() ? Failure::missing : Failure::unreadable);
            return -1;
        }
        if (!S_ISREG(before.st_mode)) {
            set(failure, Failure::notRegular);
            errno = S_ISDIR(before.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
        if (betweenLookAndOpenForTests)
            betweenLookAndOpenForTests();
        // Something else may take the file's place between the look and the open: that something
        // is never waited on or followed, and is refused once it is seen through the descriptor.
        UniqueFd fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!fd.isOpen()) {
            set(failure,
                errno == ENOENT      ? Failure::missing
                    : errno == ELOOP ? Failure::notRegular
                                     : Failure::unreadable);
            return -1;
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0) {
            set(failure, Failure::unreadable);
            return -1;
        }
        const bool same = opened.st_dev == before.st_dev && opened.st_ino == before.st_ino;
        // A writer that puts a whole new file in place (a history's append, a settings save)
        // renames it over the name: what the open found is then another plain file, the one the
        // next look sees. Opening it did nothing a look would have kept from happening.
        if (!same && S_ISREG(opened.st_mode) && look < looksMax)
            continue;
        if (!S_ISREG(opened.st_mode) || !same) {
            set(failure, Failure::notRegular);
            errno = S_ISDIR(opened.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
        if (status)
            *status = opened;
        return fd.release();
    }
}

std::optional<QByteArray> readAll(int fd, qint64 limit, Failure* failure)
{
    // One byte beyond the limit tells "too large" apart without trusting the stated size, which
    // can change while the file is read.
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 want = std::min<qint64>(qint64(sizeof buffer), limit + 1 - bytes.size());
        const ssize_t n = ::read(fd, buffer, size_t(want));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            set(failure, Failure::unreadable);
            return std::nullopt;
        }
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
        if (bytes.size() > limit) {
            set(failure, Failure::tooLarge);
            return std::nullopt;
        }
    }
}

std::optional<QByteArray> read(const QString& path, qint64 limit, Failure* failure)
{
    const UniqueFd fd(open(AT_FDCWD, PathCodec::encode(path), failure));
    if (!fd.isOpen())
        return std::nullopt;
    return readAll(fd.get(), limit, failure);
}

} // namespace plenwick::RegularFile
