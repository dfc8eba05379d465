#include "Platform/BackgroundActivity.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace plenwick {

// Shared by the activity and its watching thread, which may outlive it by the moment it takes
// to notice an invalidation (and by a block that is still running).
struct BootClockActivity::State {
    std::mutex lock;
    std::condition_variable wake;
    Clock clock;
    std::chrono::milliseconds checkEvery;
    // Guarded by `lock`:
    double interval = 0;
    bool repeats = false;
    Block block;
    std::optional<double> due; // none while a block runs and once nothing more is to come
    bool firing = false;
    quint64 firings = 0; // the number of the firing under way, so a late completion is known
    bool scheduled = false;
    bool invalidated = false;
};

BootClockActivity::BootClockActivity(QString identifier, Clock clock, std::chrono::milliseconds checkEvery)
    : BackgroundActivity(std::move(identifier)), m_state(std::make_shared<State>())
{
    m_state->clock = std::move(clock);
    m_state->checkEvery = std::max(checkEvery, std::chrono::milliseconds(1));
}

BootClockActivity::~BootClockActivity()
{
    invalidate();
}

void BootClockActivity::schedule(Block block)
{
    {
        std::lock_guard<std::mutex> locker(m_state->lock);
        if (m_state->scheduled || m_state->invalidated)
            return;
        m_state->scheduled = true;
        m_state->interval = std::max(interval, 0.0);
        m_state->repeats = repeats;
        m_state->block = std::move(block);
        m_state->due = m_state->clock() + m_state->interval;
    }
    try {
        std::thread(&BootClockActivity::watch, m_state).detach();
    } catch (const std::system_error& error) {
        qWarning("The background activity %s cannot start a thread: %s", qPrintable(identifier), error.what());
    }
}

void BootClockActivity::invalidate()
{
    Block dropped;
    {
        std::lock_guard<std::mutex> locker(m_state->lock);
        m_state->invalidated = true;
        m_state->due.reset();
        dropped = std::move(m_state->block);
    }
    m_state->wake.notify_all();
    // `dropped` (and whatever the block holds) goes here, outside the lock.
}

void BootClockActivity::watch(const std::shared_ptr<State>& state)
{
    std::unique_lock<std::mutex> locker(state->lock);
    for (;;) {
        if (state->invalidated || (!state->firing && !state->due))
            return;
        if (state->firing) {
            state->wake.wait_for(locker, state->checkEvery);
            continue;
        }
        const double now = state->clock();
        if (now < *state->due) {
            // Waits are short and measured again each time: the steady clock behind them stops
            // while the computer sleeps, the due time does not.
            const auto left = std::chrono::duration<double>(*state->due - now);
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                std::min<std::chrono::duration<double>>(left, state->checkEvery));
            state->wake.wait_for(locker, std::max(wait, std::chrono::milliseconds(1)));
            continue;
        }
        state->firing = true;
        state->due.reset();
        const quint64 firing = ++state->firings;
        Block block = state->block;
        locker.unlock();
        const std::shared_ptr<State> kept = state;
        Completion completion = [kept, firing](Result result) { complete(*kept, firing, result); };
        try {
            block(completion);
        } catch (...) {
            // A block that throws has ended its run; the schedule goes on.
            completion(Result::finished);
        }
        block = nullptr;
        completion = nullptr;
        locker.lock();
    }
}

void BootClockActivity::complete(State& state, quint64 firing, Result result)
{
    {
        std::lock_guard<std::mutex> locker(state.lock);
        if (!state.firing || firing != state.firings)
            return;
        state.firing = false;
        if (!state.invalidated) {
            const double now = state.clock();
            if (result == Result::deferred)
                state.due = now + deferralDelay;
            else if (state.repeats)
                state.due = now + state.interval;
        }
    }
    state.wake.notify_all();
}

} // namespace plenwick
