#include "Platform/ToolSupervisor.h"

#include "Platform/ToolSupervisorProtocol.h"
#include "Platform/TrustedPath.h"
#include "Support/CoreStrings.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plenwick {

namespace {

namespace protocol = toolsupervisor;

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
// a tool's argument list or environment too large, or the system short of memory or processes.
bool concernsTheRequest(int error)
{
    return error == E2BIG || error == ENOMEM || error == EAGAIN;
}

} // namespace

const std::error_category& ToolSupervisor::category()
{
    static const SupervisorCategory instance;
    return instance;
}

QString ToolSupervisor::missingSentence()
{
    return CoreStrings::localized(
        QStringLiteral("Plenwick could not start its helper for running tools (plenwick-tool-supervisor). Reinstall Plenwick."));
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
        const QByteArray path = QFile::encodeName(QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(candidate))));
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

ToolSupervisor::ToolSupervisor(const Spawn& spawn)
{
    if (!spawn.supervisor || !*spawn.supervisor)
        throwSupervisorError(ENOENT);
    // The supervisor's arguments: the protocol's token, the bytes to keep of each stream, the
    // tool, the tool's own arguments.
    std::string keep = std::to_string(spawn.keepBytes < 0 ? 0 : spawn.keepBytes);
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>(spawn.supervisor));
    arguments.push_back(const_cast<char*>(protocol::token));
    arguments.push_back(keep.data());
    arguments.push_back(const_cast<char*>(spawn.path));
    for (char* const* a = spawn.argv; a && *a; ++a)
        arguments.push_back(*a);
    arguments.push_back(nullptr);

    // The stop request goes over a socket: written with MSG_NOSIGNAL, it cannot raise SIGPIPE in
    // this program when the supervisor has just exited on its own. All four ends are kept above
    // the supervisor's fixed descriptors, so putting those in place overwrites none of them.
    constexpr int firstFree = protocol::reportFd + 1;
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
        *fd = atOrAbove(*fd, firstFree);
    const auto closeAll = [&] {
        for (const int fd : {control[0], control[1], report[0], report[1]})
            if (fd >= 0)
                ::close(fd);
    };
    if (control[0] < 0 || control[1] < 0 || report[0] < 0 || report[1] < 0) {
        const int error = errno;
        closeAll();
        throwErrno(error, "could not start the tool");
    }

    // The supervisor gets the tool's streams as 0-2, its own two descriptors, and nothing else;
    // every signal at its default and none blocked, whatever this program set up for itself.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        closeAll();
        throwErrno(ENOMEM, "could not start the tool");
    }
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        closeAll();
        throwErrno(ENOMEM, "could not start the tool");
    }
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    int error = ::posix_spawn_file_actions_adddup2(&actions, spawn.standardInput, STDIN_FILENO);
    if (error == 0)
        error = ::posix_spawn_file_actions_adddup2(&actions, spawn.standardOutput, STDOUT_FILENO);
    if (error == 0)
        error = ::posix_spawn_file_actions_adddup2(&actions, spawn.standardError, STDERR_FILENO);
    if (error == 0)
        error = ::posix_spawn_file_actions_adddup2(&actions, control[0], protocol::controlFd);
    if (error == 0)
        error = ::posix_spawn_file_actions_adddup2(&actions, report[1], protocol::reportFd);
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
    if (error == 0)
        error = ::posix_spawn(&m_supervisor, spawn.supervisor, &actions, &attributes, arguments.data(), spawn.envp);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(control[0]);
    ::close(report[1]);
    if (error != 0) {
        m_supervisor = -1;
        ::close(control[1]);
        ::close(report[0]);
        if (concernsTheRequest(error))
            throwErrno(error, "could not start the tool");
        throwSupervisorError(error);
    }
    m_control = control[1];
    m_report = report[0];
#ifdef SYS_pidfd_open
    m_exitNotice = int(::syscall(SYS_pidfd_open, m_supervisor, 0));
#endif
}

void ToolSupervisor::closeAll()
{
    for (int* fd : {&m_exitNotice, &m_control, &m_report}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool ToolSupervisor::readStart(std::chrono::milliseconds patience)
{
    pollfd entry {m_report, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, int(patience.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    protocol::Record first {};
    ssize_t got;
    do {
        got = ::read(m_report, &first, sizeof first);
    } while (got < 0 && errno == EINTR);
    if (got == sizeof first && first.kind == protocol::started) {
        m_started = true;
        return true;
    }
    // The tool never ran: the supervisor has exited or is about to. Without a word from it, the
    // supervisor itself failed (refused the protocol, or could not run at all).
    const bool launchFailed = got == sizeof first && first.kind == protocol::launchFailed;
    collectSupervisor(std::chrono::seconds(5));
    closeAll();
    if (!launchFailed)
        throwSupervisorError(EPROTO);
    throwErrno(first.value, "could not start the tool");
}

ToolSupervisor::~ToolSupervisor()
{
    if (!m_finished && m_supervisor > 0) {
        try {
            stop(std::chrono::milliseconds(0));
        } catch (...) {
        }
    }
    closeAll();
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
        awaitSupervisor(std::chrono::milliseconds(20));
    }
    m_supervisor = -1;
    m_finished = true;
}

bool ToolSupervisor::running()
{
    if (m_finished)
        return false;
    if (!m_started && !readStart(std::chrono::milliseconds(0)))
        return true;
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
    protocol::Record record {};
    ssize_t got;
    do {
        got = ::read(m_report, &record, sizeof record);
    } while (got < 0 && errno == EINTR);
    if (got != sizeof record || record.kind != protocol::exited)
        throwErrno(EIO, "could not collect the tool's exit status");
    m_waitStatus = record.value;
    return false;
}

void ToolSupervisor::awaitSupervisor(std::chrono::milliseconds interval) const
{
    pollfd entry {m_exitNotice, POLLIN, 0};
    if (m_exitNotice < 0 || (::poll(&entry, 1, int(interval.count())) < 0 && errno != EINTR)) {
        const timespec t {0, long(interval.count()) * 1'000'000};
        ::nanosleep(&t, nullptr);
    }
}

void ToolSupervisor::awaitExit(std::chrono::milliseconds interval) const
{
    if (!m_started && m_report >= 0) {
        // Its first record is what comes next.
        pollfd entry {m_report, POLLIN, 0};
        if (::poll(&entry, 1, int(interval.count())) < 0 && errno != EINTR) {
            const timespec t {0, long(interval.count()) * 1'000'000};
            ::nanosleep(&t, nullptr);
        }
        return;
    }
    awaitSupervisor(interval);
}

void ToolSupervisor::stop(std::chrono::milliseconds grace)
{
    if (m_finished)
        return;
    if (!m_started) {
        try {
            readStart(std::chrono::milliseconds(0));
        } catch (const std::system_error&) {
            return; // it failed to start the tool, and is gone
        }
    }
    const std::int32_t graceMs = std::int32_t(grace.count());
    ssize_t n;
    do {
        n = ::send(m_control, &graceMs, sizeof graceMs, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    // The grace period, then as long as killing the rest takes. A supervisor that never reported
    // the tool's start has had its chance once the grace period is over.
    collectSupervisor(m_started ? grace + std::chrono::seconds(5) : grace);
}

} // namespace plenwick
