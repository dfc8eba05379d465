#include "System/ProcessRunner.h"

#include "Support/PathCodec.h"

#include "Support/HomePath.h"
#include "Support/TextTrim.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace plenwick {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto pollInterval = std::chrono::milliseconds(20);
constexpr auto gracePeriod = std::chrono::milliseconds(500);

QByteArray enc(const QString& path) { return PathCodec::encode(path); }

[[noreturn]] void throwErrno(int error, const char* what)
{
    throw std::system_error(error, std::generic_category(), what);
}

bool isExecutableFile(const QString& path)
{
    const QByteArray p = enc(path);
    struct stat st {};
    return ::stat(p.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.constData(), X_OK) == 0;
}

bool isDropped(const QByteArray& name, const QStringList& dropVariables)
{
    const QString n = PathCodec::decode(name);
    for (const QString& entry : dropVariables) {
        if (entry.endsWith(u'*')) {
            if (n.startsWith(entry.chopped(1)))
                return true;
        } else if (n == entry) {
            return true;
        }
    }
    return false;
}

// Variables every tool gets from the runner itself; nobody may replace them.
const QByteArray fixed[] = {"PATH", "HOMEBREW_NO_AUTO_UPDATE", "HOMEBREW_NO_AUTOREMOVE", "HOMEBREW_NO_ANALYTICS",
                           "HOMEBREW_NO_ENV_HINTS"};

// This program's own environment, without the dropped variables, with the search path as
// PATH, Homebrew told not to update, autoremove, report or print hints (for every tool: any of
// them may call brew), and the caller's own settings in place of inherited values.
std::vector<std::string> childEnvironment(const QStringList& searchPath, const QStringList& dropVariables,
                                          const QStringList& setVariables)
{
    QStringList replaced;
    QList<QByteArray> added;
    for (const QString& entry : setVariables) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QByteArray name = PathCodec::encode(entry.left(eq));
        if (std::find(std::begin(fixed), std::end(fixed), name) != std::end(fixed))
            continue;
        replaced.append(entry.left(eq));
        added.append(PathCodec::encode(entry));
    }
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        const qsizetype eq = entry.indexOf('=');
        const QByteArray name = eq < 0 ? entry : entry.left(eq);
        if (std::find(std::begin(fixed), std::end(fixed), name) != std::end(fixed))
            continue;
        if (isDropped(name, dropVariables) || isDropped(name, replaced))
            continue;
        out.emplace_back(entry.constData(), size_t(entry.size()));
    }
    out.push_back("PATH=" + enc(searchPath.join(u':')).toStdString());
    for (size_t i = 1; i < std::size(fixed); ++i)
        out.push_back(fixed[i].toStdString() + "=1");
    for (const QByteArray& entry : added)
        out.emplace_back(entry.constData(), size_t(entry.size()));
    return out;
}

// Splits at every line break the Unicode line-breaking rules treat as mandatory, dropping
// empty lines.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool isBreak = c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
        if (!isBreak) {
            current += QChar(c);
            continue;
        }
        if (!current.isEmpty())
            lines.append(current);
        current.clear();
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

qint64 sizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

