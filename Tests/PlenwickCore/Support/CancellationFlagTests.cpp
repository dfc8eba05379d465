/*
 * Covers CancellationFlag, a shared one-way flag built by make() and read either directly or
 * through checker callables handed to other code. Cancelling twice changes nothing, and one flag's
 * cancel does not touch another. A checker holds a reference to its flag, so the flag lives as
 * long as any checker does. A thread test shows that a cancel made on one thread reaches checkers
 * spinning on others.
 */
#include "Support/CancellationFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace plenwick {

TEST(CancellationFlag, StartsNotCancelledAndStaysCancelled)
{
    const auto flag = CancellationFlag::make();
    EXPECT_FALSE(flag->isCancelled());
    flag->cancel();
    EXPECT_TRUE(flag->isCancelled());
    flag->cancel();
    EXPECT_TRUE(flag->isCancelled());
}

TEST(CancellationFlag, ACheckerTakenBeforeCancelSeesIt)
{
    const auto flag = CancellationFlag::make();
    const CancellationTest checker = flag->checker();
    EXPECT_FALSE(checker());
    flag->cancel();
    EXPECT_TRUE(checker());
}

TEST(CancellationFlag, FlagsAreIndependent)
{
    const auto first = CancellationFlag::make();
    const auto second = CancellationFlag::make();
    first->cancel();
    EXPECT_FALSE(second->isCancelled());
    EXPECT_FALSE(second->checker()());
}

TEST(CancellationFlag, TheCheckerKeepsTheFlagAlive)
{
    auto flag = CancellationFlag::make();
    const std::weak_ptr<CancellationFlag> watch = flag;
    CancellationTest checker = flag->checker();
    flag->cancel();
    // After this reset the checker is the only owner left; the weak pointer shows the flag
    // survives until the checker is cleared.
    flag.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(checker());
    checker = nullptr;
    EXPECT_TRUE(watch.expired());
}

TEST(CancellationFlag, ACancelFromOneThreadReachesCheckersOnOthers)
{
    const auto flag = CancellationFlag::make();
    std::atomic<int> stopped{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([checker = flag->checker(), &stopped] {
            while (!checker())
                std::this_thread::yield();
            stopped.fetch_add(1);
        });
    }
    flag->cancel();
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(stopped.load(), 4);
}

TEST(CancellationFlag, NeverCancelledNeverAnswersTrue)
{
    EXPECT_FALSE(neverCancelled()());
}

} // namespace plenwick
