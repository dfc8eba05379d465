#pragma once
// The one state of the user interface: the current scan report, the scan and clean phases, the
// main window's route, the shared search text, the selection of findings and the flags that keep
// one engine operation at a time. Views read it and call its operations; the scanner, the
// cleaner, the history and the background scheduler are reached only through it.
//
// Made once by the application on the GUI thread and used there only (every member asserts it).
// Scans, clean-ups and every other operation run on the threads of the model's BackgroundWork,
// which it joins; their progress
// and results come back as queued calls on the model, taken only while still current (a scan's
// result only while its CancellationFlag is still the model's, clean progress only while the
// clean phase is still running) and dropped once the model is gone. The scheduler's hooks reach
// it the same way from the scheduler's threads.
//
// Every property has a change signal, emitted only when the value changes, except `report`,
// `scanCancellation` and the two request counters, which notify on every assignment. The
// operations the interface awaits return a future that finishes on the GUI thread when their
// road has ended (at once when they do nothing).

#include "Desktop/Alert.h"
#include "Model/CleanupFilter.h"
#include "Model/CleanupItem.h"
#include "Model/ScanReport.h"
#include "Modules/ScanContext.h"
#include "Notifier.h"
#include "Operations/BackgroundWork.h"
#include "Operations/DuplicatesOperation.h"
#include "Operations/ProjectRelationsWork.h"
#include "Operations/RecoveryRuns.h"
#include "Route.h"
#include "ScheduledRuns.h"
#include "Cleaning/Cleaner.h"
#include "Cleaning/HistoryStore.h"
#include "Cleaning/Receipt.h"
#include "System/CancellationFlag.h"
#include "System/Preferences.h"
#include "System/ProcessRunner.h"
#include "System/StorageTrend.h"

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <thread>

namespace plenwick {

namespace testkit {
struct AppModelAccess;
}

class FileRevealer;
class FolderChooser;
class LoginItem;
class Updater;

class AppModel : public QObject {
    Q_OBJECT
public:
    using ModuleFinished = std::function<void(const ModuleResult&)>;
    // What every scan of the model runs: blocking, on a thread of the model; the callback may be
    // called from any thread, at the same time for two modules.
    using ScanOperation = std::function<ScanReport(const ScanContext&, const ModuleFinished&)>;

    // The scan phase.
    struct Phase {
        enum class Kind { idle, scanning, done };
        Kind kind = Kind::idle;
        // While scanning: the modules whose results have arrived, in arrival order (an
        // identifier stands twice when two scan modules share it).
        QList<ModuleID> finished;

        static Phase idle() { return {}; }
        static Phase scanning(const QList<ModuleID>& finished = {}) { return {Kind::scanning, finished}; }
        static Phase done() { return {Kind::done, {}}; }
        bool isScanning() const { return kind == Kind::scanning; }
        bool operator==(const Phase&) const = default;
    };

    // The clean flow's phase; every kind but `none` presents the clean sheet.
    struct CleanPhase {
        enum class Kind { none, confirming, running, finished };
        Kind kind = Kind::none;
        CleanProgress progress; // running only
        Receipt receipt;        // finished only

        static CleanPhase none() { return {}; }
        static CleanPhase confirming() { return {Kind::confirming, {}, {}}; }
        static CleanPhase running(const CleanProgress& progress) { return {Kind::running, progress, {}}; }
        static CleanPhase finished(const Receipt& receipt) { return {Kind::finished, {}, receipt}; }
        bool operator==(const CleanPhase&) const = default;
    };

    // One group of the confirm sheet: a module's selected findings, largest first.
    struct ModuleSelection {
        ModuleID module = ModuleID::xcode;
        QList<CleanupItem> items;
        quint64 bytes() const;
        bool operator==(const ModuleSelection&) const = default;
    };

