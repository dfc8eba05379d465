#pragma once
// The application model's handle on the background scheduler: the three calls it makes. The
// program's is the engine's Scheduler; tests put their own in its place and play the scheduler's
// side of the hooks (canRun, then exactly one onFinish per true answer, and between them, before
// the run reads the settings, settled) from threads of their own.
// Every call returns at once and may be made on the GUI thread.

#include "Scheduling/Scheduler.h"

#include <functional>
#include <memory>

namespace plenwick {

class ScheduledRuns {
public:
    using CanRun = std::function<bool()>;
    using OnFinish = std::function<void(Scheduler::Outcome)>;
    using SettingsSettled = Scheduler::SettingsSettled;

    virtual ~ScheduledRuns() = default;
    // (Re)starts the schedule with the hooks, replacing any earlier ones.
    virtual void start(CanRun canRun, OnFinish onFinish, SettingsSettled settled) = 0;
    // No further runs; cancels the run under way, if any, without waiting for it.
    virtual void stop() = 0;
    // Cancels the run under way, if any.
    virtual void cancelCurrentRun() = 0;
};

// A schedule that never runs: what the model holds where no scheduler is at hand.
class IdleSchedule final : public ScheduledRuns {
public:
    void start(CanRun, OnFinish, SettingsSettled) override {}
    void stop() override {}
    void cancelCurrentRun() override {}
};

// The engine's scheduler (any type with the three calls) behind the model's handle.
template <typename S>
class SchedulerRuns final : public ScheduledRuns {
public:
    explicit SchedulerRuns(std::shared_ptr<S> scheduler) : m_scheduler(std::move(scheduler)) {}
    void start(CanRun canRun, OnFinish onFinish, SettingsSettled settled) override
    {
        m_scheduler->start(std::move(canRun), std::move(onFinish), std::move(settled));
    }
    void stop() override { m_scheduler->stop(); }
    void cancelCurrentRun() override { m_scheduler->cancelCurrentRun(); }
    const std::shared_ptr<S>& scheduler() const { return m_scheduler; }

private:
    std::shared_ptr<S> m_scheduler;
};

} // namespace plenwick
