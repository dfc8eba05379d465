#include "Tools/ToolSupervisor.h"

#include "Platform/ThreadPriority.h"
#include "Tools/ToolSupervisorProtocol.h"
#include "Tools/TrustedPath.h"
#include "Support/CoreStrings.h"
#include "Support/PathCodec.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plenwick {

namespace {

namespace protocol = toolsupervisor;

using Clock = std::chrono::steady_clock;

// A run asks a supervisor that dropped it unanswered (one that died meanwhile, say) again, this
// many times in all, before it gives up on the supervisor.
constexpr int sendingsMax = 3;

// How long a supervisor may take to hand a run to a keeper. One that serves does so in a moment,
// a busy machine's included (a few system calls); one that does not by then (stopped, or
// otherwise not answering) is ended, and the run goes to a fresh one.
constexpr auto takeBound = std::chrono::seconds(2);

[[noreturn]] void throwErrno(int error, const char* what)
{
    throw std::system_error(error, std::generic_category(), what);
}

[[noreturn]] void throwSupervisorError(int error)
{
    throw std::system_error(error, ToolSupervisor::category(), "could not start the tool supervisor");
}

class SupervisorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "tool supervisor"; }
    std::string message(int) const override { return ToolSupervisor::missingSentence().toStdString(); }
};

// Moves a descriptor to `lowest` or above, close-on-exec.
int atOrAbove(int fd, int lowest)
{
    if (fd < 0 || fd >= lowest)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string runningExecutableFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || size_t(n) >= path.size())
        return {};
    path.resize(size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Errors of posix_spawn that concern what was asked of the program started, not the program:
// the system short of memory or processes.
bool concernsTheRequest(int error)
{
    return error == E2BIG || error == ENOMEM || error == EAGAIN;
}

// Waits up to `interval` for `fd` to be ready for `events`; sleeps instead when it cannot be
// watched.
void awaitReady(int fd, short events, std::chrono::milliseconds interval)
{
    pollfd entry{fd, events, 0};
    if (fd < 0 || (::poll(&entry, 1, int(interval.count())) < 0 && errno != EINTR)) {
        const timespec t{time_t(interval.count() / 1000), long(interval.count() % 1000) * 1'000'000};
        ::nanosleep(&t, nullptr);
    }
}

// Whether the other end of the socket `fd` has gone.
bool hungUp(int fd)
{
    pollfd entry{fd, POLLRDHUP, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

int openProcess(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Whether the process `pid` is stopped (by a signal, or under a tracer): its state in
// /proc/<pid>/stat, read after the name it holds in brackets, which may hold anything.
bool isStopped(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    ssize_t n;
    do {
        n = ::read(fd, text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    const char* close = std::strrchr(text, ')');
    return close && close[1] == ' ' && (close[2] == 'T' || close[2] == 't');
}

// The calling thread's nice value (Linux keeps one per thread), which the tools it runs take.
int threadNice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
    return errno == 0 ? nice : 0;
}

// This program's umask, which the tools it runs take: read from the process's status, since
// umask() would change it for every thread while reading it. Nothing when the system does not
// say (the supervisor's own then holds).
std::optional<std::uint32_t> fileModeMask()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[4096];
    size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text + got, sizeof text - 1 - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
        if (got == sizeof text - 1)
            break;
    }
    ::close(fd);
    text[got] = '\0';
    const char* at = std::strstr(text, "\nUmask:");
    if (!at)
        return std::nullopt;
    at += std::strlen("\nUmask:");
    while (*at == ' ' || *at == '\t')
        ++at;
    std::uint32_t mask = 0;
    const char* digits = at;
    for (; *at >= '0' && *at <= '7'; ++at)
        mask = mask * 8 + std::uint32_t(*at - '0');
    if (at == digits || *at != '\n' || mask > 0777)
        return std::nullopt;
    return mask;
}

// The tool's path, argv and environment as the request's payload: a memory file the keeper reads.
int writePayload(const ToolSupervisor::Spawn& spawn, std::uint32_t& argumentCount, std::uint32_t& variableCount,
                 std::uint64_t& bytes)
{
    std::string payload(spawn.path);
    payload.push_back('\0');
    argumentCount = 0;
    for (char* const* a = spawn.argv; a && *a; ++a, ++argumentCount)
        payload.append(*a).push_back('\0');
    variableCount = 0;
    for (char* const* e = spawn.envp; e && *e; ++e, ++variableCount)
        payload.append(*e).push_back('\0');
    if (payload.size() > protocol::payloadBytesMax)
        throwErrno(E2BIG, "could not start the tool");
    const int fd = ::memfd_create("plenwick-tool-run", MFD_CLOEXEC);
    if (fd < 0)
        throwErrno(errno, "could not start the tool");
    for (size_t done = 0; done < payload.size();) {
        const ssize_t n = ::write(fd, payload.data() + done, payload.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            throwErrno(error, "could not start the tool");
        }
        done += size_t(n);
    }
    bytes = payload.size();
    return fd;
}

} // namespace

const std::error_category& ToolSupervisor::category()
{
    static const SupervisorCategory instance;
    return instance;
}

QString ToolSupervisor::missingSentence()
{
    return CoreStrings::localized(QStringLiteral(
        "Plenwick could not start its helper for running tools (plenwick-tool-supervisor). Reinstall Plenwick."));
}

std::optional<std::string> ToolSupervisor::supervisorFor(const std::string& programFolder)
{
    // Nothing else takes part, no variable of the environment and no folder written into the
    // program when it was built: nothing may point the engine at another program to run every
    // tool through. A build tree's programs stand beside their supervisor already.
    if (programFolder.empty() || programFolder.front() != '/')
        return std::nullopt;
    const std::string name = PLENWICK_TOOL_SUPERVISOR_NAME;
    const std::string candidates[] = {
        programFolder + '/' + name,
        programFolder + '/' + PLENWICK_TOOL_SUPERVISOR_INSTALLED + '/' + name,
    };
    for (const std::string& candidate : candidates) {
        const QByteArray path =
            QFile::encodeName(QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(candidate))));
        if (TrustedPath::program(path).isTrusted())
            return path.toStdString();
    }
    return std::nullopt;
}

