/*
 * Parses integers and doubles with std::from_chars, which never consults the locale, after
 * dropping at most one leading plus sign; a text is accepted only when the parse consumes every
 * byte without a range error.
 */
#include "Support/DecimalText.h"

#include <QByteArray>

#include <charconv>
#include <cmath>

namespace plenwick::DecimalText {

namespace {

// from_chars takes a leading "-" but not a "+": drop one "+" that a digit or point follows.
QByteArray withoutPlus(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // "+5" becomes "5"; "+", "+-5" and "++5" keep their plus and then fail to parse.
    if (bytes.size() > 1 && bytes.at(0) == '+' && bytes.at(1) != '-' && bytes.at(1) != '+')
        bytes.remove(0, 1);
    return bytes;
}

} // namespace

std::optional<qint64> integer(const QString& text)
{
    const QByteArray bytes = withoutPlus(text);
    const char* end = bytes.constData() + bytes.size();
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value, 10);
    if (bytes.isEmpty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> number(const QString& text)
{
    const QByteArray bytes = withoutPlus(text);
    const char* end = bytes.constData() + bytes.size();
    double value = 0;
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value, std::chars_format::general);
    // from_chars in general format reads "inf" and "nan", so isfinite is what rejects them.
    if (bytes.isEmpty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace plenwick::DecimalText
