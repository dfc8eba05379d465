// The work a screen hands to the model's threads: its result comes back on the GUI thread to the
// screen that asked, a quit stops it and waits for it, and a screen that went gets nothing.
#include "Support/AppFixture.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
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

} // namespace
} // namespace plenwick