QString ToolSupervisor::expectedPath()
{
    return QString::fromStdString(runningExecutableFolder() + '/' + PLENWICK_TOOL_SUPERVISOR_NAME);
}

const std::optional<std::string>& ToolSupervisor::installedSupervisor()
{
    static const std::optional<std::string> found = supervisorFor(runningExecutableFolder());
    return found;
}

ToolSupervisor::ToolSupervisor(QString program) : m_program(std::move(program)) {}

ToolSupervisor::~ToolSupervisor()
{
    const std::lock_guard lock(m_lock);
    retire(false);
}

QByteArray ToolSupervisor::trustedProgram() const
{
    // Asked again at every start: the program or a folder above it may have changed hands, or
    // been opened to others, since it was found.
    QByteArray program;
    if (m_program.isEmpty()) {
        if (const std::optional<std::string>& installed = installedSupervisor())
            program = QByteArray::fromStdString(*installed);
    } else {
        program = PathCodec::encode(m_program);
    }
    if (program.isEmpty() || !TrustedPath::program(program).isTrusted())
        return {};
    return program;
}

bool ToolSupervisor::available() const
{
    return !trustedProgram().isEmpty();
}

void ToolSupervisor::launch()
{
    QByteArray program = trustedProgram();
    if (program.isEmpty())
        throwSupervisorError(ENOENT);

    // Every end is kept above the supervisor's fixed descriptors, so putting those in place
    // overwrites none of them.
    constexpr int firstFree = protocol::requestFd + 1;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        throwErrno(errno, "could not start the tool supervisor");
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int* fd : {&pair[0], &pair[1], &null})
        *fd = atOrAbove(*fd, firstFree);
    const auto closeAll = [&] {
        for (int* fd : {&pair[0], &pair[1], &null})
            closeFd(*fd);
    };
    if (pair[0] < 0 || pair[1] < 0 || null < 0) {
        const int error = errno;
        closeAll();
        throwErrno(error, "could not start the tool supervisor");
    }

    // The supervisor gets the null device as 0-2, its request socket, and nothing else; every
    // signal at its default and none blocked, whatever this program set up for itself; and no
    // environment: each tool brings its own.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        closeAll();
        throwErrno(ENOMEM, "could not start the tool supervisor");
    }
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        closeAll();
        throwErrno(ENOMEM, "could not start the tool supervisor");
    }
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    int error = 0;
    for (const int target : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (error == 0)
            error = ::posix_spawn_file_actions_adddup2(&actions, null, target);
    }
    if (error == 0)
        error = ::posix_spawn_file_actions_adddup2(&actions, pair[1], protocol::requestFd);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // A descriptor some library opened without close-on-exec never reaches the supervisor.
    if (error == 0)
        error = ::posix_spawn_file_actions_addclosefrom_np(&actions, firstFree);
