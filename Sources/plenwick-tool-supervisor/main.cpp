// plenwick-tool-supervisor: runs one tool for Plenwick's tool runner and makes sure that
// stopping it really ends everything it started.
//
// The runner starts this program with posix_spawn, so starting a tool never copies the
// runner's address space (a fork of a program with dozens of threads and tens of megabytes
// write-protects every page of it, and every later write of every thread then pays a fault).
// It declares itself a child subreaper (PR_SET_CHILD_SUBREAPER): a process the tool starts stays
// below it even after leaving the tool's process group or session, and is re-parented here when
// its own parent exits. The tool runs in a process group of its own, with default signal
// handling, an empty signal mask and only the three standard streams. Its output and error go
// into pipes that this program empties into the runner's two files (keeping at most the number
// of bytes the runner asks for of each): when the tool has exited, what it wrote is moved over and
// the pipes are closed, so a process it left behind that still writes there gets a broken pipe
// rather than a file of the engine's to fill. A stop signals the tool's group and every process
// re-parented here, waits a grace period, kills what is left, and reports only when the whole
// tree is gone. A tool that exits by itself leaves whatever it started running, as any program
// would.
//
// The protocol (arguments, descriptors, records) is in Platform/ToolSupervisorProtocol.h. The
// program uses system calls and the C library only, and links nothing else.

#include "Platform/ToolSupervisorProtocol.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace protocol = plenwick::toolsupervisor;

void writeRecord(protocol::RecordKind kind, std::int32_t value)
{
    const protocol::Record record{kind, value};
    ssize_t n;
    do {
        n = ::write(protocol::reportFd, &record, sizeof record);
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

void closeFrom(unsigned first)
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, ~0U, 0) == 0)
        return;
#endif
    rlimit limit {};
    const unsigned end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 1'048'576 ? unsigned(limit.rlim_cur)
                                                                                                 : 1'048'576;
    for (unsigned fd = first; fd < end; ++fd)
        ::close(int(fd));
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
        if (pid < 0 && errno == EINTR)
            continue;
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

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) >= 0;
}

