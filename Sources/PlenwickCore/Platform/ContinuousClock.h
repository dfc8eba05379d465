#pragma once
// A clock that keeps counting while the computer sleeps, and a sleep measured on it: the
// scheduler's due times and its wait before an overdue run are meant in time that passes for the
// user, suspended hours included. Linux's CLOCK_BOOTTIME; the monotonic clock where a system has
// no such clock. Safe from any thread.

namespace plenwick::ContinuousClock {

// Seconds since an arbitrary fixed point (the boot), suspended time included.
double now();

// Blocks the calling thread until `seconds` have passed on that clock. A signal does not end it
// early; zero or a negative amount returns at once.
void sleep(double seconds);

} // namespace plenwick::ContinuousClock
