// plenwick-tool-supervisor: starts the tools of one of Plenwick's tool runners and makes sure
// that stopping one really ends everything it started.
//
// The runner starts this program once, with posix_spawn, and asks it for each tool over a
// socket (Tools/ToolSupervisorProtocol.h). Starting a process costs several milliseconds of
// processor time on some machines (a new address space, its page tables, the program's start),
// as much as a small git command itself; a supervisor started anew for every tool doubled that
// cost. So for each request this program makes a keeper: a process of its own, but one that
// shares this program's memory (clone with CLONE_VM), which costs no copy and no program start.
// The keeper does what a supervisor of one tool does:
//
// It declares itself a child subreaper (PR_SET_CHILD_SUBREAPER): a process the tool starts stays
// below it even after leaving the tool's process group or session, and is re-parented to the
// keeper when its own parent exits. The tool runs in a process group of its own, with default
// signal handling, an empty signal mask, the nice value its runner's thread has and the runner's
// umask, open-file limit and working folder of the moment it asked, and only the three standard
// streams. Its output and error go into pipes that
// the keeper empties into the runner's two files (keeping at most the number of bytes the runner
// asks for of each): when the tool has exited, what it wrote is moved over and the pipes are
// closed, so a process it left behind that still writes there gets a broken pipe rather than a
// file of the engine's to fill. A stop signals the tool's group and every process re-parented to
// the keeper, waits a grace period, kills what is left, and reports only when the whole tree is
// gone. A tool that exits by itself leaves whatever it started running, as any program would.
//
// Keepers share this program's memory, its C library's thread data included: a keeper makes
// every system call itself (the `sys` functions below), never through a C library function that
// could write errno or other thread data this program uses at the same time, and keeps its
// buffers in its own block of memory. That holds for the starts of keepers and tools as well
// (sys::clone): a failed start reports the errno its own system call returned, never whatever
// another keeper or the supervisor left in the errno they share. The supervisor keeps nothing a
// keeper needs: a keeper goes on after the supervisor has gone.
//
// What a keeper does not set for its run (nice value, scheduling and utilisation clamp,
// processors, I/O priority, resource limits, OOM score, core-dump filter, control group,
// scheduling group) it inherits from the supervisor, as the program gave them when it started
// this one. A tool can change some of them from outside (renice, prlimit or clamp its keeper's
// parent, move it into another control group, write its own /proc/self/autogroup, which is the
// supervisor's); a supervisor that finds them changed ends before it makes its next keeper, and
// the runner starts a fresh one, as it does for one that died. The supervisor makes itself
// undumpable (PR_SET_DUMPABLE), which keepers share with its memory: a tool of the same user can
// then neither attach to it with ptrace nor write its /proc files (its OOM score, its core-dump
// filter), which become root's.
//
// The supervisor leads a session of its own (setsid), and with it the kernel's scheduling group
// of that session (its autogroup), which its keepers and tools share: a tool may set that group's
// nice value (any process may, for its own), and would otherwise set it for the program's own
// session, its window included, until the program ends. A fresh supervisor's group starts at the
// program's group's nice value. One group for every tool keeps a scan's many tools together at
// the share of one group beside the program's, as they were inside it.
//
// The program uses system calls and the C library only, and links nothing else.

#include "Tools/ToolSupervisorProtocol.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts `function(argument)` in a new process with `flags` (CLONE_VM and the rest) on the stack
// that ends at `stackTop`, as the C library's clone does, but without it: the new process's id,
// or the negative errno of the system call, which no other process sharing this memory can
// change before it is read. The new process exits with the function's result.
extern "C" long plenwickSupervisorClone(unsigned long flags, void* stackTop, int (*function)(void*), void* argument);

#if defined(__x86_64__)
static_assert(SYS_clone == 56 && SYS_exit == 60, "the system call numbers below");
// clone(flags, stack, parent tid, child tid, tls). The child finds the function and its argument
// on its new stack, calls it with the stack aligned as the ABI asks, and exits with its result.
__asm__(".pushsection .text\n"
        ".p2align 4\n"
        ".type plenwickSupervisorClone, @function\n"
        "plenwickSupervisorClone:\n"
        "    andq $-16, %rsi\n"
        "    subq $16, %rsi\n"
        "    movq %rcx, 8(%rsi)\n"
        "    movq %rdx, 0(%rsi)\n"
        "    xorl %edx, %edx\n"
        "    xorl %r10d, %r10d\n"
        "    xorl %r8d, %r8d\n"
        "    movl $56, %eax\n"
        "    syscall\n"
        "    testq %rax, %rax\n"
        "    jz 1f\n"
        "    ret\n"
        "1:  xorl %ebp, %ebp\n"
        "    popq %rax\n"
        "    popq %rdi\n"
        "    call *%rax\n"
        "    movl %eax, %edi\n"
        "    movl $60, %eax\n"
        "    syscall\n"
        "    hlt\n"
        ".size plenwickSupervisorClone, .-plenwickSupervisorClone\n"
        ".popsection\n");
