#pragma once
// Whole calendar days between two moments, counted the way the user's calendar counts them:
// in local time, a day has passed when the same wall-clock time has come round again, so
// 23:00 to 08:00 the next morning is 0 days and a 23-hour day across a clock change still
// counts as one. Every age and day count of the engine goes through here. Pure functions,
// safe from any thread (they read the process's time zone).

#include <QDateTime>
#include <optional>

namespace plenwick::CalendarDays {

// Whole days from `from` to `to`: positive when `to` is later, negative when it is earlier,
// truncated towards zero. None when either moment is invalid.
std::optional<qint64> between(const QDateTime& from, const QDateTime& to);

// The same with an optional start: none without one.
std::optional<qint64> between(const std::optional<QDateTime>& from, const QDateTime& to);

// True when both moments fall on the same local calendar day.
bool isSameDay(const QDateTime& first, const QDateTime& second);

} // namespace plenwick::CalendarDays