    // What the model works through. Every member has a default: the program's own.
    struct Services {
        // Empty: the standard scan (the scanner over its default modules, projects included).
        ScanOperation scanOperation;
        Preferences preferences = Preferences::shared();
        // Empty: the process's home folder. Scans, the preferences' places and the default
        // history use it.
        QString home;
        // Empty: `home`. The home folder the report's paths lie under: where screens show "~"
        // and what a clean-up's guard is built with. The sample report brings its own.
        QString reportHome;
        // A confirmed clean-up is a dry run whose receipt stays out of the history: the findings
        // are a sample's, and nothing done to them may reach the real disk or the history.
        bool rehearsesCleanups = false;
        // None: the history of `home` (HistoryStore::ofHome: "~/.local/share/Plenwick", and
        // the file of earlier builds moved there once).
        std::optional<QString> historyDirectory;
        // Reads the whole history with its checks, throwing when it cannot be read; called on a
        // thread of the model's, never the GUI thread. Empty: the history store of
        // `historyDirectory`.
        std::function<QList<Receipt>()> loadHistory;
        // Null: the standard cleaner.
        std::shared_ptr<const Cleaner> cleaner;
        // Null: a schedule that never runs.
        std::shared_ptr<ScheduledRuns> scheduler;
        // Null: notifications on the session bus.
        std::shared_ptr<Notifier> notifier;
        // Whether a published manual scan records a storage sample and checks the low-disk alert.
        bool recordsDiskState = true;
        // How the program runs developer tools: the projects screen's forge and its guided
        // recovery runs (RecoveryRuns). None: the standard runner.
        std::optional<ProcessRunner> toolRunner;

        // The desktop, as the screens reach it; the program's own where left out, made when
        // first asked for (fileRevealer() and the rest), so a model that never shows them
        // touches nothing outside itself.
        // Null: the file manager on the session bus.
        std::shared_ptr<FileRevealer> fileRevealer;
        // Null: the desktop portal's chooser, else the modal folder dialog.
        std::shared_ptr<FolderChooser> folderChooser;
        // Null: the autostart entry of the running program.
        std::shared_ptr<LoginItem> loginItem;
        // Null: Updater::shared().
        Updater* updater = nullptr;
        // Whether the program may read every protected folder (blocking). Empty: FullDiskAccess's
        // platform probe.
        std::function<bool()> fullDiskAccess;
        // Empty: the desktop's handler of the address.
        std::function<void(const QUrl&)> openURL;
        // "Quit and Reopen": empty does nothing (the program sets its own).
        std::function<void()> relaunch;
        // Puts a question or a warning to the user. Empty: a message box with no window (the
        // program sets its own, over its window).
        ShowAlert showAlert;
    };

    // The program's own services.
    AppModel();
    explicit AppModel(Services services, QObject* parent = nullptr);
    // Stops the scheduler, cancels what runs and joins the model's threads.
    ~AppModel() override;

    // The standard scan over `preferences`: Scanner::defaultModules(), read at every call, with
    // `history` read for what Plenwick's own removals did to projects' folders.
    static ScanOperation standardScanOperation(const Preferences& preferences,
                                               const std::function<QList<Receipt>()>& history = {});
    // The sample report, at once, whatever the context; the callback is never called.
    static ScanOperation demoScanOperation();

    const Services& services() const { return m_services; }
    const Preferences& preferences() const { return m_services.preferences; }
    // The home folder of the report's paths (Services::reportHome, filled in).
    const QString& reportHome() const { return m_services.reportHome; }
    // The guard of a clean-up of the report (Preferences::guard): its home, the paths
    // `protection` protects, and the generated folders and application leftovers the report
    // vouches for (none without a report).
    SafetyGuard reportGuard(const Preferences::Soundness& protection) const;
    QString historyDirectory() const;
    // The history every road of the model reads and writes.
    HistoryStore historyStore() const;

