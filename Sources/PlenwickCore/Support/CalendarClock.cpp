/*
 * Answers the source's moment, or the system clock in UTC when there is no source; `fixed()`
 * captures one moment in its closure.
 */
#include "Support/CalendarClock.h"

namespace plenwick {

CalendarClock CalendarClock::fixed(const QDateTime& moment)
{
    return CalendarClock([moment] { return moment; });
}

QDateTime CalendarClock::now() const
{
    return m_source ? m_source() : QDateTime::currentDateTimeUtc();
}

QDateTime CalendarClock::nowInWholeSeconds() const
{
    return QDateTime::fromSecsSinceEpoch(now().toSecsSinceEpoch(), Qt::UTC);
}

} // namespace plenwick
