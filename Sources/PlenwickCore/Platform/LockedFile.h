#pragma once
// A file of the program's own that more than one process may rewrite (the preferences, the
// clean-up history): read without ever blocking on something that is no plain file, rewritten
// whole through a temporary file renamed over it (a crash or a full disk mid-write leaves the
// previous version whole, and a reader never sees half a file), and guarded by an exclusive
// advisory lock on a lock file beside it so that a read-modify-write of one process does not
// lose another's. The new contents are written into a file without a name where the file
// system allows it, so a writer killed meanwhile leaves nothing behind; the named temporary
// files ("." name ".plenwick-new-" and six letters, a name no file of the user's has) that a
// writer killed in the last instant (or on a file system without such files) left are removed
// by the next writer that holds the lock, when they are plain files of the user's own. A read
// is bounded: a file larger than the caller's limit is judged by its size and never read. So is
// the wait for the lock: a process that holds it for longer than any write of the program's own
// takes is not waited for, and the writer gives up (and says so) rather than hang; and a file
// past the caller's limit, which no writer of ours could rewrite, is refused before any wait. A
// small value naming the file; any thread. Locks are per lock-file opening, so two threads of one
// process exclude each other as two processes do.

#include "Support/CancellationFlag.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cerrno>
#include <chrono>
#include <functional>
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
        // False when the lock file could not be opened or locked (a folder, a link or anything
        // but a plain file in its place among others); error() says why: EWOULDBLOCK when
        // someone else held it for the whole wait, ECANCELED when the wait was ended
        // (EndWaitsWhen), EFBIG when the file itself is past the size limit it was asked with.
        bool ok() const { return m_fd >= 0; }
        int error() const { return m_error; }
        // Someone else holds the lock: the wait for it passed, or was ended, in vain.
        bool isBusy() const { return m_error == EWOULDBLOCK || m_error == ECANCELED; }

    private:
        friend class LockedFile;
        Lock(int fd, int error, QByteArray lockPath);
        int m_fd;
        int m_error;
        QByteArray m_lockPath; // while held
    };

    // Makes the file's folder and any missing folder above it (mode 0755 under the umask; the
    // file's own folder, when it has to be made, with `mode`). True when the folder exists;
    // false with errno saying why (ENOTDIR for something else in a folder's place).
    bool makeFolder(mode_t mode = 0755) const;

    // The shortest a writer waits for the lock, and what it waits more for each byte of the
    // file: a writer of ours holds the lock while it reads the whole file and writes it anew,
    // which takes the longer the larger the file. A settings file at its largest (4 MB) holds
    // it a few milliseconds; an append to a history of 30 MB held it 3.3 s on a loaded machine
    // (plenwick-history-bench), so one near its largest (1 GB) some two minutes: it grows with
    // the file. A quarter of that pace is allowed: whoever holds the lock longer is not one of
    // ours at work.
    static constexpr std::chrono::milliseconds lockWait{5000};
    static constexpr qint64 bytesPerMillisecond = 2 * 1024;
    // lockWait, and a millisecond more for every bytesPerMillisecond of the file as it stands,
    // counted up to `sizeLimit`, the largest file its store reads: whatever stands at the path
    // (a sparse file of a terabyte), the wait never passes what a writer of the largest takes.
    std::chrono::milliseconds writerWait(qint64 sizeLimit) const;

    // Waits at most `wait` for the lock (creating the lock file, mode 0600, when missing; the
    // folder must exist), and not at all once the thread's EndWaitsWhen test answers true.
    Lock lock(std::chrono::milliseconds wait) const;
    // The processes that hold the lock now, as the system lists them (/proc/locks), by their
    // process ids as this process sees them: empty where nobody holds it or none can be told.
    QList<qint64> lockHolders() const;

    // The lock of a writer of a store that reads files of at most `sizeLimit` bytes: a file
    // larger than that is refused at once (EFBIG), without waiting for a lock that would only
    // let it be refused unread; else waits writerWait(sizeLimit) (or lockWaitForTests).
    Lock lock(qint64 sizeLimit) const;

    // For tests only: the wait of lock(sizeLimit) in place of writerWait(), so that a test of a
    // lock kept by someone else need not sit out the whole wait.
    static inline std::optional<std::chrono::milliseconds> lockWaitForTests;

    // While it lives, every wait for a lock on this thread also ends, with ECANCELED, once
    // `test` answers true: a run that was told to stop (a quit) does not first sit out another
    // process's lock. Scopes nest; the innermost one counts.
    class EndWaitsWhen {
    public:
        explicit EndWaitsWhen(CancellationTest test);
        ~EndWaitsWhen();
        EndWaitsWhen(const EndWaitsWhen&) = delete;
        EndWaitsWhen& operator=(const EndWaitsWhen&) = delete;

    private:
        CancellationTest m_test;
        const CancellationTest* m_outer;
    };

    // While it lives, a wait for a lock on this thread that has lasted `after` (someone else
    // holds the lock longer than a write of ours takes) calls `tell` once, on this thread, so
    // that whoever waits can say so. Scopes nest; the innermost one counts.
    class TellWhenWaiting {
    public:
        TellWhenWaiting(std::chrono::milliseconds after, std::function<void()> tell);
        ~TellWhenWaiting();
        TellWhenWaiting(const TellWhenWaiting&) = delete;
        TellWhenWaiting& operator=(const TellWhenWaiting&) = delete;

    private:
        friend class LockedFile;
        std::chrono::milliseconds m_after;
        std::function<void()> m_tell;
        TellWhenWaiting* m_outer;
    };

    // The whole file, when it is a plain file of at most `limit` bytes that can be read and
    // that the user or root owns. Otherwise nothing, with `*error` set: ENOENT when no file
    // exists there (and only then), EISDIR for a folder, EINVAL for any other kind of entry (a
    // pipe, a device: never read from), ownedByAnother for a file of another account (judged on
    // the file opened, FileOwner; on the plain file the name holds where the user may not open
    // it), EFBIG for a file larger than `limit` (judged by its size
    // before anything of it is read, and again while it is read, in case it grows), or the error
    // of the open or read. `*size`, when given, receives the file's size whenever a plain file
    // was found.
    std::optional<QByteArray> read(int* error, qint64 limit, qint64* size = nullptr) const;
    // The error read() gives, and only for this, when another account owns the file: its
    // contents are not the user's to go by.
    static constexpr int ownedByAnother = EPERM;

    // A new file in the file's folder that replace() will write the new contents through, with
    // room for `bytes` allocated on its volume now: whatever fills the volume meanwhile, a
    // version of that size can still be written. Unnamed where the file system allows it
    // (nothing is left behind if the program dies), else named as a temporary file. Nothing,
    // with `*error` set (ENOSPC or EDQUOT when the room is not there), when it cannot be made.
    class Prepared {
    public:
        Prepared(Prepared&& other) noexcept;
        Prepared& operator=(Prepared&&) = delete;
        Prepared(const Prepared&) = delete;
        ~Prepared();
        qint64 room() const { return m_room; }

    private:
        friend class LockedFile;
        Prepared(int fd, QByteArray folder, QByteArray name, qint64 room);
        int m_fd;
        QByteArray m_folder; // the folder's encoded path
        QByteArray m_name;   // its name there; empty while it has none
        qint64 m_room;
    };
    std::optional<Prepared> prepare(qint64 bytes, mode_t mode, int* error) const;

    // Writes `bytes` to a new temporary file in the same folder (mode `mode`), or through
    // `prepared` (which is used up), flushes it to disk, renames it over the file and flushes the
    // folder. False on any failure, with errno kept and the temporary file removed; the file as
    // it was stays untouched. Called while this process holds lock(), it first removes the
    // temporary files of killed writers. A flush of the folder that fails after the rename leaves
    // the new contents in place (true), with its errno in `*folderNotFlushed` when given (else
    // 0): a crash may then bring the file as it was back.
    bool replace(const QByteArray& bytes, mode_t mode = 0600, Prepared* prepared = nullptr,
                 int* folderNotFlushed = nullptr) const;

    // Flushes the folder the file is in, so that a name made, renamed or taken away there lasts
    // through a crash. False, with errno, when it could not be.
    bool flushFolder() const;

    // The middle of a temporary file's name, after "." and the file's name: no file of the
    // user's is called so.
    static inline const char* const temporaryInfix = ".plenwick-new-";

    // For tests only: called once the new contents are written and flushed, before they get a
    // name in the folder, so that a test can stop the writer there.
    static inline void (*beforeNamingForTests)() = nullptr;
    // For tests only: asked before each flush of a folder (replace()'s and flushFolder()'s) with
    // the folder's path; an errno it answers is taken as that flush's failure.
    static inline int (*folderFlushForTests)(const QByteArray& folder) = nullptr;

private:
    QString m_path;
};

} // namespace plenwick
