#include "Platform/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plenwick::ThreadPriority {

namespace {

// On Linux PRIO_PROCESS with a thread's own identifier names that one thread.
id_t currentThread()
{
    return id_t(::syscall(SYS_gettid));
}

} // namespace

int currentNice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, currentThread());
    return errno == 0 ? nice : 0;
}

int engineNice()
{
    // The main thread's identifier is the process's.
    errno = 0;
    const int main = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
    return std::min(19, (errno == 0 ? main : 0) + engineNiceOffset);
}

bool lowerCurrentThreadForEngineWork()
{
    const int target = engineNice();
    if (currentNice() >= target)
        return true;
    return ::setpriority(PRIO_PROCESS, currentThread(), target) == 0;
}

} // namespace plenwick::ThreadPriority