#elif defined(__aarch64__)
static_assert(SYS_clone == 220 && SYS_exit == 93, "the system call numbers below");
// clone(flags, stack, parent tid, tls, child tid). The child keeps the function and its argument
// in registers the system call leaves as they were, calls it, and exits with its result.
__asm__(".pushsection .text\n"
        ".p2align 2\n"
        ".type plenwickSupervisorClone, %function\n"
        "plenwickSupervisorClone:\n"
        "    and x1, x1, #-16\n"
        "    mov x10, x2\n"
        "    mov x11, x3\n"
        "    mov x2, xzr\n"
        "    mov x3, xzr\n"
        "    mov x4, xzr\n"
        "    mov x8, #220\n"
        "    svc #0\n"
        "    cbz x0, 1f\n"
        "    ret\n"
        "1:  mov x29, xzr\n"
        "    mov x30, xzr\n"
        "    mov x0, x11\n"
        "    blr x10\n"
        "    mov x8, #93\n"
        "    svc #0\n"
        "    brk #0\n"
        ".size plenwickSupervisorClone, .-plenwickSupervisorClone\n"
        ".popsection\n");
#else
// Elsewhere through the C library, whose errno keepers then share: at worst a failed start
// reports another one's reason.
extern "C" long plenwickSupervisorClone(unsigned long flags, void* stackTop, int (*function)(void*), void* argument)
{
    const int pid = ::clone(function, stackTop, int(flags), argument);
    return pid < 0 ? -long(errno ? errno : EAGAIN) : pid;
}
#endif

namespace {

namespace protocol = plenwick::toolsupervisor;

// System calls that report failure as the kernel does, a negative errno, and touch no thread data.
namespace sys {

long call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0)
{
#if defined(__x86_64__)
    long result;
    register long r10 __asm__("r10") = d;
    register long r8 __asm__("r8") = e;
    register long r9 __asm__("r9") = f;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                     : "rcx", "r11", "memory");
    return result;
#elif defined(__aarch64__)
    register long x8 __asm__("x8") = number;
    register long x0 __asm__("x0") = a;
    register long x1 __asm__("x1") = b;
    register long x2 __asm__("x2") = c;
    register long x3 __asm__("x3") = d;
    register long x4 __asm__("x4") = e;
    register long x5 __asm__("x5") = f;
    __asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4), "r"(x5) : "memory");
    return x0;
#else
    // Elsewhere through the C library, whose errno keepers then share: at worst a keeper
    // reports another one's reason for a failure.
    const long result = ::syscall(number, a, b, c, d, e, f);
    return result == -1 ? -long(errno) : result;
#endif
}

long read(int fd, void* data, std::size_t size)
{
    return call(SYS_read, fd, long(data), long(size));
}

long write(int fd, const void* data, std::size_t size)
{
    return call(SYS_write, fd, long(data), long(size));
}

long close(int fd)
{
    return call(SYS_close, fd);
}

long openat(int folder, const char* path, int flags)
{
    return call(SYS_openat, folder, long(path), flags, 0);
}

long fcntl(int fd, int command, long argument = 0)
{
    return call(SYS_fcntl, fd, command, argument);
}

long dup3(int from, int to, int flags)
{
    return call(SYS_dup3, from, to, flags);
}

long pipe2(int fds[2], int flags)
{
    return call(SYS_pipe2, long(fds), flags);
}

long ppoll(pollfd* fds, unsigned count, int timeoutMs)
{
    timespec timeout{timeoutMs / 1000, long(timeoutMs % 1000) * 1'000'000};
    return call(SYS_ppoll, long(fds), count, timeoutMs < 0 ? 0 : long(&timeout), 0, 0);
}

long kill(pid_t pid, int signal)
{
    return call(SYS_kill, pid, signal);
}

long wait4(pid_t pid, int* status, int options)
{
    return call(SYS_wait4, pid, long(status), options, 0);
}

pid_t getpid()
{
    return pid_t(call(SYS_getpid));
}

std::int64_t nowMs()
{
    timespec t{};
    call(SYS_clock_gettime, CLOCK_MONOTONIC, long(&t));
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

void sleepMs(int ms)
{
    timespec t{ms / 1000, long(ms % 1000) * 1'000'000};
    while (call(SYS_clock_nanosleep, CLOCK_MONOTONIC, 0, long(&t), long(&t)) == -EINTR) {}
}

long clone(unsigned long flags, void* stackTop, int (*function)(void*), void* argument)
{
    return plenwickSupervisorClone(flags, stackTop, function, argument);
}

void closeFrom(int first)
{
#ifdef SYS_close_range
    if (call(SYS_close_range, first, long(~0U), 0) == 0)
        return;
#endif
    rlimit limit{};
    const int end = call(SYS_prlimit64, 0, RLIMIT_NOFILE, 0, long(&limit)) == 0 && limit.rlim_cur < 1'048'576
        ? int(limit.rlim_cur)
        : 1'048'576;
    for (int fd = first; fd < end; ++fd)
        close(fd);
}

} // namespace sys

