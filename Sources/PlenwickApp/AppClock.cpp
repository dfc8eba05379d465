/*
 * Holds one replaceable clock in a function-local static; now() reads it and falls back to the
 * system's UTC time while the stored function is empty.
 */
#include "AppClock.h"

#include "Support/LockedValue.h"

#include <QTimeZone>

namespace plenwick::AppClock {

namespace {

LockedValue<std::function<QDateTime()>>& installed()
{
    static LockedValue<std::function<QDateTime()>> clock;
    return clock;
}

} // namespace

QDateTime now()
{
    const auto clock = installed().get();
    return clock ? clock().toUTC() : QDateTime::currentDateTimeUtc();
}

QDateTime nowInWholeSeconds()
{
    // Truncates through epoch seconds: 12:00:05.730 becomes 12:00:05 UTC.
    return QDateTime::fromSecsSinceEpoch(now().toSecsSinceEpoch(), QTimeZone::utc());
}

void set(std::function<QDateTime()> clock)
{
    installed().set(std::move(clock));
}

std::function<QDateTime()> fixed(const QDateTime& moment)
{
    return [moment] { return moment; };
}

} // namespace plenwick::AppClock
