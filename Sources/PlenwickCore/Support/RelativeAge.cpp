#include "Support/RelativeAge.h"

#include "Support/CoreStrings.h"
#include "Support/Plural.h"

namespace plenwick::RelativeAge {

QString phrase(std::optional<qint64> days)
{
    if (!days)
        return CoreStrings::localized(QStringLiteral("unknown"));
    const qint64 d = *days;
    if (d < 1)
        return CoreStrings::localized(QStringLiteral("today"));
    if (d == 1)
        return CoreStrings::localized(QStringLiteral("yesterday"));
    if (d < 30)
        return Plural::daysAgo(d);
    if (d < 60)
        return CoreStrings::localized(QStringLiteral("last month"));
    if (d < 365)
        return Plural::monthsAgo(d / 30);
    return CoreStrings::localized(QStringLiteral("over a year ago"));
}

} // namespace plenwick::RelativeAge
