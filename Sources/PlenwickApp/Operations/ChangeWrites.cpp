#include "Operations/ChangeWrites.h"

#include "InterfaceText.h"
#include "Storage/StorageTrend.h"

#include <algorithm>
#include <cerrno>

namespace plenwick::ChangeWrites {

namespace {

bool isList(const QString& key)
{
    return key == Preferences::protectedPathsKey || key == Preferences::disabledModulesKey
        || key == Preferences::projectRootsKey;
}

bool isSwitch(const QString& key)
{
    return key == Preferences::scheduledScansKey || key == Preferences::autoCleanKey
        || key == Preferences::lowDiskAlertsKey;
}

std::optional<QString> languageOf(const QString& value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// The settings a store holding `values` under their keys reads as: how the file read before a
// write, by the rules every reading of it goes by.
Preferences::Snapshot readingOf(const QHash<QString, QList<QJsonValue>>& values)
{
    auto store = std::make_shared<InMemoryDefaultsStore>();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!it.value().isEmpty())
            store->setObject(it.key(), it.value().first());
    }
    return Preferences(store).read();
}

// The store a write goes through: see guarded().
class GuardedStore final : public DefaultsStore {
public:
    GuardedStore(std::shared_ptr<DefaultsStore> store, std::function<bool()> wanted, std::shared_ptr<Prior> prior)
        : m_store(std::move(store)), m_wanted(std::move(wanted)), m_prior(std::move(prior))
    {
    }

    Reading read() const override { return m_store->read(); }
    QString location() const override { return m_store->location(); }
    std::optional<QJsonValue> object(const QString& key) const override { return m_store->object(key); }

    bool setObject(const QString& key, const QJsonValue& value) override
    {
        return changeObject(key, [value](const QList<QJsonValue>&) { return std::optional<QJsonValue>(value); });
    }

    bool removeObject(const QString& key) override
    {
        // No store removes under a change of ours: this is looked at just before, outside the
        // store's lock (only "Same as macOS" removes what the user set).
        if (!m_wanted()) {
            errno = ECANCELED;
            return false;
        }
        if (!m_prior->values.contains(key)) {
            const std::optional<QJsonValue> before = m_store->object(key);
            m_prior->values.insert(key, before ? QList<QJsonValue>{*before} : QList<QJsonValue>{});
        }
        return noted(m_store->removeObject(key));
    }

    bool changeObject(const QString& key, const ValueChange& change) override
    {
        bool dropped = false;
        const bool changed = m_store->changeObject(key, [&](const QList<QJsonValue>& occurrences) {
            // The lock is held now: a change dropped while its write waited for it writes nothing.
            if (!m_wanted()) {
                dropped = true;
                errno = ECANCELED;
                return std::optional<QJsonValue>();
            }
            if (!m_prior->values.contains(key))
                m_prior->values.insert(key, occurrences);
            return change(occurrences);
        });
        if (dropped)
            errno = ECANCELED;
        return noted(changed);
    }

    bool repairAsRead(const Repairs& repairs) override
    {
        bool dropped = false;
        const bool repaired = m_store->repairAsRead([&](const Reading& current) {
            if (!m_wanted()) {
                dropped = true;
                return std::optional<QJsonObject>();
            }
            return repairs(current);
        });
        if (dropped)
            errno = ECANCELED;
        return noted(repaired);
    }

    bool transact(const Transaction& body, std::optional<Reading>* after) override
    {
        bool dropped = false;
        const bool made = m_store->transact(
            [&](DefaultsStore& within) {
                // The lock is held now: a change dropped while its write waited for it writes nothing.
                if (!m_wanted()) {
                    dropped = true;
                    return false;
                }
                GuardedStore inner(std::shared_ptr<DefaultsStore>(std::shared_ptr<void>(), &within), m_wanted, m_prior);
                return body(inner);
            },
            after);
        if (dropped)
            errno = ECANCELED;
        return noted(made);
    }

private:
    bool noted(bool written)
    {
        if (!written && m_prior->failure == 0)
            m_prior->failure = errno;
        return written;
    }

    std::shared_ptr<DefaultsStore> m_store;
    std::function<bool()> m_wanted;
    std::shared_ptr<Prior> m_prior;
};

} // namespace

