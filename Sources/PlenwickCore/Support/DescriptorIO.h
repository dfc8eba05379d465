#pragma once
// Whole byte strings written to or read from an open file descriptor, riding out interrupted
// and short calls. Any thread.

#include <QByteArray>
#include <QByteArrayView>

#include <cerrno>
#include <unistd.h>

namespace plenwick {

// False, with errno set, when a write fails.
inline bool writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// One read of up to `count` bytes, tried again when a signal interrupts it: the bytes read, 0
// at the end of the file, -1 with errno set when it fails.
inline ssize_t readSome(int fd, void* into, size_t count)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, count);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Appends everything left to read on `fd` to `out`. False, with errno set, when a read fails.
inline bool readAll(int fd, QByteArray& out)
{
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(chunk, qsizetype(n));
    }
}

} // namespace plenwick