// Starts the tool in a process group of its own, with every signal at its default and none
// blocked, whatever the runner had set up for itself, its standard output and error the write
// ends of `output` and `error`. 0, or the errno of the failed start (the C library reports a
// failed exec as the start's own error).
int startTool(const char* path, char* const* argv, const int output[2], const int error[2], pid_t* tool)
{
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return ENOMEM;
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    int failure = ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (failure == 0)
        failure = ::posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    if (failure == 0)
        failure = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (failure == 0)
        failure = ::posix_spawnattr_setpgroup(&attributes, 0);
    if (failure == 0)
        failure = ::posix_spawnattr_setsigdefault(&attributes, &all);
    if (failure == 0)
        failure = ::posix_spawnattr_setsigmask(&attributes, &none);
    if (failure == 0)
        failure = ::posix_spawn(tool, path, &actions, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return failure;
}

// One of the tool's output streams: the pipe it writes into, the runner's file it goes to, and
// how much of it the file has taken.
struct Stream {
    int pipe = -1; // read end; -1 once the pipe has closed on the tool's side
    int file = -1;
    long long written = 0;
    long long keep = 0; // bytes the file may take; the rest is read and dropped

    // Moves what the pipe holds into the file, at most `budget` bytes (a process the tool left
    // behind may write without end). False once the pipe has reached its end or failed.
    bool pump(long long budget)
    {
        static char dropped[65536];
        while (budget > 0) {
            const size_t want = size_t(budget < (long long)sizeof dropped ? budget : (long long)sizeof dropped);
            ssize_t n;
            if (written < keep) {
                const size_t room = size_t(keep - written < (long long)want ? keep - written : (long long)want);
                n = ::splice(pipe, nullptr, file, nullptr, room, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
                if (n < 0 && errno == EINVAL) {
                    // The file does not take splices: copy by hand.
                    n = ::read(pipe, dropped, room);
                    if (n > 0 && !writeAll(dropped, size_t(n)))
                        return false;
                }
            } else {
                n = ::read(pipe, dropped, want);
            }
            if (n > 0) {
                written += n;
                budget -= n;
                continue;
            }
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN;
        }
        return true;
    }

    bool writeAll(const char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(file, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }

    void close()
    {
        if (pipe >= 0)
            ::close(pipe);
        pipe = -1;
    }
};

// The most a pipe can hold once its writer has exited: all that can be left of what the tool
// wrote before it exited.
long long capacityOf(int pipe)
{
#ifdef F_GETPIPE_SZ
    const int size = ::fcntl(pipe, F_GETPIPE_SZ);
    if (size > 0)
        return size;
#endif
    return 1 << 20;
}

// Reads a whole decimal number; -1 when `text` is not one.
long long parseCount(const char* text)
{
    if (*text == '\0')
        return -1;
    long long value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9' || value > (LLONG_MAX - 9) / 10)
            return -1;
        value = value * 10 + (*text - '0');
    }
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    // Only the runner starts this program: with the protocol's token, a byte count and all of its
    // descriptors.
    if (argc < 5 || std::strcmp(argv[1], protocol::token) != 0 || !isOpen(protocol::controlFd)
        || !isOpen(protocol::reportFd) || !isOpen(STDOUT_FILENO) || !isOpen(STDERR_FILENO))
        return protocol::refusedStatus;
    const long long keep = parseCount(argv[2]);
    if (keep < 0)
        return protocol::refusedStatus;
    ::fcntl(protocol::controlFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(protocol::reportFd, F_SETFD, FD_CLOEXEC);
    closeFrom(unsigned(protocol::reportFd) + 1);

    // Ignore what would end the supervisor before it has ended the tree; a signal meant for
    // everything the program started reaches the tool through the stop instead.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    const int ignored[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGTTIN, SIGTTOU};
    for (const int signal : ignored)
        ::sigaction(signal, &ignore, nullptr);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

    int output[2];
    int error[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        writeRecord(protocol::launchFailed, errno);
        return 0;
    }
    if (::pipe2(error, O_CLOEXEC) != 0) {
        writeRecord(protocol::launchFailed, errno);
        return 0;
    }
    pid_t tool = -1;
    const int launchError = startTool(argv[3], argv + 4, output, error, &tool);
    ::close(output[1]);
    ::close(error[1]);
    if (launchError != 0) {
        writeRecord(protocol::launchFailed, launchError);
        return 0;
    }
    // The tool holds its input now; its output reaches the files only through this program.
    ::close(STDIN_FILENO);
    Stream streams[2] = {{output[0], STDOUT_FILENO, 0, keep}, {error[0], STDERR_FILENO, 0, keep}};
    for (Stream& stream : streams)
        ::fcntl(stream.pipe, F_SETFL, ::fcntl(stream.pipe, F_GETFL) | O_NONBLOCK);
    writeRecord(protocol::started, tool);

#ifdef SYS_pidfd_open
    const int toolExit = int(::syscall(SYS_pidfd_open, tool, 0));
#else
    const int toolExit = -1;
#endif
    bool toolReaped = false;
    int toolStatus = 0;
    for (;;) {
        pollfd watched[4] = {{protocol::controlFd, POLLIN, 0},
                             {streams[0].pipe, POLLIN, 0},
                             {streams[1].pipe, POLLIN, 0},
                             {toolExit, POLLIN, 0}};
        ::poll(watched, toolExit >= 0 ? 4 : 3, toolExit >= 0 ? 1000 : 10);
        if (watched[0].revents != 0) {
            // A stop, or the runner is gone (the socket closed): either way the tree goes.
            std::int32_t graceMs = 0;
            if (::read(protocol::controlFd, &graceMs, sizeof graceMs) != sizeof graceMs || graceMs < 0)
                graceMs = 0;
            for (Stream& stream : streams)
                stream.close();
            stopTree(tool, toolReaped, graceMs);
            writeRecord(protocol::stopped, 0);
            return 0;
        }
        for (int i = 0; i < 2; ++i) {
            // A fair share at a time, so that a flood on one stream cannot hold up the other or a stop.
            if (watched[i + 1].revents != 0 && !streams[i].pump(1 << 20))
                streams[i].close();
        }
        // The tool, and descendants re-parented here that are already gone.
        reapExited(tool, toolReaped, toolStatus);
        if (toolReaped) {
            // Whatever it wrote before it exited is in the pipes; what comes after is not its own.
            for (Stream& stream : streams) {
                if (stream.pipe >= 0)
                    stream.pump(capacityOf(stream.pipe));
                stream.close();
            }
            writeRecord(protocol::exited, toolStatus);
            return 0;
        }
    }
}
