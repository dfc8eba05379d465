#include "Settings/Preferences.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "Projects/ProjectDetector.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"

namespace plenwick {

namespace {

QStringList sortedUnique(const QStringList& list)
{
    QStringList result = list;
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// A value as it stands in the file, on one line, every character beyond printable ASCII written
// as its escape (they stand only inside its texts, where an escape means the same). A document
// holds only objects and arrays, so the value goes in a one-element array whose brackets are
// then taken off.
QString compactJson(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    const QString json = QString::fromUtf8(array.mid(1, array.size() - 2));
    QString out;
    out.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() > 0x7E)
            out.append(QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QChar(u'0')));
        else
            out.append(c);
    }
    return out;
}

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

Preferences Preferences::over(std::shared_ptr<DefaultsStore> store) const
{
    return Preferences(std::move(store), m_home);
}

const Preferences& Preferences::shared()
{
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
    return m_home.isEmpty() ? HomePath::processHome() : m_home;
}

// --- One reading ---------------------------------------------------------------------------

namespace {

// Every text in `value`, at any depth of lists and of objects' values: what a damaged list may
// have meant.
void collectTexts(const QJsonValue& value, QStringList& into)
{
    if (value.isString()) {
        into.append(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectTexts(element, into);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectTexts(it.value(), into);
    }
}

// Whether `text` can be the name of something on the disk, as the program compares names: it
// holds no NUL (no name does, and the system reads a path only up to one), and the codec gives it
// back unchanged from the bytes it names, so that a path read from the disk can equal it. A lone
// surrogate U+DC80…U+DCFF the codec writes for a byte that is not UTF-8 passes; any other unpaired
// surrogate, or such bytes that together spell UTF-8, do not: they match no path at all.
bool canNameSomething(const QString& text)
{
    // Every change of a list looks at each of its entries again, and changes written again
    // together (a record of thousands kept at the start) change it thousands of times in one
    // write: the answer for a text is kept, on the thread that worked it out, while there are
    // not too many to keep.
    thread_local QHash<QString, bool> known;
    if (const auto found = known.constFind(text); found != known.cend())
        return *found;
    const bool can = !text.contains(QChar(u'\0')) && PathCodec::decode(PathCodec::encode(text)) == text;
    if (known.size() >= 1 << 14)
        known.clear();
    known.insert(text, can);
    return can;
}

// What an entry that can name nothing reads as: its NULs and its unpaired surrogates left out (a
// lone U+DC80…U+DCFF, the codec's spelling of a byte that is not UTF-8, is kept), bytes as the
// name they spell. It is the name the text comes nearest to: it protects, or switches off,
// meanwhile, and is written back so when the user resumes clean-ups.
QString nearestName(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            kept.append(text.at(i)).append(text.at(i + 1));
            ++i;
            continue;
        }
        const bool keptByte = unit >= 0xDC80 && unit <= 0xDCFF;
        if (unit == 0 || (QChar::isSurrogate(unit) && !keptByte))
            continue;
        kept.append(QChar(unit));
    }
    return PathCodec::decode(PathCodec::encode(kept));
}

// `text` as a JSON string on one line, with every character beyond printable ASCII written as
// its escape: a control character, a surrogate not paired, but also a space of no width, a Greek
// omicron or a fullwidth letter, which a reader cannot tell from the name they look like. What
// the user looks for in the file, and why "pyth\\u03bfn" is not python.
QString quotedEntry(const QString& text)
{
    QString out(1, u'"');
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'"' || unit == u'\\')
            out.append(u'\\').append(c);
        else if (unit < 0x20 || unit > 0x7E)
            out.append(QStringLiteral("\\u%1").arg(uint(unit), 4, 16, QChar(u'0')));
        else
            out.append(c);
    }
    return out.append(u'"');
}

