#pragma once
// The engine's one source of the current date and time for what it decides or records: the ages
// a scan words, the idle-project offers and their re-check before a clean, the project audit's
// recent writes, the report's and the receipts' dates, the scheduler's last run, the duplicate
// finder's settle time and the free-space samples. A small value that a scan's context, the
// project detector, the cleaner, the scheduler, the duplicate finder and the free-space history
// each carry, so that a test or the interface fixes the time where the work starts. How long
// something took is not its business: durations are measured on a monotonic clock.
//
// Copyable; any thread may read it, provided the function it was given may be called from any.

#include <QDateTime>
#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace plenwick {

class CalendarClock {
public:
    using Source = std::function<QDateTime()>;

    // The system clock.
    CalendarClock() = default;
    // Reads `source`, any callable answering a moment in UTC; an empty one stands for the system
    // clock.
    template <typename F>
    requires(!std::same_as<std::remove_cvref_t<F>, CalendarClock> && std::is_invocable_r_v<QDateTime, F&>)
        CalendarClock(F source)
        : m_source(std::move(source))
    {
    }

    // A clock that always answers `moment`.
    static CalendarClock fixed(const QDateTime& moment);

    // The current moment in UTC, as the source tells it.
    QDateTime now() const;
    // now() cut to whole seconds: the precision receipts keep in the history.
    QDateTime nowInWholeSeconds() const;

private:
    Source m_source;
};

} // namespace plenwick
