#pragma once
// Dates as the screens show them, in one place so that every screen writes the same moment the
// same way. Numbers, month names and the order of day, month and year follow ByteFormat's
// override locale when one is set, else the system's; the words of relative phrases ("just now",
// "5 minutes ago") follow the interface language. Moments are stored in UTC and shown in local
// time. Pure functions of their arguments and those two settings; GUI thread (the interface
// language is written there), though nothing here touches a widget.
//
//     DateText::relative(report.finishedAt, AppClock::now())   // "12 minutes ago"
//     DateText::abbreviatedDate(sample.date)                    // "Sep 13, 2026"
//     DateText::abbreviatedDateShortTime(lastRun)               // "Sep 13, 2026 1:46 PM"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace plenwick::DateText {

// The locale every date is written in: ByteFormat's override, else the system's.
QLocale locale();

// How long ago `date` was at `now`: "just now" under a minute (and for a date after `now`),
// then whole minutes ("count.minutesAgo") under an hour, whole hours ("count.hoursAgo") while
// until a whole calendar day has passed, and from then on the engine's age wording ("yesterday",
// "5 days ago", "last month", …, in the engine's own languages).
QString relative(const QDateTime& date, const QDateTime& now);

// The locale's long date without the weekday and with the month abbreviated ("Sep 13, 2026",
// "13. Sept. 2026").
QString abbreviatedDate(const QDateTime& date);
// The locale's long date without the weekday ("September 13, 2026", "13. September 2026").
QString longDate(const QDateTime& date);
// Hours and minutes in the locale's short time style ("1:46 PM", "13:46").
QString shortTime(const QDateTime& date);
// The locale's numeric date and short time ("9/13/26 1:46 PM", "13.09.26 13:46").
QString numericDateShortTime(const QDateTime& date);
// The abbreviated date, then the short time, as the locale joins a date and a time.
QString abbreviatedDateShortTime(const QDateTime& date);
// The long date, then the short time, as the locale joins a date and a time.
QString longDateShortTime(const QDateTime& date);
// The full month name and the year, in the locale's order ("September 2026").
QString monthYear(const QDateTime& date);

// The formats above as patterns of `locale` (tests and their callers read them).
QString abbreviatedDateFormat(const QLocale& locale);
QString longDateFormat(const QLocale& locale);
QString monthYearFormat(const QLocale& locale);
QString shortTimeFormat(const QLocale& locale);

} // namespace plenwick::DateText
