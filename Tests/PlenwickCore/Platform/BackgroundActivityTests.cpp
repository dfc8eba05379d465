#include "Platform/BackgroundActivity.h"

#include <gtest/gtest.h>

#include <QList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plenwick {
namespace {

using namespace std::chrono_literals;
using Result = BackgroundActivity::Result;

// The firings of one activity, kept so the test can complete them when it chooses.
class Firings {
public:
    BackgroundActivity::Block block()
    {
        return [this](BackgroundActivity::Completion completion) {
            std::lock_guard<std::mutex> locker(m_lock);
            m_pending.append(std::move(completion));
            m_threads.append(std::this_thread::get_id());
            m_changed.notify_all();
        };
    }

    int count() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return int(m_pending.size());
    }

    // Waits (up to five seconds) for the `n`th firing.
    bool waitFor(int n) const
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_changed.wait_for(locker, 5s, [&] { return m_pending.size() >= n; });
    }

    // Stays at `n` firings for a while (the activity looks every millisecond).
    bool staysAt(int n) const
    {
        std::this_thread::sleep_for(40ms);
        return count() == n;
    }

    void complete(int index, Result result) const
    {
        BackgroundActivity::Completion completion;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            completion = m_pending.at(index);
        }
        completion(result);
    }

    std::thread::id thread(int index) const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_threads.at(index);
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    QList<BackgroundActivity::Completion> m_pending;
    QList<std::thread::id> m_threads;
};

class BootClockActivityTest : public ::testing::Test {
protected:
    // A repeating activity of 100 seconds on the test's clock, scheduled at 1,000.
    std::unique_ptr<BootClockActivity> scheduled(bool repeats = true)
    {
        auto activity = std::make_unique<BootClockActivity>(
            QStringLiteral("com.plenwick.test"), [this] { return clock.load(); }, 1ms);
        activity->interval = 100;
        activity->tolerance = 50;
        activity->repeats = repeats;
        activity->schedule(firings.block());
        return activity;
    }

    std::atomic<double> clock{1000};
    Firings firings;
};

TEST_F(BootClockActivityTest, FiresOnItsOwnThreadOnceTheIntervalHasPassedThenAnIntervalAfterEachFinishedRun)
{
    const auto activity = scheduled();
    clock = 1099.9;
    EXPECT_TRUE(firings.staysAt(0));
    clock = 1100;
    ASSERT_TRUE(firings.waitFor(1));
    EXPECT_NE(firings.thread(0), std::this_thread::get_id());

    // Not again while the run is under way, however long it takes.
    clock = 1500;
    EXPECT_TRUE(firings.staysAt(1));
    firings.complete(0, Result::finished);
    clock = 1599;
    EXPECT_TRUE(firings.staysAt(1));
    clock = 1600;
    ASSERT_TRUE(firings.waitFor(2));
    activity->invalidate();
}

TEST_F(BootClockActivityTest, ADeferredRunIsAskedAgainFifteenMinutesLater)
{
    const struct {
        bool repeats;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeats);
        Firings local;
        auto activity = std::make_unique<BootClockActivity>(
            QStringLiteral("com.plenwick.test"), [this] { return clock.load(); }, 1ms);
        clock = 1000;
        activity->interval = 100;
        activity->repeats = c.repeats;
        activity->schedule(local.block());
        clock = 1100;
        ASSERT_TRUE(local.waitFor(1));
        local.complete(0, Result::deferred);
        clock = 1100 + BackgroundActivity::deferralDelay - 1;
        EXPECT_TRUE(local.staysAt(1));
        clock = 1100 + BackgroundActivity::deferralDelay;
        ASSERT_TRUE(local.waitFor(2));

        // A finished run of an activity that does not repeat is its last.
        local.complete(1, Result::finished);
        clock = 1e6;
        if (c.repeats) {
            EXPECT_TRUE(local.waitFor(3));
        } else {
            EXPECT_TRUE(local.staysAt(2));
        }
        activity->invalidate();
    }
}

TEST_F(BootClockActivityTest, InvalidatingDuringAFiringLetsItFinishAndEndsTheSchedule)
{
    const auto activity = scheduled();
    clock = 1100;
    ASSERT_TRUE(firings.waitFor(1));
    activity->invalidate();
    firings.complete(0, Result::finished); // still accepted, harmlessly
    firings.complete(0, Result::finished); // and a second call is ignored
    clock = 1e7;
    EXPECT_TRUE(firings.staysAt(1));
}

TEST_F(BootClockActivityTest, NothingFiresOnceInvalidatedOrDestroyedBeforeItWasDue)
{
    scheduled()->invalidate();
    {
        const auto destroyed = scheduled();
    }
    clock = 1e7;
    EXPECT_TRUE(firings.staysAt(0));
}

TEST_F(BootClockActivityTest, ABlockThatThrowsEndsItsRunAndTheScheduleGoesOn)
{
    std::atomic<int> calls{0};
    BootClockActivity activity(
        QStringLiteral("com.plenwick.test"), [this] { return clock.load(); }, 1ms);
    activity.interval = 100;
    activity.repeats = true;
    activity.schedule([&](BackgroundActivity::Completion) {
        ++calls;
        throw std::runtime_error("failed");
    });
    // The run ends when the block throws, which the test cannot see: let time pass in steps of an
    // interval until the next firing comes.
    for (int step = 1; step <= 400 && calls.load() < 2; ++step) {
        clock = 1000 + 100.0 * step;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(calls.load(), 2);
    activity.invalidate();
}

} // namespace
} // namespace plenwick