// Every text found in `occurrences` (collectTexts), each read as a name (nearestName); one that
// comes near no name at all (nothing but NULs and surrogates) names nothing and is left out.
QStringList namesIn(const QList<QJsonValue>& occurrences)
{
    QStringList found;
    for (const QJsonValue& occurrence : occurrences)
        collectTexts(occurrence, found);
    QStringList names;
    for (const QString& text : std::as_const(found)) {
        if (canNameSomething(text))
            names.append(text);
        else if (const QString nearest = nearestName(text); !nearest.isEmpty())
            names.append(nearest);
    }
    return names;
}

// The entries of a list as they stand: the list's elements, those of every list the key is
// given when it is given more than once, and a value that is no list as one entry.
QList<QJsonValue> entriesOf(const QList<QJsonValue>& occurrences)
{
    QList<QJsonValue> entries;
    for (const QJsonValue& occurrence : occurrences) {
        if (occurrence.isArray()) {
            const QJsonArray list = occurrence.toArray();
            entries.append(QList<QJsonValue>(list.begin(), list.end()));
        } else {
            entries.append(occurrence);
        }
    }
    return entries;
}

// The modules an entry of the switched-off modules names when every text in it names one, as a
// name written by hand would mean it ("Python", "python" with a NUL, ["go"]); none when it holds
// no text, or a text that names no module ("pip", "pyth\u03bfn", ""): which module, if any, it
// was meant to switch off cannot be told.
std::optional<QSet<ModuleID>> modulesNamedBy(const QJsonValue& entry)
{
    QStringList texts;
    collectTexts(entry, texts);
    if (texts.isEmpty())
        return std::nullopt;
    QSet<ModuleID> modules;
    for (const QString& text : std::as_const(texts)) {
        const std::optional<ModuleID> id = moduleNamed(canNameSomething(text) ? text : nearestName(text));
        if (!id)
            return std::nullopt;
        modules.insert(*id);
    }
    return modules;
}

// The switched-off modules as resuming clean-ups writes them back: every module an entry names,
// as the program names it, and every entry that names none as it stands, so that nothing the
// user may have meant to keep switched off is switched on by the repair. Such an entry stays
// damage: the user corrects it, or takes it out, in the file.
QJsonArray resumedModules(const QList<QJsonValue>& occurrences)
{
    QStringList names;
    QJsonArray kept;
    for (const QJsonValue& entry : entriesOf(occurrences)) {
        if (const std::optional<QSet<ModuleID>> modules = modulesNamedBy(entry)) {
            for (ModuleID id : *modules)
                names.append(rawValue(id));
        } else if (!kept.contains(entry)) {
            kept.append(entry);
        }
    }
    QJsonArray written = QJsonArray::fromStringList(sortedUnique(names));
    for (const QJsonValue& entry : std::as_const(kept))
        written.append(entry);
    return written;
}

// How a list that says what a removal must leave alone reads: every text found in it, each read
// as a name, and what makes it unreadable as intended, a sentence naming the setting, the file
// and the entry, and saying what the user can do about it.
struct ProtectiveList {
    QStringList texts;
    std::optional<QString> damage;
    // Resuming clean-ups writes the list back otherwise and mends what the sentence names; when
    // false, what is wrong with it stays until the user mends the file.
    bool resumable = false;
};

