#pragma once
// Byte amounts, counts, durations and shares as the short texts shown everywhere.
// Decimal units (1 KB = 1,000 bytes), one fraction digit rounded half to even, no grouping in
// byte texts. Safe from any thread; nothing is cached.

#include <QString>

namespace plenwick::ByteFormat {

struct Split {
    QString value;
    QString unit;
    bool operator==(const Split&) const = default;
};

QString short_(quint64 bytes);
Split split(quint64 bytes);
QString value(quint64 bytes);
QString unit(quint64 bytes);
QString count(qint64 number);
QString seconds(double seconds);
QString percent(quint64 part, quint64 total);

} // namespace plenwick::ByteFormat
