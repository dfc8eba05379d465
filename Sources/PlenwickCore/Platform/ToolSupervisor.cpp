#include "Platform/ToolSupervisor.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plenwick {

namespace {

// What the supervisor tells the runner, in fixed-size records on the report pipe.
enum RecordKind : std::int32_t { started = 1, launchFailed = 2, exited = 3, stopped = 4 };
struct Record {
    std::int32_t kind;
    std::int32_t value;
};

[[noreturn]] void throwErrno(int error, const char* what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// ---- the supervisor's side: system calls only, nothing that allocates or locks -----------------

void writeRecord(int fd, RecordKind kind, std::int32_t value)
{
    const Record record{kind, value};
    ssize_t n;
    do {
        n = ::write(fd, &record, sizeof record);
    } while (n < 0 && errno == EINTR);
}

std::int64_t nowMs()
{
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

void sleepMs(int ms)
{
    timespec t {0, long(ms) * 1'000'000};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

void closeFrom(unsigned first, unsigned last)
{
    if (first > last)
        return;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, last, 0) == 0)
        return;
#endif
    rlimit limit {};
    unsigned end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 1'048'576 ? unsigned(limit.rlim_cur) : 1'048'576;
    if (last < end)
        end = last + 1;
    for (unsigned fd = first; fd < end; ++fd)
        ::close(int(fd));
}

// Closes every descriptor but the `count` in `keep` (sorted ascending, all above 2 unless 0-2
// are meant to stay too).
void closeAllBut(const int* keep, int count)
{
    unsigned next = 0;
    for (int i = 0; i < count; ++i) {
        if (keep[i] > 0 && unsigned(keep[i]) > next)
            closeFrom(next, unsigned(keep[i]) - 1);
        next = unsigned(keep[i]) + 1;
    }
    closeFrom(next, ~0U);
}

void defaultSignals()
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &plain, nullptr); // fails harmlessly for SIGKILL, SIGSTOP
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Reads a whole decimal number from `text`.
long parseNumber(const char* text, const char** end)
{
    long value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + (*text++ - '0');
    *end = text;
    return value;
}

// Sends `signal` to every process whose parent is this one (those the tool left behind when
// their parents exited are re-parented here), found by reading /proc. True when any was found.
bool signalChildren(int signal)
{
    const pid_t self = ::getpid();
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return false;
    bool found = false;
    alignas(8) char entries[8192];
    for (;;) {
        const long length = ::syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (length <= 0)
            break;
        for (long offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries + offset);
            offset += entry->d_reclen;
            const char* end = nullptr;
            const long pid = parseNumber(entry->d_name, &end);
            if (pid <= 0 || *end != '\0' || pid == self)
                continue;
            char path[64] = "/proc/";
            int at = 6;
            for (const char* c = entry->d_name; *c && at < 50; ++c)
                path[at++] = *c;
            const char suffix[] = "/stat";
            for (const char* c = suffix; *c; ++c)
                path[at++] = *c;
            path[at] = '\0';
            const int stat = ::open(path, O_RDONLY | O_CLOEXEC);
            if (stat < 0)
                continue;
            char text[512];
            const ssize_t n = ::read(stat, text, sizeof text - 1);
            ::close(stat);
            if (n <= 0)
                continue;
            text[n] = '\0';
            // "pid (name) state ppid …": the name may hold anything, so go from its last ")".
            const char* close = nullptr;
            for (const char* c = text; *c; ++c) {
                if (*c == ')')
                    close = c;
            }
            if (!close || close[1] != ' ' || close[2] == '\0' || close[3] != ' ')
                continue;
            const long parent = parseNumber(close + 4, &end);
            if (parent == self) {
                ::kill(pid_t(pid), signal);
                found = true;
            }
        }
    }
    ::close(proc);
    return found;
}

// Moves a descriptor above the standard three (a process started without them gets its first
// descriptors there, where putting the tool's streams in place would overwrite them).
int aboveStandard(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

// Reaps whatever has exited; true while children remain. Notes the tool's end and wait status
// when it is among them.
bool reapExited(pid_t tool, bool& toolReaped, int& toolStatus)
{
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            if (pid == tool) {
                toolReaped = true;
                toolStatus = status;
            }
            continue;
        }
        return !(pid < 0 && errno == ECHILD);
    }
}

