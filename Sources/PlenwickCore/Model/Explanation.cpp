/*
 * Reads an explanation's stored English texts through the string catalogue and converts the record
 * to and from JSON. Writing keeps the English texts, so a record read back is localised in
 * whatever language is current at that time.
 */
#include "Model/Explanation.h"

#include "Support/CoreStrings.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plenwick {

QString Explanation::whatItIs() const
{
    return CoreStrings::localized(storedWhatItIs);
}

QString Explanation::whatHappensNext() const
{
    return CoreStrings::localized(storedWhatHappensNext);
}

std::optional<QString> Explanation::whySuggested() const
{
    // No stored reason stays none rather than becoming a localised empty string.
    if (!storedWhySuggested)
        return std::nullopt;
    return CoreStrings::localized(*storedWhySuggested);
}

QJsonValue toJson(const Explanation& explanation)
{
    QJsonObject object;
    object.insert(QStringLiteral("whatItIs"), explanation.storedWhatItIs);
    object.insert(QStringLiteral("whatHappensNext"), explanation.storedWhatHappensNext);
    // Optional parts are written only when present, so the object has no null-valued keys of its
    // own making.
    if (explanation.storedWhySuggested)
        object.insert(QStringLiteral("whySuggested"), *explanation.storedWhySuggested);
    if (explanation.regeneratedBy)
        object.insert(QStringLiteral("regeneratedBy"), toJson(*explanation.regeneratedBy));
    // Written even when empty, because reading requires the key.
    QJsonArray facts;
    for (const Fact& fact : explanation.facts)
        facts.append(toJson(fact));
    object.insert(QStringLiteral("facts"), facts);
    return object;
}

template <>
Explanation fromJson<Explanation>(const QJsonValue& value)
{
    const QJsonObject object = decoding::object(value);
    Explanation explanation;
    explanation.storedWhatItIs = decoding::requiredString(object, QStringLiteral("whatItIs"));
    explanation.storedWhatHappensNext = decoding::requiredString(object, QStringLiteral("whatHappensNext"));
    explanation.storedWhySuggested = decoding::optionalString(object, QStringLiteral("whySuggested"));

    const QJsonValue regeneration = object.value(QStringLiteral("regeneratedBy"));
    // A missing key and an explicit JSON null both decode as no way back.
    if (!regeneration.isUndefined() && !regeneration.isNull())
        explanation.regeneratedBy = fromJson<Regeneration>(regeneration);

    // An empty array is accepted, but a missing key or a value other than an array throws. A
    // failure decoding one fact is not caught here, so it ends the whole decode.
    const QJsonValue facts = decoding::required(object, QStringLiteral("facts"));
    if (!facts.isArray())
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            QStringLiteral("Expected to decode an array at key \"facts\" but found %1 instead.")
                                .arg(decoding::typeName(facts)));
    for (const QJsonValue& fact : facts.toArray())
        explanation.facts.append(fromJson<Fact>(fact));
    return explanation;
}

} // namespace plenwick
