/*
 * Checks that ContinuousClock::sleep waits at least the seconds asked, by its own clock and the
 * steady clock.
 */
#include "Platform/ContinuousClock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace plenwick {
namespace {

using namespace std::chrono_literals;

TEST(ContinuousClock, SleepsTheTimeAskedAndCounts)
{
    const double before = ContinuousClock::now();
    const auto steady = std::chrono::steady_clock::now();
    ContinuousClock::sleep(0.05);
    EXPECT_GE(ContinuousClock::now() - before, 0.05);
    EXPECT_GE(std::chrono::steady_clock::now() - steady, 49ms);
    const auto again = std::chrono::steady_clock::now();
    // Zero and negative durations return at once.
    ContinuousClock::sleep(-1);
    ContinuousClock::sleep(0);
    EXPECT_LT(std::chrono::steady_clock::now() - again, 500ms);
}

} // namespace
} // namespace plenwick
