#pragma once
// A repeating background task of the application, which Linux has no service for: it calls its
// block on a thread of its own once `interval` has passed since it was scheduled, then `interval`
// after each run the block reports finished, and 15 minutes after a run it reports deferred. It
// fires only while the program runs. The scheduler owns one at a time and replaces it whenever
// the schedule changes; tests put a fake in its place.
//
// BackgroundActivity is the interface the scheduler sees; BootClockActivity is the program's
// own, counting due times on the clock that keeps running while the computer sleeps.

#include "Platform/ContinuousClock.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace plenwick {

class BackgroundActivity {
public:
    enum class Result { finished, deferred };
    // Tells the activity how a firing ended; call it once, from any thread, at any later time.
    using Completion = std::function<void(Result)>;
    using Block = std::function<void(Completion)>;

    // Seconds after a deferred run before the block is asked again.
    static constexpr double deferralDelay = 15 * 60;

    explicit BackgroundActivity(QString identifier) : identifier(std::move(identifier)) {}
    virtual ~BackgroundActivity() = default;
    BackgroundActivity(const BackgroundActivity&) = delete;
    BackgroundActivity& operator=(const BackgroundActivity&) = delete;

    // Set before schedule(); read when it is called.
    QString identifier;
    double interval = 0;  // seconds between runs
    double tolerance = 0; // how much later than due a firing may come; ours fires when due
    bool repeats = false;

    // Starts counting. The block is called with a completion when a run is due; it may return at
    // once and complete later, and is not called again before it completes. Call once.
    virtual void schedule(Block block) = 0;
    // No firing after this; a block already running finishes and may still complete. Returns at
    // once, from any thread, the block's own included.
    virtual void invalidate() = 0;
};

class BootClockActivity final : public BackgroundActivity {
public:
    using Clock = std::function<double()>; // seconds, suspended time included

    // `clock` and `checkEvery` (how often a due time is looked at, also while the computer
    // sleeps and wakes) are for tests.
    explicit BootClockActivity(QString identifier, Clock clock = &ContinuousClock::now,
                               std::chrono::milliseconds checkEvery = std::chrono::minutes(1));
    // Invalidates; never waits for a running block.
    ~BootClockActivity() override;

    void schedule(Block block) override;
    void invalidate() override;

private:
    struct State;
    static void watch(const std::shared_ptr<State>& state);
    static void complete(State& state, quint64 firing, Result result);

    std::shared_ptr<State> m_state;
};

} // namespace plenwick
