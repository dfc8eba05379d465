#include "Model/Regeneration.h"

#include "Support/CoreStrings.h"

#include <QJsonObject>
#include <array>

namespace plenwick {

namespace {

const QString kPayloadKey = QStringLiteral("_0");

QString caseName(Regeneration::Kind kind)
{
    switch (kind) {
    case Regeneration::Kind::command:
        return QStringLiteral("command");
    case Regeneration::Kind::action:
        return QStringLiteral("action");
    case Regeneration::Kind::automatic:
        return QStringLiteral("automatic");
    }
    Q_UNREACHABLE();
}

constexpr std::array<Regeneration::Kind, 3> kKinds{Regeneration::Kind::command, Regeneration::Kind::action,
                                                   Regeneration::Kind::automatic};

} // namespace

QString Regeneration::text() const
{
    // A command line is typed as written; translating it would change what it runs.
    if (m_kind == Kind::command)
        return m_payload;
    return CoreStrings::localized(m_payload);
}

QJsonValue toJson(const Regeneration& regeneration)
{
    QJsonObject payload;
    payload.insert(kPayloadKey, regeneration.payload());
    QJsonObject object;
    object.insert(caseName(regeneration.kind()), payload);
    return object;
}

template <>
Regeneration fromJson<Regeneration>(const QJsonValue& value)
{
    const QJsonObject object = decoding::object(value);
    // Keys other than the three case names are not ours and are passed over; among the case
    // names there must be exactly one, or the record cannot say which way back it meant.
    std::optional<Regeneration::Kind> found;
    int caseKeys = 0;
    for (Regeneration::Kind kind : kKinds) {
        if (object.contains(caseName(kind))) {
            ++caseKeys;
            found = kind;
        }
    }
    if (caseKeys != 1)
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            QStringLiteral("Invalid number of keys found, expected one."));

    const QJsonObject nested = decoding::object(object.value(caseName(*found)));
    const QString payload = decoding::requiredString(nested, kPayloadKey);
    switch (*found) {
    case Regeneration::Kind::command:
        return Regeneration::command(payload);
    case Regeneration::Kind::action:
        return Regeneration::action(payload);
    case Regeneration::Kind::automatic:
        return Regeneration::automatic(payload);
    }
    Q_UNREACHABLE();
}

} // namespace plenwick
