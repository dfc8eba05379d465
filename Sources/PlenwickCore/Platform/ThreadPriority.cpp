#include "Platform/ThreadPriority.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>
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

// A thread that stays at the program's priority and runs, one at a time, what lowered threads
// hand it. Made once per process and never destroyed: it waits for work until the process ends.
class ProgramPriorityThread {
public:
    // The process's own, or none (a fork's child inherits the pointer but not the thread).
    static ProgramPriorityThread* existing()
    {
        ProgramPriorityThread* thread = s_thread.load(std::memory_order_acquire);
        return thread && thread->m_process == ::getpid() ? thread : nullptr;
    }

    // Makes the process's one from the calling thread, which must run at the program's priority.
    static void make()
    {
        static std::mutex making;
        const std::lock_guard lock(making);
        if (existing())
            return;
        auto* thread = new ProgramPriorityThread;
        try {
            std::thread([thread] { thread->serve(); }).detach();
        } catch (const std::system_error&) {
            delete thread; // without it, work runs on the thread that asks
            return;
        }
        s_thread.store(thread, std::memory_order_release);
    }

    void run(const std::function<void()>& work)
    {
        Job job{work, nullptr};
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return !m_job; });
        m_job = &job;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return job.done; });
        if (job.failure)
            std::rethrow_exception(job.failure);
    }

private:
    struct Job {
        const std::function<void()>& work;
        std::exception_ptr failure;
        bool done = false;
    };

    void serve()
    {
        // Named, as Qt names its own threads: it holds no work of the program's, only waits.
        ::pthread_setname_np(::pthread_self(), "prog-priority");
        // Made from a thread at the program's priority or above it: no higher than the program.
        if (currentNice() < programNice())
            ::setpriority(PRIO_PROCESS, currentThread(), programNice());
        std::unique_lock lock(m_lock);
        for (;;) {
            m_changed.wait(lock, [&] { return m_job != nullptr; });
            Job* job = m_job;
            lock.unlock();
            try {
                job->work();
            } catch (...) {
                job->failure = std::current_exception();
            }
            lock.lock();
            job->done = true;
            m_job = nullptr;
            m_changed.notify_all();
        }
    }

    static inline std::atomic<ProgramPriorityThread*> s_thread{nullptr};
    const pid_t m_process = ::getpid();
    std::mutex m_lock;
    std::condition_variable m_changed;
    Job* m_job = nullptr;
};

} // namespace

int currentNice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, currentThread());
    return errno == 0 ? nice : 0;
}

int programNice()
{
    // The main thread's identifier is the process's.
    errno = 0;
    const int main = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
    return errno == 0 ? main : 0;
}

int engineNice()
{
    return std::min(19, programNice() + engineNiceOffset);
}

bool lowerCurrentThreadForEngineWork()
{
    const int target = engineNice();
    const int nice = currentNice();
    if (nice >= target)
        return true;
    // Once lowered this thread cannot rise again, nor can anything it starts: a thread at the
    // program's priority is kept for what must start there.
    if (nice <= programNice() && !ProgramPriorityThread::existing())
        ProgramPriorityThread::make();
    return ::setpriority(PRIO_PROCESS, currentThread(), target) == 0;
}

void atProgramPriority(const std::function<void()>& work)
{
    if (currentNice() > programNice()) {
        if (ProgramPriorityThread* thread = ProgramPriorityThread::existing()) {
            thread->run(work);
            return;
        }
    }
    work();
}

} // namespace plenwick::ThreadPriority