ProtectiveList protectiveList(const QString& key, const QList<QJsonValue>& occurrences, const QString& file)
{
    ProtectiveList list;
    list.texts = namesIn(occurrences);
    if (occurrences.isEmpty())
        return list;
    if (occurrences.size() > 1) {
        list.resumable = true;
        list.damage =
            CoreStrings::localizedf(QStringLiteral("The setting %@ is given more than once in %@, so Plenwick "
                                                   "removes nothing until you have checked it and resumed clean-ups."),
                                    key, file);
        return list;
    }
    const QJsonValue& value = occurrences.first();
    if (!value.isArray()) {
        list.resumable = true;
        list.damage =
            CoreStrings::localizedf(QStringLiteral("The setting %@ in %@ is not a list, so Plenwick removes "
                                                   "nothing until you have checked it and resumed clean-ups."),
                                    key, file);
        return list;
    }
    const QJsonArray entries = value.toArray();
    const bool modules = key == Preferences::disabledModulesKey;
    // What is wrong with an entry, worst first: not text at all; a text that can name nothing
    // (it protects nothing, and a module it misspells stays on: read as a sound entry it would
    // let go what the user meant to keep); a switched-off module named otherwise than the
    // program names it ("Python", "pip"), which would switch nothing off, so its caches would go.
    enum class Fault { none, notText, namesNothing, namesNoModule };
    const auto faultOf = [&](const QJsonValue& entry) {
        if (!entry.isString())
            return Fault::notText;
        if (!canNameSomething(entry.toString()))
            return Fault::namesNothing;
        if (modules && !fromRaw<ModuleID>(entry.toString()))
            return Fault::namesNoModule;
        return Fault::none;
    };
    // Resuming clean-ups writes the protected paths back as the names they come nearest to, and
    // a switched-off module as the program names it; a switched-off entry that names no module
    // it keeps as it stands.
    const auto mended = [&](const QJsonValue& entry) { return !modules || modulesNamedBy(entry).has_value(); };
    for (const QJsonValue& entry : entries)
        list.resumable = list.resumable || (faultOf(entry) != Fault::none && mended(entry));
    // The sentence names an entry that resuming mends, while there is one, and otherwise one the
    // user must mend.
    for (const Fault fault : {Fault::notText, Fault::namesNothing, Fault::namesNoModule}) {
        for (const QJsonValue& entry : entries) {
            if (faultOf(entry) != fault || mended(entry) != list.resumable)
                continue;
            const QString shown = fault == Fault::notText ? compactJson(entry) : quotedEntry(entry.toString());
            switch (fault) {
            case Fault::notText:
                list.damage = list.resumable
                    ? CoreStrings::localizedf(QStringLiteral("The setting %@ in %@ holds an entry that is not text, "
                                                             "%@, so Plenwick removes nothing until you have checked "
                                                             "it and resumed clean-ups."),
                                              key, file, shown)
                    : CoreStrings::localizedf(QStringLiteral("The setting %@ in %@ holds an entry that is not text, "
                                                             "%@, so Plenwick removes nothing until you correct that "
                                                             "entry or take it out of the file."),
                                              key, file, shown);
                break;
            case Fault::namesNothing:
                list.damage = list.resumable
                    ? CoreStrings::localizedf(QStringLiteral("The setting %@ in %@ holds an entry that can match no "
                                                             "name on the disk, %@, so Plenwick removes nothing until "
                                                             "you have checked it and resumed clean-ups."),
                                              key, file, shown)
                    : CoreStrings::localizedf(QStringLiteral("The setting %@ in %@ holds an entry that can match no "
                                                             "name on the disk, %@, so Plenwick removes nothing until "
                                                             "you correct that entry or take it out of the file."),
                                              key, file, shown);
                break;
            case Fault::namesNoModule:
                list.damage = list.resumable
                    ? CoreStrings::localizedf(QStringLiteral("The setting %@ in %@ holds an entry that names no "
                                                             "module, %@, so Plenwick removes nothing until you have "
                                                             "checked it and resumed clean-ups."),
                                              key, file, shown)
                    : CoreStrings::localizedf(QStringLiteral("The setting %@ in %@ holds an entry that names no "
                                                             "module, %@, so Plenwick removes nothing until you "
                                                             "correct that entry or take it out of the file."),
                                              key, file, shown);
                break;
            case Fault::none:
                break;
            }
            return list;
        }
    }
    return list;
}

// Whether `value` has the kind the setting `key` holds; keys the settings do not know pass.
bool hasItsKind(const QString& key, const QJsonValue& value)
{
    const std::optional<QJsonValue> stored = value;
    if (key == Preferences::projectRootsKey || key == Preferences::appleLanguagesKey)
        return DefaultsStore::textListOf(stored).has_value();
    if (key == Preferences::lowDiskAlertsKey || key == Preferences::autoCleanKey
        || key == Preferences::scheduledScansKey || key == Preferences::onboardedKey)
        return value.isBool();
    if (key == Preferences::lowDiskThresholdKey || key == Preferences::notifyThresholdKey)
        return DefaultsStore::unsignedNumberOf(stored).has_value();
    if (key == Preferences::cadenceKey || key == Preferences::languageKey || key == DefaultsStore::keptAsideKey)
        return value.isString();
    if (key == Preferences::lastScheduledRunKey)
        return DefaultsStore::dateOf(stored).has_value();
    return true;
}

} // namespace

