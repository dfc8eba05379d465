#include "Model/ModuleID.h"

#include "Support/CoreStrings.h"
#include "Support/TextMarker.h"

#include <optional>

namespace plenwick {

namespace {

struct ModuleNames {
    const char* raw;
    QString displayKey; // the lookup key of its translations
};

// The one table of every group's names, by enumerator: a group left out fails to compile, and
// so no list elsewhere has to follow the enum's order. The raw values are the history's file
// format; never change one.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
std::optional<ModuleNames> names(ModuleID id)
{
    switch (id) {
    case ModuleID::xcode:
        return ModuleNames{"xcode", PLENWICK_TEXT("Xcode")};
    case ModuleID::docker:
        return ModuleNames{"docker", PLENWICK_TEXT("Docker")};
    case ModuleID::node:
        return ModuleNames{"node", PLENWICK_TEXT("Node")};
    case ModuleID::python:
        return ModuleNames{"python", PLENWICK_TEXT("Python")};
    case ModuleID::android:
        return ModuleNames{"android", PLENWICK_TEXT("Android")};
    case ModuleID::homebrew:
        return ModuleNames{"homebrew", PLENWICK_TEXT("Homebrew")};
    case ModuleID::ide:
        return ModuleNames{"ide", PLENWICK_TEXT("Editors")};
    case ModuleID::rust:
        return ModuleNames{"rust", PLENWICK_TEXT("Rust")};
    case ModuleID::go:
        return ModuleNames{"go", PLENWICK_TEXT("Go")};
    case ModuleID::system:
        return ModuleNames{"system", PLENWICK_TEXT("Logs & crash reports")};
    case ModuleID::projects:
        return ModuleNames{"projects", PLENWICK_TEXT("Dormant projects")};
    case ModuleID::tools:
        return ModuleNames{"tools", PLENWICK_TEXT("Developer tools")};
    case ModuleID::leftovers:
        return ModuleNames{"leftovers", PLENWICK_TEXT("Uninstalled apps")};
    case ModuleID::ai:
        return ModuleNames{"ai", PLENWICK_TEXT("AI coding tools")};
    }
    return std::nullopt; // past the last enumerator
}
#pragma GCC diagnostic pop

// Every enumerator in declaration order: they are numbered from 0 without gaps, so the first
// number without names is past the last.
const QList<ModuleID>& declared()
{
    static const QList<ModuleID> list = [] {
        QList<ModuleID> ids;
        for (int value = 0; names(ModuleID(value)); ++value)
            ids.append(ModuleID(value));
        return ids;
    }();
    return list;
}

} // namespace

QString rawValue(ModuleID id)
{
    return QString::fromLatin1(names(id).value().raw);
}

template <>
std::optional<ModuleID> fromRaw<ModuleID>(const QString& raw)
{
    for (ModuleID id : declared()) {
        if (raw == QLatin1String(names(id)->raw))
            return id;
    }
    return std::nullopt;
}

template <>
QList<ModuleID> allCases<ModuleID>()
{
    return declared();
}

QString displayName(ModuleID id)
{
    return CoreStrings::localized(names(id).value().displayKey);
}

std::optional<ModuleID> moduleNamed(const QString& text)
{
    const QString name = text.trimmed();
    for (ModuleID id : declared()) {
        const std::optional<ModuleNames> spelled = names(id);
        if (name.compare(QLatin1String(spelled->raw), Qt::CaseInsensitive) == 0
            || name.compare(spelled->displayKey, Qt::CaseInsensitive) == 0)
            return id;
    }
    return std::nullopt;
}

QJsonValue toJson(ModuleID id)
{
    return rawValue(id);
}

template <>
ModuleID fromJson<ModuleID>(const QJsonValue& value)
{
    return decoding::rawValued<ModuleID>(value, "ModuleID");
}

} // namespace plenwick
