/*
 * Reads a fact's two texts through the string catalogue and maps the fact to and from a two-key
 * JSON object that holds the English texts.
 */
#include "Model/Fact.h"

#include "Support/CoreStrings.h"

#include <QJsonObject>

namespace plenwick {

QString Fact::label() const
{
    return CoreStrings::localized(storedLabel);
}

QString Fact::value() const
{
    return CoreStrings::localized(storedValue);
}

QJsonValue toJson(const Fact& fact)
{
    QJsonObject object;
    object.insert(QStringLiteral("label"), fact.storedLabel);
    object.insert(QStringLiteral("value"), fact.storedValue);
    return object;
}

template <>
Fact fromJson<Fact>(const QJsonValue& value)
{
    const QJsonObject object = decoding::object(value);
    // Both keys are required, and the texts are kept as stored, so localisation still happens on
    // every call to label() and value().
    QString label = decoding::requiredString(object, QStringLiteral("label"));
    QString text = decoding::requiredString(object, QStringLiteral("value"));
    return Fact(label, text);
}

} // namespace plenwick