Preferences::Snapshot Preferences::read() const
{
    return snapshotOf(defaults->read());
}

Preferences::Snapshot Preferences::snapshotOf(DefaultsStore::Reading storeReading) const
{
    Snapshot snapshot;
    snapshot.m_reading = std::move(storeReading);
    const DefaultsStore::Reading& reading = snapshot.m_reading;
    Soundness& result = snapshot.m_soundness;
    const QString file = defaults->location();
    switch (reading.state) {
    case DefaultsStore::Reading::State::unreadable:
        result.problem = CoreStrings::localizedf(
            QStringLiteral("Plenwick cannot read its settings file %@, so it removes nothing until it can."), file);
        return snapshot;
    case DefaultsStore::Reading::State::damaged:
        result.problem = CoreStrings::localizedf(
            QStringLiteral("Plenwick's settings file %@ is damaged, so it removes nothing. The next change of a "
                           "setting keeps it aside and starts a new one."),
            file);
        return snapshot;
    case DefaultsStore::Reading::State::ownedByAnother:
        // Like ssh with a configuration file of another owner: nothing in it was chosen by the
        // user, neither what it protects nor the schedule or the automatic clean it switches on.
        result.problem = CoreStrings::localizedf(
            QStringLiteral("Plenwick's settings file %@ belongs to another account, so Plenwick does not read it as "
                           "yours: it removes nothing and changes no setting until the file is yours or moved away."),
            file);
        return snapshot;
    case DefaultsStore::Reading::State::tooLarge:
        result.problem = CoreStrings::localizedf(
            QStringLiteral("Plenwick's settings file %@ is too large to be its settings (%@), so it removes nothing "
                           "and changes no setting until the file is moved away."),
            file, ByteFormat::short_(quint64(std::max<qint64>(reading.size, 0))));
        return snapshot;
    case DefaultsStore::Reading::State::sound:
        break;
    }

    const ProtectiveList paths = protectiveList(protectedPathsKey, snapshot.occurrences(protectedPathsKey), file);
    const ProtectiveList modules = protectiveList(disabledModulesKey, snapshot.occurrences(disabledModulesKey), file);
    result.protectedPaths = QSet<QString>(paths.texts.cbegin(), paths.texts.cend());
    // Resuming clean-ups is offered while it mends something: a switched-off entry that names no
    // module it keeps as it stands, for the user to mend in the file.
    result.protectionDamaged = (paths.damage && paths.resumable) || (modules.damage && modules.resumable);

    for (auto it = reading.values.begin(); it != reading.values.end(); ++it) {
        if (!hasItsKind(it.key(), it.value()))
            result.ignoredEntries.append(it.key());
    }
    for (auto it = reading.repeated.begin(); it != reading.repeated.end(); ++it) {
        if (it.key() != protectedPathsKey && it.key() != disabledModulesKey)
            result.ignoredEntries.append(it.key());
    }
    std::sort(result.ignoredEntries.begin(), result.ignoredEntries.end());

    if (const std::optional<QJsonValue> keptAside = snapshot.value(DefaultsStore::keptAsideKey);
        keptAside && keptAside->isString())
        result.keptAsideAs = keptAside->toString();
    if (paths.damage) {
        result.problem = paths.damage;
    } else if (modules.damage) {
        result.problem = modules.damage;
    } else if (result.keptAsideAs) {
        result.problem = CoreStrings::localizedf(
            QStringLiteral("Plenwick's settings file %@ was damaged and has been kept as %@. Protected paths may be "
                           "missing: Plenwick removes nothing until you have checked them and resumed clean-ups."),
            file, *result.keptAsideAs);
    }
    return snapshot;
}