void writeRecord(int fd, protocol::RecordKind kind, std::int32_t value)
{
    const protocol::Record record{kind, value};
    while (sys::write(fd, &record, sizeof record) == -EINTR) {}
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

// Sends `signal` to every process whose parent is `self` (those the tool left behind when their
// parents exited are re-parented to the keeper), found by reading /proc. True when any was found.
bool signalChildren(pid_t self, int signal)
{
    const long proc = sys::openat(AT_FDCWD, "/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return false;
    bool found = false;
    alignas(8) char entries[8192];
    for (;;) {
        const long length = sys::call(SYS_getdents64, proc, long(entries), sizeof entries);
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
            const long stat = sys::openat(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
            if (stat < 0)
                continue;
            char text[512];
            const long n = sys::read(int(stat), text, sizeof text - 1);
            sys::close(int(stat));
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
                sys::kill(pid_t(pid), signal);
                found = true;
            }
        }
    }
    sys::close(int(proc));
    return found;
}

// Reaps whatever has exited; true while children remain. Notes the tool's end and wait status
// when it is among them.
bool reapExited(pid_t tool, bool& toolReaped, int& toolStatus)
{
    for (;;) {
        int status = 0;
        const long pid = sys::wait4(-1, &status, WNOHANG);
        if (pid > 0) {
            if (pid == tool) {
                toolReaped = true;
                toolStatus = status;
            }
            continue;
        }
        if (pid == -EINTR)
            continue;
        return pid != -ECHILD;
    }
}

// Ends the tool's whole tree: terminate, `graceMs` to comply, then kill until nothing is left.
// The tool's group is signalled only while the tool is unreaped, so its number cannot have been
// taken by another process meanwhile.
void stopTree(pid_t self, pid_t tool, bool toolReaped, int graceMs)
{
    const auto signalTree = [&](int signal) {
        if (!toolReaped) {
            sys::kill(-tool, signal);
            sys::kill(tool, signal); // it may have left its group
        }
        signalChildren(self, signal);
    };
    signalTree(SIGTERM);
    signalTree(SIGCONT); // a member stopped by job control could not act on SIGTERM
    const std::int64_t deadline = sys::nowMs() + graceMs;
    int status = 0;
    while (sys::nowMs() < deadline) {
        if (!reapExited(tool, toolReaped, status))
            return;
        sys::sleepMs(10);
    }
    for (;;) {
        signalTree(SIGKILL);
        const long pid = sys::wait4(-1, &status, 0);
        if (pid == -ECHILD)
            return;
        if (pid == tool)
            toolReaped = true;
    }
}

// One of the tool's output streams: the pipe it writes into, the runner's file it goes to, and
// how much of it the file has taken.
struct Stream {
    int pipe = -1; // read end; -1 once the pipe has closed on the tool's side
    int file = -1;
    long long written = 0;
    long long keep = 0;     // bytes the file may take; the rest is read and dropped
    char* buffer = nullptr; // the keeper's own, for copying by hand and for what is dropped
    std::size_t bufferSize = 0;

    // Moves what the pipe holds into the file, at most `budget` bytes (a process the tool left
    // behind may write without end). False once the pipe has reached its end or failed.
    bool pump(long long budget)
    {
        while (budget > 0) {
            const std::size_t want = std::size_t(budget < (long long)bufferSize ? budget : (long long)bufferSize);
            long n;
            if (written < keep) {
                const std::size_t room =
                    std::size_t(keep - written < (long long)want ? keep - written : (long long)want);
                n = sys::call(SYS_splice, pipe, 0, file, 0, long(room), SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
                if (n == -EINVAL) {
                    // The file does not take splices: copy by hand.
                    n = sys::read(pipe, buffer, room);
                    if (n > 0 && !writeAll(buffer, std::size_t(n)))
                        return false;
                }
            } else {
                n = sys::read(pipe, buffer, want);
            }
            if (n > 0) {
                written += n;
                budget -= n;
                continue;
            }
            if (n == 0)
                return false;
            if (n == -EINTR)
                continue;
            return n == -EAGAIN;
        }
        return true;
    }

    bool writeAll(const char* data, std::size_t size)
    {
        while (size > 0) {
            const long n = sys::write(file, data, size);
            if (n == -EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }

    void close()
    {
        if (pipe >= 0)
            sys::close(pipe);
        pipe = -1;
    }
};

// The most a pipe can hold once its writer has exited: all that can be left of what the tool
// wrote before it exited.
long long capacityOf(int pipe)
{
#ifdef F_GETPIPE_SZ
    const long size = sys::fcntl(pipe, F_GETPIPE_SZ);
    if (size > 0)
        return size;
#endif
    return 1 << 20;
}

// One request's keeper, at the start of the block of memory the supervisor maps for it: what
// the supervisor received, then the keeper's own state and buffers, the payload and its
// pointers; the keeper's stack is at the block's end, above a guard page.
struct Keeper {
    // The supervisor's, never touched by the keeper.
    Keeper* next = nullptr;
    std::size_t mappedBytes = 0;
    pid_t pid = -1;

    // The request.
    protocol::Request request{};
    int fds[protocol::requestDescriptorsMax] = {};
    int fdCount = 0;

    // The keeper's.
    char* path = nullptr;
    char** argv = nullptr;
    char** envp = nullptr;
    char* payload = nullptr;
    int outputPipe = -1; // write ends, for the tool
    int errorPipe = -1;
    volatile int startError = 0; // set by the tool's side when it could not become the tool
    alignas(16) char toolStack[32 * 1024];
    char buffer[64 * 1024];
};

constexpr std::size_t keeperStackBytes = 256 * 1024;

std::size_t pageSize()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? std::size_t(size) : 4096;
}

// Sets the calling process's limit of open files to `soft` and `hard`. A limit it may not raise
// (only the hard one, which only a privileged process raises) stays as high as it is, and the
// soft one no higher than that.
void limitOpenFiles(std::uint64_t soft, std::uint64_t hard)
{
    struct {
        std::uint64_t soft;
        std::uint64_t hard;
    } wanted{soft < hard ? soft : hard, hard}, current{};
    if (sys::call(SYS_prlimit64, 0, RLIMIT_NOFILE, long(&wanted), 0) == 0
        || sys::call(SYS_prlimit64, 0, RLIMIT_NOFILE, 0, long(&current)) != 0)
        return;
    if (wanted.hard > current.hard)
        wanted.hard = current.hard;
    if (wanted.soft > wanted.hard)
        wanted.soft = wanted.hard;
    sys::call(SYS_prlimit64, 0, RLIMIT_NOFILE, long(&wanted), 0);
}

// The tool's side of the start: in a child that shares the keeper's memory and holds it
// suspended until it has become the tool (clone with CLONE_VFORK), as posix_spawn does.
int becomeTool(void* argument)
{
    Keeper& k = *static_cast<Keeper*>(argument);
    long result = sys::call(SYS_setpgid, 0, 0);
    if (result == 0) {
        // Every signal at its default and none blocked, whatever the supervisor set up for itself.
        // Four words of zeros read as SIG_DFL whichever layout the kernel's sigaction has.
        const long defaultAction[4] = {};
        for (int signal = 1; signal < 65; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP)
                sys::call(SYS_rt_sigaction, signal, long(defaultAction), 0, 8);
        }
        const unsigned long none = 0;
        result = sys::call(SYS_rt_sigprocmask, SIG_SETMASK, long(&none), 0, 8);
    }
    if (result == 0 && (k.request.flags & protocol::hasFileModeMask))
        sys::call(SYS_umask, long(k.request.fileModeMask & 0777));
    if (result == 0 && (k.request.flags & protocol::hasOpenFileLimit))
        limitOpenFiles(k.request.openFilesSoft, k.request.openFilesHard);
    if (result == 0)
        result = sys::dup3(k.outputPipe, STDOUT_FILENO, 0);
    if (result >= 0)
        result = sys::dup3(k.errorPipe, STDERR_FILENO, 0);
    if (result >= 0)
        result = sys::call(SYS_execve, long(k.path), long(k.argv), long(k.envp));
    k.startError = result < 0 ? int(-result) : EIO;
    sys::call(SYS_exit, 127);
    return 127;
}

// Puts the request's descriptors where the protocol has them, closing everything else of the
// supervisor's the keeper took over. False when that cannot be done.
bool placeDescriptors(Keeper& k)
{
    constexpr int targets[] =
        {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, protocol::controlFd, protocol::reportFd, 5, 6};
    // First above anything a target could name, so that putting one in place overwrites none.
    int moved[protocol::requestDescriptorsMax];
    for (int i = 0; i < k.fdCount; ++i) {
        const long fd = sys::fcntl(k.fds[i], F_DUPFD_CLOEXEC, protocol::requestDescriptorsMax);
        if (fd < 0)
            return false;
        moved[i] = int(fd);
    }
    for (int i = 0; i < k.fdCount; ++i) {
        // The tool's three streams are what it inherits; the rest closes at its start.
        if (sys::dup3(moved[i], targets[i], targets[i] <= STDERR_FILENO ? 0 : O_CLOEXEC) < 0)
            return false;
    }
    sys::closeFrom(k.fdCount);
    return true;
}

// Reads the payload (path, argv, environment) into the keeper's block and points at its texts.
// 0, or the errno that says why it cannot be used.
int readPayload(Keeper& k, int fd)
{
    const std::size_t size = std::size_t(k.request.payloadBytes);
    std::size_t done = 0;
    while (done < size) {
        const long n = sys::call(SYS_pread64, fd, long(k.payload + done), long(size - done), long(done));
        if (n == -EINTR)
            continue;
        if (n < 0)
            return int(-n);
        if (n == 0)
            return EINVAL;
        done += std::size_t(n);
    }
    k.payload[size] = '\0';
    char* at = k.payload;
    char* const end = k.payload + size;
    const auto next = [&]() -> char* {
        if (at >= end)
            return nullptr;
        char* text = at;
        while (at < end && *at)
            ++at;
        if (at >= end)
            return nullptr; // not NUL-terminated within the payload
        ++at;
        return text;
    };
    k.path = next();
    if (!k.path || k.path[0] != '/')
        return EINVAL;
    for (std::uint32_t i = 0; i < k.request.argumentCount; ++i) {
        if (!(k.argv[i] = next()))
            return EINVAL;
    }
    k.argv[k.request.argumentCount] = nullptr;
    for (std::uint32_t i = 0; i < k.request.variableCount; ++i) {
        if (!(k.envp[i] = next()))
            return EINVAL;
    }
    k.envp[k.request.variableCount] = nullptr;
    return at == end ? 0 : EINVAL;
}

// Takes the request's payload and its working folder. 0, or the errno that says why the tool
// cannot start.
int takeRequest(Keeper& k)
{
    constexpr int payloadFd = 5;
    constexpr int folderFd = 6;
    int failure = readPayload(k, payloadFd);
    sys::close(payloadFd);
    if (failure == 0 && (k.request.flags & protocol::hasWorkingFolder) && sys::call(SYS_fchdir, folderFd) < 0)
        failure = ENOTDIR;
    sys::close(folderFd);
    return failure;
}

// Starts the tool with its output and error going into two new pipes, whose read ends it leaves
// in `reads`. The tool's process id, or -1 once the runner is told why it did not start.
int startTool(Keeper& k, int (&reads)[2])
{
    int output[2];
    int error[2];
    long made = sys::pipe2(output, O_CLOEXEC);
    if (made == 0) {
        made = sys::pipe2(error, O_CLOEXEC);
        if (made != 0) {
            sys::close(output[0]);
            sys::close(output[1]);
        }
    }
    if (made != 0) {
        writeRecord(protocol::reportFd, protocol::launchFailed, int(-made));
        return -1;
    }
    k.outputPipe = output[1];
    k.errorPipe = error[1];
    k.startError = 0;
    const long started = sys::clone(CLONE_VM | CLONE_VFORK | SIGCHLD, k.toolStack + sizeof k.toolStack, becomeTool, &k);
    const int tool = started < 0 ? -1 : int(started);
    const int cloneError = started < 0 ? int(-started) : 0;
    sys::close(output[1]);
    sys::close(error[1]);
    if (tool < 0 || k.startError != 0) {
        if (tool > 0) {
            int status = 0;
            while (sys::wait4(tool, &status, 0) == -EINTR) {}
        }
        sys::close(output[0]);
        sys::close(error[0]);
        writeRecord(protocol::reportFd, protocol::launchFailed, tool < 0 ? cloneError : k.startError);
        return -1;
    }
    reads[0] = output[0];
    reads[1] = error[0];
    return tool;
}

// Moves the tool's output into the runner's files until the tool exits or the runner stops it,
// then reports which.
void serveTool(pid_t self, int tool, Stream (&streams)[2])
{
#ifdef SYS_pidfd_open
    const long opened = sys::call(SYS_pidfd_open, tool, 0);
    const int toolExit = opened >= 0 ? int(opened) : -1;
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
        sys::ppoll(watched, toolExit >= 0 ? 4 : 3, toolExit >= 0 ? 1000 : 10);
        if (watched[0].revents != 0) {
            // A stop, or the runner is gone (the socket closed): either way the tree goes.
            std::int32_t graceMs = 0;
            if (sys::read(protocol::controlFd, &graceMs, sizeof graceMs) != long(sizeof graceMs) || graceMs < 0)
                graceMs = 0;
            for (Stream& stream : streams)
                stream.close();
            stopTree(self, tool, toolReaped, graceMs);
            writeRecord(protocol::reportFd, protocol::stopped, 0);
            return;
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
            writeRecord(protocol::reportFd, protocol::exited, toolStatus);
            return;
        }
    }
}

// A keeper: runs one tool and answers for it to the runner. Runs on its own stack in the
// supervisor's memory; see the notes at the top.
int keep(void* argument)
{
    Keeper& k = *static_cast<Keeper*>(argument);
    if (!placeDescriptors(k))
        return 0; // the report pipe closes unanswered: the supervisor could not do its work
    const pid_t self = sys::getpid();
    writeRecord(protocol::reportFd, protocol::accepted, self);
    if (const int failure = takeRequest(k)) {
        writeRecord(protocol::reportFd, protocol::launchFailed, failure);
        return 0;
    }
    // The nice value of the runner's thread. The supervisor runs at the program's own priority,
    // so a keeper lowers itself to whatever its run asks; without privilege it may not rise above
    // that, and a run asking for more runs at the program's priority.
    sys::call(SYS_setpriority, PRIO_PROCESS, 0, k.request.nice);
    sys::call(SYS_prctl, PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

    // A run called off before its tool started starts nothing.
    pollfd calledOff{protocol::controlFd, POLLIN, 0};
    if (sys::ppoll(&calledOff, 1, 0) > 0) {
        writeRecord(protocol::reportFd, protocol::stopped, 0);
        return 0;
    }
    int reads[2];
    const int tool = startTool(k, reads);
    if (tool < 0)
        return 0;
    // The tool holds its input now; its output reaches the files only through this keeper.
    sys::close(STDIN_FILENO);
    Stream streams[2] = {{reads[0], STDOUT_FILENO, 0, k.request.keepBytes, k.buffer, sizeof k.buffer},
                         {reads[1], STDERR_FILENO, 0, k.request.keepBytes, k.buffer, sizeof k.buffer}};
    for (Stream& stream : streams)
        sys::fcntl(stream.pipe, F_SETFL, sys::fcntl(stream.pipe, F_GETFL) | O_NONBLOCK);
    writeRecord(protocol::reportFd, protocol::started, tool);
    serveTool(self, tool, streams);
    return 0;
}

// The supervisor's side: the keepers it made and has not yet reaped, and blocks of the usual
// size kept for the next keepers (mapping a block anew and giving it back cost page faults, and
// a flush of every processor's view of the memory all keepers share).
Keeper* keepers = nullptr;
Keeper* spareBlocks = nullptr;
int spareCount = 0;
constexpr int spareMax = 32;
// A block's room for its state and payload, when the payload is of the usual size.
constexpr std::size_t usualDataBytes = 512 * 1024;

// A block for a keeper whose state and payload take `dataPages`, with a guard page and a stack
// above them; nothing when the system has no memory to give.
Keeper* takeBlock(std::size_t dataPages, std::size_t mapped, bool usual)
{
    if (usual && spareBlocks) {
        Keeper* block = spareBlocks;
        spareBlocks = block->next;
        --spareCount;
        return block;
    }
    void* block = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    ::mprotect(static_cast<char*>(block) + dataPages, pageSize(), PROT_NONE);
    return static_cast<Keeper*>(block);
}

void giveBack(Keeper* block, bool usual)
{
    if (usual && spareCount < spareMax) {
        block->next = spareBlocks;
        spareBlocks = block;
        ++spareCount;
        return;
    }
    ::munmap(block, block->mappedBytes);
}

std::size_t usualMappedBytes()
{
    const std::size_t page = pageSize();
    return (usualDataBytes + page - 1) / page * page + page + keeperStackBytes;
}

void closeAll(const int* fds, int count)
{
    for (int i = 0; i < count; ++i)
        ::close(fds[i]);
}

// The first bytes of /proc/self/`name` and how many there were (-1 when it could not be read):
// enough to tell whether it changed.
struct ProcText {
    char text[2048] = {};
    long length = -1;

    static ProcText read(const char* name)
    {
        ProcText here;
        char path[64] = "/proc/self/";
        std::size_t at = std::strlen(path);
        for (const char* c = name; *c && at + 1 < sizeof path; ++c)
            path[at++] = *c;
        path[at] = '\0';
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return here;
        long total = 0;
        for (;;) {
            // Past the buffer, only the length is kept: a longer text is a changed one too.
            char spill[512];
            const bool room = total < long(sizeof here.text);
            char* into = room ? here.text + total : spill;
            const std::size_t want = room ? sizeof here.text - std::size_t(total) : sizeof spill;
            const ssize_t n = ::read(fd, into, want);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                total = -1;
            if (n <= 0)
                break;
            total += n;
        }
        ::close(fd);
        here.length = total;
        return here;
    }

    bool operator==(const ProcText& other) const
    {
        const long kept = length < long(sizeof text) ? length : long(sizeof text);
        return length == other.length && (kept <= 0 || std::memcmp(text, other.text, std::size_t(kept)) == 0);
    }
};

// The scheduling attributes of the kernel's sched_getattr, as far as its first extension: the
// utilisation clamp where the kernel has one (zero where it has none).
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
    std::uint32_t utilisationMin;
    std::uint32_t utilisationMax;

    bool operator==(const SchedulingAttributes&) const = default;
};

// What every keeper, and so every tool, inherits from the supervisor unless its run asks
// otherwise: the supervisor's nice value, scheduling and utilisation clamp, processors, I/O
// priority, resource limits, OOM score and core-dump filter, its control group and its
// session's scheduling group. A tool may change some of them from outside (renice, prlimit or
// clamp its keeper's parent with sched_setattr, move it into a control group that allows two
// processes, as any process of the same user may where it can write a group's cgroup.procs, or
// set its own autogroup's nice value, which is the supervisor's): then they are no longer the
// program's, and would pass to every later run.
struct Inherited {
    int nice = 0;
    int policy = 0;
    int priority = 0;
    bool hasAttributes = false;
    SchedulingAttributes attributes{};
    long ioPriority = 0;
    bool hasProcessors = false;
    cpu_set_t processors{};
    rlimit limits[RLIM_NLIMITS]{};
    ProcText oomScore;
    ProcText coreDumpFilter;
    ProcText controlGroup;
    ProcText schedulingGroup;

    static Inherited now()
    {
        Inherited here;
        errno = 0;
        here.nice = ::getpriority(PRIO_PROCESS, 0);
        if (errno != 0)
            here.nice = INT_MIN;
        here.policy = ::sched_getscheduler(0);
        sched_param parameters{};
        here.priority = ::sched_getparam(0, &parameters) == 0 ? parameters.sched_priority : -1;
#ifdef SYS_sched_getattr
        here.hasAttributes = ::syscall(SYS_sched_getattr, 0, &here.attributes, sizeof here.attributes, 0) == 0;
#endif
#ifdef SYS_ioprio_get
        here.ioPriority = ::syscall(SYS_ioprio_get, 1 /* IOPRIO_WHO_PROCESS */, 0);
#endif
        here.hasProcessors = ::sched_getaffinity(0, sizeof here.processors, &here.processors) == 0;
        for (int resource = 0; resource < RLIM_NLIMITS; ++resource) {
            if (::getrlimit(static_cast<__rlimit_resource_t>(resource), &here.limits[resource]) != 0)
                here.limits[resource] = rlimit{0, 0};
        }
        here.oomScore = ProcText::read("oom_score_adj");
        here.coreDumpFilter = ProcText::read("coredump_filter");
        here.controlGroup = ProcText::read("cgroup");
        here.schedulingGroup = ProcText::read("autogroup");
        return here;
    }

    bool operator==(const Inherited& other) const
    {
        if (nice != other.nice || policy != other.policy || priority != other.priority || ioPriority != other.ioPriority
            || hasAttributes != other.hasAttributes || (hasAttributes && !(attributes == other.attributes))
            || hasProcessors != other.hasProcessors || (hasProcessors && !CPU_EQUAL(&processors, &other.processors)))
            return false;
        for (int resource = 0; resource < RLIM_NLIMITS; ++resource) {
            if (limits[resource].rlim_cur != other.limits[resource].rlim_cur
                || limits[resource].rlim_max != other.limits[resource].rlim_max)
                return false;
        }
        return oomScore == other.oomScore && coreDumpFilter == other.coreDumpFilter
            && controlGroup == other.controlGroup && schedulingGroup == other.schedulingGroup;
    }
};

// As the supervisor started: what the program gave it.
Inherited started;

// The nice value of the scheduling group the calling process is in ("/autogroup-12 nice 5"),
// in `nice`; false where the kernel keeps no such groups.
bool schedulingGroupNice(int& nice)
{
    const ProcText group = ProcText::read("autogroup");
    if (group.length <= 0 || group.length >= long(sizeof group.text))
        return false;
    const char* at = std::strstr(group.text, " nice ");
    if (!at)
        return false;
    at += std::strlen(" nice ");
    const bool negative = *at == '-';
    if (negative)
        ++at;
    const char* end = nullptr;
    const long value = parseNumber(at, &end);
    if (end == at || value > 20)
        return false;
    nice = int(negative ? -value : value);
    return true;
}

// Leaves the program's session for one of its own, with a scheduling group of its own that
// weighs as the program's does. The kernel lets a group's nice value be set only so often (a
// tenth of a second apart, among all processes): a few tries, then the group keeps the kernel's
// default.
void leaveTheProgramsSession()
{
    int programs = 0;
    const bool grouped = schedulingGroupNice(programs);
    if (::setsid() < 0 || !grouped)
        return;
    for (int attempt = 0; attempt < 4; ++attempt) {
        int own = 0;
        if (!schedulingGroupNice(own) || own == programs)
            return;
        if (attempt > 0)
            sys::sleepMs(110);
        const int fd = ::open("/proc/self/autogroup", O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        char text[16];
        const int length = std::snprintf(text, sizeof text, "%d", programs);
        const bool written = ::write(fd, text, std::size_t(length)) == length;
        const int error = errno;
        ::close(fd);
        if (!written && error != EAGAIN)
            return;
    }
}

// Makes a keeper for one received request, or answers it with the reason it cannot.
void serve(const protocol::Request& request, const int* fds, int fdCount)
{
    // Changed from outside since it started: every run made now would take the change over, and
    // an ordinary user can never undo some of it (a lowered priority, a lowered hard limit). The
    // supervisor ends instead, saying so to the request in hand, and the runner starts a fresh
    // one from the program for it. Keepers already made go on. The request socket goes first, so
    // that the runs whose requests wait in it find it hung up once their requests are dropped with
    // it: they too know this supervisor is going rather than refusing them, however long the exit
    // itself takes.
    if (!(Inherited::now() == started)) {
        ::close(protocol::requestFd);
        if (fdCount > protocol::report)
            writeRecord(fds[protocol::report], protocol::ending, 0);
        ::_exit(0);
    }

    const int expected = (request.flags & protocol::hasWorkingFolder) ? protocol::requestDescriptorsMax
                                                                      : protocol::requestDescriptorsMax - 1;
    if (fdCount != expected) {
        // Not a request of this protocol: unanswered, the runner learns the supervisor failed.
        closeAll(fds, fdCount);
        return;
    }
    const int report = fds[protocol::report];
    const std::uint64_t texts = std::uint64_t(request.argumentCount) + request.variableCount;
    if (request.payloadBytes > protocol::payloadBytesMax || texts >= request.payloadBytes || request.keepBytes < 0) {
        writeRecord(report, protocol::launchFailed, EINVAL);
        closeAll(fds, fdCount);
        return;
    }
    // The keeper's block: its state, the payload and its pointers, a guard page, its stack.
    const std::size_t page = pageSize();
    const std::size_t data = sizeof(Keeper) + std::size_t(request.payloadBytes) + 1 + 2 * alignof(char*)
        + (std::size_t(texts) + 2) * sizeof(char*);
    const bool usual = data <= usualDataBytes;
    const std::size_t dataPages = ((usual ? usualDataBytes : data) + page - 1) / page * page;
    const std::size_t mapped = dataPages + page + keeperStackBytes;
    Keeper* const block = takeBlock(dataPages, mapped, usual);
    if (!block) {
        writeRecord(report, protocol::launchFailed, ENOMEM);
        closeAll(fds, fdCount);
        return;
    }
    char* const base = reinterpret_cast<char*>(block);
    Keeper* k = new (block) Keeper;
    k->mappedBytes = mapped;
    k->request = request;
    k->fdCount = fdCount;
    for (int i = 0; i < fdCount; ++i)
        k->fds[i] = fds[i];
    char* pointers = base + sizeof(Keeper);
    pointers += (alignof(char*) - reinterpret_cast<std::uintptr_t>(pointers) % alignof(char*)) % alignof(char*);
    k->argv = reinterpret_cast<char**>(pointers);
    k->envp = k->argv + request.argumentCount + 1;
    k->payload = reinterpret_cast<char*>(k->envp + request.variableCount + 1);

    const long made = sys::clone(CLONE_VM | SIGCHLD, base + mapped, keep, k);
    const int pid = made < 0 ? -1 : int(made);
    if (pid < 0) {
        writeRecord(report, protocol::launchFailed, int(-made));
        closeAll(fds, fdCount);
        giveBack(k, usual);
        return;
    }
    // The keeper took its own copies of the descriptors.
    closeAll(fds, fdCount);
    k->pid = pid;
    k->next = keepers;
    keepers = k;
}

// Gives back the memory of a keeper that has been collected.
void forget(pid_t pid)
{
    for (Keeper** at = &keepers; *at; at = &(*at)->next) {
        if ((*at)->pid == pid) {
            Keeper* gone = *at;
            *at = gone->next;
            giveBack(gone, gone->mappedBytes == usualMappedBytes());
            return;
        }
    }
}

// Reaps the keepers that have ended and gives back their memory.
void reapKeepers()
{
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0) {
            if (pid < 0 && errno == EINTR)
                continue;
            return;
        }
        forget(pid);
    }
}

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) >= 0;
}