#endif
    if (error == 0)
        error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (error == 0)
        error = ::posix_spawnattr_setsigdefault(&attributes, &all);
    if (error == 0)
        error = ::posix_spawnattr_setsigmask(&attributes, &none);
    char* arguments[] = {program.data(), const_cast<char*>(protocol::token), nullptr};
    char* environment[] = {nullptr};
    pid_t pid = -1;
    // At the program's own priority, not the starting thread's: the supervisor serves every later
    // run, and a keeper may lower itself to what its run asks but not rise above the supervisor.
    if (error == 0)
        ThreadPriority::atProgramPriority(
            [&] { error = ::posix_spawn(&pid, program.constData(), &actions, &attributes, arguments, environment); });
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    closeFd(pair[1]);
    closeFd(null);
    if (error != 0) {
        closeFd(pair[0]);
        if (concernsTheRequest(error))
            throwErrno(error, "could not start the tool supervisor");
        throwSupervisorError(error);
    }
    m_process = pid;
    m_owner = ::getpid();
    m_socket = pair[0];
    m_processExit = openProcess(pid);
    ++m_generation;
}

bool ToolSupervisor::hasExited()
{
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_process, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // ECHILD: collected already, where this program lets the system collect its children.
    return r == m_process || r < 0;
}

void ToolSupervisor::retire(bool kill)
{
    if (m_process > 0 && m_owner == ::getpid()) {
        if (kill)
            ::kill(m_process, SIGKILL); // ours and not yet collected: its number is still its own
        closeFd(m_socket);
        // It exits as soon as it sees its socket close; one that cannot is not waited on forever.
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (!hasExited()) {
            if (Clock::now() >= deadline) {
                ::kill(m_process, SIGKILL);
                int status = 0;
                while (::waitpid(m_process, &status, 0) < 0 && errno == EINTR) {}
                break;
            }
            awaitReady(m_processExit, POLLIN, std::chrono::milliseconds(20));
        }
    }
    // A fork's child leaves its parent's supervisor to its parent.
    closeFd(m_socket);
    closeFd(m_processExit);
    m_process = -1;
}

std::optional<std::uint64_t> ToolSupervisor::send(const void* request, std::size_t size, const int* fds, int fdCount)
{
    const std::lock_guard lock(m_lock);
    if (m_process > 0 && m_owner != ::getpid())
        retire(false);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_process <= 0)
            launch();
        iovec part{const_cast<void*>(request), size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * protocol::requestDescriptorsMax)] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * size_t(fdCount));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * size_t(fdCount));
        std::memcpy(CMSG_DATA(header), fds, sizeof(int) * size_t(fdCount));
        ssize_t n;
        do {
            n = ::sendmsg(m_socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n == ssize_t(size))
            return m_generation;
        // Its queue is full: the run tries again while it waits, within its time limit.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return std::nullopt;
        if (n >= 0 || (errno != EPIPE && errno != ECONNRESET && errno != ENOTCONN && errno != ECONNREFUSED))
            throwErrno(n < 0 ? errno : EIO, "could not start the tool");
        // The supervisor has gone: a new one takes the request.
        retire(false);
    }
    throwSupervisorError(EPIPE);
}

