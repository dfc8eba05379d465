#pragma once
// Fixtures shared by the engine's tests: a temporary home folder, a folder of fake tools,
// a child process that runs as an unprivileged user, and tmpfs and bind mount points.
// Nothing here touches the real home folder, real caches or the network.

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

namespace plenwick::testkit {

// A fresh folder standing in for the user's home; removed with everything in it.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // Absolute path of the home folder (no trailing "/").
    QString path() const { return m_path; }
    // Absolute path of `relative` inside the home folder.
    QString abs(const QString& relative) const;

    // Creates the folder and its parents; returns its absolute path.
    QString dir(const QString& relative) const;
    // Creates a file of `size` bytes (real data, so it is allocated), parents included.
    QString file(const QString& relative, qint64 size = 0) const;
    // Creates a file holding `contents`.
    QString write(const QString& relative, const QByteArray& contents) const;
    // A file of `size` bytes (at least 4096) holding data only in its last 4096: a hole before it.
    QString sparseFile(const QString& relative, qint64 size) const;
    // A hard link `relative` to the existing `existingRelative`.
    QString hardlink(const QString& existingRelative, const QString& relative) const;
    // A symbolic link `relative` whose target is `target` as given (relative or absolute).
    QString symlink(const QString& target, const QString& relative) const;
    // Sets the modification time of `relative` (not following a symbolic link).
    void touch(const QString& relative, const QDateTime& when) const;
    // Permission bits of `relative`.
    void chmod(const QString& relative, unsigned mode) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// A folder that may hold programs the engine runs: it and every folder above it belong to root
// or this process's user and only they may write to them (the system's temporary folder does
// not pass: everyone may write to it). Below the build tree, or else, for root, below /run.
// Empty when neither passes. Made on first use.
QString trustedScratchFolder();

// A folder of small executable shell scripts standing in for developer tools, in the trusted
// scratch folder, so the engine's tool runner uses them. Each script records its arguments, one
// per line, in "<name>.args" beside itself, then does its body.
class FakeTools {
public:
    FakeTools();
    QString path() const { return m_path; }
    // Writes tool `name` whose shell body runs after the arguments are recorded.
    QString add(const QString& name, const QString& body) const;
    // A tool that prints `out` on standard output, `err` on standard error, exits with `status`.
    QString canned(const QString& name, const QByteArray& out, int status = 0, const QByteArray& err = {}) const;
    // The arguments of the last run of `name` (empty when it never ran).
    QStringList arguments(const QString& name) const;
    bool ran(const QString& name) const;
    // A tool search path for code under test: the fake tools first, then a folder holding only
    // the few system commands the scripts themselves use (cat, sleep, …). The machine's own
    // tools (a real docker or brew in /usr/bin) can never be found through it.
    QStringList searchPath() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Whether anything is at `path` (a link counts as itself). Paths go to the system as bytes, so
// names that are not UTF-8 work too.
bool exists(const QString& path);
// The whole file at `path`, read by bytes; empty when it cannot be read.
QByteArray readBytes(const QString& path);
// The allocated bytes of the tree at `path`, as the engine's sizer measures them.
quint64 allocatedBytes(const QString& path);
// How many of this process's descriptors are open on `path`: one for each of its holders here
// (a lock's holder, a writer that waits for it, a watch).
int openings(const QString& path);

// What a program started by a test printed, and its exit status (-1 when it could not be
// started, did not finish within a minute or died by a signal).
struct ProgramOutput {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// "NAME=value" entries as variables over `base` (an entry replaces a variable of its name), each
// value first passed through `value` when one is given (to place it in a temporary home).
using ValueMapping = std::function<QString(const QString& value)>;
QProcessEnvironment environmentOf(const QStringList& entries, const ValueMapping& value = {},
                                  QProcessEnvironment base = {});
QProcessEnvironment environmentOf(const std::vector<const char*>& entries, const ValueMapping& value = {});

// Runs `program` with `arguments` and this process's environment plus `environment`
// ("NAME=value" entries, replacing inherited ones), and waits for it.
ProgramOutput runProgram(const QString& program, const QStringList& arguments, const QStringList& environment = {});

// The engine's test driver (Tests/Support/Driver), built beside the test programs.
QString driverPath();

// Runs the test driver as the unprivileged user (uid and gid 65534, no supplementary groups)
// through `setpriv`: unlike runUnprivileged, the operation may do anything a program does
// (allocate, start threads, read its string catalogues).
ProgramOutput runDriverUnprivileged(const QStringList& arguments, const QStringList& environment = {});
// The same as `user` (and its group of the same number), an account that may own nothing at all:
// a number no other process uses has limits of its own (processes are counted per user).
ProgramOutput runDriverAs(unsigned user, const QStringList& arguments, const QStringList& environment = {});

// A chain of `levels` nested folders named `name` below the existing `folder`, every
// `fileEvery`th level and the last one holding a file "f" of `fileSize` bytes, made level by
// level relative to the one above: its paths may be far longer than PATH_MAX, which path-based
// calls refuse. Returns the number of files made, or -1 when the chain could not be made.
int makeDeepChain(const QString& folder, int levels, const QByteArray& name, qint64 fileSize, int fileEvery = 1);

// Removes the tree at `path`, however deep (TempHome's own removal goes by path and would leave
// a tree deeper than PATH_MAX behind). Removes it when destroyed too.
class DeepTreeRemoval {
public:
    explicit DeepTreeRemoval(QString path) : m_path(std::move(path)) {}
    ~DeepTreeRemoval();
    DeepTreeRemoval(const DeepTreeRemoval&) = delete;
    DeepTreeRemoval& operator=(const DeepTreeRemoval&) = delete;

private:
    QString m_path;
};

// Tells whether anything opened one file-system entry (a FIFO, a device node, a file; a final
// link is not followed) while the watch lasted, through inotify.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool ok() const { return m_watch >= 0; }
    bool opened() const;

private:
    int m_fd = -1;
    int m_watch = -1;
};

// Makes a character device node at `path` that reads like /dev/null; false where this process
// may not make devices.
bool makeNullDevice(const QString& path);

// Binds a unix socket at `path` (its folders made first), as an engine's daemon does, and closes
// it: the socket file stays, for a client (or a check) to find. False when it could not be made.
bool bindUnixSocket(const QString& path);

// Runs `body` in a forked child that dropped to uid/gid 65534 (no supplementary groups).
// Returns the child's exit status (the body's return value), or -1 when the child could not
// be made or died by a signal. The body must only make system calls and return.
int runUnprivileged(const std::function<int()>& body);

// The unprivileged user used by runUnprivileged.
constexpr unsigned kNobody = 65534;

// Makes every folder from `path` up to (not including) `upTo` searchable by everyone, so an
// unprivileged child is refused for the reason the test sets up and not for the temporary folder.
void openUpFolders(const QString& path, const QString& upTo = QStringLiteral("/"));

// A folder something is mounted on for one test; unmounted (detached) when destroyed.
// `ok()` is false when this machine refuses the mount: skip the test with `reason()`.
class MountPoint {
public:
    ~MountPoint();
    MountPoint(const MountPoint&) = delete;
    MountPoint& operator=(const MountPoint&) = delete;
    bool ok() const { return m_ok; }
    QString reason() const { return m_reason; }
    QString path() const { return m_path; }

protected:
    // Creates `where` and mounts there; `what` names the kind of mount in `reason()`.
    MountPoint(const QString& where, const char* source, const char* type, unsigned long flags, const char* options,
               const char* what);

private:
    QString m_path;
    bool m_ok = false;
    QString m_reason;
};

// A tmpfs mounted on a new folder.
class TmpfsMount : public MountPoint {
public:
    explicit TmpfsMount(const QString& where, qint64 sizeBytes = 8 << 20);
};

// The folder `source` also mounted (bound) on a new folder `where`: the same device, another mount.
class BindMount : public MountPoint {
public:
    BindMount(const QString& source, const QString& where);
};

// A file system made afresh in an image file (`mkfs.<type>` with `options`, from e2fsprogs for
// ext4) and loop-mounted on a new folder `where`, inside a mount namespace of the calling thread's
// own: nothing of it reaches the machine's mounts, and the mount and its loop device go with that
// namespace, which the thread leaves when the value goes (or the test process ends, however it
// ends). Only the calling thread sees the mount. `ok()` is false where the machine has no loop
// devices, no mkfs or refuses the namespace: skip the test with `reason()`.
class LoopImageMount {
public:
    LoopImageMount(const QString& image, const QString& where, const char* type, const QStringList& options,
                   qint64 sizeBytes = 16 << 20);
    ~LoopImageMount();
    LoopImageMount(const LoopImageMount&) = delete;
    LoopImageMount& operator=(const LoopImageMount&) = delete;
    bool ok() const { return m_ok; }
    QString reason() const { return m_reason; }

private:
    void refuse(const QString& why);

