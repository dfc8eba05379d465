#pragma once
// The background side of the engine: while the user's scheduled scans are on, it scans the home
// folder on the chosen cadence, and, when automatic clean is on, removes the safe findings that
// lie outside projects, keeps the receipt in the history and scans again. Each time it is
// started it also looks whether a run is overdue and, if so, tries one 20 seconds later. The
// application hands it its hooks: `canRun`, asked right before every run (the application says
// yes only when it is free, and marks itself busy), `onFinish`, told the outcome of every run
// that `canRun` allowed (exactly once each, a failed or cancelled run included, each reported as
// what it was), and `settled`, asked by a run before it reads the settings, so that it reads
// what the application's window shows.
//
// Owned by the application model through a std::shared_ptr (make it with std::make_shared: its
// background work refers to it through that pointer). An activity's firing holds it weakly until
// it fires and an overdue check until its thread starts; then each holds it until it ends, so the
// last owner may let go on any thread and the destructor never waits for a run. Runs and checks run on plain
// threads of their own; `canRun` and `onFinish` are called there and may block. `start`, `stop`
// and `cancelCurrentRun` return at once; call `start` and `stop` from one thread at a time (the
// application uses its GUI thread), `cancelCurrentRun` from any. Only the process holding the
// single-instance lock runs scheduled scans; in any other it stays idle.
//
// The cadence (Settings/SchedulerCadence.h) is Scheduler::Cadence.

#include "Cleaning/Cleaner.h"
#include "Cleaning/Receipt.h"
#include "Model/ScanReport.h"
#include "Modules/ScanContext.h"
#include "Platform/BackgroundActivity.h"
#include "Support/CalendarClock.h"
#include "Support/CancellationFlag.h"
#include "Settings/Preferences.h"
#include "Settings/SchedulerCadence.h"
#include "Scheduling/AutomaticCleanHeldBack.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace plenwick {

class HistoryStore;

class Scheduler : public std::enable_shared_from_this<Scheduler> {
public:
    using Cadence = SchedulerCadence;

    using HeldBack = AutomaticCleanHeldBack;

    // A finding the automatic clean left alone because its tool cannot run here, and why.
    struct PassedOver {
        QString itemID;
        QString title;
        QString reason;
        bool operator==(const PassedOver&) const = default;
    };

    // What one scheduled run hands to the application.
    struct Outcome {
        ScanReport report;              // the run's final scan
        std::optional<Receipt> receipt; // its automatic clean, when one ran
        bool wasCancelled = false;
        bool historySaveFailed = false; // the receipt could not be stored in the history
        // The run broke off with an error (the scan or the clean-up threw): its report is empty
        // and nothing of it is to be published. Not a cancellation: nobody asked it to stop.
        bool failed = false;
        // The automatic clean was on and held back: nothing was removed, and why. None when it
        // ran, had nothing to clean or was off.
        std::optional<HeldBack> heldBack = std::nullopt;
        // Safe findings outside projects the automatic clean did not try, because their tool
        // cannot run here (in report order); no failure of theirs is recorded.
        QList<PassedOver> passedOver = {};
    };

    using CanRun = std::function<bool()>;
    using OnFinish = std::function<void(Outcome)>;
    // Asked by a run once its first scan is done, before it reads anything of the settings: it
    // returns once every change of the settings the application asked for so far has been made,
    // answering why the settings cannot be trusted (a sentence naming the change and the file)
    // when a change the user made was not saved, none when every one was. It stops waiting once
    // the run's cancellation test answers true. Empty: nothing to wait for.
    using SettingsSettled = std::function<std::optional<QString>(const CancellationTest&)>;
    // What the application holds in force besides the settings file: the folders protected and
    // the modules switched off by changes the user asked for that the file has not taken yet.
    struct Standing {
        QSet<QString> protectedPaths;
        QSet<ModuleID> switchedOff;
    };
    // Asked by a run as each of its scans starts, and as it builds its automatic clean's guard after
    // the settings are read: what it protects protects and what it switches off is neither scanned
    // nor cleaned, as if the file held it, so that nothing asked for after `settled` answered widens
    // what goes. Empty: the file alone.
    using StandingChanges = std::function<Standing()>;
    // One scan of the context's home folder, projects included, leaving out the modules the settings
    // switch off and `alsoSwitchedOff` besides (those the application holds switched off).
    using ScanFunction = std::function<ScanReport(const ScanContext&, const QSet<ModuleID>& alsoSwitchedOff)>;
    // Blocks for the given seconds of the clock that counts while the computer sleeps.
    using Sleep = std::function<void(double)>;
    // A new, unscheduled activity with the given identifier.
    using ActivityFactory = std::function<std::shared_ptr<BackgroundActivity>(const QString&)>;

    static inline const QString activityIdentifier = QStringLiteral("com.plenwick.scheduled-scan");
    // Seconds an overdue check waits after start before it looks again and asks to run.
    static constexpr double overdueDelay = 20;

