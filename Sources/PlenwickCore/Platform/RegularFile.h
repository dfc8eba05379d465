#pragma once
// Reading a file for its content without opening anything that is not a plain file. Opening a
// device node can have effects of its own (a tape rewinds, a modem hangs up) and a FIFO can block
// its reader, so the entry is examined first without following a link and opened only when it is
// a regular file; the open itself neither follows a link nor waits, and the descriptor is checked
// to be that same file. Plain functions over system calls, safe from any thread.

#include <QByteArray>
#include <QString>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace plenwick::RegularFile {

// Why a read gave nothing.
enum class Failure {
    missing,    // nothing at the path
    notRegular, // a folder, link, FIFO, device or socket is there
    tooLarge,   // more bytes than the caller's limit
    unreadable, // the system refused to open or read it
};

// Opens the regular file `name` inside the open folder `folder` (AT_FDCWD: `name` is a path) for
// reading; -1 when it is not one or cannot be opened, with `failure` set and errno saying why
// (EISDIR for a folder, EINVAL for any other kind of entry). `status`, when given, receives the
// open file's status. A plain file that took the name's place between the look and the open (a
// file written anew and renamed into place) is looked at again, up to `looksMax` looks in all.
int open(int folder, const QByteArray& name, Failure* failure = nullptr, struct stat* status = nullptr);
inline constexpr int looksMax = 5;

// For tests only: called after each look, before the open, so that a test can put something
// else in the file's place there.
inline void (*betweenLookAndOpenForTests)() = nullptr;

// The whole content of the open file `fd`, at most `limit` bytes; nothing when it holds more or a
// read fails, with `failure` set.
std::optional<QByteArray> readAll(int fd, qint64 limit, Failure* failure = nullptr);

// The whole content of the regular file at `path`, at most `limit` bytes.
std::optional<QByteArray> read(const QString& path, qint64 limit, Failure* failure = nullptr);

} // namespace plenwick::RegularFile
