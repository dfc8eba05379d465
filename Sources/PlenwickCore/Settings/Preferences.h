#pragma once
// The typed view of the program's own settings in the user-defaults store. Nothing is cached:
// every property reads or writes the store when it is used, defaults apply on reading and are
// never written back, and a stored value of the wrong type reads as the default. Whoever needs
// several settings at once takes one Snapshot (one reading of the store) rather than reading it
// once per key. A small value holding a shared store; copy it freely. Safe from any thread (the
// store guards itself). A change of a list is made on the list as the store holds it under its
// lock (an entry added or taken out, not a whole list read before the wait for the lock written
// over it), so what another writer stored meanwhile, another copy of the program or an editor, is
// kept.
//
// The settings are read strictly. A key given more than once, a value of another type than its
// key holds, or an entry of a list that is not what the list holds makes the file damaged for
// that key. Such a key reads as unset, except the two that say what a removal must leave alone,
// the protected paths and the switched-off modules: their damage stops every removal (Soundness)
// until the user has seen it and resumed clean-ups, and meanwhile they read as every text found
// in them, so that protection never shrinks on a guess. An entry of those two that can match no
// name is damage too: one holding a NUL, or a surrogate neither paired nor one the path codec
// keeps a byte in (PathCodec); it reads as the name it comes nearest to (its NULs and such
// surrogates left out, as the codec writes it). So is an entry of the switched-off modules that
// names no module: it switches off the module its name means in any case ("Python"), if any.
// Resuming writes such an entry back as that module; one that means no module ("pip", a look-alike
// "pyth\u03bfn", "") it keeps as it stands, still damage, for the user to mend in the file:
// which module it was meant to keep switched off cannot be told.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Cleaning/SafetyGuard.h"
#include "Settings/PreferencesSoundness.h"
#include "Model/ModuleID.h"
#include "Model/ScanReport.h"
#include "Platform/DefaultsStore.h"
#include "Settings/SchedulerCadence.h"

namespace plenwick {

// Settings that cannot be trusted to say what a removal must leave alone: carries the
// user-facing sentence that says why and names the file.
class PreferencesError : public std::exception {
public:
    explicit PreferencesError(QString sentence) : m_sentence(std::move(sentence)), m_bytes(m_sentence.toUtf8()) {}
    const QString& sentence() const { return m_sentence; }
    const char* what() const noexcept override { return m_bytes.constData(); }

private:
    QString m_sentence;
    QByteArray m_bytes;
};

class Preferences {
public:
    // The keys, exactly as stored.
    static inline const QString disabledModulesKey = QStringLiteral("plenwick.disabledModules");
    static inline const QString projectRootsKey = QStringLiteral("plenwick.projectRoots");
    static inline const QString protectedPathsKey = QStringLiteral("plenwick.protectedPaths");
    static inline const QString lowDiskAlertsKey = QStringLiteral("plenwick.lowDiskAlerts");
    static inline const QString lowDiskThresholdKey = QStringLiteral("plenwick.lowDiskThreshold");
    static inline const QString autoCleanKey = QStringLiteral("plenwick.autoClean");
    static inline const QString scheduledScansKey = QStringLiteral("plenwick.scheduledScans");
    static inline const QString cadenceKey = QStringLiteral("plenwick.cadence");
    static inline const QString lastScheduledRunKey = QStringLiteral("plenwick.lastScheduledRun");
    static inline const QString notifyThresholdKey = QStringLiteral("plenwick.notifyThresholdBytes");
    static inline const QString onboardedKey = QStringLiteral("plenwick.onboarded");
    static inline const QString languageKey = QStringLiteral("plenwick.language");
    // The platform's language list of the application, written beside the language.
    static inline const QString appleLanguagesKey = QStringLiteral("AppleLanguages");

    // Both byte thresholds read this unless the store holds another number: 20 GB.
    static constexpr quint64 defaultThreshold = 20'000'000'000ULL;

    // `home` is the user's home folder (where a leading "~" of a protected path points, and the
    // home of the guards built here); the process's home folder unless a test passes its own.
    explicit Preferences(std::shared_ptr<DefaultsStore> defaults, const QString& home = QString());

    // A Preferences over the standard file store, created once on first use.
    static const Preferences& shared();

    // The interface languages offered, in order.
    static const QStringList& availableLanguages();

    std::shared_ptr<DefaultsStore> defaults;

    // The same settings over `store` (a transaction's view of this one's store), with the same
    // home folder.
    Preferences over(std::shared_ptr<DefaultsStore> store) const;
    // The same, over a store the caller keeps alive for as long as the value is used.
    Preferences within(DefaultsStore& store) const
    {
        return over(std::shared_ptr<DefaultsStore>(std::shared_ptr<void>(), &store));
    }

    // What the settings say every removal must leave alone (PreferencesSoundness).
    using Soundness = PreferencesSoundness;

    // The settings as one reading of the store found them, every key by the rules of its
    // property below. Made by read(); a value, any thread.
    class Snapshot {
    public:
        QSet<ModuleID> disabledModules() const;
        QStringList projectRoots() const;
        QSet<QString> protectedPaths() const { return m_soundness.protectedPaths; }
        bool lowDiskAlertsEnabled() const;
        quint64 lowDiskThreshold() const;
        bool autoCleanEnabled() const;
        bool scheduledScansEnabled() const;
        SchedulerCadence cadence() const;
        std::optional<QDateTime> lastScheduledRun() const;
        quint64 notifyThreshold() const;
        bool hasCompletedOnboarding() const;
        std::optional<QString> preferredLanguage() const;
        const Soundness& soundness() const { return m_soundness; }
        // How the store read: sound, or why its values could not be had.
        DefaultsStore::Reading::State state() const { return m_reading.state; }

