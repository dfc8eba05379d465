#pragma once
// The group a finding is reported under: one per toolchain module (two modules may share one)
// plus the system, projects and leftovers groups. The raw values are written into the clean-up
// history, so they are a file format. A plain value, used on any thread.

#include <QJsonValue>
#include <QString>

#include "Support/DecodingError.h"
#include "Support/RawValue.h"

namespace plenwick {

// Numbered from 0 without gaps (no enumerator takes a value of its own), in the order lists
// show them. A new group's names go into ModuleID.cpp's table, which the compiler holds to the
// enum; the README's map of the engine lists the other places a new module touches.
enum class ModuleID {
    xcode,
    docker,
    node,
    python,
    android,
    homebrew,
    ide,
    rust,
    go,
    system,
    projects,
    tools,
    leftovers,
    ai,
};

QString rawValue(ModuleID id);
template <>
std::optional<ModuleID> fromRaw<ModuleID>(const QString& raw);
template <>
QList<ModuleID> allCases<ModuleID>();

// The group's name in the current interface language.
QString displayName(ModuleID id);

// The group a name written by hand most likely means: its raw value or its English name in any
// case, with white space around it or not ("Python", " python"); none for any other text.
std::optional<ModuleID> moduleNamed(const QString& text);

// Stored form: the raw value as a JSON string; reading accepts only an exact raw value.
QJsonValue toJson(ModuleID id);
template <>
ModuleID fromJson<ModuleID>(const QJsonValue& value);

inline size_t qHash(ModuleID id, size_t seed = 0) noexcept
{
    return ::qHash(int(id), seed);
}

} // namespace plenwick
