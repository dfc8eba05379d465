#pragma once
// Byte amounts, counts, durations and shares as the short texts shown everywhere, so the same
// amount always reads the same on every screen and in every finding. Byte amounts use decimal
// units (1 KB = 1,000 bytes) with exactly one fraction digit, rounded half to even, and no
// grouping; counts use the locale's grouping. Numbers follow the override locale when one is
// set, else the system's. Safe from any thread; nothing is cached.

#include <QLocale>
#include <QString>
#include <optional>

namespace plenwick::ByteFormat {

struct Split {
    QString value;
    QString unit;
    bool operator==(const Split&) const = default;
};

// "12.4 GB", "999 B".
QString short_(quint64 bytes);
// The number and the unit apart, for views that style them differently. Under 1,000 bytes the
// number is whole and the unit "B"; above, the amount is divided by 1,000 up to "PB" (never
// further: 1,000 PB and more stay in PB) and written with one fraction digit.
Split split(quint64 bytes);
QString value(quint64 bytes);
QString unit(quint64 bytes);
// The number in decimal style with the locale's grouping ("1,204" in English).
QString count(qint64 number);
// One fraction digit and "s", no space ("2.5s").
QString seconds(double seconds);
// The whole-number share of `part` in `total` and "%", halves away from zero; "0%" for a total
// of 0, more than "100%" for a part larger than the total.
QString percent(quint64 part, quint64 total);

// The locale of every number written here; none (the system's locale) at start. Any thread may
// read it.
std::optional<QLocale> overrideLocale();
void setOverrideLocale(const std::optional<QLocale>& locale);

} // namespace plenwick::ByteFormat