bool isRequestSocket(int fd)
{
    int type = 0;
    socklen_t size = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
}

} // namespace

int main(int argc, char** argv)
{
    // Only the runner starts this program: with the protocol's token and its request socket.
    if (argc != 2 || std::strcmp(argv[1], protocol::token) != 0 || !isOpen(STDIN_FILENO) || !isOpen(STDOUT_FILENO)
        || !isOpen(STDERR_FILENO) || !isRequestSocket(protocol::requestFd))
        return protocol::refusedStatus;
    ::fcntl(protocol::requestFd, F_SETFD, FD_CLOEXEC);
    sys::closeFrom(protocol::requestFd + 1);

    // Room for the descriptors of every run at once, whatever limit the runner had when it
    // started this program: each tool gets the limit its own run asks for.
    rlimit openFiles{};
    if (::getrlimit(RLIMIT_NOFILE, &openFiles) == 0 && openFiles.rlim_cur < openFiles.rlim_max) {
        openFiles.rlim_cur = openFiles.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &openFiles);
    }

    // Ignore what would end the supervisor or a keeper before it has ended its tree; a signal
    // meant for everything the program started reaches each tool through its stop instead.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    const int ignored[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGTTIN, SIGTTOU};
    for (const int signal : ignored)
        ::sigaction(signal, &ignore, nullptr);

    // No tool of the same user may attach to the supervisor or its keepers (whose memory it is)
    // or write their /proc files: undumpable, they are root's.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);

    leaveTheProgramsSession();

    started = Inherited::now();

    // Keepers that end are noticed as they end, and reaped.
    sigset_t childSignals;
    sigemptyset(&childSignals);
    sigaddset(&childSignals, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &childSignals, nullptr);
    const int ended = ::signalfd(-1, &childSignals, SFD_CLOEXEC | SFD_NONBLOCK);

    for (;;) {
        pollfd watched[2] = {{protocol::requestFd, POLLIN, 0}, {ended, POLLIN, 0}};
        if (::poll(watched, ended >= 0 ? 2 : 1, ended >= 0 ? -1 : 100) < 0 && errno != EINTR)
            ::_exit(0);
        if (ended >= 0 && watched[1].revents != 0) {
            signalfd_siginfo info[8];
            while (::read(ended, info, sizeof info) > 0) {}
        }
        reapKeepers();
        if (watched[0].revents == 0)
            continue;

        protocol::Request request{};
        iovec part{&request, sizeof request};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * protocol::requestDescriptorsMax)];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(protocol::requestFd, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            // The runner has gone. Its runs are over, or their keepers are stopping them now that
            // their control sockets have closed: the supervisor collects them as they end, so that
            // what they and their tools cost is counted as the runner's, and leaves without the C
            // library's exit work, whose buffers live in the memory keepers share.
            while (keepers) {
                int status = 0;
                const pid_t pid = ::waitpid(-1, &status, 0);
                if (pid < 0 && errno == EINTR)
                    continue;
                if (pid < 0)
                    break;
                forget(pid);
            }
            ::_exit(0);
        }
        int fds[protocol::requestDescriptorsMax + 1];
        int fdCount = 0;
        bool tooMany = (message.msg_flags & MSG_CTRUNC) != 0;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            const int count = int((header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            const int* received = reinterpret_cast<const int*>(CMSG_DATA(header));
            for (int i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, received + i, sizeof fd);
                if (fdCount < protocol::requestDescriptorsMax)
                    fds[fdCount++] = fd;
                else {
                    ::close(fd);
                    tooMany = true;
                }
            }
        }
        if (got != ssize_t(sizeof request) || tooMany || (message.msg_flags & MSG_TRUNC)) {
            closeAll(fds, fdCount);
            continue;
        }
        serve(request, fds, fdCount);
    }
}
