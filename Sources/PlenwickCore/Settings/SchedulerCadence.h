#pragma once
// How often scheduled scans run. The scheduler names it Scheduler::Cadence; it lives in its own
// header so that the preferences, which store it, need not include the scheduler (which reads
// the preferences). A plain value, safe from any thread.

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "Support/DecodingError.h"
#include "Support/RawValue.h"

namespace plenwick {

enum class SchedulerCadence { daily, weekly, monthly };

// Seconds between two scheduled scans: a day, a week, or 30 days.
qint64 interval(SchedulerCadence cadence);
// How late the background activity may fire after it is due: half the interval.
qint64 tolerance(SchedulerCadence cadence);
// "Every day", "Every week", "Every month", localised on every call.
QString displayName(SchedulerCadence cadence);

QString rawValue(SchedulerCadence cadence);
template <>
std::optional<SchedulerCadence> fromRaw<SchedulerCadence>(const QString& raw);
template <>
QList<SchedulerCadence> allCases<SchedulerCadence>();
// Stored form: the raw value as a JSON string; reading accepts only an exact raw value.
QJsonValue toJson(SchedulerCadence cadence);
template <>
SchedulerCadence fromJson<SchedulerCadence>(const QJsonValue& value);

} // namespace plenwick
