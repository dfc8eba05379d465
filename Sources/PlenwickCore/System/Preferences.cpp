/*
 * Gives typed getters and setters over a shared DefaultsStore, plus the checks that every removal
 * relies on. Each getter reads the store when called and falls back to a default, and each setter
 * writes straight through. The protected-path list is the most delicate part. soundness() reads
 * the store once and classifies it, and safetyGuard() builds its guard from that same reading or
 * throws. changeProtectedPaths() rewrites the list while keeping any elements that are not text.
 * Setting the language writes two keys and then re-points the text override.
 */
#include "System/Preferences.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "Projects/ProjectDetector.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"

namespace plenwick {

namespace {

// std::unique only drops adjacent repeats, so the list is sorted first: ["b","a","b"] becomes
// ["a","b","b"] and then ["a","b"].
QStringList sortedUnique(const QStringList& list)
{
    QStringList result = list;
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// A value as it stands in the file, on one line. A document holds only objects and arrays, so
// the value goes in a one-element array whose brackets are then taken off.
QString compactJson(const QJsonValue& value)
{
    // For example, the object {"a":1} is written as [{"a":1}], and mid(1, size - 2) leaves
    // {"a":1}.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A set has no order, so sorting means the same set always writes the same list.
QStringList sorted(const QSet<QString>& set)
{
    QStringList result(set.begin(), set.end());
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

Preferences::Preferences(std::shared_ptr<DefaultsStore> defaults, const QString& home)
    : defaults(std::move(defaults)), m_home(home)
{
}

const Preferences& Preferences::shared()
{
    // A function-local static is built once, on first call, with its initialisation serialised by
    // the language. An empty home means the process's home folder is used.
    static const Preferences preferences(std::make_shared<FileDefaultsStore>(FileDefaultsStore::standardPath()));
    return preferences;
}

const QStringList& Preferences::availableLanguages()
{
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("pt-PT"), QStringLiteral("es"),
                                       QStringLiteral("fr"), QStringLiteral("de")};
    return languages;
}

QString Preferences::home() const
{
    // The process home is looked up on every call, not cached.
    return m_home.isEmpty() ? HomePath::processHome() : m_home;
}

SafetyGuard Preferences::safetyGuard(const QSet<QString>& projectArtifacts, const QSet<QString>& appLeftovers) const
{
    // The guard takes its paths from the same reading that was judged sound, so the verdict and
    // the paths cannot come from two different states of the file.
    const Soundness reading = soundness();
    if (reading.problem)
        throw PreferencesError(*reading.problem);
    return SafetyGuard(home(), reading.protectedPaths, projectArtifacts, appLeftovers);
}

Preferences::Soundness Preferences::soundness() const
{
    Soundness result;
    const DefaultsStore::Reading reading = defaults->read();
    const QString file = defaults->location();
    // Unreadable or damaged files return at once, with no protected paths and no ignored entries.
    switch (reading.state) {
    case DefaultsStore::Reading::State::unreadable:
        result.problem = CoreStrings::localizedf(
            QStringLiteral("Plenwick cannot read its settings file %@, so it removes nothing until it can."), file);
        return result;
    case DefaultsStore::Reading::State::damaged:
        result.problem = CoreStrings::localizedf(
            QStringLiteral("Plenwick's settings file %@ is damaged, so it removes nothing. The next change of a "
                           "setting keeps it aside and starts a new one."),
            file);
        return result;
    case DefaultsStore::Reading::State::sound: break;
    }
    // A missing key yields an undefined value, and a value that is not an array skips the loop.
    // Either way protectedPaths stays empty, and it is still filled when a problem is reported
    // below.
    const QJsonValue list = reading.values.value(protectedPathsKey);
    if (list.isArray()) {
        for (const QJsonValue& element : list.toArray()) {
            if (element.isString())
                result.protectedPaths.insert(element.toString());
            else
                result.ignoredEntries.append(compactJson(element));
        }
    }
    // The kept-aside marker wins. When it is present, a protected-path value that is not a list is
    // not reported separately.
    const QJsonValue keptAside = reading.values.value(DefaultsStore::keptAsideKey);
    if (keptAside.isString()) {
        result.keptAsideAs = keptAside.toString();
        result.problem = CoreStrings::localizedf(
            QStringLiteral("Plenwick's settings file %@ was damaged and has been kept as %@. Protected paths may be "
                           "missing: Plenwick removes nothing until you have checked them and resumed clean-ups."),
            file, *result.keptAsideAs);
    } else if (!list.isUndefined() && !list.isArray()) {
        result.problem = CoreStrings::localizedf(
            QStringLiteral("The protected paths in %@ are not a list, so Plenwick removes nothing until the file is "
                           "repaired."),
            file);
    }
    return result;
}

void Preferences::resumeAfterKeptAside() const
{
    // Only the marker is cleared, so a protected-path value that is not a list still blocks
    // removals on the next soundness().
    defaults->remove(DefaultsStore::keptAsideKey);
}

bool Preferences::flag(const QString& key) const
{
    // An absent key reads as false.
    return defaults->boolean(key).value_or(false);
}

QSet<ModuleID> Preferences::disabledModules() const
{
    QSet<ModuleID> modules;
    // Names that fromRaw does not recognise are skipped, so an unknown module name in the store
    // never fails the read.
    for (const QString& name : defaults->textList(disabledModulesKey).value_or(QStringList())) {
        if (const auto id = fromRaw<ModuleID>(name))
            modules.insert(*id);
    }
    return modules;
}

void Preferences::setDisabledModules(const QSet<ModuleID>& modules) const
{
    QStringList names;
    for (ModuleID id : modules)
        names.append(rawValue(id));
    // The set is already free of duplicates; the sort fixes the written order.
    defaults->setTextList(disabledModulesKey, sortedUnique(names));
}

QStringList Preferences::projectRoots() const
{
    // value_or takes its argument eagerly, so defaultRoots() runs on every call even when the key
    // is present.
    return defaults->textList(projectRootsKey).value_or(ProjectDetector::defaultRoots());
}

void Preferences::setProjectRoots(const QStringList& roots) const
{
    defaults->setTextList(projectRootsKey, sortedUnique(roots));
}

QSet<QString> Preferences::protectedPaths() const
{
    QSet<QString> paths;
    // The value is read as a JSON value, not a text list, so a mixed list still gives up its text
    // elements.
    const std::optional<QJsonValue> stored = defaults->object(protectedPathsKey);
    if (!stored || !stored->isArray())
        return paths;
    for (const QJsonValue& element : stored->toArray()) {
        if (element.isString())
            paths.insert(element.toString());
    }
    return paths;
}

void Preferences::setProtectedPaths(const QSet<QString>& paths) const
{
    // Writes a text-only list, replacing any non-text elements the store held;
    // changeProtectedPaths keeps them.
    defaults->setTextList(protectedPathsKey, sorted(paths));
}

QString Preferences::standardizedPath(const QString& path, const QString& home)
{
    QString expanded = path;
    // Only "~" or "~/…" is expanded, so "~other/x" stays as written. With home "/home/a", "~/src"
    // becomes "/home/a/src".
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        expanded = home + path.mid(1);
    // An empty path comes back empty without going through cleanPath.
    if (expanded.isEmpty())
        return expanded;
    // cleanPath drops empty and "." components and a trailing "/", and resolves "..".
    return QDir::cleanPath(expanded);
}

void Preferences::changeProtectedPaths(const std::function<void(QSet<QString>&)>& change) const
{
    const std::optional<QJsonValue> stored = defaults->object(protectedPathsKey);
    // A value that is no list stops every removal until it is repaired; writing a list over it
    // would lose whatever the user meant by it.
    if (stored && !stored->isArray())
        return;
    QSet<QString> paths;
    QJsonArray others;
    // An absent key starts from an empty list.
    for (const QJsonValue& element : stored ? stored->toArray() : QJsonArray()) {
        if (element.isString())
            paths.insert(element.toString());
        else
            others.append(element);
    }
    change(paths);
    // Sorted text paths come first, then the non-text elements in their stored order. For example,
    // ["/b", 7, "/a"] plus "/c" is written as ["/a","/b","/c",7].
    QJsonArray list = QJsonArray::fromStringList(sorted(paths));
    for (const QJsonValue& other : std::as_const(others))
        list.append(other);
    defaults->setObject(protectedPathsKey, list);
}

void Preferences::addProtectedPath(const QString& path) const
{
    const QString standardized = standardizedPath(path, home());
    // The path is standardised before insertion, so "~/x/" and "/home/a/x" store a single entry.
    changeProtectedPaths([&](QSet<QString>& paths) { paths.insert(standardized); });
}

void Preferences::removeProtectedPath(const QString& path) const
{
    // Matches exactly as stored: "~/x" does not remove "/home/a/x".
    changeProtectedPaths([&](QSet<QString>& paths) { paths.remove(path); });
}

bool Preferences::lowDiskAlertsEnabled() const { return flag(lowDiskAlertsKey); }
void Preferences::setLowDiskAlertsEnabled(bool enabled) const { defaults->setBoolean(lowDiskAlertsKey, enabled); }

quint64 Preferences::lowDiskThreshold() const
{
    // An absent key reads as 20 GB.
    return defaults->unsignedNumber(lowDiskThresholdKey).value_or(defaultThreshold);
}
void Preferences::setLowDiskThreshold(quint64 bytes) const { defaults->setUnsignedNumber(lowDiskThresholdKey, bytes); }

bool Preferences::autoCleanEnabled() const { return flag(autoCleanKey); }
void Preferences::setAutoCleanEnabled(bool enabled) const { defaults->setBoolean(autoCleanKey, enabled); }

bool Preferences::scheduledScansEnabled() const { return flag(scheduledScansKey); }
void Preferences::setScheduledScansEnabled(bool enabled) const { defaults->setBoolean(scheduledScansKey, enabled); }

SchedulerCadence Preferences::cadence() const
{
    // Absent or unrecognised text falls back to weekly.
    if (const auto stored = defaults->text(cadenceKey)) {
        if (const auto cadence = fromRaw<SchedulerCadence>(*stored))
            return *cadence;
    }
    return SchedulerCadence::weekly;
}
void Preferences::setCadence(SchedulerCadence cadence) const { defaults->setText(cadenceKey, rawValue(cadence)); }

std::optional<QDateTime> Preferences::lastScheduledRun() const { return defaults->date(lastScheduledRunKey); }

void Preferences::setLastScheduledRun(const std::optional<QDateTime>& when) const
{
    // An invalid date counts as none and removes the key, so a later read returns none.
    if (when && when->isValid())
        defaults->setDate(lastScheduledRunKey, *when);
    else
        defaults->remove(lastScheduledRunKey);
}

quint64 Preferences::notifyThreshold() const
{
    return defaults->unsignedNumber(notifyThresholdKey).value_or(defaultThreshold);
}
void Preferences::setNotifyThreshold(quint64 bytes) const { defaults->setUnsignedNumber(notifyThresholdKey, bytes); }

bool Preferences::hasCompletedOnboarding() const { return flag(onboardedKey); }
void Preferences::setHasCompletedOnboarding(bool done) const { defaults->setBoolean(onboardedKey, done); }

std::optional<QString> Preferences::preferredLanguage() const
{
    const auto stored = defaults->text(languageKey);
    // A stored language that is not offered reads as none.
    if (stored && availableLanguages().contains(*stored))
        return stored;
    return std::nullopt;
}

void Preferences::setPreferredLanguage(const std::optional<QString>& language) const
{
    // The comparison uses the filtered value. So a stored but unoffered language, asked to become
    // none, reads as already none and is left in place.
    const std::optional<QString> current = preferredLanguage();
    if (!language) {
        if (!current)
            return;
        defaults->remove(languageKey);
        defaults->remove(appleLanguagesKey);
    } else {
        if (current == language)
            return;
        // Asking for a language that is not offered removes both keys, the same as asking for
        // none.
        if (availableLanguages().contains(*language)) {
            defaults->setText(languageKey, *language);
            defaults->setTextList(appleLanguagesKey, QStringList{*language});
        } else {
            defaults->remove(languageKey);
            defaults->remove(appleLanguagesKey);
        }
    }
    // Runs after every write, so the override always follows what is now stored.
    applyLanguage();
}

void Preferences::applyLanguage() const
{
    // Passes none whenever no offered language is stored.
    CoreStrings::setOverrideLanguage(preferredLanguage());
}

} // namespace plenwick