    // --- State, in declaration order --------------------------------------------------------
    std::shared_ptr<CancellationFlag> scanCancellation() const { return m_scanCancellation; }
    bool scanWasCancelled() const { return m_scanWasCancelled; }
    void setScanWasCancelled(bool value);
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& value);
    int searchFocusRequest() const { return m_searchFocusRequest; }
    void setSearchFocusRequest(int value);
    bool historySaveFailed() const { return m_historySaveFailed; }
    void setHistorySaveFailed(bool value);
    bool backgroundBusy() const { return m_backgroundBusy; }
    Phase phase() const { return m_phase; }
    void setPhase(const Phase& value);
    const std::optional<ScanReport>& report() const { return m_report; }
    void setReport(const std::optional<ScanReport>& value);
    Route route() const { return m_route; }
    void setRoute(Route value);
    QSet<QString> selection() const { return m_selection; }
    void setSelection(const QSet<QString>& value);
    std::optional<CleanupFilter> pendingCleanupFilter() const { return m_pendingCleanupFilter; }
    void setPendingCleanupFilter(const std::optional<CleanupFilter>& value);
    CleanPhase cleanPhase() const { return m_cleanPhase; }
    void setCleanPhase(const CleanPhase& value);
    bool showOnboarding() const { return m_showOnboarding; }
    void setShowOnboarding(bool value);
    quint64 freeBytesBeforeClean() const { return m_freeBytesBeforeClean; }
    int duplicateRefreshRequest() const { return m_duplicateRefreshRequest; }
    void setDuplicateRefreshRequest(int value);
    bool auxiliaryBusy() const { return m_auxiliaryBusy; }
    void setAuxiliaryBusy(bool value);

    // --- Derived ----------------------------------------------------------------------------
    // Nothing else under way: no duplicates work, no scheduled run, no scan, no clean phase.
    bool canScan() const;
    // A scan of the model runs or a scheduled run holds the engine.
    bool isScanning() const;
    // The report's findings of `classification`, largest first; equal sizes keep report order.
    QList<CleanupItem> items(Classification classification) const;

    // --- Scan road --------------------------------------------------------------------------
    // Scans when canScan holds.
    QFuture<void> startScan();
    // The scan road itself, without the canScan test (its callers make it). Entered again while
    // a scan runs, the newer scan owns the model and the older one's result is dropped.
    QFuture<void> runScan();
    // "Rescan" and "Scan again": on the duplicates route asks that screen to compare again;
    // elsewhere scans when canScan holds.
    QFuture<void> rescanCurrentView();
    // Cancels the model's scan, then the scheduler's current run. Changes no state itself.
    void cancelScan();
    // Shows the clean-up screen unless projects or clean-up shows, and asks for search focus.
    void focusSearch();
    // (Re)starts the scheduler with the model's two hooks.
    void refreshSchedule();
    // Selects every safe finding of the report whose tool can run (nothing without a report).
    void selectAllSafe();

    // --- Publication of a scan's report ---------------------------------------------------
    // A scan's report is published in parts the window can follow: reportArriving() tells the
    // views what is coming (arrivingReport()), a view that would otherwise build and paint a
    // whole screen in one event holds the publication (holdPublication()) while it prepares in
    // steps of its own, and once every hold is let go (at the latest after
    // kPublicationWaitMs) the report is set as a scan publishes it. Without a hold it is set at
    // once. A report set by setReport() directly is never held.
    static constexpr int kPublicationWaitMs = 1000;
    // The report being published, while views prepare for it; none otherwise.
    const std::optional<ScanReport>& arrivingReport() const { return m_arriving; }
    // Every report set, and every report that arrives, gets a number of its own: the number of
    // the report set now, and the one the arriving report keeps once it is set (0 while none
    // arrives). A view tells by them whether the report set is the one it prepared for.
    quint64 reportSerial() const { return m_reportSerial; }
    quint64 arrivingSerial() const { return m_arriving ? m_arrivingSerial : 0; }
    // Holds the arriving report back while the returned hold lives; null when none arrives.
    // GUI thread only, and let go there.
    std::shared_ptr<void> holdPublication();