    QString m_where;
    int m_namespaceBefore = -1; // the thread's mount namespace before, to go back to
    bool m_entered = false;
    bool m_mounted = false;
    bool m_ok = false;
    QString m_reason;
};

// Another process (util-linux's flock) holding an exclusive lock on the file `path` (made when
// missing) until the value goes: the program's own lock waits meet it as they would a second
// copy of the program, or anything else of the user's, that keeps the lock.
class ForeignLock {
public:
    explicit ForeignLock(const QString& path);
    ~ForeignLock();
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;
    // False when the lock could not be had within a few seconds.
    bool ok() const { return m_ok; }

private:
    std::unique_ptr<QProcess> m_process;
    bool m_ok = false;
};

// Shortens the wait for a lock someone else keeps (LockedFile::lockWaitForTests) for one test.
class ShortLockWait {
public:
    explicit ShortLockWait(std::chrono::milliseconds wait);
    ~ShortLockWait();
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

private:
    std::optional<std::chrono::milliseconds> m_previous;
};

// Sets one environment variable of this process for one test and puts the previous state back
// (tools started by the code under test inherit it: a temporary HOME keeps them away from the
// real home folder's configuration).
class VariableScope {
public:
    VariableScope(const char* name, const QByteArray& value);
    ~VariableScope();
    VariableScope(const VariableScope&) = delete;
    VariableScope& operator=(const VariableScope&) = delete;

private:
    QByteArray m_name;
    bool m_had;
    QByteArray m_previous;
};

// Sets the process's time zone (the TZ variable) for one test and puts the previous one back,
// so calendar arithmetic in local time gives the same answers on every machine.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone);
    ~TimeZoneScope();
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::optional<VariableScope> m_zone;
};

} // namespace plenwick::testkit
