#pragma once
// The failure of reading a stored (JSON) form back into a value: the history store and every
// other reader of stored findings catch it and decide what a bad record means for its file.
// A read either yields a complete value or throws this; it never yields a half-filled value.
// Thrown and caught on any thread.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <exception>
#include <optional>

#include "Support/RawValue.h"

namespace plenwick {

class DecodingError : public std::exception {
public:
    enum class Kind {
        typeMismatch,  // a value of the wrong JSON type, or an object of the wrong shape
        keyNotFound,   // a required key is missing
        dataCorrupted, // a text that is not one of the allowed values
    };

    DecodingError(Kind kind, const QString& description);

    Kind kind() const { return m_kind; }
    // The sentence that says what was wrong, in English (stored files are not localised).
    QString description() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    Kind m_kind;
    QString m_description;
    QByteArray m_utf8;
};

// Reads the stored form of a `T`; throws DecodingError when `value` is not a complete one.
// Specialised next to each type that has a stored form (ModuleID, Classification,
// Regeneration, Explanation, Fact).
template <typename T>
T fromJson(const QJsonValue& value);

// Small checked accessors shared by the readers of stored forms.
namespace decoding {

// The name of a JSON value's type, as error sentences use it ("a string", "null"...).
QString typeName(const QJsonValue& value);
// `value` as an object, or a type mismatch naming what was expected.
QJsonObject object(const QJsonValue& value);
// `value` as a string, or a type mismatch.
QString string(const QJsonValue& value);
// The required key `key` of `object`, or keyNotFound.
QJsonValue required(const QJsonObject& object, const QString& key);
// The required string at `key`.
QString requiredString(const QJsonObject& object, const QString& key);
// The string at `key` when present and not null; a type mismatch when present with another type.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
// The failure of a text that is none of `typeName`'s raw values.
DecodingError invalidRawValue(const char* typeName, const QString& raw);

// The case of a raw-value enumeration stored as its raw value: exactly one of them, or a failure.
template <typename E>
E rawValued(const QJsonValue& value, const char* typeName)
{
    const QString raw = string(value);
    if (const std::optional<E> found = fromRaw<E>(raw))
        return *found;
    throw invalidRawValue(typeName, raw);
}

} // namespace decoding
} // namespace plenwick
