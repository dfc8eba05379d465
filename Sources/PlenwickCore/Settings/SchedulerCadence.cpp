/*
 * Maps each scheduling cadence to its seconds between scans, its allowed lateness, its localised
 * label and its stored raw text, and back from raw text or JSON. The fallback after each switch is
 * reached only by a value outside the three enumerators.
 */
#include "Settings/SchedulerCadence.h"

#include "Support/CoreStrings.h"

namespace plenwick {

qint64 interval(SchedulerCadence cadence)
{
    switch (cadence) {
    case SchedulerCadence::daily:
        return 86'400;
    case SchedulerCadence::weekly:
        return 604'800;
    case SchedulerCadence::monthly:
        // Thirty days: 30 × 86,400 = 2,592,000 seconds.
        return 2'592'000;
    }
    // An out-of-range cadence reads as a week.
    return 604'800;
}

qint64 tolerance(SchedulerCadence cadence)
{
    // Integer halving: daily gives 43,200 seconds (12 hours), weekly 302,400, monthly 1,296,000.
    return interval(cadence) / 2;
}

QString displayName(SchedulerCadence cadence)
{
    switch (cadence) {
    case SchedulerCadence::daily:
        return CoreStrings::localized(QStringLiteral("Every day"));
    case SchedulerCadence::weekly:
        return CoreStrings::localized(QStringLiteral("Every week"));
    case SchedulerCadence::monthly:
        return CoreStrings::localized(QStringLiteral("Every month"));
    }
    return {};
}

QString rawValue(SchedulerCadence cadence)
{
    switch (cadence) {
    case SchedulerCadence::daily:
        return QStringLiteral("daily");
    case SchedulerCadence::weekly:
        return QStringLiteral("weekly");
    case SchedulerCadence::monthly:
        return QStringLiteral("monthly");
    }
    return {};
}

template <>
std::optional<SchedulerCadence> fromRaw<SchedulerCadence>(const QString& raw)
{
    return caseWithRawValue<SchedulerCadence>(raw);
}

template <>
QList<SchedulerCadence> allCases<SchedulerCadence>()
{
    // In the enumeration's order, shortest interval first.
    return {SchedulerCadence::daily, SchedulerCadence::weekly, SchedulerCadence::monthly};
}

QJsonValue toJson(SchedulerCadence cadence)
{
    return rawValue(cadence);
}

template <>
SchedulerCadence fromJson<SchedulerCadence>(const QJsonValue& value)
{
    return decoding::rawValued<SchedulerCadence>(value, "Cadence");
}

} // namespace plenwick
