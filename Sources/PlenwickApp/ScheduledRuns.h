#pragma once
// The application model's handle on the background scheduler: the calls it makes. The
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
    using StandingChanges = Scheduler::StandingChanges;

    virtual ~ScheduledRuns() = default;
    // (Re)starts the schedule with the hooks, replacing any earlier ones.
    virtual void start(CanRun canRun, OnFinish onFinish, SettingsSettled settled, StandingChanges standing) = 0;
    // No further runs; cancels the run under way, if any, without waiting for it.
    virtual void stop() = 0;
    // Cancels the run under way, if any.
    virtual void cancelCurrentRun() = 0;
    // Runs once soon with the hooks of the last start (Scheduler::runSoon); nothing by default.
    virtual void runSoon() {}
};

// A schedule that never runs: what the model holds where no scheduler is at hand.
class IdleSchedule final : public ScheduledRuns {
public:
    void start(CanRun, OnFinish, SettingsSettled, StandingChanges) override {}
    void stop() override {}
    void cancelCurrentRun() override {}
};

// The engine's scheduler (any type with the three calls) behind the model's handle.
template <typename S>
class SchedulerRuns final : public ScheduledRuns {
public:
    explicit SchedulerRuns(std::shared_ptr<S> scheduler) : m_scheduler(std::move(scheduler)) {}
    void start(CanRun canRun, OnFinish onFinish, SettingsSettled settled, StandingChanges standing) override
    {
        m_scheduler->start(std::move(canRun), std::move(onFinish), std::move(settled), std::move(standing));
    }
    void stop() override { m_scheduler->stop(); }
    void cancelCurrentRun() override { m_scheduler->cancelCurrentRun(); }
    void runSoon() override { m_scheduler->runSoon(); }
    const std::shared_ptr<S>& scheduler() const { return m_scheduler; }

private:
    std::shared_ptr<S> m_scheduler;
};

} // namespace plenwick
