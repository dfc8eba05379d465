#pragma once
// One labelled fact shown with a finding's explanation ("Last used", "Location"...). Both texts
// are stored in English and localised on every read; a value with no translation (a path, a
// date) comes back unchanged. A plain value, used on any thread.

#include <QJsonValue>
#include <QString>

#include "Support/DecodingError.h"

namespace plenwick {

struct Fact {
    QString storedLabel;
    QString storedValue;

    Fact() = default;
    Fact(const QString& label, const QString& value) : storedLabel(label), storedValue(value) {}

    QString label() const;
    QString value() const;

    bool operator==(const Fact&) const = default;
};

// Stored form: {"label": ..., "value": ...}, both required, holding the English texts.
QJsonValue toJson(const Fact& fact);
template <>
Fact fromJson<Fact>(const QJsonValue& value);

} // namespace plenwick