    // --- Selection and clean road -----------------------------------------------------------
    QList<CleanupItem> selectedItems() const;
    quint64 selectedBytes() const;
    QList<ModuleSelection> selectionByModule() const;
    // Selected review findings removed by deleting paths: what goes to the Trash.
    quint64 selectedTrashBytes() const;
    // Every other selected finding: deleted outright or removed by its tool.
    quint64 selectedPermanentBytes() const;
    // Adds or removes a finding; protected findings are ignored.
    void toggle(const CleanupItem& item);
    // Opens the confirm sheet when canScan holds and something of the report is selected.
    void requestClean();
    // The confirmed clean-up. Its first steps (up to the running phase) happen before it returns.
    QFuture<void> performClean();
    // The name of the report's volume, unchanged (even empty); empty without disk figures.
    QString volumeName() const;
    // Growth of the volume's free space since the last clean-up started; the receipt is not read.
    std::optional<quint64> freedOnDisk(const Receipt& receipt) const;

    // --- History ----------------------------------------------------------------------------
    // What a read of the history gave: its receipts, newest first, or none when it could not be
    // read.
    using HistoryRead = std::optional<QList<Receipt>>;
    // Reads the history with `load` (empty: the services' loadHistory) on a thread of the
    // model's, and hands what it gave to `done` on the GUI thread, unless `context` went
    // meanwhile. A quit waits for a read under way.
    void readHistory(QObject* context, std::function<void(const HistoryRead&)> done,
                     std::function<QList<Receipt>()> load = {});

    // --- Work of the screens ----------------------------------------------------------------
    // What a screen hands to the model's threads: it returns what then runs on the GUI thread.
    using ScreenWork = std::function<std::function<void()>()>;
    // Runs `work` on a thread of the model's and what it returns on the GUI thread, unless
    // `context` (may be null: nothing comes back) went meanwhile. `stop` (may be null) is set once
    // the program quits or the model goes; a quit waits for the work to end.
    void runOffThread(QObject* context, const std::shared_ptr<std::atomic<bool>>& stop, ScreenWork work);
    // Waits, without running the event loop, until the screens' work has come back and what it
    // handed back has run: a still picture shows what was read, and nothing else moves meanwhile
    // (no timer fires).
    void awaitScreenWork();
    // Reads the stored samples of the volume's free space off this thread and hands them to
    // `done` on it, unless `context` went meanwhile.
    void readStorageSamples(QObject* context, std::function<void(const QList<StorageSample>&)> done);
    // Forgets those samples, off this thread.
    void clearStorageTrend();

    // --- Operations ------------------------------------------------------------------------
    // The duplicates screen's comparisons and moves, made on first use with the model's home,
    // history folder and preferences.
    DuplicatesOperation& duplicates();
    // Puts an operation with `services` in place (tests, benches), before any run; missing
    // services take the model's defaults. A late result of the one it replaces is dropped.
    DuplicatesOperation& installDuplicates(DuplicatesOperation::Services services);
    // The guided recovery runs of the projects screen, kept while screens come and go.
    RecoveryRuns& recoveryRuns() { return *m_recoveryRuns; }
    // The relations among the report's projects, for the projects screen.
    ProjectRelationsWork& projectRelations() { return m_projectRelations; }

    // --- The desktop ------------------------------------------------------------------------
    // The services of Services' desktop part, the program's own where the start left one out.
    std::shared_ptr<FileRevealer> fileRevealer();
    std::shared_ptr<FolderChooser> folderChooser();
    std::shared_ptr<LoginItem> loginItem();
    Updater& updater();
    // Whether the program may read every protected folder, probed now.
    bool probeFullDiskAccess();
    // Hands `url` to the desktop's handler.
    void openURL(const QUrl& url);
    // "Quit and Reopen"; nothing without the program's relaunch.
    void relaunch();
    // Shows `alert` modally; the index of the chosen button (-1: none).
    int showAlert(const Alert& alert);

