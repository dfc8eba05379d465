#pragma once
// A process-wide setting written now and then (on the main thread) and read by any thread:
// every read takes a copy under the value's own lock, held for that copy only, so a reader
// never sees a half-written value. For small values that are cheap to copy (implicitly shared
// Qt types, optionals of them).

#include <QMutex>
#include <utility>

namespace plenwick {

template <typename T>
class LockedValue {
public:
    LockedValue() = default;
    explicit LockedValue(T value) : m_value(std::move(value)) {}
    LockedValue(const LockedValue&) = delete;
    LockedValue& operator=(const LockedValue&) = delete;

    T get() const
    {
        QMutexLocker locker(&m_lock);
        return m_value;
    }

    void set(T value)
    {
        QMutexLocker locker(&m_lock);
        std::swap(m_value, value);
        // The old value is released after the lock, outside the readers' way.
        locker.unlock();
    }

private:
    mutable QMutex m_lock;
    T m_value{};
};

} // namespace plenwick
