#include "Support/ByteFormat.h"

#include "Support/LockedValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace plenwick::ByteFormat {

namespace {

LockedValue<std::optional<QLocale>> overrideValue;

QLocale numberLocale()
{
    return overrideLocale().value_or(QLocale::system());
}

// `digits` (ASCII) in the locale's own digits, for locales that write other figures.
QString localDigits(const QString& digits, const QLocale& locale)
{
    if (locale.zeroDigit() == u"0")
        return digits;
    QString out;
    for (const QChar c : digits)
        out += locale.toString(c.unicode() - u'0');
    return out;
}

// The value with exactly one fraction digit, rounded half to even, in the locale's digits and
// decimal separator, without grouping.
//
// Number formatters round the decimal the value stands for, not the binary fraction the
// double holds: 0.15 is stored as 0.1499999…, yet a formatter reads it as "0.15", a tie, and
// writes "0.2"; the same goes for 0.35 ("0.4") while 0.25, exact in binary, is a true tie and
// becomes "0.2". So the digits come from the shortest text that reads back as the same double
// (std::to_chars), and half-to-even rounding is applied to those digits. Rounding the exact
// binary expansion instead would write "0.1" for 0.15, unlike the usual formatters (ICU's
// among them).
// QLocale is not used for the digits: it rounds halves up.
QString oneFractionDigit(double value, const QLocale& locale)
{
    // No digits to round: written as the "%.1f" fallback would write them.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buffer, size_t(result.ptr - buffer));
    // "d.ddde±XX": the significant digits and the power of ten of the first one.
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    const std::string_view power = text.substr(e + 1);
    std::from_chars(power.data() + (power.front() == '+' ? 1 : 0), power.data() + power.size(), exponent);

    // Keep the digits down to the first fraction digit: tenths as a whole number.
    const long keep = long(exponent) + 2;
    std::string kept;
    bool roundUp = false;
    if (keep >= long(digits.size())) {
        kept = digits + std::string(size_t(keep) - digits.size(), '0');
    } else if (keep >= 0) {
        kept = digits.substr(0, size_t(keep));
        const char first = digits[size_t(keep)];
        const bool restNonZero = digits.find_first_not_of('0', size_t(keep) + 1) != std::string::npos;
        const bool lastOdd = !kept.empty() && (kept.back() - '0') % 2 == 1;
        roundUp = first > '5' || (first == '5' && (restNonZero || lastOdd));
    }
    // keep < 0: below 0.01, which rounds to zero.
    if (roundUp) {
        long i = long(kept.size()) - 1;
        while (i >= 0 && kept[size_t(i)] == '9')
            kept[size_t(i--)] = '0';
        if (i >= 0)
            ++kept[size_t(i)];
        else
            kept.insert(kept.begin(), '1');
    }
    if (kept.size() < 2)
        kept.insert(0, 2 - kept.size(), '0');
    const size_t firstSignificant = std::min(kept.find_first_not_of('0'), kept.size() - 2);
    const QString whole =
        QString::fromLatin1(kept.data() + firstSignificant, qsizetype(kept.size() - 1 - firstSignificant));
    const QString tenth = QString(QLatin1Char(kept.back()));
    const bool isZero = kept.find_first_not_of('0') == std::string::npos;

    QString out;
    if (value < 0 && !isZero)
        out += locale.negativeSign();
    out += localDigits(whole, locale);
    out += locale.decimalPoint();
    out += localDigits(tenth, locale);
    return out;
}

} // namespace

Split split(quint64 bytes)
{
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    if (bytes < 1000)
        return {QString::number(bytes), QStringLiteral("B")};
    double quotient = double(bytes) / 1000.0;
    int index = 1;
    while (quotient >= 1000.0 && index < 5) {
        quotient /= 1000.0;
        ++index;
    }
    return {oneFractionDigit(quotient, numberLocale()), QString::fromLatin1(units[index])};
}

QString short_(quint64 bytes)
{
    const Split s = split(bytes);
    return s.value + u' ' + s.unit;
}

QString value(quint64 bytes)
{
    return split(bytes).value;
}

QString unit(quint64 bytes)
{
    return split(bytes).unit;
}

QString count(qint64 number)
{
    QLocale locale = numberLocale();
    // The C locale Qt builds by hand omits grouping; the system's C locale and every named
    // locale group. Counts always take the locale's grouping.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString text = locale.toString(number);
    return text.isEmpty() ? QString::number(number) : text;
}

QString seconds(double seconds)
{
    return oneFractionDigit(seconds, numberLocale()) + u's';
}

QString percent(quint64 part, quint64 total)
{
    if (total == 0)
        return QStringLiteral("0%");
    const double rounded = std::round(double(part) / double(total) * 100.0);
    // The largest share (UINT64_MAX of 1) is about 1.8e21, beyond any 64-bit integer; the
    // rounded double is a whole number, so its exact digits are written instead of a cast.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
    return QString::fromLatin1(buffer, qsizetype(result.ptr - buffer)) + u'%';
}

std::optional<QLocale> overrideLocale()
{
    return overrideValue.get();
}

void setOverrideLocale(const std::optional<QLocale>& locale)
{
    overrideValue.set(locale);
}

} // namespace plenwick::ByteFormat
