#pragma once
// How safe a finding is to remove. `protected_` findings are measured and shown but never
// removed. The raw values are written into the clean-up history, so they are a file format.
// A plain value, used on any thread.

#include <QJsonValue>
#include <QString>

#include "Support/DecodingError.h"
#include "Support/RawValue.h"

namespace plenwick {

enum class Classification {
    safe,
    review,
    protected_,
};

QString rawValue(Classification classification);
template <>
std::optional<Classification> fromRaw<Classification>(const QString& raw);
template <>
QList<Classification> allCases<Classification>();

// The class's name in the current interface language (its raw value is the lookup key).
QString displayName(Classification classification);
// True for safe and review: only those may ever be removed.
bool isRemovable(Classification classification);

// Stored form: the raw value as a JSON string; reading accepts only an exact raw value.
QJsonValue toJson(Classification classification);
template <>
Classification fromJson<Classification>(const QJsonValue& value);

inline size_t qHash(Classification classification, size_t seed = 0) noexcept
{
    return ::qHash(int(classification), seed);
}

} // namespace plenwick