// Reads the whole file at `path`, at most `limit` bytes; nothing when it cannot be opened or
// read (`errorOut` receives errno) or holds more than `limit` bytes (`tooLarge` is set): a
// process left behind by the tool may still be writing to it.
// The tool can reach the path through its own descriptors and put a FIFO, a link or another
// file there: only the very file behind `writeFd` is read, and opening never blocks.
std::optional<QByteArray> readWhole(const QString& path, int writeFd, qint64 limit, int* errorOut = nullptr,
                                    bool* tooLarge = nullptr)
{
    const int fd = ::open(enc(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errorOut)
            *errorOut = errno;
        return std::nullopt;
    }
    struct stat opened {}, written {};
    if (::fstat(fd, &opened) != 0 || ::fstat(writeFd, &written) != 0 || !S_ISREG(opened.st_mode)
        || opened.st_dev != written.st_dev || opened.st_ino != written.st_ino) {
        if (errorOut)
            *errorOut = EIO;
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (errorOut)
                *errorOut = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (data.size() + n > limit) {
            if (tooLarge)
                *tooLarge = true;
            ::close(fd);
            return std::nullopt;
        }
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

// The first line of the error output that contains a waiting phrase, read again only when
// the file has grown since `seen` bytes.
std::optional<QString> waitingLine(int errorFd, const QString& errorPath, const QStringList& phrases, qint64 limit,
                                   qint64& seen)
{
    if (phrases.isEmpty())
        return std::nullopt;
    const qint64 size = sizeOf(errorFd);
    if (size < 0 || size <= seen)
        return std::nullopt;
    const std::optional<QByteArray> data = readWhole(errorPath, errorFd, limit);
    if (!data)
        return std::nullopt;
    seen = size;
    for (const QString& line : splitLines(QString::fromUtf8(*data))) {
        for (const QString& phrase : phrases) {
            if (line.contains(phrase))
                return trimmedSpacesAndTabs(line);
        }
    }
    return std::nullopt;
}

// Opens a fresh output file as a descriptor above the standard three: were it 0 or 1 (this
// program started without standard streams), putting the tool's streams in place would
// overwrite it before it was copied.
int openOutputFile(const QString& path)
{
    const int fd = ::open(enc(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

qint32 terminationStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return WTERMSIG(waitStatus);
    return waitStatus;
}

// Owns one run's private folder, its two output handles and the launched child. Whatever way
// the run ends (result, stop, or an exception from the caller's test), the handles are closed,
// the folder removed, and a child that was never reaped is killed with its whole group.
class RunScope {
public:
    ~RunScope()
    {
        if (pid > 0) {
            signalAll(SIGKILL);
            reap();
        }
        if (outFd >= 0)
            ::close(outFd);
        if (errFd >= 0)
            ::close(errFd);
        if (exitFd >= 0)
            ::close(exitFd);
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }

    // The child has exited (or exits now) and is reaped; returns its wait status.
    int reap()
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return status;
    }

    // A descriptor that becomes readable when the child exits, so a quick tool (most git
    // readings take a few milliseconds) is not held for a whole poll interval. Without it
    // (an old kernel) the loop simply sleeps between polls.
    void openExitNotice()
    {
#ifdef SYS_pidfd_open
        exitFd = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
    }

    // Waits one poll interval, or less when the child exits meanwhile.
    void awaitExit(std::chrono::milliseconds interval)
    {
        if (exitFd < 0) {
            std::this_thread::sleep_for(interval);
            return;
        }
        pollfd entry {exitFd, POLLIN, 0};
        const int r = ::poll(&entry, 1, int(interval.count()));
        if (r < 0 && errno != EINTR)
            std::this_thread::sleep_for(interval);
    }

    // True while the child runs; reaps it and keeps its status once it has exited. A status
    // that cannot be collected (SIGCHLD ignored, or reaped elsewhere) is an error: reading it as
    // 0 would report success for a tool that may have failed.
    bool running()
    {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0)
            return true;
        if (r < 0) {
            const int error = errno;
            pid = -1; // gone: its id may already name another process
            throwErrno(error, "could not collect the tool's exit status");
        }
        exitStatus = status;
        pid = -1;
        return false;
    }

    // Asks the tool's whole process group to end, gives it the grace period, then kills what
    // is left of the group: a grandchild never outlives a stopped run. The child is checked
    // without being reaped, so its id (which names the group) cannot be reused meanwhile.
    void stop()
    {
        signalAll(SIGTERM);
        signalAll(SIGCONT); // a member stopped by job control could not act on SIGTERM
        const auto start = Clock::now();
        while (Clock::now() - start < gracePeriod) {
            siginfo_t info {};
            const int r = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if ((r == 0 && info.si_pid == pid) || (r < 0 && errno == ECHILD))
                break;
            std::this_thread::sleep_for(pollInterval);
        }
        signalAll(SIGKILL);
        reap();
    }

    // The group, and the tool itself: a tool may have moved to another group, and then the
    // group signal misses it and the final wait would last as long as the tool does.
    void signalAll(int signal) const
    {
        ::kill(-pid, signal);
        ::kill(pid, signal);
    }

    QString folder;
    int outFd = -1;
    int errFd = -1;
    int exitFd = -1;
    pid_t pid = -1;
    int exitStatus = 0;
};

class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

enum class StopReason { cancelled, timedOut, waiting, outputTooLarge };

} // namespace

ProcessRunner::ProcessRunner() : ProcessRunner(developerPaths()) {}

ProcessRunner::ProcessRunner(QStringList searchPath, qint64 outputCap, QString temporaryFolder)
    : m_searchPath(std::move(searchPath)), m_outputCap(outputCap), m_temporaryFolder(std::move(temporaryFolder))
{
}

const QStringList& ProcessRunner::developerPaths()
{
    static const QStringList paths = [] {
        const QString home = HomePath::processHome();
        return QStringList{
            QStringLiteral("/opt/homebrew/bin"),
            QStringLiteral("/usr/local/bin"),
            QStringLiteral("/usr/bin"),
            QStringLiteral("/bin"),
            QStringLiteral("/usr/sbin"),
            QStringLiteral("/sbin"),
            home + QStringLiteral("/.local/bin"),
            home + QStringLiteral("/.bun/bin"),
            QStringLiteral("/Applications/Docker.app/Contents/Resources/bin"),
        };
    }();
    return paths;
}

const QStringList& ProcessRunner::removalCommandVariables()
{
    static const QStringList names{
        QStringLiteral("npm_config_cache"), QStringLiteral("NPM_CONFIG_CACHE"), QStringLiteral("GOMODCACHE"),
        QStringLiteral("GOPATH"),           QStringLiteral("UV_CACHE_DIR"),     QStringLiteral("HOMEBREW_CACHE"),
        QStringLiteral("DOCKER_HOST"),      QStringLiteral("DOCKER_CONTEXT"),
    };
    return names;
}

const QStringList& ProcessRunner::gitVariables()
{
    static const QStringList names{QStringLiteral("GIT_*")};
    return names;
}

std::optional<QString> ProcessRunner::locate(const QString& name)
{
    return locate(name, developerPaths());
}

std::optional<QString> ProcessRunner::locate(const QString& name, const QStringList& searchPath)
{
    // The system call would stop at a NUL and find another file than the one named.
    if (name.isEmpty() || name.contains(QChar(0)))
        return std::nullopt;
    if (name.startsWith(u'/')) {
        if (isExecutableFile(name))
            return name;
        return std::nullopt;
    }
    // A relative name may reach into a search folder's subfolders but never climb out of it:
    // the search path is what decides which programs can run.
    if (name.split(u'/').contains(QStringLiteral("..")))
        return std::nullopt;
    for (const QString& folder : searchPath) {
        const QString candidate = folder + u'/' + name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

ProcessResult ProcessRunner::run(const QString& executable, const QStringList& arguments, double timeout,
                                 const CancellationTest& isCancelled, const QStringList& waitingPhrases,
                                 const QStringList& dropVariables, const QStringList& setVariables) const
{
    const auto cancelRequested = [&] { return isCancelled && isCancelled(); };
    if (cancelRequested())
        throw ProcessError::cancelled();

    const std::optional<QString> located = locate(executable, m_searchPath);
    if (!located)
        throw ProcessError::notFound(executable);
    // The child would see a NUL as the end of the text: a shorter argument (a parent folder
    // in place of the path meant) or a different value.
    const auto holdsNul = [](const QString& text) { return text.contains(QChar(0)); };
    if (std::any_of(arguments.begin(), arguments.end(), holdsNul)
        || std::any_of(setVariables.begin(), setVariables.end(), holdsNul))
        throwErrno(EINVAL, "an argument or variable for the tool holds a NUL character");

    // Everything the child needs is prepared before the launch: nothing is allocated between
    // fork and exec.
    const QByteArray path = enc(*located);
    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(size_t(arguments.size()) + 1);
    argumentBytes.push_back(path);
    for (const QString& a : arguments)
        argumentBytes.push_back(PathCodec::encode(a));
    std::vector<char*> argv;
    for (QByteArray& a : argumentBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = childEnvironment(m_searchPath, dropVariables, setVariables);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    RunScope scope;
    const QString base = m_temporaryFolder.isEmpty() ? QDir::tempPath() : m_temporaryFolder;
    if (!QDir().mkpath(base))
        throwErrno(errno ? errno : EIO, "could not create the temporary folder");
    const QString folder = base + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (::mkdir(enc(folder).constData(), 0700) != 0)
        throwErrno(errno, "could not create the tool's output folder");
    scope.folder = folder;

    const QString outPath = folder + QStringLiteral("/stdout");
    const QString errPath = folder + QStringLiteral("/stderr");
    scope.outFd = openOutputFile(outPath);
    if (scope.outFd < 0)
        throwErrno(errno, "could not open the tool's output file");
    scope.errFd = openOutputFile(errPath);
    if (scope.errFd < 0)
        throwErrno(errno, "could not open the tool's error-output file");

    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&setup.actions, scope.outFd, 1);
    ::posix_spawn_file_actions_adddup2(&setup.actions, scope.errFd, 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Only the three standard streams: a descriptor some library opened without close-on-exec
    // must not reach the tool, nor anything it leaves running.
    ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
#endif
    // A group of its own, so that a stop reaches everything the tool started; default signal
    // handling and an empty mask, whatever this program set up for itself.
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    ::posix_spawnattr_setpgroup(&setup.attributes, 0);
    ::posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    ::posix_spawnattr_setsigmask(&setup.attributes, &emptyMask);
    ::posix_spawnattr_setflags(&setup.attributes,
                               short(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));

    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, path.constData(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    if (spawnError != 0)
        throwErrno(spawnError, "could not start the tool");
    scope.pid = pid;
    scope.openExitNotice();

    const auto start = Clock::now();
    qint64 errorBytesSeen = 0;
    std::optional<StopReason> reason;
    QString waitingText;
    while (scope.running()) {
        if (cancelRequested()) {
            reason = StopReason::cancelled;
        } else if (!(std::chrono::duration<double>(Clock::now() - start).count() < timeout)) {
            reason = StopReason::timedOut;
        } else if (sizeOf(scope.outFd) > m_outputCap || sizeOf(scope.errFd) > m_outputCap) {
            // Checked before the waiting scan, which would read the runaway file whole.
            reason = StopReason::outputTooLarge;
        } else if (auto line = waitingLine(scope.errFd, errPath, waitingPhrases, m_outputCap, errorBytesSeen)) {
            reason = StopReason::waiting;
            waitingText = *line;
        }
        if (reason) {
            scope.stop();
            switch (*reason) {
            case StopReason::cancelled:
                throw ProcessError::cancelled();
            case StopReason::timedOut:
                throw ProcessError::timedOut();
            case StopReason::waiting:
                throw ProcessError::waiting(waitingText);
            case StopReason::outputTooLarge:
                throw ProcessError::outputTooLarge(m_outputCap);
            }
        }
        scope.awaitExit(pollInterval);
    }

    // The tool has exited; anything it left running keeps its own business (only a stopped
    // run takes its group down). Output past the cap is refused before it is read.
    if (sizeOf(scope.outFd) > m_outputCap || sizeOf(scope.errFd) > m_outputCap)
        throw ProcessError::outputTooLarge(m_outputCap);
    int readError = 0;
    bool tooLarge = false;
    const std::optional<QByteArray> out = readWhole(outPath, scope.outFd, m_outputCap, &readError, &tooLarge);
    const std::optional<QByteArray> err =
        out ? readWhole(errPath, scope.errFd, m_outputCap, &readError, &tooLarge) : std::nullopt;
    if (tooLarge)
        throw ProcessError::outputTooLarge(m_outputCap);
    if (!out)
        throwErrno(readError, "could not read the tool's output");
    if (!err)
        throwErrno(readError, "could not read the tool's error output");

    ProcessResult result;
    result.status = terminationStatus(scope.exitStatus);
    result.stdout_ = QString::fromUtf8(*out);
    result.stderr_ = QString::fromUtf8(*err);
    return result;
}

} // namespace plenwick
