/*
 * Maps each classification to its fixed raw text and back, to a localised name looked up by that
 * text, and to its JSON form, which is the raw text. Reading back scans allCases, so any new case
 * must be added to both the switch and the list.
 */
#include "Model/Classification.h"

#include "Support/CoreStrings.h"
#include "Support/TextMarker.h"

namespace plenwick {

QString rawValue(Classification classification)
{
    switch (classification) {
    case Classification::safe:
        return PLENWICK_TEXT("safe");
    case Classification::review:
        return PLENWICK_TEXT("review");
    case Classification::protected_:
        return PLENWICK_TEXT("protected");
    }
    // Reached only for a value outside the three declared enumerators.
    Q_UNREACHABLE();
}

template <>
std::optional<Classification> fromRaw<Classification>(const QString& raw)
{
    // An exact, case-sensitive match against each case's raw value: "Safe" gives nothing.
    for (Classification c : allCases<Classification>()) {
        if (raw == rawValue(c))
            return c;
    }
    return std::nullopt;
}

template <>
QList<Classification> allCases<Classification>()
{
    return {Classification::safe, Classification::review, Classification::protected_};
}

QString displayName(Classification classification)
{
    return CoreStrings::localized(rawValue(classification));
}

bool isRemovable(Classification classification)
{
    // Every case except protected_ is removable.
    return classification != Classification::protected_;
}

QJsonValue toJson(Classification classification)
{
    return rawValue(classification);
}

template <>
Classification fromJson<Classification>(const QJsonValue& value)
{
    return decoding::rawValued<Classification>(value, "Classification");
}

} // namespace plenwick
