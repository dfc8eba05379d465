#pragma once
// Numbers read from tools' output. The reading never depends on the user's locale (decimal
// point, grouping), which the application sets for the whole process; a text is a number only
// when all of it is. Pure functions, safe from any thread.

#include <QString>
#include <optional>

namespace plenwick::DecimalText {

// An optional "+" or "-" followed by decimal digits only, within the signed 64-bit range.
std::optional<qint64> integer(const QString& text);

// An optional sign and a decimal number with an optional fraction and exponent ("1.5", "2e3"),
// finite; infinities, not-a-number and numbers beyond the double range are no numbers.
std::optional<double> number(const QString& text);

} // namespace plenwick::DecimalText
