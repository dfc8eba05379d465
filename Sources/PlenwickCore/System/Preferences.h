#pragma once
// The typed view of the program's own settings in the user-defaults store. Nothing is cached:
// every property reads or writes the store when it is used, defaults apply on reading and are
// never written back, and a stored value of the wrong type reads as the default. A small value
// holding a shared store; copy it freely. Safe from any thread (the store guards itself); two
// writers of the same list key race as read-modify-write, and only the settings screen writes
// those.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Cleaning/SafetyGuard.h"
#include "Model/ModuleID.h"
#include "Platform/DefaultsStore.h"
#include "System/SchedulerCadence.h"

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

    QSet<ModuleID> disabledModules() const;
    void setDisabledModules(const QSet<ModuleID>& modules) const;

    // The stored list unchanged; the default roots when the key is absent.
    QStringList projectRoots() const;
    // Written without duplicates, sorted ascending.
    void setProjectRoots(const QStringList& roots) const;

    // Every text element of the stored list (elements of another kind are left out); empty when
    // the key is absent or holds no list.
    QSet<QString> protectedPaths() const;
    void setProtectedPaths(const QSet<QString>& paths) const;
    // Adds the standardised form of `path` ("~" expanded, "." and ".." resolved, no trailing "/").
    // Like the removal below, it keeps the stored elements that are not text, and writes nothing
    // while the stored value is not a list at all (it would be lost).
    void addProtectedPath(const QString& path) const;
    // Removes exactly `path`, as stored.
    void removeProtectedPath(const QString& path) const;

    // What the settings say every removal must leave alone, from one reading of the store, and
    // whether they can be trusted to say it. Every removal road (the user's clean-up, the
    // scheduled automatic clean, the duplicates trash) asks here, and removes nothing while
    // `problem` is set: a list that cannot be read is no proof that nothing is protected.
    struct Soundness {
        // Every text element of the stored protected-path list, exactly as stored.
        QSet<QString> protectedPaths;
        // The list's elements that are not text, as compact JSON: reported, never used.
        QStringList ignoredEntries;
        // Why nothing may be removed now, a sentence naming the file: it cannot be read, it is
        // damaged, a damaged one was kept aside and the user has not yet looked, or the
        // protected paths are not a list. None when the settings can be trusted.
        std::optional<QString> problem;
        // The copy of a damaged settings file that a write kept aside, until the user resumes.
        std::optional<QString> keptAsideAs;
        bool isSound() const { return !problem; }
        bool operator==(const Soundness&) const = default;
    };
    Soundness soundness() const;
    // The user has looked at the settings since a damaged file was kept aside: removals may run
    // again (other problems still stop them).
    void resumeAfterKeptAside() const;

    bool lowDiskAlertsEnabled() const;
    void setLowDiskAlertsEnabled(bool enabled) const;
    quint64 lowDiskThreshold() const;
    void setLowDiskThreshold(quint64 bytes) const;
    bool autoCleanEnabled() const;
    void setAutoCleanEnabled(bool enabled) const;
    bool scheduledScansEnabled() const;
    void setScheduledScansEnabled(bool enabled) const;
    SchedulerCadence cadence() const;
    void setCadence(SchedulerCadence cadence) const;
    std::optional<QDateTime> lastScheduledRun() const;
    // None removes the key.
    void setLastScheduledRun(const std::optional<QDateTime>& when) const;
    quint64 notifyThreshold() const;
    void setNotifyThreshold(quint64 bytes) const;
    bool hasCompletedOnboarding() const;
    void setHasCompletedOnboarding(bool done) const;

    // The stored language when it is one of availableLanguages(); none otherwise.
    std::optional<QString> preferredLanguage() const;
    // Stores the language (and the one-element "AppleLanguages" list) or removes both, then
    // points the engine's text override at what is stored. Does nothing when unchanged.
    void setPreferredLanguage(const std::optional<QString>& language) const;
    // Points the engine's text override at the preferred language.
    void applyLanguage() const;

    // The guard of a user's clean-up: the user's home folder, the protected paths exactly as
    // stored (every text element), and the caller's vouched generated folders and application
    // leftovers. Throws PreferencesError, with soundness()'s problem, while the settings cannot
    // be trusted.
    SafetyGuard safetyGuard(const QSet<QString>& projectArtifacts, const QSet<QString>& appLeftovers) const;

    // The standardised form addProtectedPath stores, with `home` for a leading "~".
    static QString standardizedPath(const QString& path, const QString& home);

private:
    bool flag(const QString& key) const;
    // Changes the stored protected paths, keeping the elements that are not text; nothing while
    // the stored value is not a list.
    void changeProtectedPaths(const std::function<void(QSet<QString>&)>& change) const;
    QString home() const;
    QString m_home;
};

} // namespace plenwick
