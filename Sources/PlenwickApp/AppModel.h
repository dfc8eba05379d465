#pragma once
// The face the interface calls: the state (AppState) with the roads that act on it. It owns the
// operations the screens start (the scan road, the clean road, the screens' background work, the
// duplicates, the recovery runs, the project relations) and the threads they run on, reaches the
// scheduler through its hooks, keeps the desktop's services, and ends every road on the quit
// road. A screen that only reads takes the AppState.
//
// Made once by the application on the GUI thread and used there only (every member asserts it).
// Every operation runs on the threads of the model's BackgroundThreads, which it joins; their
// progress and results come back as queued calls on the model, taken only while still current,
// and dropped once the model is gone. The scheduler's hooks reach it the same way from the
// scheduler's threads. The operations the interface awaits return a future that finishes on the
// GUI thread when their road has ended (at once when they do nothing).

#include "AppState.h"
#include "Cleaning/Cleaner.h"
#include "Model/ScanReport.h"
#include "Scheduling/Scheduler.h"
#include "Settings/Preferences.h"
#include "Support/CancellationFlag.h"
#include "Desktop/DesktopServices.h"
#include "Operations/SettingsChanges.h"
#include "Tools/ProcessRunner.h"

#include <QFuture>
#include <QPromise>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

namespace testkit {
struct AppModelAccess;
}

class BackgroundThreads;
class CleaningOperation;
class DuplicatesOperation;
class FileRevealer;
class FolderChooser;
class HistoryStore;
class LoginItem;
class Notifier;
class ProjectRelationsOperation;
class RecoveryOperation;
class ScanContext;
class ScanningOperation;
class ScheduledRuns;
class ScreenWorkOperation;
class Updater;
struct DuplicatesServices;
struct StorageSample;

class AppModel : public AppState {
    Q_OBJECT
public:
    using ModuleFinished = std::function<void(const ModuleResult&)>;
    // What every scan of the model runs: blocking, on a thread of the model; the callback may be
    // called from any thread, at the same time for two modules (ScanningOperation::Scan).
    using ScanOperation = std::function<ScanReport(const ScanContext&, const ModuleFinished&)>;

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
        // recovery runs (RecoveryOperation). None: the standard runner.
        std::optional<ProcessRunner> toolRunner;
        // Whether the model takes the record of changes not saved as it is made; the program
        // takes it only once it knows it goes on running (SettingsChanges::takeRecord).
        bool takesSettingsRecord = true;

