#pragma once
// The class filter of the clean-up list: everything, or the findings of one class. The raw
// values are capitalised and double as the lookup keys of the display texts. A plain value,
// used on any thread.

#include <QString>

#include "Model/Classification.h"
#include "Support/RawValue.h"

namespace plenwick {

enum class CleanupFilter { all, safe, review, protected_ };

QString rawValue(CleanupFilter filter);
template <>
std::optional<CleanupFilter> fromRaw<CleanupFilter>(const QString& raw);
template <>
QList<CleanupFilter> allCases<CleanupFilter>();
// "All", "Safe", "Review", "Protected", localised.
QString displayName(CleanupFilter filter);
// `all` includes every class; the others only their own.
bool includes(CleanupFilter filter, Classification classification);

inline size_t qHash(CleanupFilter filter, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(filter), seed);
}

} // namespace plenwick
