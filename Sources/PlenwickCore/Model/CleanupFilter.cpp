#include "Model/CleanupFilter.h"

#include "Support/CoreStrings.h"

namespace plenwick {

QString rawValue(CleanupFilter filter)
{
    switch (filter) {
    case CleanupFilter::all: return QStringLiteral("All");
    case CleanupFilter::safe: return QStringLiteral("Safe");
    case CleanupFilter::review: return QStringLiteral("Review");
    case CleanupFilter::protected_: return QStringLiteral("Protected");
    }
    return {};
}

template <> std::optional<CleanupFilter> fromRaw<CleanupFilter>(const QString& raw)
{
    return caseWithRawValue<CleanupFilter>(raw);
}

template <> QList<CleanupFilter> allCases<CleanupFilter>()
{
    return {CleanupFilter::all, CleanupFilter::safe, CleanupFilter::review, CleanupFilter::protected_};
}

QString displayName(CleanupFilter filter)
{
    return CoreStrings::localized(rawValue(filter));
}

bool includes(CleanupFilter filter, Classification classification)
{
    switch (filter) {
    case CleanupFilter::all: return true;
    case CleanupFilter::safe: return classification == Classification::safe;
    case CleanupFilter::review: return classification == Classification::review;
    case CleanupFilter::protected_: return classification == Classification::protected_;
    }
    return false;
}

} // namespace plenwick
