#include "Support/ByteFormat.h"

#include <cmath>

namespace plenwick::ByteFormat {

Split split(quint64 bytes)
{
    static const char* units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    if (bytes < 1000)
        return {QString::number(bytes), QStringLiteral("B")};
    double q = double(bytes) / 1000.0;
    int index = 1;
    while (q >= 1000.0 && index < 5) {
        q /= 1000.0;
        ++index;
    }
    return {QString::asprintf("%.1f", q), QString::fromLatin1(units[index])};
}

QString short_(quint64 bytes)
{
    const Split s = split(bytes);
    return s.value + u' ' + s.unit;
}

QString value(quint64 bytes) { return split(bytes).value; }
QString unit(quint64 bytes) { return split(bytes).unit; }
QString count(qint64 number) { return QString::number(number); }
QString seconds(double seconds) { return QString::asprintf("%.1fs", seconds); }

QString percent(quint64 part, quint64 total)
{
    if (total == 0)
        return QStringLiteral("0%");
    return QString::number(qint64(std::round(double(part) / double(total) * 100.0))) + u'%';
}

} // namespace plenwick::ByteFormat
