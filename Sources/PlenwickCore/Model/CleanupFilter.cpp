/*
 * Maps the clean-up list's filter to its capitalised raw text, to a localised name looked up by
 * that text, and to the classifications it lets through. Unlike Classification's lowercase raw
 * values, these start with a capital: "Safe" versus "safe".
 */
#include "Model/CleanupFilter.h"

#include "Support/CoreStrings.h"
#include "Support/TextMarker.h"

namespace plenwick {

QString rawValue(CleanupFilter filter)
{
    switch (filter) {
    case CleanupFilter::all:
        return PLENWICK_TEXT("All");
    case CleanupFilter::safe:
        return PLENWICK_TEXT("Safe");
    case CleanupFilter::review:
        return PLENWICK_TEXT("Review");
    case CleanupFilter::protected_:
        return PLENWICK_TEXT("Protected");
    }
    return {};
}

template <>
std::optional<CleanupFilter> fromRaw<CleanupFilter>(const QString& raw)
{
    // The lookup is delegated to caseWithRawValue over this type's cases.
    return caseWithRawValue<CleanupFilter>(raw);
}

template <>
QList<CleanupFilter> allCases<CleanupFilter>()
{
    return {CleanupFilter::all, CleanupFilter::safe, CleanupFilter::review, CleanupFilter::protected_};
}

QString displayName(CleanupFilter filter)
{
    return CoreStrings::localized(rawValue(filter));
}

// Each single-class filter lets through exactly its own classification; `all` lets through any
// classification.
bool includes(CleanupFilter filter, Classification classification)
{
    switch (filter) {
    case CleanupFilter::all:
        return true;
    case CleanupFilter::safe:
        return classification == Classification::safe;
    case CleanupFilter::review:
        return classification == Classification::review;
    case CleanupFilter::protected_:
        return classification == Classification::protected_;
    }
    return false;
}

} // namespace plenwick
