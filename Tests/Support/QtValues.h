#pragma once
// GoogleTest printers for the Qt value types that tests compare, so a failed expectation shows
// the texts rather than raw bytes, and JSON texts written inline in tests.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <ostream>
#include <sstream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            *out << ", ";
        PrintTo(list.at(i), out);
    }
    *out << ']';
}

inline void PrintTo(const QJsonValue& value, std::ostream* out)
{
    if (value.isObject())
        *out << QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    else if (value.isArray())
        *out << QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    else
        *out << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

namespace plenwick::testkit {

// Short for QString::fromUtf8, for the many texts a table test spells out.
inline QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// The JSON value written as `text` (any JSON value, scalars included); undefined when invalid.
inline QJsonValue parseJson(const char* text)
{
    const QByteArray wrapped = QByteArray("[") + text + "]";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().at(0);
}

// The compact JSON text of `value`.
inline QString jsonText(const QJsonValue& value)
{
    std::ostringstream out;
    PrintTo(value, &out);
    return QString::fromStdString(out.str());
}

} // namespace plenwick::testkit