ToolSupervisor::Lost ToolSupervisor::dropped(std::uint64_t generation, bool saidItEnds)
{
    const std::lock_guard lock(m_lock);
    if (generation != m_generation || m_process <= 0)
        return Lost::askAgain;
    if (saidItEnds) {
        retire(false);
        return Lost::askAgain;
    }
    // A supervisor that ends lets go of its request socket before the requests it held (it closes
    // it first; killed, the system closes its descriptors in order, the socket's first), so the
    // socket has hung up by the time a run sees its request dropped, however long the exit itself
    // then takes (on a busy machine, longer than any moment waited for here). One that is there
    // and dropped a request keeps the socket.
    const auto deadline = Clock::now() + std::chrono::milliseconds(200);
    for (;;) {
        if (hasExited()) {
            m_process = -1; // collected
            break;
        }
        if (hungUp(m_socket))
            break;
        if (Clock::now() >= deadline)
            return Lost::refused;
        awaitReady(m_processExit, POLLIN, std::chrono::milliseconds(20));
    }
    retire(false);
    return Lost::askAgain;
}

void ToolSupervisor::endUnanswering(std::uint64_t generation)
{
    const std::lock_guard lock(m_lock);
    if (generation == m_generation && m_process > 0)
        retire(true);
}

ToolSupervisor::Run ToolSupervisor::start(const Spawn& spawn)
{
    if (!available())
        throwSupervisorError(ENOENT);
    return Run(shared_from_this(), spawn);
}

ToolSupervisor::Run::Run(std::shared_ptr<ToolSupervisor> supervisor, const Spawn& spawn)
    : m_supervisor(std::move(supervisor)), m_input(spawn.standardInput), m_output(spawn.standardOutput),
      m_error(spawn.standardError), m_keepBytes(spawn.keepBytes < 0 ? 0 : spawn.keepBytes), m_nice(threadNice()),
      m_fileModeMask(fileModeMask())
{
    // What a program started from here now would inherit; the supervisor may have started long
    // before, from another thread.
    rlimit openFiles{};
    if (::getrlimit(RLIMIT_NOFILE, &openFiles) == 0)
        m_openFiles = openFiles;
    try {
        m_payload = writePayload(spawn, m_argumentCount, m_variableCount, m_payloadBytes);
        // The tool starts where this program stands now, as a program it started itself would.
        m_folder = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        trySend();
    } catch (...) {
        m_finished = true;
        closeRun();
        closeRequest();
        throw;
    }
}

ToolSupervisor::Run::Run(Run&& other) noexcept
    : m_supervisor(std::move(other.m_supervisor)), m_input(other.m_input), m_output(other.m_output),
      m_error(other.m_error), m_payload(std::exchange(other.m_payload, -1)),
      m_folder(std::exchange(other.m_folder, -1)), m_argumentCount(other.m_argumentCount),
      m_variableCount(other.m_variableCount), m_payloadBytes(other.m_payloadBytes), m_keepBytes(other.m_keepBytes),
      m_nice(other.m_nice), m_fileModeMask(other.m_fileModeMask), m_openFiles(other.m_openFiles),
      m_control(std::exchange(other.m_control, -1)), m_report(std::exchange(other.m_report, -1)),
      m_keeperExit(std::exchange(other.m_keeperExit, -1)), m_keeper(other.m_keeper), m_sentTo(other.m_sentTo),
      m_sentAt(other.m_sentAt), m_sendings(other.m_sendings), m_sent(other.m_sent), m_accepted(other.m_accepted),
      m_started(other.m_started), m_endedUnanswering(other.m_endedUnanswering),
      m_finished(std::exchange(other.m_finished, true)), m_endUnseen(other.m_endUnseen),
      m_waitStatus(other.m_waitStatus)
{
}

ToolSupervisor::Run::~Run()
{
    if (!m_finished && m_supervisor) {
        try {
            stop(std::chrono::milliseconds(0));
        } catch (...) {
        }
    }
    closeRun();
    closeRequest();
}

void ToolSupervisor::Run::closeRun()
{
    closeFd(m_control);
    closeFd(m_report);
    closeFd(m_keeperExit);
}

void ToolSupervisor::Run::closeRequest()
{
    closeFd(m_payload);
    closeFd(m_folder);
}

