#include "Support/CalendarDays.h"

namespace plenwick::CalendarDays {

std::optional<qint64> between(const QDateTime& from, const QDateTime& to)
{
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    const QDateTime start = from.toLocalTime();
    const QDateTime end = to.toLocalTime();
    const qint64 endMs = end.toMSecsSinceEpoch();
    // Start from the difference of the dates, then step back while adding that many days to
    // the start (same wall-clock time, whatever the clock changes) passes the end.
    qint64 days = start.date().daysTo(end.date());
    if (days > 0) {
        while (days > 0 && start.addDays(days).toMSecsSinceEpoch() > endMs)
            --days;
    } else if (days < 0) {
        while (days < 0 && start.addDays(days).toMSecsSinceEpoch() < endMs)
            ++days;
    }
    return days;
}

std::optional<qint64> between(const std::optional<QDateTime>& from, const QDateTime& to)
{
    if (!from)
        return std::nullopt;
    return between(*from, to);
}

bool isSameDay(const QDateTime& first, const QDateTime& second)
{
    if (!first.isValid() || !second.isValid())
        return false;
    return first.toLocalTime().date() == second.toLocalTime().date();
}

} // namespace plenwick::CalendarDays