bool touchesAutoClean(const Asked& asked)
{
    if (asked.key != Preferences::scheduledScansKey)
        return false;
    // What a write-back undoes it names; the user's own switch takes the automatic clean off
    // with the schedule, as the switch's row hides with it.
    return asked.undoes ? asked.value == Preferences::autoCleanKey : !asked.adds;
}

bool isKnown(const Asked& asked)
{
    if (asked.key == Preferences::protectedPathsKey || asked.key == Preferences::projectRootsKey)
        return !asked.entry.isEmpty();
    if (asked.key == Preferences::disabledModulesKey)
        return fromRaw<ModuleID>(asked.entry).has_value();
    if (isSwitch(asked.key))
        return true;
    if (asked.key == Preferences::cadenceKey)
        return fromRaw<SchedulerCadence>(asked.value).has_value();
    if (asked.key == Preferences::languageKey)
        return asked.value.isEmpty() || Preferences::availableLanguages().contains(asked.value);
    return asked.key == SettingsChanges::resumeKey || asked.key == StorageTrend::storageKey;
}

SettingsChanges::Write writeOf(const Asked& asked)
{
    if (!isKnown(asked))
        return [](const Preferences&) {
            errno = EINVAL;
            return false;
        };
    const QString& key = asked.key;
    const QString entry = asked.entry;
    const bool adds = asked.adds;
    if (key == Preferences::protectedPathsKey)
        return [entry, adds](const Preferences& preferences) {
            return adds ? preferences.addProtectedPath(entry) : preferences.removeProtectedPath(entry);
        };
    if (key == Preferences::disabledModulesKey) {
        const ModuleID module = *fromRaw<ModuleID>(entry);
        return [module, adds](const Preferences& preferences) { return preferences.setModuleDisabled(module, adds); };
    }
    if (key == Preferences::projectRootsKey)
        return [entry, adds](const Preferences& preferences) {
            return preferences.changeProjectRoots([&](const QStringList& roots) {
                QStringList changed = roots;
                changed.removeAll(entry);
                if (adds)
                    changed.append(entry);
                std::sort(changed.begin(), changed.end());
                changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
                return changed;
            });
        };
    if (key == Preferences::scheduledScansKey) {
        const bool withAutoClean = touchesAutoClean(asked);
        // Both in one write: a drop or a kept lock never leaves one of them made.
        return [adds, withAutoClean](const Preferences& preferences) {
            return preferences.defaults->transact([&](DefaultsStore& within) {
                const Preferences inside = preferences.within(within);
                return inside.setScheduledScansEnabled(adds) && (!withAutoClean || inside.setAutoCleanEnabled(adds));
            });
        };
    }
    if (key == Preferences::autoCleanKey)
        return [adds](const Preferences& preferences) { return preferences.setAutoCleanEnabled(adds); };
    if (key == Preferences::lowDiskAlertsKey)
        return [adds](const Preferences& preferences) { return preferences.setLowDiskAlertsEnabled(adds); };
    if (key == Preferences::cadenceKey) {
        const SchedulerCadence cadence = *fromRaw<SchedulerCadence>(asked.value);
        return [cadence](const Preferences& preferences) { return preferences.setCadence(cadence); };
    }
    if (key == Preferences::languageKey) {
        const std::optional<QString> language = languageOf(asked.value);
        return [language](const Preferences& preferences) {
            // The setter says nothing of a file that did not take it: the file read back does, and
            // why is kept for whoever asks (someone else kept its lock).
            errno = 0;
            preferences.setPreferredLanguage(language);
            const int why = errno;
            const bool taken = preferences.preferredLanguage() == language;
            errno = why;
            return taken;
        };
    }
    if (key == SettingsChanges::resumeKey)
        return [](const Preferences& preferences) { return preferences.resumeCleanups(); };
    return [](const Preferences& preferences) { return StorageTrend(preferences.defaults).clear(); };
}

