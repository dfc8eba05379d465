/*
 * Builds the DecodingError values that the JSON readers throw, each with an English sentence
 * naming the expected and found types or the missing key. The accessors either return the checked
 * value or throw. invalidRawValue() only builds its error, and rawValued() in the header throws
 * it.
 */
#include "Support/DecodingError.h"

#include <QJsonObject>

namespace plenwick {

// The UTF-8 copy is kept as a member so what() can hand out a pointer that lives as long as the
// exception.
DecodingError::DecodingError(Kind kind, const QString& description)
    : m_kind(kind), m_description(description), m_utf8(description.toUtf8())
{
}

namespace decoding {

QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a truth value");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    // Undefined, which QJsonObject::value gives for an absent key, reads as "nothing".
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

static DecodingError mismatch(const QString& expected, const QJsonValue& found)
{
    return DecodingError(DecodingError::Kind::typeMismatch,
                         QStringLiteral("Expected to decode %1 but found %2 instead.").arg(expected, typeName(found)));
}

QJsonObject object(const QJsonValue& value)
{
    if (!value.isObject())
        throw mismatch(QStringLiteral("an object"), value);
    return value.toObject();
}

QString string(const QJsonValue& value)
{
    if (!value.isString())
        throw mismatch(QStringLiteral("a string"), value);
    return value.toString();
}

QJsonValue required(const QJsonObject& object, const QString& key)
{
    // A key that is present with a null value is returned as null here; only a missing key is
    // keyNotFound.
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        throw DecodingError(DecodingError::Kind::keyNotFound,
                            QStringLiteral("No value associated with key \"%1\".").arg(key));
    return found.value();
}

QString requiredString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    // Unlike string(), the sentence names the key, so the failure points at a place in the record.
    if (!value.isString())
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            QStringLiteral("Expected to decode a string at key \"%1\" but found %2 instead.")
                                .arg(key, typeName(value)));
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd() || found.value().isNull())
        return std::nullopt;
    if (!found.value().isString())
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            QStringLiteral("Expected to decode a string at key \"%1\" but found %2 instead.")
                                .arg(key, typeName(found.value())));
    return found.value().toString();
}

DecodingError invalidRawValue(const char* typeName, const QString& raw)
{
    // Returned, not thrown, so the caller chooses where to throw; the raw text goes into the
    // sentence as it was found.
    return DecodingError(DecodingError::Kind::dataCorrupted,
                         QStringLiteral("Cannot initialize %1 from invalid String value %2")
                             .arg(QLatin1String(typeName), raw));
}

} // namespace decoding
} // namespace plenwick