std::optional<QJsonValue> Preferences::Snapshot::value(const QString& key) const
{
    if (!m_reading.values.contains(key))
        return std::nullopt;
    return m_reading.values.value(key);
}

QList<QJsonValue> Preferences::Snapshot::occurrences(const QString& key) const
{
    if (const auto repeated = m_reading.repeated.constFind(key); repeated != m_reading.repeated.cend())
        return *repeated;
    if (const std::optional<QJsonValue> one = value(key))
        return {*one};
    return {};
}

bool Preferences::Snapshot::flag(const QString& key) const
{
    return DefaultsStore::booleanOf(value(key)).value_or(false);
}

QSet<ModuleID> Preferences::Snapshot::disabledModules() const
{
    // Every module named anywhere in the list, also in what of it cannot be read as intended and
    // as a name written by hand would mean it: a module the user switched off stays off.
    const QStringList names = namesIn(occurrences(disabledModulesKey));
    QSet<ModuleID> modules;
    for (const QString& name : std::as_const(names)) {
        if (const auto id = moduleNamed(name))
            modules.insert(*id);
    }
    return modules;
}

QStringList Preferences::Snapshot::projectRoots() const
{
    return DefaultsStore::textListOf(value(projectRootsKey)).value_or(ProjectDetector::defaultRoots());
}

bool Preferences::Snapshot::lowDiskAlertsEnabled() const
{
    return flag(lowDiskAlertsKey);
}
quint64 Preferences::Snapshot::lowDiskThreshold() const
{
    return DefaultsStore::unsignedNumberOf(value(lowDiskThresholdKey)).value_or(defaultThreshold);
}
bool Preferences::Snapshot::autoCleanEnabled() const
{
    return flag(autoCleanKey);
}
bool Preferences::Snapshot::scheduledScansEnabled() const
{
    return flag(scheduledScansKey);
}

SchedulerCadence Preferences::Snapshot::cadence() const
{
    if (const auto stored = DefaultsStore::textOf(value(cadenceKey))) {
        if (const auto cadence = fromRaw<SchedulerCadence>(*stored))
            return *cadence;
    }
    return SchedulerCadence::weekly;
}

std::optional<QDateTime> Preferences::Snapshot::lastScheduledRun() const
{
    return DefaultsStore::dateOf(value(lastScheduledRunKey));
}

quint64 Preferences::Snapshot::notifyThreshold() const
{
    return DefaultsStore::unsignedNumberOf(value(notifyThresholdKey)).value_or(defaultThreshold);
}
bool Preferences::Snapshot::hasCompletedOnboarding() const
{
    return flag(onboardedKey);
}

std::optional<QString> Preferences::Snapshot::preferredLanguage() const
{
    const auto stored = DefaultsStore::textOf(value(languageKey));
    if (stored && availableLanguages().contains(*stored))
        return stored;
    return std::nullopt;
}

// --- Protection and the guard ----------------------------------------------------------------

Preferences::Soundness Preferences::soundness() const
{
    return read().soundness();
}

bool Preferences::resumeCleanups() const
{
    const Snapshot now = read();
    const Soundness& soundness = now.soundness();
    // Settings that cannot be read at all are nothing to resume from.
    if (now.m_reading.state != DefaultsStore::Reading::State::sound)
        return false;
    if (soundness.protectionDamaged || !now.m_reading.repeated.isEmpty()) {
        // Written back as they read under the lock, so that a change another writer made since
        // the reading above is not undone: everything the damaged lists could have meant stays.
        return defaults->repairAsRead([this](const DefaultsStore::Reading& current) {
            const Snapshot locked = snapshotOf(current);
            QJsonObject repairs;
            if (protectiveList(protectedPathsKey, locked.occurrences(protectedPathsKey), QString()).damage)
                repairs.insert(protectedPathsKey,
                               QJsonArray::fromStringList(sorted(locked.soundness().protectedPaths)));
            const QList<QJsonValue> modules = locked.occurrences(disabledModulesKey);
            if (protectiveList(disabledModulesKey, modules, QString()).damage)
                repairs.insert(disabledModulesKey, resumedModules(modules));
            return std::optional<QJsonObject>(repairs);
        });
    }
    if (soundness.keptAsideAs)
        return defaults->remove(DefaultsStore::keptAsideKey);
    return true;
}