bool holds(const Asked& asked, const Preferences::Snapshot& settings)
{
    if (!isKnown(asked))
        return false;
    const QString& key = asked.key;
    // A file that could not be read holds none of its values: a switch it "reads" as off is only
    // the default, and the file may still say on once it can be read again.
    if (key != SettingsChanges::resumeKey && settings.state() != DefaultsStore::Reading::State::sound)
        return false;
    if (key == Preferences::protectedPathsKey)
        return settings.soundness().isSound() && settings.protectedPaths().contains(asked.entry) == asked.adds;
    if (key == Preferences::disabledModulesKey)
        return settings.soundness().isSound()
            && settings.disabledModules().contains(*fromRaw<ModuleID>(asked.entry)) == asked.adds;
    if (key == Preferences::projectRootsKey)
        return settings.projectRoots().contains(asked.entry) == asked.adds;
    if (key == Preferences::scheduledScansKey)
        return settings.scheduledScansEnabled() == asked.adds
            && (!touchesAutoClean(asked) || settings.autoCleanEnabled() == asked.adds);
    if (key == Preferences::autoCleanKey)
        return settings.autoCleanEnabled() == asked.adds;
    if (key == Preferences::lowDiskAlertsKey)
        return settings.lowDiskAlertsEnabled() == asked.adds;
    if (key == Preferences::cadenceKey)
        return settings.cadence() == fromRaw<SchedulerCadence>(asked.value);
    if (key == Preferences::languageKey)
        return settings.preferredLanguage() == languageOf(asked.value);
    if (key == SettingsChanges::resumeKey)
        return !settings.soundness().canResume();
    return false;
}

std::shared_ptr<DefaultsStore> guarded(std::shared_ptr<DefaultsStore> store, std::function<bool()> wanted,
                                       std::shared_ptr<Prior> prior)
{
    return std::make_shared<GuardedStore>(std::move(store), std::move(wanted), std::move(prior));
}

QList<Asked> undoOf(const Asked& asked, const Prior& prior)
{
    const QString& key = asked.key;
    // Written back, it bears the drop's name: that is what the file does not hold yet.
    Asked undo{text("Drop change: %@", {asked.name}), key, asked.entry, !asked.adds, QString(), true};
    const auto touched = [&prior](const QString& name) { return prior.values.contains(name); };
    if (!isKnown(asked) || !touched(key))
        return {};
    // A key given twice is damage no write of ours changes: nothing was written there.
    if (prior.values.value(key).size() > 1)
        return {};
    const Preferences::Snapshot before = readingOf(prior.values);
    if (isList(key)) {
        bool had = false;
        if (key == Preferences::protectedPathsKey)
            had = before.protectedPaths().contains(asked.entry);
        else if (key == Preferences::disabledModulesKey)
            had = before.disabledModules().contains(*fromRaw<ModuleID>(asked.entry));
        else
            had = before.projectRoots().contains(asked.entry);
        return had == asked.adds ? QList<Asked>() : QList<Asked>{undo};
    }
    if (key == Preferences::scheduledScansKey) {
        const bool wasOn = before.scheduledScansEnabled();
        if (asked.adds)
            return wasOn ? QList<Asked>() : QList<Asked>{undo};
        // Switched off, it took the automatic clean with it: both go back as they were.
        const bool autoCleanWasOn = touched(Preferences::autoCleanKey) && before.autoCleanEnabled();
        if (!wasOn && !autoCleanWasOn)
            return {};
        if (!wasOn) {
            undo.key = Preferences::autoCleanKey;
            return {undo};
        }
        undo.value = autoCleanWasOn ? Preferences::autoCleanKey : QString();
        return {undo};
    }
    if (isSwitch(key)) {
        const bool wasOn = key == Preferences::autoCleanKey ? before.autoCleanEnabled() : before.lowDiskAlertsEnabled();
        return wasOn == asked.adds ? QList<Asked>() : QList<Asked>{undo};
    }
    if (key == Preferences::cadenceKey) {
        const SchedulerCadence was = before.cadence();
        if (fromRaw<SchedulerCadence>(asked.value) == was)
            return {};
        undo.adds = true;
        undo.value = rawValue(was);
        return {undo};
    }
    if (key == Preferences::languageKey) {
        const std::optional<QString> was = before.preferredLanguage();
        if (languageOf(asked.value) == was)
            return {};
        undo.adds = true;
        undo.value = was.value_or(QString());
        return {undo};
    }
    // "Resume clean-ups" writes the lists back as they read, which lets nothing more go; a trend
    // cleared is gone.
    return {};
}

} // namespace plenwick::ChangeWrites
