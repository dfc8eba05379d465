#pragma once
// How removed data comes back: by running a command, by a step someone takes, or by itself.
// Each way carries one text: a command line (shown as written, in every language) or an
// English sentence (localised each time it is read). Part of the clean-up history's format.
// A plain value, used on any thread.

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include "Support/DecodingError.h"

namespace plenwick {

class Regeneration {
public:
    enum class Kind { command, action, automatic };

    // The data comes back when `commandLine` runs.
    static Regeneration command(const QString& commandLine) { return {Kind::command, commandLine}; }
    // The data comes back when someone takes the step the English `sentence` names.
    static Regeneration action(const QString& sentence) { return {Kind::action, sentence}; }
    // The data is written again by itself, when the English `sentence` says.
    static Regeneration automatic(const QString& sentence) { return {Kind::automatic, sentence}; }

    Kind kind() const { return m_kind; }
    // The stored payload: the command line or the English sentence.
    QString payload() const { return m_payload; }
    // The command line unchanged, or the sentence in the current interface language.
    QString text() const;
    bool isCommand() const { return m_kind == Kind::command; }

    bool operator==(const Regeneration&) const = default;

private:
    Regeneration(Kind kind, const QString& payload) : m_kind(kind), m_payload(payload) {}

    Kind m_kind;
    QString m_payload;
};

// Stored form: {"<case>": {"_0": "<payload>"}} with exactly one of "command", "action",
// "automatic" as the outer key.
QJsonValue toJson(const Regeneration& regeneration);
template <>
Regeneration fromJson<Regeneration>(const QJsonValue& value);

inline size_t qHash(const Regeneration& regeneration, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(regeneration.kind()), regeneration.payload());
}

} // namespace plenwick
