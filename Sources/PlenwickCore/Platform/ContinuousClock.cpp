#include "Platform/ContinuousClock.h"

#include <chrono>
#include <thread>

#include <cerrno>
#include <cmath>
#include <ctime>

namespace plenwick::ContinuousClock {

namespace {

#ifdef CLOCK_BOOTTIME
constexpr clockid_t kClock = CLOCK_BOOTTIME;
#else
constexpr clockid_t kClock = CLOCK_MONOTONIC;
#endif

double seconds(const timespec& t)
{
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

double now()
{
    timespec t{};
    ::clock_gettime(kClock, &t);
    return seconds(t);
}

void sleep(double amount)
{
    if (!(amount > 0))
        return;
    timespec until{};
    ::clock_gettime(kClock, &until);
    const double whole = std::floor(amount);
    until.tv_sec += time_t(whole);
    until.tv_nsec += long((amount - whole) * 1e9);
    if (until.tv_nsec >= 1'000'000'000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1'000'000'000L;
    }
    // An absolute deadline: a signal that interrupts the wait resumes it without drifting.
    int result;
    do {
        result = ::clock_nanosleep(kClock, TIMER_ABSTIME, &until, nullptr);
    } while (result == EINTR);
    // A kernel that cannot sleep on this clock still gets its wait, on the steady clock.
    if (result != 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(amount));
}

} // namespace plenwick::ContinuousClock