    // --- Quitting ---------------------------------------------------------------------------
    // The quit road: cancels the scan and the scheduled run, stops the scheduler, the duplicates
    // runs, the recovery runs and the screens' work, and stops a confirmed clean-up between two
    // entries of the finding in hand (a removal command by its process group). Finishes once the
    // clean-up's receipt is in the history, the scheduler has called back, a history read, a
    // duplicates run (its receipt recorded), a recovery run, a working-out of project relations
    // and a screen's work under way have ended and every thread of the model is joined.
    QFuture<void> prepareForQuit();
    bool isQuitting() const { return m_quitting; }
    // An operation of the model has ended: the quit road may now finish.
    void quitStepEnded();

    // --- What keeps removals safe -----------------------------------------------------------
    // The last scheduled run broke off with an error (not a cancellation); false again once a
    // later run ends any other way.
    bool scheduledRunFailed() const { return m_scheduledRunFailed; }
    // Whether the settings can be trusted to say what a removal must leave alone, as last read:
    // at start, when a clean-up is asked for and again before it removes anything, after each
    // scheduled run, and whenever a screen calls checkPreferences(). While its problem is set no
    // clean-up runs and no duplicate moves; the confirm sheet and Settings say why.
    const Preferences::Soundness& preferencesSoundness() const { return m_preferencesSoundness; }
    // Reads the settings again; true when they can be trusted.
    bool checkPreferences();
    // The same with a reading the caller has just taken (a screen that read them anyway).
    bool checkPreferences(const Preferences::Soundness& reading);
    // The user has looked at what of the settings could not be read (Preferences::resumeCleanups).
    void resumeCleanups();
    // Why the last scheduled run's automatic clean removed nothing; none once a later run with
    // automatic clean on got past the history (or cleaned).
    const std::optional<Scheduler::HeldBack>& automaticCleanHeldBack() const { return m_automaticCleanHeldBack; }

Q_SIGNALS:
    void scanCancellationChanged();
    void scanWasCancelledChanged();
    void searchQueryChanged();
    void searchFocusRequestChanged();
    void historySaveFailedChanged();
    void backgroundBusyChanged();
    void phaseChanged();
    void reportChanged();
    void reportArriving();
    void routeChanged();
    void selectionChanged();
    void pendingCleanupFilterChanged();
    void cleanPhaseChanged();
    void showOnboardingChanged();
    void freeBytesBeforeCleanChanged();
    void duplicateRefreshRequestChanged();
    void auxiliaryBusyChanged();
    void canScanChanged();
    void isScanningChanged();
    void scheduledRunFailedChanged();
    void preferencesSoundnessChanged();
    void automaticCleanHeldBackChanged();

private:
    friend struct testkit::AppModelAccess;

    // The arrivals of one scan, appended from the engine's threads, copied on the GUI thread.
    class FinishedModules {
    public:
        void append(ModuleID id);
        QList<ModuleID> copy() const;

    private:
        mutable QMutex lock;
        QList<ModuleID> storage;
    };

    using Link = BackgroundWork::Link;

    using Promise = std::shared_ptr<QPromise<void>>;

