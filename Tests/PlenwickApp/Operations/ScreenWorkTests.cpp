// The work a screen hands to the model's threads: its result comes back on the GUI thread to the
// screen that asked, a quit stops it and waits for it, and a screen that went gets nothing.
#include "Support/AppFixture.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace plenwick {
namespace {

class ScreenWorkTest : public testkit::AppFixture {};

TEST_F(ScreenWorkTest, TheResultComesBackOnTheGuiThreadToTheScreenThatAsked)
{
    makeModel();
    QObject screen;
    std::thread::id worker;
    QThread* handedOn = nullptr;
    int handed = 0;
    model->runOffThread(&screen, nullptr, [&] {
        worker = std::this_thread::get_id();
        return std::function<void()>([&] {
            handedOn = QThread::currentThread();
            ++handed;
        });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed == 1; }, 10000));
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(handedOn, QThread::currentThread());
}

TEST_F(ScreenWorkTest, AQuitStopsTheWorkWaitsForItAndHandsNothingToAScreenThatWent)
{
    makeModel();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> started = false;
    std::atomic<bool> stopped = false;
    int handed = 0;
    auto screen = std::make_unique<QObject>();
    model->runOffThread(screen.get(), stop, [&, stop] {
        started = true;
        while (!stop->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = true;
        return std::function<void()>([&] { ++handed; });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 10000));
    screen.reset();
    const QFuture<void> quit = model->prepareForQuit();
    ASSERT_TRUE(await(quit));
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(handed, 0);
}

// Says which thread freed it.
struct Freed {
    std::mutex lock;
    std::optional<std::thread::id> on;
    bool known()
    {
        const std::lock_guard guard(lock);
        return on.has_value();
    }
};
struct FreedMarker {
    explicit FreedMarker(std::shared_ptr<Freed> where) : freed(std::move(where)) {}
    FreedMarker(const FreedMarker&) = delete;
    FreedMarker& operator=(const FreedMarker&) = delete;
    std::shared_ptr<Freed> freed;
    ~FreedMarker()
    {
        const std::lock_guard guard(freed->lock);
        freed->on = std::this_thread::get_id();
    }
};

// A long history takes a while to free: what a screen hands over for freeing, and what was made
// for a screen that went before it came back, are freed on the model's threads, never in an
// event of the GUI thread.
TEST_F(ScreenWorkTest, WhatNoScreenTakesIsFreedOffTheGuiThread)
{
    makeModel();
    const auto handedOver = std::make_shared<Freed>();
    model->runOffThread(nullptr, nullptr,
                        [held = std::make_shared<FreedMarker>(handedOver)] { return std::function<void()>(); });

    const auto madeForNobody = std::make_shared<Freed>();
    auto screen = std::make_unique<QObject>();
    std::promise<void> gone;
    std::shared_future<void> screenGone = gone.get_future().share();
    model->runOffThread(screen.get(), nullptr, [&, screenGone] {
        screenGone.wait();
        return std::function<void()>([made = std::make_shared<FreedMarker>(madeForNobody)] {});
    });
    screen.reset();
    gone.set_value();

    ASSERT_TRUE(QTest::qWaitFor([&] { return handedOver->known() && madeForNobody->known(); }, 10000));
    EXPECT_NE(*handedOver->on, std::this_thread::get_id());
    EXPECT_NE(*madeForNobody->on, std::this_thread::get_id());
}

} // namespace
} // namespace plenwick
