/*
 * Tests TaskGroup, which runs queued tasks. Its wait covers tasks that other tasks queue while it
 * runs, its map returns results in input order, and both wait and map rethrow what a task threw.
 * Each test builds its own group and counts finished tasks in an atomic, because tasks may run on
 * several threads at once. One test waits on inner groups inside outer tasks, with more outer
 * tasks than concurrency() reports, to check that waiting does not stall the pool. Another starts
 * six plain threads that call map at the same time.
 */
#include "Support/TaskGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace plenwick {
namespace {

// Each task queues its children into the same group, the way a walk hands off subfolders.
void fanOut(TaskGroup& group, std::atomic<int>& done, int depth)
{
    // Counted before the children are queued, so each call adds exactly one at any depth. The
    // group is captured by reference, so it must outlive every task, and the caller's wait keeps
    // it alive.
    done.fetch_add(1);
    if (depth == 0)
        return;
    for (int i = 0; i < 4; ++i)
        group.run([&group, &done, depth] { fanOut(group, done, depth - 1); });
}

TEST(TaskGroup, WaitCoversTasksQueuedByTasks)
{
    std::atomic<int> done{0};
    TaskGroup group;
    group.run([&] { fanOut(group, done, 5); });
    group.wait();
    // Depth 5 with four children per call gives 4^0 through 4^5 calls: 1+4+16+64+256+1024 = 1365.
    // The count is reached only if wait also covered tasks queued while it waited.
    EXPECT_EQ(done.load(), 1 + 4 + 16 + 64 + 256 + 1024);
}

// Every task of an outer group waits on an inner group of its own: more waiting tasks than
// workers must still finish, because a waiting task runs queued work itself.
TEST(TaskGroup, NestedGroupsInsideTasksDoNotStarveThePool)
{
    std::atomic<int> done{0};
    TaskGroup outer;
    // Keeps the waiting outer tasks more numerous than the workers, for example 35 when
    // concurrency is 8.
    const int outerTasks = 4 * TaskGroup::concurrency() + 3;
    for (int i = 0; i < outerTasks; ++i) {
        outer.run([&] {
            TaskGroup inner;
            for (int j = 0; j < 20; ++j)
                inner.run([&] { done.fetch_add(1); });
            inner.wait();
        });
    }
    outer.wait();
    EXPECT_EQ(done.load(), outerTasks * 20);
}

TEST(TaskGroup, PlainThreadsFanOutAtTheSameTime)
{
    std::vector<std::thread> threads;
    std::vector<int> sums(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &sums] {
            const QList<int> items{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
            const QList<int> squares = TaskGroup::map(items, [t](int x) { return x * x + t; });
            for (int s : squares)
                sums[size_t(t)] += s;
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(sums[size_t(t)], 385 + 10 * t);
}

TEST(TaskGroup, MapKeepsTheInputOrder)
{
    QList<QString> items;
    for (int i = 0; i < 500; ++i)
        items.append(QString::number(i));
    const QList<int> results = TaskGroup::map(items, [](const QString& s) { return s.toInt() * 2; });
    ASSERT_EQ(results.size(), 500);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(results[i], 2 * i);
    // An empty input gives an empty result without running anything.
    EXPECT_TRUE(TaskGroup::map(QList<int>(), [](int x) { return x; }).isEmpty());
}

TEST(TaskGroup, WaitRethrowsWhatATaskThrew)
{
    TaskGroup group;
    group.run([] { throw std::runtime_error("walk failed"); });
    EXPECT_THROW(group.wait(), std::runtime_error);
    EXPECT_THROW(TaskGroup::map(QList<int>{1, 2, 3},
                                [](int x) -> int {
                                    if (x == 2)
                                        throw std::runtime_error("no");
                                    return x;
                                }),
                 std::runtime_error);
}

TEST(TaskGroup, DestroyingWithoutWaitStillFinishesTheWork)
{
    std::atomic<int> done{0};
    {
        TaskGroup group;
        for (int i = 0; i < 50; ++i)
            group.run([&] { done.fetch_add(1); });
    }
    // Read right after the block closes, so the destructor alone must have finished all 50 tasks.
    EXPECT_EQ(done.load(), 50);
}

} // namespace
} // namespace plenwick
