#include "Platform/ThreadPriority.h"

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

bool lowerCurrentThreadForEngineWork()
{
    if (currentNice() >= engineNice)
        return true;
    return ::setpriority(PRIO_PROCESS, currentThread(), engineNice) == 0;
}

} // namespace plenwick::ThreadPriority