// Ends the tool's whole tree: terminate, `graceMs` to comply, then kill until nothing is left.
// The tool's group is signalled only while the tool is unreaped, so its number cannot have been
// taken by another process meanwhile.
void stopTree(pid_t tool, bool toolReaped, int graceMs)
{
    const auto signalTree = [&](int signal) {
        if (!toolReaped) {
            ::kill(-tool, signal);
            ::kill(tool, signal); // it may have left its group
        }
        signalChildren(signal);
    };
    signalTree(SIGTERM);
    signalTree(SIGCONT); // a member stopped by job control could not act on SIGTERM
    const std::int64_t deadline = nowMs() + graceMs;
    int status = 0;
    while (nowMs() < deadline) {
        if (!reapExited(tool, toolReaped, status))
            return;
        sleepMs(10);
    }
    for (;;) {
        signalTree(SIGKILL);
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0 && errno == ECHILD)
            return;
        if (pid == tool)
            toolReaped = true;
    }
}

[[noreturn]] void superviseTool(const ToolSupervisor::Spawn& spawn, int control, int report)
{
    // Ignore what would end the supervisor before it has ended the tree; a signal meant for
    // everything this program started reaches the tool through the stop instead.
    defaultSignals();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGTTIN, SIGTTOU})
        ::sigaction(signal, &ignore, nullptr);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

    int keep[5] = {control, report, spawn.standardInput, spawn.standardOutput, spawn.standardError};
    for (int i = 1; i < 5; ++i) { // sort the five ascending
        for (int j = i; j > 0 && keep[j - 1] > keep[j]; --j) {
            const int t = keep[j];
            keep[j] = keep[j - 1];
            keep[j - 1] = t;
        }
    }
    closeAllBut(keep, 5);

    // Reports a failed exec through a pipe that a successful exec closes.
    int execPipe[2];
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        writeRecord(report, launchFailed, errno);
        ::_exit(0);
    }
    execPipe[0] = aboveStandard(execPipe[0]);
    execPipe[1] = aboveStandard(execPipe[1]);
    if (execPipe[0] < 0 || execPipe[1] < 0) {
        writeRecord(report, launchFailed, errno);
        ::_exit(0);
    }
    const pid_t tool = ::fork();
    if (tool < 0) {
        writeRecord(report, launchFailed, errno);
        ::_exit(0);
    }
    if (tool == 0) {
        ::setpgid(0, 0);
        defaultSignals();
        if (::dup2(spawn.standardInput, 0) < 0 || ::dup2(spawn.standardOutput, 1) < 0 || ::dup2(spawn.standardError, 2) < 0) {
            const int error = errno;
            ::write(execPipe[1], &error, sizeof error);
            ::_exit(127);
        }
        closeFrom(3, unsigned(execPipe[1]) - 1);
        closeFrom(unsigned(execPipe[1]) + 1, ~0U);
        ::execve(spawn.path, spawn.argv, spawn.envp);
        const int error = errno;
        ::write(execPipe[1], &error, sizeof error);
        ::_exit(127);
    }
    ::setpgid(tool, tool); // either side may come first
    ::close(execPipe[1]);
    ::close(spawn.standardInput);
    ::close(spawn.standardOutput);
    ::close(spawn.standardError);
    int execError = 0;
    ssize_t got;
    do {
        got = ::read(execPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    ::close(execPipe[0]);
    if (got == sizeof execError) {
        int status = 0;
        while (::waitpid(tool, &status, 0) < 0 && errno == EINTR) {
        }
        writeRecord(report, launchFailed, execError);
        ::_exit(0);
    }
    writeRecord(report, started, tool);

#ifdef SYS_pidfd_open
    const int toolExit = int(::syscall(SYS_pidfd_open, tool, 0));
#else
    const int toolExit = -1;
#endif
    bool toolReaped = false;
    int toolStatus = 0;
    for (;;) {
        pollfd watched[2] = {{control, POLLIN, 0}, {toolExit, POLLIN, 0}};
        ::poll(watched, toolExit >= 0 ? 2 : 1, toolExit >= 0 ? 1000 : 10);
        if (watched[0].revents != 0) {
            // A stop, or the runner is gone (the pipe closed): either way the tree goes.
            std::int32_t graceMs = 0;
            if (::read(control, &graceMs, sizeof graceMs) != sizeof graceMs)
                graceMs = 0;
            stopTree(tool, toolReaped, graceMs);
            writeRecord(report, stopped, 0);
            ::_exit(0);
        }
        // The tool, and descendants re-parented here that are already gone.
        reapExited(tool, toolReaped, toolStatus);
        if (toolReaped) {
            writeRecord(report, exited, toolStatus);
            ::_exit(0);
        }
    }
}

} // namespace

