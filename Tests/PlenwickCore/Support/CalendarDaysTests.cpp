#include "Support/CalendarDays.h"

#include "Support/TestKit.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::TimeZoneScope;

QDateTime local(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

struct DayCase {
    QDateTime from;
    QDateTime to;
    qint64 days;
};

TEST(CalendarDays, CountsWholeDaysOfTheLocalCalendar)
{
    TimeZoneScope zone("Europe/Lisbon");
    const DayCase cases[] = {
        {local(2026, 3, 10, 23), local(2026, 3, 11, 8), 0}, // across midnight, under a day
        {local(2026, 3, 10, 8), local(2026, 3, 11, 8), 1},  // exactly a day
        {local(2026, 3, 10, 8), local(2026, 3, 11, 7, 59), 0}, {local(2026, 3, 10, 8), local(2026, 3, 12, 7), 1},
        {local(2026, 3, 10, 10), local(2026, 3, 10, 0), 0}, // earlier, same day
        {local(2026, 3, 11, 8), local(2026, 3, 10, 23), 0}, // earlier, under a day
        {local(2026, 3, 11, 8), local(2026, 3, 10, 8), -1},    {local(2026, 3, 11, 8), local(2026, 3, 9, 9), -1},
        {local(2025, 1, 1, 12), local(2026, 1, 1, 12), 365},
    };
    for (const DayCase& c : cases)
        EXPECT_EQ(CalendarDays::between(c.from, c.to), c.days)
            << c.from.toString(Qt::ISODate).toStdString() << " to " << c.to.toString(Qt::ISODate).toStdString();
}

TEST(CalendarDays, ADayShortenedByTheClockChangeStillCountsAsOne)
{
    TimeZoneScope zone("Europe/Lisbon");
    // Lisbon moves its clocks forward at 01:00 on 29 March 2026: that day has 23 hours.
    const QDateTime from = local(2026, 3, 28, 12);
    const QDateTime to = local(2026, 3, 29, 12);
    ASSERT_EQ(from.secsTo(to), 23 * 3600);
    EXPECT_EQ(CalendarDays::between(from, to), 1);
    EXPECT_EQ(CalendarDays::between(to, from), -1);
    // And a day lengthened to 25 hours in October is not two days.
    const QDateTime autumnFrom = local(2026, 10, 24, 12);
    const QDateTime autumnTo = local(2026, 10, 25, 12);
    ASSERT_EQ(autumnFrom.secsTo(autumnTo), 25 * 3600);
    EXPECT_EQ(CalendarDays::between(autumnFrom, autumnTo), 1);
    EXPECT_EQ(CalendarDays::between(autumnFrom, autumnTo.addSecs(-3600)), 0);
}

TEST(CalendarDays, UTCMomentsAreCountedInLocalTime)
{
    TimeZoneScope zone("Asia/Tokyo"); // UTC+9, no clock changes
    // 14:00 UTC is 23:00 in Tokyo; 23:00 UTC is 08:00 the next morning there.
    const QDateTime from(QDate(2026, 6, 1), QTime(14, 0), QTimeZone::utc());
    const QDateTime to(QDate(2026, 6, 1), QTime(23, 0), QTimeZone::utc());
    EXPECT_EQ(CalendarDays::between(from, to), 0);
    EXPECT_FALSE(CalendarDays::isSameDay(from, to));
    EXPECT_TRUE(CalendarDays::isSameDay(from, from.addSecs(3000)));
}

TEST(CalendarDays, NoStartOrAnInvalidMomentGivesNoCount)
{
    EXPECT_EQ(CalendarDays::between(std::optional<QDateTime>(), QDateTime::currentDateTimeUtc()), std::nullopt);
    EXPECT_EQ(CalendarDays::between(QDateTime(), QDateTime::currentDateTimeUtc()), std::nullopt);
}

} // namespace
} // namespace plenwick
