// The one owner of the interface's threads: what comes back reaches the owner on its thread
// while it lives and nothing after, and every thread is joined.
#include "Operations/BackgroundThreads.h"

#include "Support/WidgetTestKit.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <future>

namespace plenwick {
namespace {

class BackgroundThreadsTest : public testkit::WidgetTest {};

TEST_F(BackgroundThreadsTest, WhatComesBackReachesTheOwnerOnItsThreadWhileItLives)
{
    QObject owner;
    BackgroundThreads threads(&owner);
    std::atomic<bool> ranElsewhere = false;
    QThread* deliveredOn = nullptr;
    bool asked = false;
    threads.start([&, link = threads.link()] {
        ranElsewhere = QThread::currentThread() != owner.thread();
        asked = link->ask<QObject>([](QObject&) { return true; });
        link->post<QObject>([&](QObject&) { deliveredOn = QThread::currentThread(); });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveredOn != nullptr; }, 10000));
    threads.joinAll();
    EXPECT_TRUE(ranElsewhere);
    EXPECT_TRUE(asked);
    EXPECT_EQ(deliveredOn, owner.thread());
    EXPECT_TRUE(threads.isEmpty());
}

TEST_F(BackgroundThreadsTest, NothingReachesAnOwnerThatWentAndEveryThreadIsJoined)
{
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    bool posted = true;
    bool answered = true;
    int delivered = 0;
    {
        auto owner = std::make_unique<QObject>();
        BackgroundThreads threads(owner.get());
        threads.start([&, opened, link = threads.link()] {
            opened.wait();
            posted = link->post<QObject>([&](QObject&) { ++delivered; });
            answered = link->ask<QObject>([](QObject&) { return true; });
        });
        threads.close();
        gate.set_value();
        // Going away joins the thread: it has run to its end by the time the scope is left.
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(posted);
    EXPECT_FALSE(answered);
    EXPECT_EQ(delivered, 0);
}

} // namespace
} // namespace plenwick
