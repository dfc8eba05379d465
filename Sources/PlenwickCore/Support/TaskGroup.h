#pragma once
// The engine's fan-out: a group of small tasks run on oneTBB's shared worker pool, and a wait
// that lets the waiting thread run queued tasks itself, so fan-out nested inside other tasks
// (a scan's modules measuring, each measurement splitting further) never starves the pool.
//
// One group belongs to the function that made it and lives on its stack. `run` may be called
// from that thread and from inside any task of the group (tasks may queue more tasks); `wait`
// is called by the owner, from a plain thread or from inside a task of another group. Never
// call `wait` of a group from one of its own tasks, and never block a task on anything but a
// group's `wait`: a task that waits on a lock or a condition another task must release can
// hold the very worker that task needs.

#include <QList>
#include <QtGlobal>

#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace plenwick {

class TaskGroup {
public:
    TaskGroup() = default;
    // Waits for whatever is still queued or running; an exception a task threw is dropped here
    // (call wait() to see it).
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Queues `work` (a callable taking nothing) to run once on some worker or on the waiting
    // thread. Returns at once.
    template <typename Work>
    void run(Work&& work)
    {
        m_group.run(std::forward<Work>(work));
    }

    // Blocks until every task queued so far, and every task those tasks queued, has finished,
    // running queued tasks on this thread meanwhile. Rethrows the first exception a task threw
    // (the rest of the group is cancelled then).
    void wait();

    // How many tasks can run at once in the pool this thread uses (at least 1).
    static int concurrency();

    // Calls `fn` on every item concurrently and returns the results in the order of `items`.
    // Blocks like wait(); rethrows the first exception `fn` threw.
    template <typename T, typename Fn>
    static auto map(const QList<T>& items, Fn fn) -> QList<std::invoke_result_t<Fn&, const T&>>
    {
        using Result = std::invoke_result_t<Fn&, const T&>;
        std::vector<std::optional<Result>> slots(size_t(items.size()));
        {
            TaskGroup group;
            for (qsizetype i = 0; i < items.size(); ++i)
                group.run([&slots, &items, &fn, i] { slots[size_t(i)].emplace(fn(items[i])); });
            group.wait();
        }
        QList<Result> results;
        results.reserve(items.size());
        for (auto& slot : slots)
            results.append(std::move(*slot));
        return results;
    }

private:
    tbb::task_group m_group;
};

} // namespace plenwick
