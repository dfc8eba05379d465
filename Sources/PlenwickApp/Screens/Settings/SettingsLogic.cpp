#include "Screens/Settings/SettingsLogic.h"

#include "Support/PathIdentity.h"
#include "Cleaning/SafetyGuard.h"
#include "InterfaceText.h"
#include "Modules/ScanModule.h"
#include "DateText.h"
#include "Platform/HomeLocations.h"
#include "Support/ByteFormat.h"
#include "Support/ResolvedPath.h"

#include <QDir>
#include <algorithm>
#include <vector>

namespace plenwick::SettingsLogic {

std::optional<QString> moduleStatus(const std::optional<ScanReport>& report, ModuleID id, bool switchedOff)
{
    if (!report)
        return std::nullopt;
    for (const ModuleResult& result : report->modules) {
        if (result.moduleID != id)
            continue;
        // The scan lists a module it left out as one with nothing found and no tool.
        if (!result.isToolchainInstalled && switchedOff && result.items.isEmpty() && result.unreachable.isEmpty())
            return std::nullopt;
        if (!result.isToolchainInstalled)
            return engineText(QStringLiteral("not installed"));
        // Nothing found because nothing could be asked (a tool not running, a place not read) is
        // not "0 B": it says why, in the words the partial scan's details give that place.
        if (result.items.isEmpty()) {
            for (const UnreachableLocation& location : result.unreachable)
                if (!isDeliberate(location.reason))
                    return label(location.reason);
        }
        return ByteFormat::short_(result.totalBytes());
    }
    return std::nullopt;
}

QList<ModuleID> listedModules(const QSet<ModuleID>& foundHere)
{
    return HomeLocations::modulesWithPlaceHere(foundHere);
}

QString moduleCount(const QSet<ModuleID>& disabled, const QSet<ModuleID>& foundHere)
{
    const QList<ModuleID> listed = listedModules(foundHere);
    const int all = int(listed.size());
    const int on =
        int(std::count_if(listed.begin(), listed.end(), [&disabled](ModuleID id) { return !disabled.contains(id); }));
    return text("%d of %d on", {on, all});
}

QString shownRoot(const QString& root)
{
    return root.startsWith(QLatin1Char('/')) ? root : QStringLiteral("~/") + root;
}

std::optional<QString> acceptedRoot(const QString& chosen, const QString& home)
{
    const QString path = QDir::cleanPath(chosen);
    const QString base = QDir::cleanPath(home);
    if (base.isEmpty() || base == QStringLiteral("/") || !path.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    const QString root = path.mid(base.size() + 1);
    // Resolving both sides lets a home reached through a link pass, while a link anywhere below
    // the home folder still changes the tail and is refused.
    // Resolved as the engine names them: a name that is not UTF-8 reaches its own folder.
    const std::optional<QString> realPath = resolvedPath(path);
    const std::optional<QString> realHome = resolvedPath(base);
    if (!realPath || !realHome || *realPath != *realHome + QLatin1Char('/') + root)
        return std::nullopt;
    const auto folder = PathIdentity::read(path);
    const auto homeFolder = PathIdentity::read(base);
    if (folder.has_value() != homeFolder.has_value())
        return std::nullopt;
    if (folder && folder->device != homeFolder->device)
        return std::nullopt;
    return root;
}

QStringList addingRoot(const QStringList& roots, const QString& root)
{
    QStringList result = roots;
    result.append(root);
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

QStringList removingRoot(const QStringList& roots, const QString& root)
{
    QStringList result = roots;
    result.removeAll(root);
    return result;
}

namespace {

QList<uint> pathKey(const QString& path)
{
    return path.normalized(QString::NormalizationForm_C).toUcs4();
}

bool keyBefore(const QList<uint>& a, const QList<uint>& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

QStringList sortedPaths(const QStringList& paths)
{
    // Each path's code points, composed, worked out once rather than at every comparison: a list
    // of a thousand paths is sorted as a change of it is shown.
    std::vector<std::pair<QList<uint>, qsizetype>> keys;
    keys.reserve(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i)
        keys.emplace_back(pathKey(paths.at(i)), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return keyBefore(a.first, b.first); });
    QStringList result;
    result.reserve(paths.size());
    for (const auto& key : keys)
        result.append(paths.at(key.second));
    return result;
}

QStringList addingPath(const QStringList& sorted, const QString& path)
{
    if (sorted.contains(path))
        return sorted;
    // After every path of the same key, where a stable sort of the list with the path at its end
    // puts it: a dozen keys worked out where a sort works out a thousand.
    const QList<uint> key = pathKey(path);
    const auto place =
        std::upper_bound(sorted.cbegin(), sorted.cend(), key,
                         [](const QList<uint>& k, const QString& other) { return keyBefore(k, pathKey(other)); });
    QStringList result = sorted;
    result.insert(place - sorted.cbegin(), path);
    return result;
}

QStringList builtInNames()
{
    QStringList names = SafetyGuard::neverRemovable();
#ifdef Q_OS_LINUX
    // The guard still refuses it, but no Linux user keeps a Keychains folder to recognise.
    names.removeAll(QStringLiteral("Keychains"));
#endif
    return sortedPaths(names);
}

QString scheduleDetail(bool scheduledScans, SchedulerCadence cadence)
{
    if (!scheduledScans)
        return text("off");
    return displayName(cadence).toLower();
}

QString lastUpdateCheckLabel(const std::optional<QDateTime>& lastCheck)
{
    if (!lastCheck)
        return engineText(QStringLiteral("Not checked yet"));
    return engineText(QStringLiteral("Last checked %@"), {DateText::abbreviatedDateShortTime(*lastCheck)});
}

QString contactedHost(const std::optional<QString>& feedHost)
{
    if (feedHost && !feedHost->isEmpty())
        return *feedHost;
    return text("the release host");
}

QString languageName(const QString& code)
{
    // Each language in its own words, fixed: Qt's own names carry regions ("español de España").
    static const QList<std::pair<QString, QString>> names{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("pt-PT"), QStringLiteral("Português (Portugal)")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
    };
    for (const auto& [known, name] : names)
        if (known == code)
            return name;
    return code;
}

QString languageChoiceLabel(const std::optional<QString>& code)
{
    return code ? languageName(*code) : text("Same as macOS");
}

AccessState accessState(bool fullDiskAccess, bool sentToSettings)
{
    if (fullDiskAccess)
        return AccessState::granted;
    return sentToSettings ? AccessState::sent : AccessState::off;
}

AccessTexts accessTexts(bool granted, qint64 unreadableFolders)
{
    if (!granted)
        return {text("Full Disk Access is off"),
                text("Some locations may be unreadable, and Plenwick names each one it skips.")};
    if (unreadableFolders > 0)
        return {text("Full Disk Access is on"),
                text("The last scan could not read %lld folders, so its totals leave them out.", unreadableFolders,
                     {unreadableFolders})};
    return {text("Full Disk Access is on"), text("Totals include every location Plenwick knows about.")};
}

qint64 unreadableFolders(const std::optional<ScanReport>& report)
{
    if (!report)
        return 0;
    const QList<UnreachableLocation> locations = report->unreachable();
    return std::count_if(locations.cbegin(), locations.cend(), [](const UnreachableLocation& location) {
        return location.reason == UnreachableLocation::Reason::permissionDenied;
    });
}

QString namedChange(const QString& setting, const QString& value)
{
    return text("%@: %@", {setting, value});
}

QString namedSwitch(const QString& setting, bool on)
{
    // The words a switch is read with.
    return namedChange(setting, engineText(on ? PLENWICK_TEXT("On") : PLENWICK_TEXT("Off")));
}

QList<ModuleID> detectToolchains(const Scanner::ModuleList& modules, const std::function<ScanContext()>& makeContext)
{
    QList<ModuleID> found;
    for (ModuleID id : allCases<ModuleID>()) {
        if (id == ModuleID::projects)
            continue;
        const ScanContext context = makeContext();
        const bool present = std::any_of(modules.begin(), modules.end(), [&](const auto& module) {
            return module->id() == id && module->isPresent(context);
        });
        if (present)
            found.append(id);
    }
    return found;
}

QList<ModuleID> shownToolchains(const QList<ModuleID>& found)
{
    if (!found.isEmpty())
        return found;
    return listedModules().mid(0, 5);
}

} // namespace plenwick::SettingsLogic