    // Over `preferences`, with every seam set to the real thing.
    explicit Scheduler(Preferences preferences = Preferences::shared());
    // Invalidates the activity. Runs and checks hold the scheduler, so none is under way here.
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Read and written at each use, never cached.
    Preferences preferences;

    // Seams, read by every run and check; set them before the first start.
    ScanFunction scan;                       // Scanner over the default modules and the preferences
    Cleaner cleaner;                         // the default cleaner
    std::optional<QString> historyDirectory; // none: the history of `home` (HistoryStore::ofHome)
    QString home;                            // empty: the running user's home folder
    CalendarClock clock;                     // the runs' time: last run, scans, receipt
    Sleep sleep;                             // ContinuousClock::sleep
    ActivityFactory makeActivity;            // a BootClockActivity

    // Replaces the background activity with one at the stored cadence and, when a run is overdue,
    // starts an overdue check; with scheduled scans off (or in a process without the instance
    // lock) cancels the run under way and leaves the scheduler idle. Checks already started go on.
    void start(CanRun canRun, OnFinish onFinish, SettingsSettled settled = {}, StandingChanges standing = {});
    // Once more soon (overdueDelay from now), with the hooks of the last start, whether or not a
    // run is overdue: a run whose automatic clean waited in vain for a lock someone else kept
    // comes back once it is free. Nothing while scheduled scans are off.
    void runSoon();
    // Invalidates and drops the activity and cancels the run under way. Never waits for it, and
    // does not end an overdue check.
    void stop();
    // Cancels the run under way, if any; it stops at its next cancellation test.
    void cancelCurrentRun();

    // Whether a scheduled run is due at `now` by the stored preferences; false while scheduled
    // scans are off.
    bool isOverdue(const QDateTime& now) const;
    // True without a last run, for a last run in the future, and once a whole interval has passed.
    static bool isOverdue(const std::optional<QDateTime>& lastRun, Cadence cadence, const QDateTime& now);

    // One scheduled run: a scan, `now` recorded as the last run unless it was cancelled, and with
    // automatic clean on, the clean-up of the auto-cleanable findings, its receipt appended, and
    // a second scan. The settings are read once `settled` has answered (the run ends as cancelled
    // when it was cancelled meanwhile), together with what `standing` holds in force besides. Nothing unattended
    // removes what it could not record, or goes by settings that cannot be trusted: the clean is held back (and says
    // why) unless every change `settled` waited for was saved, the history reads, leaves room for the findings' bytes,
    // the settings are sound and took the run's time (their lock is not kept by someone else), and the room the receipt
    // will take in the history's folder and the history's lock are kept before the first removal. No lock is waited for
    // longer than LockedFile::writerWait() of its store's size limit, nor once `isCancelled`
    // answers true (the run then ends as cancelled).
    // Blocks; call it from a worker thread. Throws what the scan or the clean-up throws. Neither
    // stores nor clears the current run's flag.
    Outcome run(const QDateTime& now, const CancellationTest& isCancelled, const SettingsSettled& settled = {},
                const StandingChanges& standing = {}) const;

    // Safe, not a project finding, and not of the projects module. Command findings qualify,
    // unless the scan found their tool cannot run here.
    static bool isAutoCleanable(const CleanupItem& item);

    // Whether a run is under way (its cancellation flag stored).
    bool isRunUnderWay() const;
    // Waits at most `timeout` until none of the runs and checks this scheduler started is left;
    // true when none is. A check waits 20 seconds before it ends, so this is for tests and for
    // callers that know none sleeps.
    bool waitForThreads(std::chrono::milliseconds timeout) const;

private:
    struct Threads;
    // What a start was handed: what every run it starts asks and tells.
    struct Hooks {
        CanRun canRun;
        OnFinish onFinish;
        SettingsSettled settled;
        StandingChanges standing;
    };

    // `home`, or the running user's home folder.
    QString homeFolder() const;
    // The one history of every run: the scan's reading of it as well as the clean's.
    HistoryStore history() const;

    // What the activity's firing and the overdue check do once they may: ask `canRun`, and when
    // it allows, run and tell `onFinish`. False when `canRun` did not allow.
    bool runIfAllowed(const Hooks& hooks);
    // Waits overdueDelay, then runs when a run is still overdue, or (`whatever`) in any case while
    // scheduled scans are on.
    void overdueCheck(const Hooks& hooks, bool whatever = false);
    // Runs `body` on a detached thread counted in `threads`. False when no thread could start.
    static bool spawn(const std::shared_ptr<Threads>& threads, std::function<void()> body);

    mutable std::mutex m_activityLock;
    std::shared_ptr<BackgroundActivity> m_activity;
    // The hooks of the last start that scheduled runs; none while they are off.
    std::optional<Hooks> m_hooks;
    mutable std::mutex m_cancellationLock;
    std::shared_ptr<CancellationFlag> m_cancellation;
    std::shared_ptr<Threads> m_threads;
};

} // namespace plenwick
