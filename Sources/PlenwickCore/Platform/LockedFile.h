#pragma once
// A file of the program's own that more than one process may rewrite (the preferences, the
// clean-up history): read without ever blocking on something that is no plain file, rewritten
// whole through a temporary file renamed over it (a crash or a full disk mid-write leaves the
// previous version whole, and a reader never sees half a file), and guarded by an exclusive
// advisory lock on a lock file beside it so that a read-modify-write of one process does not
// lose another's. The new contents are written into a file without a name where the file
// system allows it, so a writer killed meanwhile leaves nothing behind; the named temporary
// files that a writer killed in the last instant (or on a file system without such files) left
// are removed by the next writer that holds the lock. A small value naming the file; any
// thread. Locks are per lock-file opening, so two threads of one process exclude each other as
// two processes do.

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace plenwick {

class LockedFile {
public:
    explicit LockedFile(QString path);

    QString path() const { return m_path; }
    // The folder the file is in.
    QString folder() const;
    // ".<name>.lock" in the same folder.
    QString lockPath() const;

    // An exclusive lock on the lock file, held until the value goes.
    class Lock {
    public:
        Lock(Lock&& other) noexcept;
        Lock& operator=(Lock&&) = delete;
        Lock(const Lock&) = delete;
        ~Lock();
        // False when the lock file could not be opened or locked; error() says why.
        bool ok() const { return m_fd >= 0; }
        int error() const { return m_error; }

    private:
        friend class LockedFile;
        Lock(int fd, int error, QByteArray lockPath);
        int m_fd;
        int m_error;
        QByteArray m_lockPath; // while held
    };

    // Makes the file's folder and any missing folder above it (mode 0755 under the umask; the
    // file's own folder, when it has to be made, with `mode`). True when the folder exists.
    bool makeFolder(mode_t mode = 0755) const;

    // Waits for the lock (creating the lock file, mode 0600, when missing; the folder must exist).
    Lock lock() const;

    // The whole file, when it is a plain file that can be read. Otherwise nothing, with `*error`
    // set: ENOENT when no file exists there (and only then), EISDIR for a folder, EINVAL for any
    // other kind of entry (a pipe, a device: never read from), or the error of the open or read.
    std::optional<QByteArray> read(int* error) const;

    // Writes `bytes` to a new temporary file in the same folder (mode `mode`), flushes it to
    // disk, renames it over the file and flushes the folder. False on any failure, with errno
    // kept and the temporary file removed; the file as it was stays untouched. Called while
    // this process holds lock(), it first removes the temporary files of killed writers.
    bool replace(const QByteArray& bytes, mode_t mode = 0600) const;

    // For tests only: called once the new contents are written and flushed, before they get a
    // name in the folder, so that a test can stop the writer there.
    static inline void (*beforeNamingForTests)() = nullptr;

private:
    QString m_path;
};

} // namespace plenwick