Preferences::Vouchers Preferences::Vouchers::of(const ScanReport& report, bool withLeftovers)
{
    return Vouchers{report.vouchedProjectPaths(), withLeftovers ? report.vouchedLeftoverPaths() : QSet<QString>()};
}

SafetyGuard Preferences::guard(const QString& home, const Soundness& protection, const Vouchers& vouchers)
{
    return SafetyGuard(home, protection.protectedPaths, vouchers.projectArtifacts, vouchers.appLeftovers);
}

SafetyGuard Preferences::removalGuard(const QString& home, const Vouchers& vouchers) const
{
    const Soundness protection = soundness();
    if (protection.problem)
        throw PreferencesError(*protection.problem);
    return guard(home, protection, vouchers);
}

// --- Properties ------------------------------------------------------------------------------

QSet<ModuleID> Preferences::disabledModules() const
{
    return read().disabledModules();
}

namespace {

// The texts of a sound list as it stands in the store; none while it cannot be read as intended
// (a change of it waits until the user has seen it and resumed clean-ups: writing over it would
// lose whatever the user meant by it). A list not yet stored is empty. (A damaged file the store
// keeps aside itself; one it cannot read it refuses to write over.)
std::optional<QStringList> soundListOf(const QString& key, const QList<QJsonValue>& occurrences)
{
    if (protectiveList(key, occurrences, QString()).damage)
        return std::nullopt;
    if (occurrences.isEmpty())
        return QStringList();
    return DefaultsStore::textListOf(occurrences.first());
}

} // namespace

bool Preferences::changeDisabledModules(const std::function<void(QSet<ModuleID>&)>& change) const
{
    const auto changed = [&](const QList<QJsonValue>& occurrences) -> std::optional<QJsonValue> {
        const std::optional<QStringList> names = soundListOf(disabledModulesKey, occurrences);
        if (!names)
            return std::nullopt;
        // A sound list names each module as the program names it.
        QSet<ModuleID> modules;
        for (const QString& name : *names)
            modules.insert(*fromRaw<ModuleID>(name));
        change(modules);
        QStringList written;
        for (ModuleID id : std::as_const(modules))
            written.append(rawValue(id));
        return QJsonArray::fromStringList(sortedUnique(written));
    };
    return defaults->changeObject(disabledModulesKey, changed);
}

bool Preferences::setDisabledModules(const QSet<ModuleID>& modules) const
{
    return changeDisabledModules([&](QSet<ModuleID>& stored) { stored = modules; });
}

bool Preferences::setModuleDisabled(ModuleID module, bool disabled) const
{
    return changeDisabledModules([&](QSet<ModuleID>& stored) {
        if (disabled)
            stored.insert(module);
        else
            stored.remove(module);
    });
}

QStringList Preferences::projectRoots() const
{
    return read().projectRoots();
}

bool Preferences::setProjectRoots(const QStringList& roots) const
{
    return changeProjectRoots([&](const QStringList&) { return roots; });
}

bool Preferences::changeProjectRoots(const std::function<QStringList(const QStringList&)>& change) const
{
    return defaults->changeObject(projectRootsKey, [&](const QList<QJsonValue>& occurrences) {
        // The list as a reading shows it: given once as a list of texts, that list; absent, or
        // not so (it counts as unset), the default roots the user sees.
        const QStringList current = occurrences.size() == 1
            ? DefaultsStore::textListOf(occurrences.first()).value_or(ProjectDetector::defaultRoots())
            : ProjectDetector::defaultRoots();
        return std::optional<QJsonValue>(QJsonArray::fromStringList(sortedUnique(change(current))));
    });
}

QSet<QString> Preferences::protectedPaths() const
{
    return soundness().protectedPaths;
}

bool Preferences::setProtectedPaths(const QSet<QString>& paths) const
{
    return changeProtectedPaths([&](QSet<QString>& stored) { stored = paths; });
}

