#pragma once
// Turns results into the program's notifications: the low-disk alert after a published scan
// (at most once a day while free space stays below the threshold) and the result of a
// scheduled run (what its automatic clean reclaimed, or what its scan found). It keeps one date
// of its own, "plenwick.lastLowDiskAlert", in the preferences store, and posts through the
// desktop's notification service. What it keeps is written through its settings writer: the
// model's, off the GUI thread, so that another program keeping the settings' lock holds up no
// window (at once on the calling thread where it has none). Owned by the application beside the
// model; GUI thread only.
// Every operation returns a future that finishes on the GUI thread once the post (if any) has
// been answered.

#include "Cleaning/Receipt.h"
#include "Model/ScanReport.h"
#include "Desktop/DesktopNotifier.h"
#include "Scheduling/Scheduler.h"
#include "Model/DiskInfo.h"
#include "Settings/Preferences.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

class Notifier {
public:
    static inline const QString lastLowDiskAlertKey = QStringLiteral("plenwick.lastLowDiskAlert");
    // The body of the last "automatic clean paused" notification, until the clean can run again.
    static inline const QString heldBackAlertKey = QStringLiteral("plenwick.heldBackCleanAlert");
    // How long one low-disk alert keeps the next one back: 24 hours.
    static constexpr qint64 alertIntervalSeconds = 86'400;

    Notifier(std::shared_ptr<DesktopNotifier> desktop, Preferences preferences);

    // A change of the settings, and where it is handed to be made.
    using SettingsWrite = std::function<bool(const Preferences&)>;
    using SettingsWriter = std::function<void(SettingsWrite)>;
    // Empty: written at once, on the calling thread.
    void setSettingsWriter(SettingsWriter writer) { m_write = std::move(writer); }

    // Asks for permission to alert when the user has never been asked.
    QFuture<void> requestPermissionIfNeeded() const;
    // Posts the low-disk alert when alerts are on and `disk` shows less free space than the
    // threshold, unless one was posted less than 24 hours ago; forgets the last alert once free
    // space is back at or above the threshold. Nothing without disk figures.
    QFuture<void> checkLowDisk(const std::optional<DiskInfo>& disk) const;
    // Posts what a scheduled run's automatic clean reclaimed, whatever the threshold; else, when
    // the reclaimable total reaches the notification threshold, what its scan found.
    QFuture<void> scanFinished(const Scheduler::Outcome& outcome) const;
    // Tells the user that a scheduled run's automatic clean removed nothing, and why: once per
    // reason, however many runs are held back for it, until automaticCleanRuns().
    QFuture<void> automaticCleanHeldBack(const Scheduler::HeldBack& heldBack) const;
    // A scheduled run's automatic clean could run again: the next hold-back is told anew.
    void automaticCleanRuns() const;
    // Tells that changes the user made to the settings were not saved (the quit road, where no
    // window is left to say it).
    QFuture<void> settingsNotSaved(const QString& title, const QString& body) const;

    // "plenwick.scan." and the whole seconds since 1970 of `now`.
    static QString identifier(const QDateTime& now);
    // "Low disk space: 12.3 GB available".
    static QString lowDiskTitle(quint64 freeBytes);
    static QString lowDiskBody();
    // The body after an automatic clean: the modules it freed space in, by name, and how to put
    // it back, or, when the receipt could not be kept, that it is not in the history.
    static QString cleanedBody(const Receipt& receipt, bool historySaveFailed);
    // The body after a scheduled scan that removed nothing: the first two installed modules with
    // reclaimable bytes, in report order, else a plain invitation to look.
    static QString foundBody(const ScanReport& report);
    // Why the automatic clean removed nothing, naming the file (Settings shows it too).
    static QString heldBackBody(const Scheduler::HeldBack& heldBack);

    const std::shared_ptr<DesktopNotifier>& desktop() const { return m_desktop; }

private:
    QFuture<void> post(const QString& title, const QString& body) const;
    // Hands `change` to the settings writer, or makes it now without one.
    void write(SettingsWrite change) const;
    // The stored alert time when it still holds the next alert back.
    bool recentAlert(const QDateTime& now) const;

    std::shared_ptr<DesktopNotifier> m_desktop;
    Preferences m_preferences;
    SettingsWriter m_write;
    // The last hold-back told, also when the settings could not keep it (their lock kept by
    // someone else): told once all the same.
    mutable std::optional<QString> m_heldBackTold;
};

} // namespace plenwick
