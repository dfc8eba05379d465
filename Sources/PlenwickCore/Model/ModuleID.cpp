#include "Model/ModuleID.h"

#include "Support/CoreStrings.h"
#include "Support/TextMarker.h"

#include <array>

namespace plenwick {

namespace {

struct ModuleRow {
    ModuleID id;
    const char* raw;
    QString displayKey;
};

// Declaration order; the display texts are the lookup keys of their translations.
const std::array<ModuleRow, 14> kModules{{
    {ModuleID::xcode, "xcode", PLENWICK_TEXT("Xcode")},
    {ModuleID::docker, "docker", PLENWICK_TEXT("Docker")},
    {ModuleID::node, "node", PLENWICK_TEXT("Node")},
    {ModuleID::python, "python", PLENWICK_TEXT("Python")},
    {ModuleID::android, "android", PLENWICK_TEXT("Android")},
    {ModuleID::homebrew, "homebrew", PLENWICK_TEXT("Homebrew")},
    {ModuleID::ide, "ide", PLENWICK_TEXT("Editors")},
    {ModuleID::rust, "rust", PLENWICK_TEXT("Rust")},
    {ModuleID::go, "go", PLENWICK_TEXT("Go")},
    {ModuleID::system, "system", PLENWICK_TEXT("Logs & crash reports")},
    {ModuleID::projects, "projects", PLENWICK_TEXT("Dormant projects")},
    {ModuleID::tools, "tools", PLENWICK_TEXT("Developer tools")},
    {ModuleID::leftovers, "leftovers", PLENWICK_TEXT("Uninstalled apps")},
    {ModuleID::ai, "ai", PLENWICK_TEXT("AI coding tools")},
}};

const ModuleRow& row(ModuleID id)
{
    return kModules.at(size_t(id));
}

} // namespace

QString rawValue(ModuleID id)
{
    return QString::fromLatin1(row(id).raw);
}

template <> std::optional<ModuleID> fromRaw<ModuleID>(const QString& raw)
{
    for (const ModuleRow& r : kModules) {
        if (raw == QLatin1String(r.raw))
            return r.id;
    }
    return std::nullopt;
}

template <> QList<ModuleID> allCases<ModuleID>()
{
    QList<ModuleID> cases;
    for (const ModuleRow& r : kModules)
        cases.append(r.id);
    return cases;
}

QString displayName(ModuleID id)
{
    return CoreStrings::localized(row(id).displayKey);
}

QJsonValue toJson(ModuleID id)
{
    return rawValue(id);
}

template <> ModuleID fromJson<ModuleID>(const QJsonValue& value)
{
    return decoding::rawValued<ModuleID>(value, "ModuleID");
}

} // namespace plenwick