QString Preferences::standardizedPath(const QString& path, const QString& home)
{
    return HomePath::standardized(path, home);
}

bool Preferences::changeProtectedPaths(const std::function<void(QSet<QString>&)>& change) const
{
    const auto changed = [&](const QList<QJsonValue>& occurrences) -> std::optional<QJsonValue> {
        const std::optional<QStringList> stored = soundListOf(protectedPathsKey, occurrences);
        if (!stored)
            return std::nullopt;
        QSet<QString> paths(stored->cbegin(), stored->cend());
        change(paths);
        return QJsonArray::fromStringList(sorted(paths));
    };
    return defaults->changeObject(protectedPathsKey, changed);
}

bool Preferences::addProtectedPath(const QString& path) const
{
    const QString standardized = standardizedPath(path, home());
    // An entry no path can match would protect nothing.
    if (!canNameSomething(standardized))
        return false;
    return changeProtectedPaths([&](QSet<QString>& paths) { paths.insert(standardized); });
}

bool Preferences::removeProtectedPath(const QString& path) const
{
    return changeProtectedPaths([&](QSet<QString>& paths) { paths.remove(path); });
}

bool Preferences::lowDiskAlertsEnabled() const
{
    return read().lowDiskAlertsEnabled();
}
bool Preferences::setLowDiskAlertsEnabled(bool enabled) const
{
    return defaults->setBoolean(lowDiskAlertsKey, enabled);
}

quint64 Preferences::lowDiskThreshold() const
{
    return read().lowDiskThreshold();
}
bool Preferences::setLowDiskThreshold(quint64 bytes) const
{
    return defaults->setUnsignedNumber(lowDiskThresholdKey, bytes);
}

bool Preferences::autoCleanEnabled() const
{
    return read().autoCleanEnabled();
}
bool Preferences::setAutoCleanEnabled(bool enabled) const
{
    return defaults->setBoolean(autoCleanKey, enabled);
}

bool Preferences::scheduledScansEnabled() const
{
    return read().scheduledScansEnabled();
}
bool Preferences::setScheduledScansEnabled(bool enabled) const
{
    return defaults->setBoolean(scheduledScansKey, enabled);
}

SchedulerCadence Preferences::cadence() const
{
    return read().cadence();
}
bool Preferences::setCadence(SchedulerCadence cadence) const
{
    return defaults->setText(cadenceKey, rawValue(cadence));
}

std::optional<QDateTime> Preferences::lastScheduledRun() const
{
    return read().lastScheduledRun();
}

bool Preferences::setLastScheduledRun(const std::optional<QDateTime>& when) const
{
    if (when && when->isValid())
        return defaults->setDate(lastScheduledRunKey, *when);
    return defaults->remove(lastScheduledRunKey);
}

quint64 Preferences::notifyThreshold() const
{
    return read().notifyThreshold();
}
bool Preferences::setNotifyThreshold(quint64 bytes) const
{
    return defaults->setUnsignedNumber(notifyThresholdKey, bytes);
}

bool Preferences::hasCompletedOnboarding() const
{
    return read().hasCompletedOnboarding();
}
bool Preferences::setHasCompletedOnboarding(bool done) const
{
    return defaults->setBoolean(onboardedKey, done);
}

std::optional<QString> Preferences::preferredLanguage() const
{
    return read().preferredLanguage();
}

void Preferences::setPreferredLanguage(const std::optional<QString>& language) const
{
    const std::optional<QString> current = preferredLanguage();
    if (!language) {
        if (!current)
            return;
        defaults->remove(languageKey);
        defaults->remove(appleLanguagesKey);
    } else {
        if (current == language)
            return;
        if (availableLanguages().contains(*language)) {
            defaults->setText(languageKey, *language);
            defaults->setTextList(appleLanguagesKey, QStringList{*language});
        } else {
            defaults->remove(languageKey);
            defaults->remove(appleLanguagesKey);
        }
    }
    applyLanguage();
}

void Preferences::applyLanguage() const
{
    CoreStrings::setOverrideLanguage(preferredLanguage());
}

} // namespace plenwick
