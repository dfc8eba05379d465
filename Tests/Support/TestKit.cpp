/*
 * Gives tests a disposable home folder, folders of scripted tools, process runners, privilege
 * drops, mounts and scoped changes to the environment, time zone or lock wait. File-system helpers
 * work on raw bytes from PathCodec, so names that are not UTF-8 still work. TempHome, FakeTools,
 * the mount classes and the scope classes each undo in their destructor what their constructor
 * did, so a test holds them for as long as the change should last. FakeTools lives under
 * trustedScratchFolder(), which is computed once per process.
 */
#include "TestKit.h"

#include "Platform/LockedFile.h"
#include "Support/DescriptorIO.h"
#include "Tools/TrustedPath.h"
#include "Sizing/DirectorySizer.h"
#include "Support/PathCodec.h"
#include "Support/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plenwick::testkit {

namespace {
// Byte-exact, so tests can name files that are not valid UTF-8 (see PathCodec).
QByteArray enc(const QString& p)
{
    return PathCodec::encode(p);
}

// Each prefix ending before a '/' is made, then the whole path, and mkdir errors are ignored so
// existing folders are fine. For "/a/b", end=2 makes "/a" and end=4 makes "/a/b". The root is
// never attempted because `end` starts at 1.
void makeFolders(const QString& path)
{
    const QByteArray bytes = enc(path);
    for (qsizetype end = 1; end <= bytes.size(); ++end) {
        if (end == bytes.size() || bytes.at(end) == '/')
            ::mkdir(bytes.left(end).constData(), 0755);
    }
}

void makeParent(const QString& path)
{
    makeFolders(path.left(path.lastIndexOf(u'/')));
}

// Returns false if opening or writing fails. The TempHome callers ignore that and return the path
// anyway.
bool writeFile(const QString& path, const QByteArray& contents)
{
    const int fd = ::open(enc(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, contents);
    ::close(fd);
    return written;
}

// Wraps the bytes in single quotes, so the shell expands nothing inside. An embedded quote closes
// the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
QString shellQuote(const QByteArray& bytes)
{
    QString out = QStringLiteral("'");
    for (char c : bytes) {
        if (c == '\'')
            out += QStringLiteral("'\\''");
        else
            out += QChar::fromLatin1(c);
    }
    return out + u'\'';
}
} // namespace

// The canonical path also resolves a symlinked temporary folder, so paths built from it match
// those the tests read back.
TempHome::TempHome() : m_dir(QDir::tempPath() + QStringLiteral("/plenwick-home-XXXXXX"))
{
    // Resolve so that paths compare equal to what the file system reports.
    m_path = QFileInfo(m_dir.path()).canonicalFilePath();
}

TempHome::~TempHome()
{
    // Tests may leave folders without permissions behind: open them up before removal.
    std::function<void(const QString&)> fix = [&](const QString& dir) {
        ::chmod(enc(dir).constData(), 0755);
        // Symlinked folders are skipped below so the chmod never reaches outside the home.
        QDir d(dir);
        for (const QFileInfo& fi : d.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (!fi.isSymLink())
                fix(fi.filePath());
        }
    };
    // Permissions are opened before removal because removing entries needs write and search access
    // on their folders.
    fix(m_path);
    // Removed by bytes: QTemporaryDir cannot name entries whose names are not UTF-8 and would
    // leave them behind in the shared temporary folder.
    ::nftw(
        enc(m_path).constData(),
        [](const char* path, const struct stat*, int, struct FTW* where) {
            // FTW_DEPTH visits children before their folder, and the top folder at level 0 is left
            // for m_dir's own removal. FTW_PHYS stops links from being followed and FTW_MOUNT
            // keeps the walk on the same file system.
            if (where->level > 0)
                ::remove(path);
            return 0;
        },
        64, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

QString TempHome::abs(const QString& relative) const
{
    // An empty relative path gives the home folder itself.
    return relative.isEmpty() ? m_path : m_path + u'/' + relative;
}

QString TempHome::dir(const QString& relative) const
{
    makeFolders(abs(relative));
    return abs(relative);
}

QString TempHome::file(const QString& relative, qint64 size) const
{
    const QString p = abs(relative);
    makeParent(p);
    // The file holds `size` bytes of 'x'.
    writeFile(p, QByteArray(qsizetype(size), 'x'));
    return p;
}

QString TempHome::write(const QString& relative, const QByteArray& contents) const
{
    const QString p = abs(relative);
    makeParent(p);
    writeFile(p, contents);
    return p;
}

// Only the last 4096 bytes are written, at offset size-4096, so everything before them is a hole.
// For a 1 GiB size only about 4 KiB is allocated. A size below 4096 gives a negative offset, which
// pwrite refuses, so the message below is printed.
QString TempHome::sparseFile(const QString& relative, qint64 size) const
{
    const QString p = abs(relative);
    makeParent(p);
    const QByteArray tail(4096, 'x');
    const int fd = ::open(enc(p).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (::pwrite(fd, tail.constData(), size_t(tail.size()), size - tail.size()) != ssize_t(tail.size()))
            std::fprintf(stderr, "could not write the end of %s\n", enc(p).constData());
        ::close(fd);
    }
    return p;
}

QString TempHome::hardlink(const QString& existingRelative, const QString& relative) const
{
    const QString p = abs(relative);
    makeParent(p);
    ::link(enc(abs(existingRelative)).constData(), enc(p).constData());
    return p;
}

QString TempHome::symlink(const QString& target, const QString& relative) const
{
    const QString p = abs(relative);
    makeParent(p);
    ::symlink(enc(target).constData(), enc(p).constData());
    return p;
}

void TempHome::touch(const QString& relative, const QDateTime& when) const
{
    const qint64 ms = when.toMSecsSinceEpoch();
    timespec times[2];
    // Milliseconds are split into seconds and nanoseconds, so 1500 ms gives 1 s and 500,000,000
    // ns. Access and modification times are set the same.
    times[0].tv_sec = times[1].tv_sec = ms / 1000;
    times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
    ::utimensat(AT_FDCWD, enc(abs(relative)).constData(), times, AT_SYMLINK_NOFOLLOW);
}

void TempHome::chmod(const QString& relative, unsigned mode) const
{
    ::chmod(enc(abs(relative)).constData(), mode);
}

QString trustedScratchFolder()
{
    // Worked out once per process and shared by every FakeTools. The build's scratch folder is
    // tried first, and the /run folder only when running as root.
    static const QString folder = [] {
        QStringList candidates{QStringLiteral(PLENWICK_TEST_SCRATCH)};
        if (::geteuid() == 0)
            candidates.append(QStringLiteral("/run/plenwick-test-scratch"));
        for (const QString& candidate : candidates) {
            QDir().mkpath(candidate);
            ::chmod(enc(candidate).constData(), 0755);
            const QString real = QFileInfo(candidate).canonicalFilePath();
            if (!real.isEmpty() && TrustedPath::folder(real).isTrusted())
                return real;
        }
        // An empty result when no candidate passes. FakeTools then names a folder under the root.
        return QString();
    }();
    return folder;
}

FakeTools::FakeTools() : m_dir(trustedScratchFolder() + QStringLiteral("/plenwick-tools-XXXXXX"))
{
    m_path = QFileInfo(m_dir.path()).canonicalFilePath();
}

QString FakeTools::add(const QString& name, const QString& body) const
{
    const QString p = m_path + u'/' + name;
    const QString argsFile = p + QStringLiteral(".args");
    // Before the body runs, the header empties NAME.args and appends each argument on its own
    // line. So the file holds only the latest run, and it exists once the tool has run at all.
    QString script = QStringLiteral("#!/bin/sh\n: > %1\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> %1; done\n")
                         .arg(shellQuote(enc(argsFile)));
    script += body;
    script += u'\n';
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(script.toUtf8());
    f.close();
    ::chmod(enc(p).constData(), 0755);
    return p;
}

QString FakeTools::canned(const QString& name, const QByteArray& out, int status, const QByteArray& err) const
{
    const QString outFile = m_path + u'/' + name + QStringLiteral(".out");
    const QString errFile = m_path + u'/' + name + QStringLiteral(".err");
    QFile o(outFile);
    if (o.open(QIODevice::WriteOnly | QIODevice::Truncate))
        o.write(out);
    QFile e(errFile);
    if (e.open(QIODevice::WriteOnly | QIODevice::Truncate))
        e.write(err);
    // Output and error come from side files instead of the script text, so any bytes survive, and
    // the script exits with `status`.
    return add(name,
               QStringLiteral("cat %1\ncat %2 >&2\nexit %3")
                   .arg(shellQuote(enc(outFile)), shellQuote(enc(errFile)))
                   .arg(status));
}

QStringList FakeTools::arguments(const QString& name) const
{
    QFile f(m_path + u'/' + name + QStringLiteral(".args"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // The final newline after the last argument would leave an empty last entry. An argument that
    // itself holds a newline comes back as several entries.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool FakeTools::ran(const QString& name) const
{
    return QFile::exists(m_path + u'/' + name + QStringLiteral(".args"));
}

QStringList FakeTools::searchPath() const
{
    // Made once per FakeTools folder. Each entry links to the first executable copy found,
    // /usr/bin before /bin, and missing commands are skipped.
    const QString system = m_path + QStringLiteral("/.system-commands");
    if (!QFileInfo::exists(system)) {
        QDir().mkpath(system);
        ::chmod(enc(system).constData(), 0755);
        for (const char* name : {"cat", "sleep", "echo", "printf", "touch", "mkdir", "rm", "env", "sh"}) {
            for (const char* folder : {"/usr/bin/", "/bin/"}) {
                const QByteArray target = QByteArray(folder) + name;
                if (::access(target.constData(), X_OK) == 0) {
                    ::symlink(target.constData(), enc(system + u'/' + QString::fromLatin1(name)).constData());
                    break;
                }
            }
        }
    }
    // The tools folder comes first, so a tool written there is found before any linked system
    // command.
    return {m_path, system};
}

bool exists(const QString& path)
{
    struct stat st {};
    // lstat counts a dangling symlink as existing.
    return ::lstat(PathCodec::encode(path).constData(), &st) == 0;
}

QByteArray readBytes(const QString& path)
{
    QByteArray contents;
    // O_NONBLOCK keeps a FIFO from blocking the open. Any failure gives empty contents.
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return contents;
    if (!readAll(fd, contents))
        contents.clear();
    ::close(fd);
    return contents;
}

quint64 allocatedBytes(const QString& path)
{
    return DirectorySizer().measure(path).allocatedBytes;
}

int openings(const QString& path)
{
    // Compared with the exact link text in /proc/self/fd, so `path` must be absolute and resolved
    // to match. An unreadable folder gives 0.
    const std::filesystem::path wanted(QFile::encodeName(path).toStdString());
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == wanted)
            ++count;
    }
    return count;
}

QProcessEnvironment environmentOf(const QStringList& entries, const ValueMapping& value, QProcessEnvironment base)
{
    for (const QString& entry : entries) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c". `value`, when set, maps each value
        // before it is inserted.
        const qsizetype equals = entry.indexOf(u'=');
        const QString text = entry.mid(equals + 1);
        base.insert(entry.left(equals), value ? value(text) : text);
    }
    return base;
}

QProcessEnvironment environmentOf(const std::vector<const char*>& entries, const ValueMapping& value)
{
    QStringList texts;
    for (const char* entry : entries)
        texts.append(QString::fromUtf8(entry));
    return environmentOf(texts, value);
}

ProgramOutput runProgram(const QString& program, const QStringList& arguments, const QStringList& environment)
{
    QProcess process;
    // The given entries are laid over this process's environment.
    process.setProcessEnvironment(environmentOf(environment, {}, QProcessEnvironment::systemEnvironment()));
    process.start(program, arguments);
    ProgramOutput output;
    if (!process.waitForStarted(10000))
        return output;
    // Closing standard input lets a program that reads it see its end.
    process.closeWriteChannel();
    // The program has 10 s to start and 60 s to finish, and on timeout it is killed and an empty
    // output is returned. `status` is set only on a normal exit, so a crash leaves its default.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return output;
    }
    output.out = process.readAllStandardOutput();
    output.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        output.status = process.exitCode();
    return output;
}

QString driverPath()
{
    char self[4096];
    // One byte less than the buffer is read, and `n` bounds the text because readlink adds no
    // terminating zero.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const QString executable = n > 0 ? QFile::decodeName(QByteArray(self, n)) : QString();
    return QFileInfo(executable).absolutePath() + QStringLiteral("/plenwick-test-driver");
}

ProgramOutput runDriverUnprivileged(const QStringList& arguments, const QStringList& environment)
{
    return runDriverAs(kNobody, arguments, environment);
}

ProgramOutput runDriverAs(unsigned user, const QStringList& arguments, const QStringList& environment)
{
    // setpriv sets the real and effective user and group to `user` and clears the supplementary
    // groups before starting the driver.
    const QStringList command =
        QStringList{QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                    QStringLiteral("--clear-groups"), QStringLiteral("--"), driverPath()}
        + arguments;
    return runProgram(QStringLiteral("setpriv"), command, environment);
}

int makeDeepChain(const QString& folder, int levels, const QByteArray& name, qint64 fileSize, int fileEvery)
{
    // Each level is made and opened relative to the previous open folder, so no long path is ever
    // built and depth is never limited by PATH_MAX. O_NOFOLLOW refuses a link put in a folder's
    // place.
    int current = ::open(enc(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QByteArray data(qsizetype(fileSize), 'x');
    int files = 0;
    for (int level = 1; level <= levels && current >= 0; ++level) {
        const int next = ::mkdirat(current, name.constData(), 0755) == 0
            ? ::openat(current, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
            : -1;
        ::close(current);
        current = next;
        // A file "f" goes in every `fileEvery`-th level and in the last one. With levels=5 and
        // fileEvery=2, files land at 2, 4 and 5, and 3 is returned.
        if (current < 0 || (level % fileEvery != 0 && level != levels))
            continue;
        const int file = ::openat(current, "f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = file >= 0 && ::write(file, data.constData(), size_t(data.size())) == data.size();
        if (file >= 0)
            ::close(file);
        if (!written) {
            ::close(current);
            // -1 whenever a folder or file could not be made or fully written.
            return -1;
        }
        ++files;
    }
    if (current < 0)
        return -1;
    ::close(current);
    return files;
}

DeepTreeRemoval::~DeepTreeRemoval()
{
    // rm walks relative to open folders, so depth is no obstacle.
    const QByteArray path = enc(m_path);
    // rm runs in a child so the removal is done by rm. If exec fails, the child exits with 127,
    // and waiting retries on EINTR.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/rm", "rm", "-rf", "--", path.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

OpenWatch::OpenWatch(const QString& path)
{
    // Non-blocking, so opened() can drain events without waiting. IN_DONT_FOLLOW watches a link
    // itself.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        m_watch = ::inotify_add_watch(m_fd, enc(path).constData(), IN_OPEN | IN_DONT_FOLLOW);
}

OpenWatch::~OpenWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Reads until the queue is empty and consumes what it read. So it reports opens since construction
// or since the last call.
bool OpenWatch::opened() const
{
    alignas(struct inotify_event) char buffer[4096];
    bool seen = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            return seen;
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
            seen = seen || (event->mask & IN_OPEN);
            // Each event is followed by its `len` bytes of name, which give the step to the next
            // one.
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
}

bool makeNullDevice(const QString& path)
{
    // A character device with the same numbers as /dev/null, which needs the privilege to make
    // device nodes.
    return ::mknod(enc(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

bool bindUnixSocket(const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    const QByteArray encoded = PathCodec::encode(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(encoded.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The descriptor is closed at once, so the socket file stays on disk with nothing listening on
    // it.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

int runUnprivileged(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Groups are dropped before the group ID, and the group ID before the user ID, because
        // once the user ID is dropped the others can no longer be changed. A failed drop exits
        // with 125.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0
            || ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // -1 when fork fails or the child ends without exiting normally. Otherwise the body's result
    // as an exit status, which keeps only its low 8 bits.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void openUpFolders(const QString& path, const QString& upTo)
{
    QString p = path;
    // Walks up from `path`, adding 0755 while keeping the other mode bits. It stops at `upTo`,
    // which is not changed itself, at "/" or at an empty path. Symlinks are left alone because
    // lstat does not report them as folders.
    while (!p.isEmpty() && p != upTo && p != QLatin1String("/")) {
        struct stat st {};
        if (::lstat(enc(p).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            ::chmod(enc(p).constData(), (st.st_mode & 07777) | 0755);
        p = QFileInfo(p).path();
    }
}

MountPoint::MountPoint(const QString& where, const char* source, const char* type, unsigned long flags,
                       const char* options, const char* what)
    : m_path(where)
{
    QDir().mkpath(where);
    if (::mount(source, enc(where).constData(), type, flags, options) == 0) {
        m_ok = true;
    } else {
        // `m_reason` explains a refused mount, and `m_ok` stays false.
        m_reason = QStringLiteral("this machine refuses a %1 mount: %2")
                       .arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(errno)));
    }
}

MountPoint::~MountPoint()
{
    if (m_ok)
        ::umount2(enc(m_path).constData(), MNT_DETACH);
}

TmpfsMount::TmpfsMount(const QString& where, qint64 sizeBytes)
    : MountPoint(where, "plenwick-test", "tmpfs", 0, ("size=" + QByteArray::number(sizeBytes)).constData(), "tmpfs")
{
}

BindMount::BindMount(const QString& source, const QString& where)
    : MountPoint(where, enc(source).constData(), nullptr, MS_BIND, nullptr, "bind")
{
}

LoopImageMount::LoopImageMount(const QString& image, const QString& where, const char* type, const QStringList& options,
                               qint64 sizeBytes)
    : m_where(where)
{
    // The filesystem tool is looked for on PATH first, then in the sbin folders.
    const QString mkfs = QStringLiteral("mkfs.") + QLatin1String(type);
    QString program = QStandardPaths::findExecutable(mkfs);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(mkfs, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty()) {
        refuse(mkfs + QStringLiteral(" is not installed"));
        return;
    }
    makeParent(image);
    {
        const UniqueFd file(::open(enc(image).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        // ftruncate gives the image its size without writing its bytes.
        if (!file.isOpen() || ::ftruncate(file.get(), sizeBytes) != 0) {
            refuse(QStringLiteral("cannot make the image file: ") + QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
    }
    QProcess made;
    made.setProcessChannelMode(QProcess::MergedChannels);
    // -q and -F make mkfs run quietly and on a plain file.
    made.start(program, QStringList{QStringLiteral("-q"), QStringLiteral("-F")} + options + QStringList{image});
    if (!made.waitForFinished(60000) || made.exitStatus() != QProcess::NormalExit || made.exitCode() != 0) {
        refuse(mkfs + QStringLiteral(" failed: ") + QString::fromLocal8Bit(made.readAll()).trimmed());
        return;
    }
    // The thread's own namespace, whose mounts propagate nowhere: the mount below is seen by no one
    // else and dies with it.
    m_namespaceBefore = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (m_namespaceBefore < 0 || ::unshare(CLONE_NEWNS) != 0) {
        refuse(QStringLiteral("this machine refuses a mount namespace: ")
               + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_entered = true;
    // Recursively private, so the mount below does not reach the namespace this one was copied
    // from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        refuse(QStringLiteral("this machine refuses private mounts: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const UniqueFd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
    const UniqueFd backing(::open(enc(image).constData(), O_RDWR | O_CLOEXEC));
    if (!control.isOpen() || !backing.isOpen()) {
        refuse(QStringLiteral("this machine has no loop devices: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Another test may take the free device first: ask again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Returns the number of a free loop device, or a negative value when there is none, which
        // ends the attempts.
        const int number = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        const QByteArray device = "/dev/loop" + QByteArray::number(number);
        const UniqueFd loop(::open(device.constData(), O_RDWR | O_CLOEXEC));
        if (!loop.isOpen()) {
            refuse(QStringLiteral("this machine gives no node for a free loop device: ")
                   + QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        struct loop_config config {};
        config.fd = quint32(backing.get());
        // Let go of as soon as it is unmounted and closed: nothing is left behind.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop.get(), LOOP_CONFIGURE, &config) != 0) {
            // EBUSY means another user took the device between the query and here, so a new free
            // number is fetched.
            if (errno == EBUSY)
                continue;
            break;
        }
        makeFolders(where);
        m_mounted = ::mount(device.constData(), enc(where).constData(), type, 0, nullptr) == 0;
        if (!m_mounted) {
            refuse(QStringLiteral("this machine refuses to mount the image: ")
                   + QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_ok = true;
        return;
    }
    // Reached after 20 busy devices or when no free device or configuration was available.
    refuse(QStringLiteral("this machine gives no loop device: ") + QString::fromLocal8Bit(std::strerror(errno)));
}

void LoopImageMount::refuse(const QString& why)
{
    m_reason = why;
}

LoopImageMount::~LoopImageMount()
{
    if (m_mounted)
        ::umount2(enc(m_where).constData(), MNT_DETACH);
    // Returns the thread to its first namespace, and the private one is dropped with it.
    if (m_entered)
        ::setns(m_namespaceBefore, CLONE_NEWNS);
    if (m_namespaceBefore >= 0)
        ::close(m_namespaceBefore);
}

TimeZoneScope::TimeZoneScope(const char* zone)
{
    // Setting TZ has no effect on local time until tzset rereads it.
    m_zone.emplace("TZ", zone);
    tzset();
}

TimeZoneScope::~TimeZoneScope()
{
    // `m_zone` is reset first so TZ is back to its earlier value before tzset reads it again.
    m_zone.reset();
    tzset();
}

ForeignLock::ForeignLock(const QString& path) : m_process(std::make_unique<QProcess>())
{
    // It says so once it holds the lock, then keeps it until its input ends.
    m_process->start(QStringLiteral("flock"),
                     {QStringLiteral("-x"), path, QStringLiteral("-c"),
                      QStringLiteral("echo held; exec cat >/dev/null")});
    QByteArray said;
    // Each read waits up to 10 s, and `m_ok` is true only once "held" has arrived.
    while (!said.contains("held") && m_process->waitForReadyRead(10000))
        said += m_process->readAllStandardOutput();
    m_ok = said.contains("held");
}

ForeignLock::~ForeignLock()
{
    // Closing flock's input ends cat, and with it the lock. The kill is a fallback if it does not
    // exit within 5 s.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

// Swaps the global wait used by LockedFile and keeps the old value for the destructor.
ShortLockWait::ShortLockWait(std::chrono::milliseconds wait) : m_previous(LockedFile::lockWaitForTests)
{
    LockedFile::lockWaitForTests = wait;
}

ShortLockWait::~ShortLockWait()
{
    LockedFile::lockWaitForTests = m_previous;
}

VariableScope::VariableScope(const char* name, const QByteArray& value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
{
    qputenv(name, value);
}

VariableScope::~VariableScope()
{
    if (m_had)
        qputenv(m_name.constData(), m_previous);
    else
        qunsetenv(m_name.constData());
}

} // namespace plenwick::testkit