        // The desktop, as the screens reach it (DesktopServices): the program's own where left
        // out, made when first asked for, so a model that never shows them touches nothing
        // outside itself.
        DesktopServices::Given desktop;
    };

    // The program's own services.
    AppModel();
    explicit AppModel(Services services, QObject* parent = nullptr);
    // Stops the scheduler, cancels what runs and joins the model's threads.
    ~AppModel() override;

    // The standard scan over `preferences`: Scanner::defaultModules(), read at every call, with
    // `history` read for what Plenwick's own removals did to projects' folders, leaving out the
    // modules `inForce` switches off too.
    static ScanOperation standardScanOperation(const Preferences& preferences,
                                               const std::function<QList<Receipt>()>& history = {},
                                               std::shared_ptr<const SettingsChanges::InForce> inForce = {});
    // The sample report, at once, whatever the context; the callback is never called.
    static ScanOperation demoScanOperation();

    const Services& services() const { return m_services; }
    const Preferences& preferences() const { return m_services.preferences; }
    // The home folder of the report's paths (Services::reportHome, filled in).
    const QString& reportHome() const { return m_services.reportHome; }
    // The guard of a clean-up of the report (Preferences::guard): its home, the paths
    // `protection` protects and those the user's changes the file did not take protect, and the
    // generated folders and application leftovers the report vouches for (none without a report).
    SafetyGuard reportGuard(const Preferences::Soundness& protection) const;
    QString historyDirectory() const;
    // The history every road of the model reads and writes.
    HistoryStore historyStore() const;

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
    // (Re)starts the scheduler with the model's hooks.
    void refreshSchedule();

    // --- Publication of a scan's report ---------------------------------------------------
    // A scan's report is published in parts the window can follow: reportArriving() tells the
    // views what is coming (arrivingReport()), a view that would otherwise build and paint a
    // whole screen in one event holds the publication (holdPublication()) while it prepares in
    // steps of its own, and once every hold is let go (at the latest after
    // ScanningOperation::kPublicationWaitMs) the report is set as a scan publishes it. Without a
    // hold it is set at once. A report set by setReport() directly is never held.
    // The report being published, while views prepare for it; none otherwise.
    const std::optional<ScanReport>& arrivingReport() const;
    // The number the arriving report keeps once it is set (0 while none arrives); reportSerial()
    // is the number of the report set now.
    quint64 arrivingSerial() const;
    // Holds the arriving report back while the returned hold lives; null when none arrives.
    // GUI thread only, and let go there.
    std::shared_ptr<void> holdPublication();

    // --- Clean road ------------------------------------------------------------------------
    // Opens the confirm sheet when canScan holds and something of the report is selected.
    void requestClean();
    // The confirmed clean-up (CleaningOperation::perform): it settles the user's changes to the
    // settings first, and one the file did not take stops it before anything goes.
    QFuture<void> performClean();

    // --- What the user asks of the screens ------------------------------------------------
    // Each is what a screen asks for on the user's word; the state's own setters stay the
    // operations' and the model's.
    // Shows `route`.
    void showRoute(Route route);
    // Shows the clean-up screen with `filter` and the search cleared ("Review findings", "See
    // everything").
    void showCleanupFiltered(CleanupFilter filter);
    // Shows the clean-up screen searching for `text` (a finding, a source).
    void findInCleanup(const QString& text);
    // Adds finding `id` to the selection (unless the report has it protected or held back)
    // and shows it on the clean-up screen with the keyboard on it.
    void addToCleanup(const QString& id);
    // Adds finding `item` to the selection or takes it out; a protected finding, or one whose
    // tool cannot run here, stays out.
    void toggle(const CleanupItem& item);
    // Selects every safe finding whose tool can run ("Safe only", the overview's offer), as the
    // scan road does with each new report.
    using AppState::selectAllSafe;
    // Selects nothing.
    void selectNone();
    // Narrows what the screens show to `text` (the sidebar's search bar), on the screen shown.
    void search(const QString& text);
    // Takes the onboarding sheet away (its last step; a snapshot run never shows it).
    void closeOnboarding();
    // Closes the clean sheet, unless a clean-up runs.
    void dismissCleanSheet();
    // The filter another screen handed to the clean-up screen, taken once: none afterwards.
    std::optional<CleanupFilter> takePendingCleanupFilter();
    // The finding handed over for the keyboard, taken once: none afterwards.
    std::optional<QString> takePendingCleanupFocus();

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
    // A change of the settings: answers whether the file took it. Called on a thread of the
    // model's, never the GUI thread: the file's lock may be kept by another program for seconds.
    using SettingsWrite = SettingsChanges::Write;
    // Makes `write` after every change of the settings asked for before it (SettingsChanges::write):
    // `asked` names a change the user made, which stands until stored or dropped when the file
    // does not take it; nameless, a note the program keeps of its own.
    void writeSettings(QObject* context, SettingsWrite write, std::function<void(bool)> done = {},
                       const SettingsChanges::Asked& asked = {});
    // The user's changes to the settings: what stands, what binds each removal, what the user
    // reads of them.
    SettingsChanges& settingsChanges() { return *m_settingsChanges; }
    const SettingsChanges& settingsChanges() const { return *m_settingsChanges; }

    // --- Operations ------------------------------------------------------------------------
    // The duplicates screen's comparisons and moves, made on first use with the model's home,
    // history folder and preferences.
    DuplicatesOperation& duplicates();
    // Puts an operation with `services` in place (tests, benches), before any run; missing
    // services take the model's defaults. A late result of the one it replaces is dropped.
    DuplicatesOperation& installDuplicates(DuplicatesServices services);
    // The guided recovery runs of the projects screen, kept while screens come and go.
    RecoveryOperation& recovery() { return *m_recovery; }
    // The relations among the report's projects, for the projects screen.
    ProjectRelationsOperation& projectRelations() { return *m_projectRelations; }

    // --- The desktop ------------------------------------------------------------------------
    // Each forwards to the model's DesktopServices (what each does is said there): those of
    // Services' desktop part, the program's own where the start left one out.
    std::shared_ptr<FileRevealer> fileRevealer();
    std::shared_ptr<FolderChooser> folderChooser();
    std::shared_ptr<LoginItem> loginItem();
    Updater& updater();
    bool probeFullDiskAccess();
    void openURL(const QUrl& url);
    void relaunch();
    int showAlert(const Alert& alert);

    // --- Quitting ---------------------------------------------------------------------------
    // The quit road: cancels the scan and the scheduled run, stops the scheduler, the duplicates
    // runs, the recovery runs and the screens' work, and stops a confirmed clean-up between two
    // entries of the finding in hand (a removal command by its process group). Finishes once the
    // clean-up's receipt is in the history, the scheduler has called back, a history read, a
    // duplicates run (its receipt recorded), a recovery run, a working-out of project relations
    // and a screen's work under way have ended (every change of the settings asked for by then
    // made, one the user made with as long a wait for the file's lock as a write takes, every
    // change the file did not take tried once more) and every thread of the model is joined. A
    // change the user made that the file still did not take is then standing in
    // settingsChanges(), for the application to tell before it ends.
    QFuture<void> prepareForQuit();
    bool isQuitting() const { return m_quitting; }
    // An operation of the model has ended: the quit road may now finish.
    void quitStepEnded();

    // --- What keeps removals safe -----------------------------------------------------------
    // Reads the settings again (preferencesSoundness() keeps the reading): at start, when a
    // clean-up is asked for and again before it removes anything, after each scheduled run, and
    // whenever a screen asks. True when they can be trusted.
    bool checkPreferences();
    // The same with a reading the caller has just taken (a screen that read them anyway).
    bool checkPreferences(const Preferences::Soundness& reading);
    // The user has looked at what of the settings could not be read (Preferences::resumeCleanups):
    // written off this thread, then the settings are read again and `done` hears, unless
    // `context` went, whether the file took it.
    void resumeCleanups(QObject* context, std::function<void(bool)> done);

private:
    friend struct testkit::AppModelAccess;

    using Promise = std::shared_ptr<QPromise<void>>;

    bool answerCanRun();
    void scheduledRunFinished(const Scheduler::Outcome& outcome);
    // `services` with the model's own in place of those left out: its home, history folder and
    // preferences.
    DuplicatesServices completed(DuplicatesServices services) const;
    // An operation the model now owns: its busy state and its ends reach the model.
    DuplicatesOperation& adopt(std::unique_ptr<DuplicatesOperation> operation);

    Services m_services;
    DesktopServices m_desktop;
    std::unique_ptr<BackgroundThreads> m_threads;
    // Declared after the work, so gone before it: the model joins the threads first.
    std::unique_ptr<ScanningOperation> m_scanning;
    std::unique_ptr<CleaningOperation> m_cleaning;
    std::unique_ptr<ScreenWorkOperation> m_screenWork;
    std::unique_ptr<SettingsChanges> m_settingsChanges;
    std::unique_ptr<DuplicatesOperation> m_duplicates;
    std::unique_ptr<RecoveryOperation> m_recovery;
    std::unique_ptr<ProjectRelationsOperation> m_projectRelations;

    bool m_quitting = false;
    Promise m_quitPromise;
};

} // namespace plenwick