    private:
        friend class Preferences;
        // A key's one stored value; none when absent or given more than once.
        std::optional<QJsonValue> value(const QString& key) const;
        bool flag(const QString& key) const;
        // Every value the key was given, in the file's order.
        QList<QJsonValue> occurrences(const QString& key) const;
        DefaultsStore::Reading m_reading;
        Soundness m_soundness;
    };
    // One reading of the store.
    Snapshot read() const;

    QSet<ModuleID> disabledModules() const;
    // False when nothing was stored: the store refused, or the stored list cannot be read as
    // intended (the user resumes clean-ups first).
    bool setDisabledModules(const QSet<ModuleID>& modules) const;
    // Switches one module off or on in the list as it stands; as setDisabledModules otherwise.
    bool setModuleDisabled(ModuleID module, bool disabled) const;

    // The stored list unchanged; the default roots when the key is absent.
    QStringList projectRoots() const;
    // Written without duplicates, sorted ascending.
    bool setProjectRoots(const QStringList& roots) const;
    // Writes `change` of the list as it stands (as projectRoots() reads it), so written.
    bool changeProjectRoots(const std::function<QStringList(const QStringList&)>& change) const;

    // Soundness::protectedPaths of a fresh reading.
    QSet<QString> protectedPaths() const;
    // False, as below, when nothing was stored.
    bool setProtectedPaths(const QSet<QString>& paths) const;
    // Adds the standardised form of `path` ("~" expanded, "." and ".." resolved, no trailing "/").
    // Writes nothing (false) while the stored list cannot be read as intended: the user resumes
    // clean-ups first, and nothing the file says is lost meanwhile; nor a path that can match no
    // name.
    bool addProtectedPath(const QString& path) const;
    // Removes exactly `path`, as stored; as addProtectedPath otherwise.
    bool removeProtectedPath(const QString& path) const;

    // Soundness of a fresh reading.
    Soundness soundness() const;
    // The user has looked at the settings: a damaged protected-path or switched-off-module list
    // is written back as it reads under the store's lock (every text found in it, each module
    // named as the program names it, an entry that names no module kept as it stands; the file
    // as it was kept aside first), keys given more than once go, and a damaged file kept aside is
    // let go of, so that removals may run again (other problems, and a kept entry, still stop
    // them). Never switches a module on. False when the store refused.
    bool resumeCleanups() const;

    // Each setter answers whether the store took the value: false when it refused, or could not
    // take its lock from someone who kept it (errno EWOULDBLOCK, see FileDefaultsStore).
    bool lowDiskAlertsEnabled() const;
    bool setLowDiskAlertsEnabled(bool enabled) const;
    quint64 lowDiskThreshold() const;
    bool setLowDiskThreshold(quint64 bytes) const;
    bool autoCleanEnabled() const;
    bool setAutoCleanEnabled(bool enabled) const;
    bool scheduledScansEnabled() const;
    bool setScheduledScansEnabled(bool enabled) const;
    SchedulerCadence cadence() const;
    bool setCadence(SchedulerCadence cadence) const;
    std::optional<QDateTime> lastScheduledRun() const;
    // None removes the key.
    bool setLastScheduledRun(const std::optional<QDateTime>& when) const;
    quint64 notifyThreshold() const;
    bool setNotifyThreshold(quint64 bytes) const;
    bool hasCompletedOnboarding() const;
    bool setHasCompletedOnboarding(bool done) const;

    // The stored language when it is one of availableLanguages(); none otherwise.
    std::optional<QString> preferredLanguage() const;
    // Stores the language (and the one-element "AppleLanguages" list) or removes both, then
    // points the engine's text override at what is stored. Does nothing when unchanged.
    void setPreferredLanguage(const std::optional<QString>& language) const;
    // Points the engine's text override at the preferred language.
    void applyLanguage() const;

    // What a scan vouched for: the generated folders of its projects and the paths of its
    // application leftovers that a guard may let go.
    struct Vouchers {
        QSet<QString> projectArtifacts;
        QSet<QString> appLeftovers;
        // The report's rebuildable generated folders, and its leftovers unless left out.
        static Vouchers of(const ScanReport& report, bool withLeftovers = true);
    };
    // The one guard maker: the guard of a removal under `home`, protecting the paths of
    // `protection`, letting go what `vouchers` vouch for. Every road builds its guard here; it
    // does not look at `protection`'s problem (the roads that remove do, before they ask).
    static SafetyGuard guard(const QString& home, const Soundness& protection, const Vouchers& vouchers = {});
    // The guard of a removal that runs now: one reading of the settings, then guard(). Throws
    // PreferencesError, with that reading's problem, while the settings cannot be trusted.
    SafetyGuard removalGuard(const QString& home, const Vouchers& vouchers = {}) const;

    // The standardised form addProtectedPath stores, with `home` for a leading "~"
    // (HomePath::standardized).
    static QString standardizedPath(const QString& path, const QString& home);

    // The settings as `reading` (of this store) found them.
    Snapshot snapshotOf(DefaultsStore::Reading reading) const;

private:
    // Change the stored list as it stands under the store's lock; nothing (false) while it
    // cannot be read as intended.
    bool changeProtectedPaths(const std::function<void(QSet<QString>&)>& change) const;
    bool changeDisabledModules(const std::function<void(QSet<ModuleID>&)>& change) const;
    QString home() const;
    QString m_home;
};

} // namespace plenwick
