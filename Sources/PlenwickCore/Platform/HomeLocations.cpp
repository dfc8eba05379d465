/*
 * Turns the home-relative names the modules use into absolute places on this system. A fixed table
 * maps each known name to up to two places, each under the cache, configuration or data base or
 * the home folder. fromEnvironment takes each base from its XDG variable only when the value
 * passes isAcceptableBase and no other followed base lies inside or around it; otherwise it keeps
 * the default under home and records the variable as rejected. places() tries per-copy overrides
 * first, then the table when mapped, and always ends with the literal place. deletionPlaces() uses
 * the table alone and lists only the mapped places of entries that delete.
 */
#include "Platform/HomeLocations.h"

#include "Support/ProtectedNames.h"
#include "Support/HomePath.h"
#include "Support/PathBelow.h"

#include <QDir>

#include <array>

namespace plenwick {

namespace {

// The folder a Place is resolved against; home is the home folder itself, not a base.
enum class Base { cache, config, data, home };

struct Place {
    Base base;
    const char* below;
};

struct Mapping {
    const char* relative;        // the literal name, exactly as the modules write it
    std::array<Place, 2> places; // a place without `below` is unused
    bool deletes;                // a finding deletes the folder itself (rather than a tool's command or nothing)
};

// Mapped places come before the literal one; the first that exists is the one shown.
const Mapping kTable[] = {
    {"Library/Caches/pip", {{{Base::cache, "pip"}}}, true},
    {"Library/Caches/pypoetry", {{{Base::cache, "pypoetry"}}}, true},
    {".cache/uv", {{{Base::cache, "uv"}}}, false},
    {".local/share/uv", {{{Base::data, "uv"}}}, false},
    {"Library/Caches/claude-cli-nodejs", {{{Base::cache, "claude-cli-nodejs"}}}, true},
    {"Library/Application Support/Code/CachedData", {{{Base::config, "Code/CachedData"}}}, true},
    {"Library/Application Support/Cursor/CachedData", {{{Base::config, "Cursor/CachedData"}}}, true},
    // A moved cache base is often set only for some sessions; the IDE's older caches stay put.
    {"Library/Caches/JetBrains", {{{Base::cache, "JetBrains"}, {Base::home, ".cache/JetBrains"}}}, true},
    {"Library/Android/sdk/system-images", {{{Base::home, "Android/Sdk/system-images"}}}, true},
    {"Library/Android/sdk", {{{Base::home, "Android/Sdk"}}}, false},
    {".cache/huggingface/hub", {{{Base::cache, "huggingface/hub"}}}, true},
    {".local/share/mise/downloads", {{{Base::data, "mise/downloads"}}}, true},
    // Measured and shown, never deleted.
    {"Library/Containers/com.docker.docker/Data/vms/0", {{{Base::home, ".docker/desktop/vms/0"}}}, false},
    {"Library/Caches/Homebrew", {{{Base::cache, "Homebrew"}}}, true},
    // Flatpak's per-application home folders.
    {"Library/Containers", {{{Base::home, ".var/app"}}}, false},
    {"Library/Caches/Yarn", {{{Base::cache, "yarn"}}}, true},
    {"Library/pnpm/store", {{{Base::data, "pnpm/store"}, {Base::home, ".local/share/pnpm/store"}}}, false},
    {"Library/Caches/go-build", {{{Base::cache, "go-build"}}}, true},
};

// Exact, case-sensitive match by linear search. The pointer is into the static table, so it stays
// valid; an unknown name gives nullptr.
const Mapping* mappingFor(const QString& relative)
{
    for (const Mapping& mapping : kTable) {
        if (relative == QLatin1String(mapping.relative))
            return &mapping;
    }
    return nullptr;
}

// A base is followed only where deleting inside it could never reach the user's own files.
bool isAcceptableBase(const QString& value, const QString& home, bool mayBeDotConfig)
{
    if (value.isEmpty() || !value.startsWith(u'/') || value.contains(QChar(0)))
        return false;
    // A ".." component is refused rather than resolved by cleanPath, so "/home/u/../u2/.cache"
    // cannot be cleaned into a path that only looks acceptable.
    if (value.split(u'/', Qt::SkipEmptyParts).contains(QStringLiteral("..")))
        return false;
    const QString standard = QDir::cleanPath(value);
    // Strictly below home: for home "/home/u", neither "/home/u" itself nor "/home/u2/.cache"
    // passes, since both lack the "/home/u/" prefix.
    if (!standard.startsWith(home + u'/'))
        return false;
    const QString relative = standard.mid(home.size() + 1);
    if (relative.isEmpty())
        return false;
    // Only XDG_CONFIG_HOME may be exactly "~/.config" without the component checks below. Deeper
    // paths, and this value for the other variables, still go through them.
    if (mayBeDotConfig && relative == QLatin1String(".config"))
        return true;
    const QStringList& never = ProtectedNames::neverRemovable();
    const QStringList& forbidden = ProtectedNames::forbiddenComponents();
    const QStringList& linuxForbidden = HomeLocations::linuxUserFolders();
    // Every component is checked, not just the first, so "/home/u/.cache/Videos" is refused
    // because of "Videos".
    for (const QString& component : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (never.contains(component) || forbidden.contains(component) || linuxForbidden.contains(component))
            return false;
    }
    return true;
}

} // namespace

const QStringList& HomeLocations::linuxUserFolders()
{
    static const QStringList names{QStringLiteral("Videos")};
    return names;
}

bool HomeLocations::hasPlaceHere(ModuleID id)
{
#ifdef Q_OS_LINUX
    // On Linux every module has a place except xcode and system; on other platforms every module
    // has one.
    return id != ModuleID::xcode && id != ModuleID::system;
#else
    Q_UNUSED(id);
    return true;
#endif
}

QList<ModuleID> HomeLocations::modulesWithPlaceHere()
{
    return modulesWithPlaceHere({});
}

QList<ModuleID> HomeLocations::modulesWithPlaceHere(const QSet<ModuleID>& foundHere)
{
    QList<ModuleID> modules;
    // The walk follows allCases, so the result is in ModuleID order. An id in foundHere only adds
    // a module that would otherwise be left out.
    for (const ModuleID id : allCases<ModuleID>()) {
        if (hasPlaceHere(id) || foundHere.contains(id))
            modules.append(id);
    }
    return modules;
}

HomeLocations HomeLocations::literal(const QString& home)
{
    // m_mapped stays false and the bases stay empty, so places() gives only the literal place
    // unless withPlaces adds one.
    HomeLocations locations;
    locations.m_home = home;
    return locations;
}

HomeLocations HomeLocations::fromEnvironment(const QString& home, const QProcessEnvironment& environment)
{
    HomeLocations locations;
    locations.m_home = home;
    locations.m_mapped = true;

    struct Candidate {
        const char* variable;
        const char* fallback;
        QString value;
        bool fromEnvironment = false;
    };
    // Indices 0, 1 and 2 are read back as cache, config and data when the result is filled in.
    std::array<Candidate, 3> bases{{
        {"XDG_CACHE_HOME", ".cache", {}},
        {"XDG_CONFIG_HOME", ".config", {}},
        {"XDG_DATA_HOME", ".local/share", {}},
    }};
    // With a relative home or "/", every set variable is rejected and the defaults stay.
    const bool usableHome = home.startsWith(u'/') && home != QLatin1String("/");
    for (Candidate& base : bases) {
        // The default is set first, so a skipped or rejected variable leaves the base under home.
        base.value = HomePath::location(home, QString::fromLatin1(base.fallback));
        const QString name = QString::fromLatin1(base.variable);
        const QString value = environment.value(name);
        // An unset or empty variable is not counted as rejected.
        if (value.isEmpty())
            continue;
        const bool config = name == QLatin1String("XDG_CONFIG_HOME");
        if (usableHome && isAcceptableBase(value, home, config)) {
            base.value = QDir::cleanPath(value);
            base.fromEnvironment = true;
        } else {
            locations.m_rejected.append(name);
        }
    }
    // Two bases in one another would let a folder of one be cleaned as a cache of the other.
    std::array<bool, 3> nested{};
    // Only bases taken from the environment are marked. For example,
    // XDG_CACHE_HOME="/home/u/.local/share/c" lies below the default data base, so the cache falls
    // back to ~/.cache and is listed as rejected.
    for (size_t i = 0; i < bases.size(); ++i) {
        for (size_t j = 0; j < bases.size(); ++j) {
            if (i != j && bases[i].fromEnvironment
                && (isSameOrBelow(bases[i].value, bases[j].value) || isSameOrBelow(bases[j].value, bases[i].value)))
                nested[i] = true;
        }
    }
    // Marking is finished before anything is reverted, so every comparison uses the values as read
    // and not a base already put back.
    for (size_t i = 0; i < bases.size(); ++i) {
        if (nested[i]) {
            bases[i].value = HomePath::location(home, QString::fromLatin1(bases[i].fallback));
            locations.m_rejected.append(QString::fromLatin1(bases[i].variable));
        }
    }
    locations.m_cache = bases[0].value;
    locations.m_config = bases[1].value;
    locations.m_data = bases[2].value;
    return locations;
}

HomeLocations HomeLocations::forProcess(const QString& home)
{
    return fromEnvironment(home, QProcessEnvironment::systemEnvironment());
}

QStringList HomeLocations::places(const QString& relative) const
{
    QStringList result;
    // Keeps the first occurrence, so order is preserved and a place reached twice appears once.
    const auto add = [&result](const QString& place) {
        if (!result.contains(place))
            result.append(place);
    };
    // An override replaces the table's entry and applies even when the map is off.
    if (const auto extra = m_extra.constFind(relative); extra != m_extra.cend()) {
        for (const QString& place : *extra)
            add(place);
    } else if (m_mapped) {
        if (const Mapping* mapping = mappingFor(relative)) {
            for (const Place& place : mapping->places) {
                // Skips the unused second slot that brace-initialisation left with a null `below`.
                if (!place.below)
                    continue;
                const QString below = QString::fromUtf8(place.below);
                switch (place.base) {
                case Base::cache:
                    add(HomePath::location(m_cache, below));
                    break;
                case Base::config:
                    add(HomePath::location(m_config, below));
                    break;
                case Base::data:
                    add(HomePath::location(m_data, below));
                    break;
                case Base::home:
                    add(HomePath::location(m_home, below));
                    break;
                }
            }
        }
    }
    // The literal place always comes last, so the list is never empty.
    add(HomePath::location(m_home, relative));
    return result;
}

HomeLocations HomeLocations::withPlaces(const QString& relative, const QStringList& mapped) const
{
    HomeLocations copy = *this;
    copy.m_extra.insert(relative, mapped);
    return copy;
}

QStringList HomeLocations::deletionPlaces() const
{
    QStringList result;
    if (!m_mapped)
        return result;
    // Overrides from withPlaces are dropped, so test places never widen what deletion allows.
    HomeLocations tableOnly = *this;
    tableOnly.m_extra.clear();
    for (const Mapping& mapping : kTable) {
        if (!mapping.deletes)
            continue;
        const QString relative = QString::fromUtf8(mapping.relative);
        const QString literalPlace = HomePath::location(m_home, relative);
        for (const QString& place : tableOnly.places(relative)) {
            // For "Library/Caches/Homebrew", "~/.cache/Homebrew" is listed but the literal
            // "~/Library/Caches/Homebrew" is not.
            if (place != literalPlace && !result.contains(place))
                result.append(place);
        }
    }
    return result;
}

} // namespace plenwick