    void moduleArrived(const std::shared_ptr<CancellationFlag>& flag, const std::shared_ptr<FinishedModules>& finished);
    void scanReturned(const std::shared_ptr<CancellationFlag>& flag, const ScanReport& report, const Promise& promise);
    // Sets the arriving report and goes on with the scan's road; nothing when none arrives.
    struct PublicationHold;
    void publishArriving();
    // Forgets the arriving report, unpublished, and ends its scan's road.
    void dropArriving();
    void publicationHoldReleased(quint64 serial);
    void installReport(const std::optional<ScanReport>& value, quint64 serial);
    bool answerCanRun();
    void scheduledRunFinished(const Scheduler::Outcome& outcome);
    // What a completed scheduled run says of its automatic clean: held back (the user is told
    // once per reason) or able to run again.
    void noteAutomaticClean(const Scheduler::Outcome& outcome);
    void cleanProgressed(const CleanProgress& progress);
    void cleanMayStart();
    void cleanRefused(const Promise& promise);
    void cleanReturned(const Receipt& receipt, bool appended, const Promise& promise);
    void recordStorageSample(const ScanReport& report) const;
    // `services` with the model's own in place of those left out: its home, history folder and
    // preferences.
    DuplicatesOperation::Services completed(DuplicatesOperation::Services services) const;
    // An operation the model now owns: its busy state and its ends reach the model.
    DuplicatesOperation& adopt(std::unique_ptr<DuplicatesOperation> operation);
    // What becomes of a report before it is published, on the thread that made it: the findings
    // the user's protected paths keep in place classified protected.
    std::function<ScanReport(ScanReport)> userProtection() const;
    void setScanCancellation(const std::shared_ptr<CancellationFlag>& flag);
    void setBackgroundBusy(bool value);
    // Stores an equal value silently; otherwise emits `changed`, then the derived signals.
    template <typename T>
    void assign(T& field, const T& value, void (AppModel::*changed)());
    void setFreeBytesBeforeClean(quint64 value);
    // Emits canScanChanged / isScanningChanged when the derived values moved.
    void derivedMayHaveChanged();
    void assertThread() const;

    Services m_services;
    BackgroundWork m_work{this};
    // Declared after the work, so gone before it: the model joins the threads first.
    std::unique_ptr<DuplicatesOperation> m_duplicates;
    std::unique_ptr<RecoveryRuns> m_recoveryRuns;
    ProjectRelationsWork m_projectRelations{m_work};

    std::shared_ptr<CancellationFlag> m_scanCancellation;
    bool m_scanWasCancelled = false;
    QString m_searchQuery;
    int m_searchFocusRequest = 0;
    bool m_historySaveFailed = false;
    bool m_backgroundBusy = false;
    Phase m_phase;
    std::optional<ScanReport> m_report;
    quint64 m_reportSerial = 0;
    quint64 m_lastSerial = 0;
    // The scan's report on its way to publication, its number, the holds on it, and what the
    // scan's road does once it is set.
    std::optional<ScanReport> m_arriving;
    quint64 m_arrivingSerial = 0;
    int m_publicationHolds = 0;
    std::function<void()> m_afterPublication;
    std::function<void()> m_arrivingEnd;
    QTimer* m_publicationWait = nullptr;
    Route m_route = Route::overview;
    QSet<QString> m_selection;
    std::optional<CleanupFilter> m_pendingCleanupFilter;
    CleanPhase m_cleanPhase;
    bool m_showOnboarding = false;
    quint64 m_freeBytesBeforeClean = 0;
    int m_duplicateRefreshRequest = 0;
    bool m_auxiliaryBusy = false;
    bool m_scheduledRunFailed = false;
    Preferences::Soundness m_preferencesSoundness;
    std::optional<Scheduler::HeldBack> m_automaticCleanHeldBack;

    bool m_lastCanScan = true;
    bool m_lastIsScanning = false;
    // Scans started and not yet returned, and whether a clean-up's thread is out.
    int m_scansOut = 0;
    bool m_cleanOut = false;
    int m_screenWorkOut = 0;
    // The stop flags of the screens' work under way (expired ones are pruned as work starts).
    std::list<std::weak_ptr<std::atomic<bool>>> m_screenWorkStops;
    void stopScreenWork();
    bool m_quitting = false;
    // The clean-up's cancellation test: true only once the program quits.
    std::shared_ptr<std::atomic<bool>> m_stopCleaning = std::make_shared<std::atomic<bool>>(false);
    Promise m_quitPromise;
};

} // namespace plenwick
