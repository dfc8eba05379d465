#include "Model/ModuleID.h"

#include "Support/CoreStrings.h"

#include <array>

namespace plenwick {

namespace {

struct ModuleRow {
    ModuleID id;
    const char* raw;
    const char* displayKey;
};

// Declaration order; the display texts are the lookup keys of their translations.
constexpr std::array<ModuleRow, 14> kModules{{
    {ModuleID::xcode, "xcode", "Xcode"},
    {ModuleID::docker, "docker", "Docker"},
    {ModuleID::node, "node", "Node"},
    {ModuleID::python, "python", "Python"},
    {ModuleID::android, "android", "Android"},
    {ModuleID::homebrew, "homebrew", "Homebrew"},
    {ModuleID::ide, "ide", "Editors"},
    {ModuleID::rust, "rust", "Rust"},
    {ModuleID::go, "go", "Go"},
    {ModuleID::system, "system", "Logs & crash reports"},
    {ModuleID::projects, "projects", "Dormant projects"},
    {ModuleID::tools, "tools", "Developer tools"},
    {ModuleID::leftovers, "leftovers", "Uninstalled apps"},
    {ModuleID::ai, "ai", "AI coding tools"},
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
    return CoreStrings::localized(QString::fromUtf8(row(id).displayKey));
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
