#include "HeldOpen.h"

#include "Support/PathCodec.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plenwick::testkit {

HeldOpen::HeldOpen(const QString& path, How how)
{
    const QByteArray name = PathCodec::encode(path);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    if (m_pid < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    if (m_pid == 0) {
        // Only system calls from here on: the test process may have other threads.
        ::close(ready[0]);
        if (how == How::executable) {
            char* const argv[] = {const_cast<char*>(name.constData()), const_cast<char*>("60"), nullptr};
            ::execv(name.constData(), argv);
            ::_exit(127);
        }
        const int fd = ::open(name.constData(), O_RDONLY);
        if (fd < 0)
            ::_exit(126);
        if (how == How::memoryMap) {
            struct stat st {};
            if (::fstat(fd, &st) != 0
                || ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED)
                ::_exit(125);
            ::close(fd); // only the map holds it now
        } else if (how == How::exclusiveLock || how == How::sharedLock) {
            if (::flock(fd, how == How::exclusiveLock ? LOCK_EX : LOCK_SH) != 0)
                ::_exit(124);
        }
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(123);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ssize_t n;
    while ((n = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {}
    ::close(ready[0]);
    if (how == How::executable) {
        // The pipe closes on exec (or when the child gives up): still running a moment later
        // means the program runs.
        ::usleep(100 * 1000);
        m_ok = n == 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0;
    } else {
        m_ok = n == 1;
    }
}

HeldOpen::~HeldOpen()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
}

} // namespace plenwick::testkit