// ---- the runner's side ---------------------------------------------------------------------------

ToolSupervisor::ToolSupervisor(const Spawn& spawn)
{
    // The stop request goes over a socket: written with MSG_NOSIGNAL, it cannot raise SIGPIPE in
    // this program when the supervisor has just exited on its own.
    int control[2];
    int report[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0)
        throwErrno(errno, "could not start the tool");
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(control[0]);
        ::close(control[1]);
        throwErrno(error, "could not start the tool");
    }
    for (int* fd : {&control[0], &control[1], &report[0], &report[1]})
        *fd = aboveStandard(*fd);
    if (control[0] < 0 || control[1] < 0 || report[0] < 0 || report[1] < 0) {
        const int error = errno;
        for (const int fd : {control[0], control[1], report[0], report[1]})
            if (fd >= 0)
                ::close(fd);
        throwErrno(error, "could not start the tool");
    }
    m_control = control[1];
    m_report = report[0];
    m_supervisor = ::fork();
    if (m_supervisor == 0) {
        ::close(control[1]);
        ::close(report[0]);
        superviseTool(spawn, control[0], report[1]);
    }
    const int forkError = errno;
    ::close(control[0]);
    ::close(report[1]);
    if (m_supervisor < 0) {
        ::close(m_control);
        ::close(m_report);
        throwErrno(forkError, "could not start the tool");
    }
#ifdef SYS_pidfd_open
    m_exitNotice = int(::syscall(SYS_pidfd_open, m_supervisor, 0));
#endif

    Record first {};
    ssize_t got;
    do {
        got = ::read(m_report, &first, sizeof first);
    } while (got < 0 && errno == EINTR);
    if (got == sizeof first && first.kind == started)
        return;
    // The tool never ran: the supervisor has exited or is about to.
    const int error = got == sizeof first && first.kind == launchFailed ? first.value : EIO;
    collectSupervisor(std::chrono::seconds(5));
    if (m_exitNotice >= 0)
        ::close(m_exitNotice);
    ::close(m_control);
    ::close(m_report);
    throwErrno(error, "could not start the tool");
}

ToolSupervisor::~ToolSupervisor()
{
    if (!m_finished && m_supervisor > 0) {
        try {
            stop(std::chrono::milliseconds(0));
        } catch (...) {
        }
    }
    if (m_exitNotice >= 0)
        ::close(m_exitNotice);
    if (m_control >= 0)
        ::close(m_control);
    if (m_report >= 0)
        ::close(m_report);
}

void ToolSupervisor::collectSupervisor(std::chrono::milliseconds patience)
{
    // A supervisor that cannot finish (a process stuck in the kernel) is not waited on forever.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(m_supervisor, &status, WNOHANG);
        if (pid == m_supervisor || (pid < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_supervisor, SIGKILL);
            while (::waitpid(m_supervisor, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        awaitExit(std::chrono::milliseconds(20));
    }
    m_supervisor = -1;
    m_finished = true;
}

bool ToolSupervisor::running()
{
    if (m_finished)
        return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_supervisor, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return true;
    m_finished = true;
    const int error = errno;
    m_supervisor = -1; // gone: its id may already name another process
    if (r < 0)
        throwErrno(error, "could not collect the tool's exit status");
    Record record {};
    ssize_t got;
    do {
        got = ::read(m_report, &record, sizeof record);
    } while (got < 0 && errno == EINTR);
    if (got != sizeof record || record.kind != exited)
        throwErrno(EIO, "could not collect the tool's exit status");
    m_waitStatus = record.value;
    return false;
}

void ToolSupervisor::awaitExit(std::chrono::milliseconds interval) const
{
    if (m_exitNotice < 0) {
        const timespec t {0, long(interval.count()) * 1'000'000};
        ::nanosleep(&t, nullptr);
        return;
    }
    pollfd entry {m_exitNotice, POLLIN, 0};
    if (::poll(&entry, 1, int(interval.count())) < 0 && errno != EINTR) {
        const timespec t {0, long(interval.count()) * 1'000'000};
        ::nanosleep(&t, nullptr);
    }
}

void ToolSupervisor::stop(std::chrono::milliseconds grace)
{
    if (m_finished)
        return;
    const std::int32_t graceMs = std::int32_t(grace.count());
    ssize_t n;
    do {
        n = ::send(m_control, &graceMs, sizeof graceMs, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    // The grace period, then as long as killing the rest takes.
    collectSupervisor(grace + std::chrono::seconds(5));
}

} // namespace plenwick