bool ToolSupervisor::Run::trySend()
{
    if (m_sent)
        return true;
    if (m_sendings >= sendingsMax)
        throwSupervisorError(EPROTO);
    // A control socket and a report pipe for each sending: a request the supervisor dropped
    // took the earlier ones with it.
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
    ::fcntl(report[0], F_SETFL, ::fcntl(report[0], F_GETFL) | O_NONBLOCK);
    protocol::Request request{};
    request.argumentCount = m_argumentCount;
    request.variableCount = m_variableCount;
    request.payloadBytes = m_payloadBytes;
    request.keepBytes = m_keepBytes;
    request.nice = m_nice;
    request.flags = m_folder >= 0 ? protocol::hasWorkingFolder : 0;
    if (m_fileModeMask) {
        request.flags |= protocol::hasFileModeMask;
        request.fileModeMask = *m_fileModeMask;
    }
    if (m_openFiles) {
        request.flags |= protocol::hasOpenFileLimit;
        request.openFilesSoft = std::uint64_t(m_openFiles->rlim_cur);
        request.openFilesHard = std::uint64_t(m_openFiles->rlim_max);
    }
    int fds[protocol::requestDescriptorsMax];
    fds[protocol::toolInput] = m_input;
    fds[protocol::toolOutput] = m_output;
    fds[protocol::toolError] = m_error;
    fds[protocol::control] = control[1];
    fds[protocol::report] = report[1];
    fds[protocol::payload] = m_payload;
    fds[protocol::workingFolder] = m_folder;
    std::optional<std::uint64_t> generation;
    try {
        generation =
            m_supervisor->send(&request, sizeof request, fds,
                               m_folder >= 0 ? protocol::requestDescriptorsMax : protocol::requestDescriptorsMax - 1);
    } catch (...) {
        for (const int fd : {control[0], control[1], report[0], report[1]})
            ::close(fd);
        throw;
    }
    // The keeper, or the supervisor until it makes one, holds the other ends now.
    ::close(control[1]);
    ::close(report[1]);
    if (!generation) {
        ::close(control[0]);
        ::close(report[0]);
        return false;
    }
    m_control = control[0];
    m_report = report[0];
    m_sentTo = *generation;
    m_sentAt = Clock::now();
    m_endedUnanswering = false;
    m_sent = true;
    ++m_sendings;
    return true;
}

bool ToolSupervisor::Run::readRecords()
{
    for (;;) {
        protocol::Record records[8];
        const ssize_t got = ::read(m_report, records, sizeof records);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (m_accepted || m_endedUnanswering || Clock::now() - m_sentAt < takeBound)
                return true;
            // Not taken yet, and a supervisor that serves would have: it is ended, which drops
            // the run's request with it unless a keeper has it already (that one says so next),
            // and the run goes to a fresh supervisor as one a dead supervisor never took.
            m_endedUnanswering = true;
            m_supervisor->endUnanswering(m_sentTo);
            continue;
        }
        if (got < 0) {
            const int error = errno;
            m_finished = true;
            throwErrno(error, "could not collect the tool's exit status");
        }
        if (got == 0) {
            if (!m_accepted) {
                // The supervisor dropped the request without a word: asked again of a new one
                // when it has gone, a failure of the supervisor when it is there.
                closeRun();
                m_sent = false;
                if (m_supervisor->dropped(m_sentTo, false) == Lost::askAgain)
                    return true;
                m_finished = true;
                throwSupervisorError(EPROTO);
            }
            m_finished = true;
            // The keeper broke off before the tool ran; or after, and its exit status went with it.
            if (!m_started)
                throwSupervisorError(EPROTO);
            throwErrno(EIO, "could not collect the tool's exit status");
        }
        for (ssize_t i = 0; i < got / ssize_t(sizeof(protocol::Record)); ++i) {
            const protocol::Record& record = records[i];
            switch (record.kind) {
            case protocol::accepted:
                m_accepted = true;
                m_keeper = pid_t(record.value);
                closeRequest(); // the keeper holds its own copies
                break;
            case protocol::started:
                m_started = true;
                break;
            case protocol::ending:
                if (m_accepted) {
                    m_finished = true;
                    throwErrno(EIO, "could not collect the tool's exit status");
                }
                // The supervisor ends rather than serve this request (it was changed from
                // outside): a fresh one is asked.
                closeRun();
                m_sent = false;
                m_supervisor->dropped(m_sentTo, true);
                return true;
            case protocol::launchFailed:
                m_finished = true;
                throwErrno(record.value, "could not start the tool");
            case protocol::exited:
                m_finished = true;
                m_waitStatus = record.value;
                return false;
            case protocol::stopped:
            default:
                // Nothing this run asked for.
                m_finished = true;
                throwErrno(EIO, "could not collect the tool's exit status");
            }
        }
    }
}

