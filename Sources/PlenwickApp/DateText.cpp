#include "DateText.h"

#include "InterfaceStrings.h"
#include "InterfaceText.h"
#include "Support/ByteFormat.h"
#include "Support/CalendarDays.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"
#include "Support/RelativeAge.h"

#include <QRegularExpression>

namespace plenwick::DateText {

namespace {

QString counted(const QString& key, qint64 count)
{
    const QString form = Plural::form(key, count, InterfaceStrings::language());
    return CoreStrings::format(form, {FormatArg(count)});
}

// The locale's long date with its weekday taken out, with whatever joined the weekday to the
// rest ("dddd, " or " dddd") going with it.
QString withoutWeekday(const QString& format)
{
    static const QRegularExpression weekday(QStringLiteral("[,\\s]*\\bdddd\\b[,\\s]*"));
    QString result = format;
    const QRegularExpressionMatch match = weekday.match(result);
    if (!match.hasMatch())
        return result;
    const bool atStart = match.capturedStart() == 0;
    const bool atEnd = match.capturedEnd() == result.size();
    result.replace(match.capturedStart(), match.capturedLength(), atStart || atEnd ? QString() : QStringLiteral(" "));
    return result.trimmed();
}

// Qt's own date-and-time formats put the time after the date, one space between.
QString joined(const QString& date, const QString& time)
{
    return date + QLatin1Char(' ') + time;
}

QDateTime local(const QDateTime& date)
{
    return date.toLocalTime();
}

} // namespace

QLocale locale()
{
    return ByteFormat::overrideLocale().value_or(QLocale());
}

QString relative(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = date.secsTo(now);
    const std::optional<qint64> days = CalendarDays::between(date, now);
    if (days && *days >= 1)
        return RelativeAge::phrase(days);
    if (seconds < 60)
        return text(QStringLiteral("just now"));
    if (seconds < 3600)
        return counted(QStringLiteral("count.minutesAgo"), seconds / 60);
    return counted(QStringLiteral("count.hoursAgo"), seconds / 3600);
}

QString abbreviatedDateFormat(const QLocale& locale)
{
    QString format = withoutWeekday(locale.dateFormat(QLocale::LongFormat));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format;
}

QString longDateFormat(const QLocale& locale)
{
    return withoutWeekday(locale.dateFormat(QLocale::LongFormat));
}

QString monthYearFormat(const QLocale& locale)
{
    // The long date without its weekday and its day, with the words the locale joins the day to
    // the rest with: "d 'de' MMMM 'de' yyyy" gives "MMMM 'de' yyyy" (diciembre de 2026), "MMMM
    // d, yyyy" gives "MMMM yyyy", "yyyy年M月d日" gives "yyyy年M月". What stands between a field
    // and the next (a quoted or plain literal) goes with the day before it.
    const QString format = withoutWeekday(locale.dateFormat(QLocale::LongFormat));
    struct Piece {
        QString text;
        bool field;
    };
    QList<Piece> pieces;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        if (c.isLetter() && c.unicode() < 128) {
            while (end < format.size() && format.at(end) == c)
                ++end;
            pieces.append({format.mid(i, end - i), true});
        } else {
            // A literal runs to the next field, quoted parts ('de', '') included.
            bool quoted = c == u'\'';
            while (end < format.size()) {
                const QChar next = format.at(end);
                if (next == u'\'')
                    quoted = !quoted;
                else if (!quoted && next.isLetter() && next.unicode() < 128)
                    break;
                ++end;
            }
            if (!pieces.isEmpty() && !pieces.last().field)
                pieces.last().text += format.mid(i, end - i);
            else
                pieces.append({format.mid(i, end - i), false});
        }
        i = end;
    }
    QString result;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces.at(i);
        if (piece.field && piece.text.startsWith(u'd')) {
            if (i + 1 < pieces.size() && !pieces.at(i + 1).field)
                ++i;
            continue;
        }
        result += piece.text;
    }
    result = result.trimmed();
    // A locale whose long date names no month and year this way: the full month and the year.
    if (!result.contains(QStringLiteral("M")) || !result.contains(QLatin1Char('y')))
        return QStringLiteral("MMMM yyyy");
    return result;
}

QString abbreviatedDate(const QDateTime& date)
{
    const QLocale l = locale();
    return l.toString(local(date).date(), abbreviatedDateFormat(l));
}

QString longDate(const QDateTime& date)
{
    const QLocale l = locale();
    return l.toString(local(date).date(), longDateFormat(l));
}

QString shortTimeFormat(const QLocale& locale)
{
    // Hours and minutes only: some locales (C among them) keep seconds in their short format.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds);
}

QString shortTime(const QDateTime& date)
{
    const QLocale l = locale();
    return l.toString(local(date).time(), shortTimeFormat(l));
}

QString numericDateShortTime(const QDateTime& date)
{
    const QLocale l = locale();
    return joined(l.toString(local(date).date(), QLocale::ShortFormat), shortTime(date));
}

QString abbreviatedDateShortTime(const QDateTime& date)
{
    return joined(abbreviatedDate(date), shortTime(date));
}

QString longDateShortTime(const QDateTime& date)
{
    return joined(longDate(date), shortTime(date));
}

QString monthYear(const QDateTime& date)
{
    const QLocale l = locale();
    return l.toString(local(date).date(), monthYearFormat(l));
}

} // namespace plenwick::DateText
