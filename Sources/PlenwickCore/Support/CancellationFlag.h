#pragma once
// Carries a user's "stop" to every task of one operation. Cancellation is cooperative: walks,
// loops and the tool runner ask the flag's checker. Shared by reference (identity matters: the
// application model publishes a scan's result only while its flag is still the current one).
// Safe from any thread; once cancelled it stays cancelled.

#include <functional>
#include <memory>
#include <mutex>

namespace plenwick {

// A cancellation test: safe to call from any thread, true once the operation should stop.
using CancellationTest = std::function<bool()>;

// A test that never cancels.
inline CancellationTest neverCancelled()
{
    return [] { return false; };
}

class CancellationFlag : public std::enable_shared_from_this<CancellationFlag> {
public:
    static std::shared_ptr<CancellationFlag> make()
    {
        return std::shared_ptr<CancellationFlag>(new CancellationFlag());
    }

    void cancel()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_cancelled = true;
    }
    bool isCancelled() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_cancelled;
    }
    // A test that keeps the flag alive and answers isCancelled().
    CancellationTest checker()
    {
        auto self = shared_from_this();
        return [self] { return self->isCancelled(); };
    }

private:
    CancellationFlag() = default;
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};

} // namespace plenwick