bool ToolSupervisor::Run::running()
{
    if (m_finished)
        return false;
    if (!m_sent && !trySend())
        return true;
    return readRecords();
}

void ToolSupervisor::Run::awaitExit(std::chrono::milliseconds interval) const
{
    if (m_finished)
        return;
    // Not yet handed over: the supervisor's queue was full, or it had to be started anew.
    awaitReady(m_sent ? m_report : -1, POLLIN, interval);
}

void ToolSupervisor::Run::stop(std::chrono::milliseconds grace)
{
    if (m_finished || !m_sent) {
        // Never handed over: nothing was started.
        m_finished = true;
        closeRun();
        return;
    }
    const auto settled = [&] {
        try {
            readRecords();
        } catch (const std::system_error&) {
            m_finished = true;
        }
        if (!m_sent)
            m_finished = true; // dropped unanswered: nothing was started
        return m_finished;
    };
    if (settled()) {
        closeRun();
        return;
    }
    // Asked whether or not the keeper has the request yet: one that sees it before the start
    // starts nothing.
    const std::int32_t graceMs = std::int32_t(grace.count());
    ssize_t n;
    do {
        n = ::send(m_control, &graceMs, sizeof graceMs, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);

    const auto waitUntil = [&](Clock::time_point deadline, bool untilAccepted,
                               const std::function<void()>& meanwhile = {}) {
        while (!settled() && !(untilAccepted && m_accepted)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return;
            if (meanwhile)
                meanwhile();
            awaitReady(m_report, POLLIN, std::min(left, std::chrono::milliseconds(20)));
        }
    };
    if (!m_accepted) {
        // The supervisor has had its chance once the grace period is over.
        waitUntil(Clock::now() + grace, true);
        if (!m_finished && !m_accepted) {
            m_supervisor->endUnanswering(m_sentTo);
            m_finished = true;
            closeRun();
            return;
        }
    }
    // A keeper stopped from outside (a tool may stop its own keeper, as a process of the user's
    // may stop another) saw nothing of its tool meanwhile: went on, it ends the tool's tree as
    // asked, but what the tool did before is not known. It is looked for all through the wait,
    // not once: a tool may stop it in the very moment the stop is asked, or as the stop's signal
    // reaches it, and a keeper left stopped ends nothing of the tree.
    const auto goOnIfStopped = [&] {
        if (isStopped(m_keeper)) {
            m_endUnseen = true;
            signalKeeper(SIGCONT);
        }
    };
    // The grace period, then as long as killing the rest takes.
    waitUntil(Clock::now() + grace + std::chrono::seconds(5), false, goOnIfStopped);
    if (!m_finished) {
        // A keeper that cannot finish (a process stuck in the kernel, or stopped again) is not
        // waited on forever; it never said how its tool ended.
        m_endUnseen = true;
        signalKeeper(SIGKILL);
        waitUntil(Clock::now() + std::chrono::seconds(1), false);
        m_finished = true;
    }
    closeRun();
}

void ToolSupervisor::Run::signalKeeper(int signal)
{
    // While its report pipe is open it lives, so the handle opened meanwhile is its own.
    if (m_keeperExit < 0)
        m_keeperExit = openProcess(m_keeper);
    pollfd entry{m_report, POLLIN, 0};
    if (::poll(&entry, 1, 0) < 0 || (entry.revents & POLLHUP))
        return;
#ifdef SYS_pidfd_send_signal
    if (m_keeperExit < 0 || ::syscall(SYS_pidfd_send_signal, m_keeperExit, signal, nullptr, 0) != 0)
#endif
        ::kill(m_keeper, signal);
}

} // namespace plenwick
