/*
 * Builds and runs the application model: the constructor fills each service left empty, then
 * creates the operations over one shared BackgroundThreads and connects every operation's end to
 * quitStepEnded. Scans, clean-ups, history reads, screen work and settings writes are handed to
 * those operations, while the scheduler reaches the model only through hooks holding a weak link
 * to the threads. A quit stops everything first and finishes its promise once quitStepEnded finds
 * no operation still running; the destructor stops the same pieces and joins the threads.
 */
#include "AppModel.h"

#include "AppClock.h"
#include "Awaiting.h"
#include "Cleaning/HistoryStore.h"
#include "Demo/DemoReport.h"
#include "Desktop/DesktopNotifier.h"
#include "InterfaceText.h"
#include "Notifier.h"
#include "Operations/BackgroundThreads.h"
#include "Operations/CleaningOperation.h"
#include "Operations/DuplicatesOperation.h"
#include "Operations/ProjectRelationsOperation.h"
#include "Operations/RecoveryOperation.h"
#include "Operations/ScanningOperation.h"
#include "Operations/ScreenWorkOperation.h"
#include "Operations/SettingsChanges.h"
#include "ScheduledRuns.h"
#include "Scanner.h"
#include "Support/HomePath.h"
#include "Updater.h"

#include <QPointer>
#include <type_traits>

namespace plenwick {

// These checks keep the header's aliases the very types the operations take, so scan functions,
// history reads and screen work pass through without conversion.
static_assert(std::is_same_v<AppModel::ScanOperation, ScanningOperation::Scan>);
static_assert(std::is_same_v<AppModel::HistoryRead, ScreenWorkOperation::HistoryRead>);
static_assert(std::is_same_v<AppModel::ScreenWork, ScreenWorkOperation::Work>);

// --- Life ------------------------------------------------------------------------------------

AppModel::AppModel() : AppModel(Services()) {}

// Only the threads and the project relations are built here; the other operations are made in the
// body, in an order where each finds what it needs already made.
AppModel::AppModel(Services services, QObject* parent)
    : AppState(parent), m_services(std::move(services)),
      m_desktop(m_services.desktop, []() -> Updater& { return Updater::shared(); }),
      m_threads(std::make_unique<BackgroundThreads>(this)),
      m_projectRelations(std::make_unique<ProjectRelationsOperation>(*m_threads))
{
    if (m_services.home.isEmpty())
        m_services.home = HomePath::processHome();
    // Filled after home, so an empty reportHome takes the already defaulted home.
    if (m_services.reportHome.isEmpty())
        m_services.reportHome = m_services.home;
    // The default loader captures a HistoryStore built from the home filled in above.
    if (!m_services.loadHistory)
        m_services.loadHistory = [store = historyStore()] { return store.loadChecked(); };
    // Screen work comes before SettingsChanges, which is handed *m_screenWork.
    m_screenWork =
        std::make_unique<ScreenWorkOperation>(*this, *m_threads, m_services.preferences, m_services.loadHistory);
    connect(m_screenWork.get(), &ScreenWorkOperation::ended, this, &AppModel::quitStepEnded);
    m_settingsChanges = std::make_unique<SettingsChanges>(*this, *m_threads, *m_screenWork, m_services.preferences,
                                                          m_services.home, m_services.takesSettingsRecord);
    connect(m_settingsChanges.get(), &SettingsChanges::ended, this, &AppModel::quitStepEnded);
    connect(m_settingsChanges.get(), &SettingsChanges::scheduleStoredLater, this, &AppModel::refreshSchedule);
    // Skipped while quitting, so the quit road asks for no scheduled run.
    connect(m_settingsChanges.get(), &SettingsChanges::scheduledCleanMayRun, this, [this] {
        if (!m_quitting)
            m_services.scheduler->runSoon();
    });
    // The standard scan needs the settings' inForce record, so it can only be made once
    // m_settingsChanges exists.
    if (!m_services.scanOperation)
        m_services.scanOperation =
            standardScanOperation(m_services.preferences, m_services.loadHistory, m_settingsChanges->inForce());
    if (!m_services.cleaner)
        m_services.cleaner = std::make_shared<const Cleaner>();
    if (!m_services.scheduler)
        m_services.scheduler = std::make_shared<IdleSchedule>();
    if (!m_services.notifier)
        m_services.notifier =
            std::make_shared<Notifier>(std::make_shared<FreedesktopNotifier>(), m_services.preferences);
    if (!m_services.toolRunner)
        m_services.toolRunner = ProcessRunner();
    m_scanning =
        std::make_unique<ScanningOperation>(*this, *m_threads,
                                            ScanningOperation::Services{m_services.scanOperation,
                                                                        m_services.preferences, m_services.home,
                                                                        m_services.reportHome,
                                                                        m_services.recordsDiskState,
                                                                        m_services.notifier,
                                                                        [this](ScanningOperation::SettingsWrite write) {
                                                                            // A scan's settings writes go through the model's
                                                                            // queue with no context, so no answer comes back.
                                                                            writeSettings(nullptr, std::move(write));
                                                                        },
                                                                        m_settingsChanges->inForce()});
    connect(m_scanning.get(), &ScanningOperation::ended, this, &AppModel::quitStepEnded);
    // The clean road reaches the model's checks, guard, scan and schedule through lambdas on this,
    // and hears of settings through m_settingsChanges.
    m_cleaning = std::make_unique<CleaningOperation>(
        *this, *m_threads,
        CleaningOperation::Services{m_services.cleaner, historyStore(), m_services.rehearsesCleanups,
                                    m_services.scheduler, [this] { return checkPreferences(); },
                                    [this] { return reportGuard(preferencesSoundness()); },
                                    [this] { return runScan(); }, [this] { refreshSchedule(); },
                                    m_settingsChanges.get()});
    connect(m_cleaning.get(), &CleaningOperation::ended, this, &AppModel::quitStepEnded);
    // What the notifier keeps (the last low-disk alert, the automatic clean's hold-back) is
    // written off the GUI thread like every other change of the settings.
    m_services.notifier->setSettingsWriter([model = QPointer<AppModel>(this)](Notifier::SettingsWrite write) {
        // The QPointer drops a write that arrives after the model is gone.
        if (model)
            model->writeSettings(nullptr, std::move(write));
    });
    m_recovery = std::make_unique<RecoveryOperation>(*m_threads, *m_services.toolRunner);
    connect(m_recovery.get(), &RecoveryOperation::runEnded, this, &AppModel::quitStepEnded);
    connect(m_projectRelations.get(), &ProjectRelationsOperation::ended, this, &AppModel::quitStepEnded);
    // The first reading of the settings file decides whether onboarding shows and how sound the
    // preferences are at start.
    const Preferences::Snapshot& settings = m_settingsChanges->fileReading();
    setShowOnboarding(!settings.hasCompletedOnboarding());
    setPreferencesSoundness(settings.soundness());
}

AppModel::~AppModel()
{
    // Every piece is told to stop, and a scheduled run waiting for the settings is woken by
    // nudge(), before joinAll waits for the threads.
    m_threads->close();
    m_cleaning->quit();
    if (scanCancellation())
        scanCancellation()->cancel();
    m_services.scheduler->stop();
    if (m_duplicates)
        m_duplicates->stopAll();
    m_recovery->stopAll();
    m_screenWork->stopAll();
    m_settingsChanges->stopAll();
    m_settingsChanges->nudge();
    m_threads->joinAll();
}

AppModel::ScanOperation AppModel::standardScanOperation(const Preferences& preferences,
                                                        const std::function<QList<Receipt>()>& history,
                                                        std::shared_ptr<const SettingsChanges::InForce> inForce)
{
    // Captures by value and builds a fresh Scanner on each call, so Scanner::defaultModules() is
    // read anew for every scan; alsoSwitchedOff is set only when inForce is non-null.
    return [preferences, history, inForce](const ScanContext& context, const ModuleFinished& onModuleFinished) {
        Scanner scanner(Scanner::defaultModules(), preferences);
        scanner.history = history;
        // A module the user switched off is left out as a stored switch would leave it out.
        if (inForce)
            scanner.alsoSwitchedOff = [inForce] { return inForce->switchedOff(); };
        return scanner.scan(context, true, onModuleFinished);
    };
}

AppModel::ScanOperation AppModel::demoScanOperation()
{
    return [](const ScanContext&, const ModuleFinished&) { return DemoReport::report(); };
}

SafetyGuard AppModel::reportGuard(const Preferences::Soundness& protection) const
{
    // Without a report the guard gets empty vouchers, so it is shaped by the home and the
    // protected paths alone.
    return Preferences::guard(reportHome(), m_settingsChanges->inForce()->withStanding(protection),
                              report() ? Preferences::Vouchers::of(*report()) : Preferences::Vouchers());
}

QString AppModel::historyDirectory() const
{
    return m_services.historyDirectory.value_or(HistoryStore::defaultDirectory(m_services.home));
}

HistoryStore AppModel::historyStore() const
{
    return m_services.historyDirectory ? HistoryStore(*m_services.historyDirectory)
                                       : HistoryStore::ofHome(m_services.home);
}

// --- Scan road -------------------------------------------------------------------------------

QFuture<void> AppModel::startScan()
{
    assertThread();
    // When canScan fails the caller gets an already finished future, so an await returns at once.
    return canScan() ? runScan() : finishedFuture();
}

QFuture<void> AppModel::rescanCurrentView()
{
    assertThread();
    if (route() == Route::duplicates) {
        // A counter, not a flag: each request changes the value, e.g. 3 to 4, even when the last
        // one was never cleared.
        setDuplicateRefreshRequest(duplicateRefreshRequest() + 1);
        return finishedFuture();
    }
    return startScan();
}

void AppModel::cancelScan()
{
    assertThread();
    // No cancellation object means no model scan is running; the scheduler's run is cancelled
    // either way.
    if (scanCancellation())
        scanCancellation()->cancel();
    m_services.scheduler->cancelCurrentRun();
    // A scheduled run waiting for the settings hears of it.
    m_settingsChanges->nudge();
}

void AppModel::focusSearch()
{
    assertThread();
    // Projects and clean-up keep their route; any other route switches to clean-up before the
    // focus counter is bumped.
    if (route() != Route::projects && route() != Route::cleanup)
        setRoute(Route::cleanup);
    setSearchFocusRequest(searchFocusRequest() + 1);
}

QFuture<void> AppModel::runScan()
{
    assertThread();
    return m_scanning->run();
}

const std::optional<ScanReport>& AppModel::arrivingReport() const
{
    return m_scanning->arrivingReport();
}

quint64 AppModel::arrivingSerial() const
{
    return m_scanning->arrivingSerial();
}

std::shared_ptr<void> AppModel::holdPublication()
{
    return m_scanning->holdPublication();
}

// --- Schedule hooks --------------------------------------------------------------------------

void AppModel::refreshSchedule()
{
    assertThread();
    // While quitting the scheduler stays stopped, as the quit road left it.
    if (m_quitting)
        return;
    // The hooks hold only a weak link, so once the model's threads are gone a run is refused and
    // its outcome dropped.
    const std::weak_ptr<BackgroundThreads::Link> weak = m_threads->link();
    m_services.scheduler->start(
        [weak] {
            const auto link = weak.lock();
            // A lost link answers false; otherwise the model's answerCanRun decides.
            return link && link->ask<AppModel>([](AppModel& model) { return model.answerCanRun(); });
        },
        [weak,
         keep = ScanningOperation::userProtection(m_services.preferences, reportHome(), m_settingsChanges->inForce())](
            Scheduler::Outcome outcome) {
            // The user's protection is applied to the outcome's report on the scheduler's side,
            // before it is posted to the model.
            outcome.report = keep(std::move(outcome.report));
            if (const auto link = weak.lock())
                link->post<AppModel>(
                    [outcome = std::move(outcome)](AppModel& model) { model.scheduledRunFinished(outcome); });
        },
        // The run reads the settings only once what the window asked for is in the file, and
        // builds its guard with what was asked for since.
        m_settingsChanges->scheduledRunSettled(weak),
        [inForce = m_settingsChanges->inForce()] {
            // The standing is read from inForce at each call, so paths protected or modules
            // switched off after the start count.
            return Scheduler::Standing{inForce->protectedPaths(), inForce->switchedOff()};
        });
    // A run the new schedule cancelled stops waiting for the settings.
    m_settingsChanges->nudge();
}

bool AppModel::answerCanRun()
{
    // The schedule the user switched off, though the file did not take it (or its write still
    // waits), runs no more.
    if (m_quitting || !canScan() || showOnboarding() || m_settingsChanges->holdsBack(SettingsChanges::scheduledRuns))
        return false;
    setBackgroundBusy(true);
    return true;
}

void AppModel::scheduledRunFinished(const Scheduler::Outcome& outcome)
{
    // Busy is cleared before anything else, so a quit waiting on this run can finish through
    // quitStepEnded.
    setBackgroundBusy(false);
    if (m_quitting) {
        quitStepEnded();
        return;
    }
    // A run that broke off is no cancellation: the shown report stays, and Settings says it failed.
    setScheduledRunFailed(outcome.failed);
    // A failure and a cancellation each return before the automatic clean's end is recorded or any
    // report is published.
    if (outcome.failed)
        return;
    // A cancelled run marks the scan as cancelled but leaves the shown report in place.
    if (outcome.wasCancelled) {
        setScanWasCancelled(true);
        return;
    }
    m_settingsChanges->automaticCleanEnded(outcome, *this, *m_services.notifier);
    // The run wrote its time into the settings, which keeps a damaged file aside.
    checkPreferences();
    // The report is published only while canScan still holds after the settings are read again.
    if (!canScan())
        return;
    setReport(outcome.report);
    // selectAllSafe() runs here as it does with each new report of the scan road.
    selectAllSafe();
    setPhase(Phase::done());
    // A storage sample is written only when the report yields one.
    if (const auto sample = ScanningOperation::storageSample(outcome.report))
        writeSettings(nullptr, sample);
    const auto notifier = m_services.notifier;
    // scanFinished is told only after the low-disk check's future completes, with this model as
    // the context.
    plenwick::afterward(notifier->checkLowDisk(outcome.report.disk), this,
                        [notifier, outcome] { notifier->scanFinished(outcome); });
}

// --- What keeps removals safe ------------------------------------------------------------------

bool AppModel::checkPreferences()
{
    return checkPreferences(m_services.preferences.soundness());
}

bool AppModel::checkPreferences(const Preferences::Soundness& reading)
{
    assertThread();
    // The reading is stored first, so preferencesSoundness() and the returned answer agree.
    setPreferencesSoundness(reading);
    return preferencesSoundness().isSound();
}

void AppModel::resumeCleanups(QObject* context, std::function<void(bool)> done)
{
    assertThread();
    // The settings are read again whatever the answer, but done hears only while context still
    // lives and done is set.
    QPointer<QObject> receiver(context);
    m_settingsChanges->ask(this, {text("Resume clean-ups"), SettingsChanges::resumeKey},
                           [this, receiver, done = std::move(done)](bool resumed) {
                               checkPreferences();
                               if (receiver && done)
                                   done(resumed);
                           });
}

void AppModel::requestClean()
{
    assertThread();
    // Nothing happens when canScan fails or nothing is selected; the phase stays as it was.
    if (canScan() && !selectedItems().isEmpty()) {
        // The sheet opens all the same: it is where the user reads why nothing can go.
        checkPreferences();
        setCleanPhase(CleanPhase::confirming());
    }
}

// --- Clean road ------------------------------------------------------------------------------

QFuture<void> AppModel::performClean()
{
    assertThread();
    return m_cleaning->perform();
}

// --- History ---------------------------------------------------------------------------------

void AppModel::readHistory(QObject* context, std::function<void(const HistoryRead&)> done,
                           std::function<QList<Receipt>()> load)
{
    assertThread();
    m_screenWork->readHistory(context, std::move(done), std::move(load));
}

// --- Work of the screens ---------------------------------------------------------------------

void AppModel::runOffThread(QObject* context, const std::shared_ptr<std::atomic<bool>>& stop, ScreenWork work)
{
    assertThread();
    m_screenWork->run(context, stop, std::move(work));
}

void AppModel::awaitScreenWork()
{
    assertThread();
    m_screenWork->await();
}

void AppModel::readStorageSamples(QObject* context, std::function<void(const QList<StorageSample>&)> done)
{
    assertThread();
    m_screenWork->readStorageSamples(context, std::move(done));
}

void AppModel::clearStorageTrend()
{
    assertThread();
    m_settingsChanges->clearStorageTrend();
}

void AppModel::writeSettings(QObject* context, SettingsWrite write, std::function<void(bool)> done,
                             const SettingsChanges::Asked& asked)
{
    assertThread();
    // Asserts the GUI thread and queues the write; the write itself runs off this thread.
    m_settingsChanges->write(context, std::move(write), std::move(done), asked);
}

// --- Operations ------------------------------------------------------------------------------

DuplicatesOperation& AppModel::duplicates()
{
    assertThread();
    // Made on first use with the model's defaults; later calls return the same operation.
    if (!m_duplicates)
        return adopt(std::make_unique<DuplicatesOperation>(*m_threads, completed({})));
    return *m_duplicates;
}

DuplicatesOperation& AppModel::installDuplicates(DuplicatesServices services)
{
    assertThread();
    // The old operation is stopped before adopt replaces, and so destroys, it.
    if (m_duplicates)
        m_duplicates->stopAll();
    return adopt(std::make_unique<DuplicatesOperation>(*m_threads, completed(std::move(services))));
}

DuplicatesOperation& AppModel::adopt(std::unique_ptr<DuplicatesOperation> operation)
{
    m_duplicates = std::move(operation);
    // Each adopted operation's busy state and run ends reach the model, so a quit waits on its
    // runs too.
    connect(m_duplicates.get(), &DuplicatesOperation::busyChanged, this, &AppModel::setAuxiliaryBusy);
    connect(m_duplicates.get(), &DuplicatesOperation::runEnded, this, &AppModel::quitStepEnded);
    return *m_duplicates;
}

DuplicatesServices AppModel::completed(DuplicatesServices services) const
{
    // Only what the caller left out is filled: an empty home takes the model's, a missing guard
    // the one below.
    if (services.home.isEmpty())
        services.home = m_services.home;
    if (!services.safety) {
        // The move's guard: the home folder it compares under and the user's protected paths,
        // those of the changes the file did not take included.
        services.safety = [preferences = m_services.preferences, home = services.home,
                           inForce = m_settingsChanges->inForce()] {
            // Preferences are read at each move, and a reading with a problem throws
            // PreferencesError instead of yielding a guard.
            const Preferences::Soundness reading = preferences.soundness();
            if (reading.problem)
                throw PreferencesError(*reading.problem);
            return Preferences::guard(home, inForce->withStanding(reading));
        };
    }
    return DuplicatesOperation::withDefaults(std::move(services), historyStore());
}

// --- The desktop -----------------------------------------------------------------------------

std::shared_ptr<FileRevealer> AppModel::fileRevealer()
{
    assertThread();
    return m_desktop.fileRevealer();
}

std::shared_ptr<FolderChooser> AppModel::folderChooser()
{
    assertThread();
    return m_desktop.folderChooser();
}

std::shared_ptr<LoginItem> AppModel::loginItem()
{
    assertThread();
    return m_desktop.loginItem();
}

// Each desktop accessor asserts the GUI thread before forwarding.
Updater& AppModel::updater()
{
    assertThread();
    return m_desktop.updater();
}

bool AppModel::probeFullDiskAccess()
{
    assertThread();
    return m_desktop.probeFullDiskAccess();
}

void AppModel::openURL(const QUrl& url)
{
    assertThread();
    m_desktop.openURL(url);
}

void AppModel::relaunch()
{
    assertThread();
    m_desktop.relaunch();
}

int AppModel::showAlert(const Alert& alert)
{
    assertThread();
    return m_desktop.showAlert(alert);
}

// --- Quitting --------------------------------------------------------------------------------

QFuture<void> AppModel::prepareForQuit()
{
    assertThread();
    // Only the first call stops things; later calls share the same promise and future.
    if (!m_quitPromise) {
        m_quitPromise = std::make_shared<QPromise<void>>();
        m_quitPromise->start();
        // m_quitting is set before the stops, so hooks called meanwhile (answerCanRun,
        // refreshSchedule, runSoon) already refuse.
        m_quitting = true;
        m_cleaning->quit();
        cancelScan();
        m_services.scheduler->stop();
        if (m_duplicates)
            m_duplicates->stopAll();
        m_recovery->stopAll();
        m_screenWork->quit();
        m_settingsChanges->quit();
        m_scanning->quit();
    }
    const QFuture<void> future = m_quitPromise->future();
    // Checked at once, so a quit with nothing running finishes during this call.
    quitStepEnded();
    return future;
}

void AppModel::quitStepEnded()
{
    // Returns unless a quit is under way and its promise is still open, so a late end after the
    // finish changes nothing.
    if (!m_quitting || !m_quitPromise || m_quitPromise->future().isFinished())
        return;
    // Any operation still running keeps the quit open; its end signal calls here again.
    if (m_scanning->isRunning() || m_cleaning->isRunning() || backgroundBusy() || m_screenWork->isRunning()
        || m_settingsChanges->isRunning())
        return;
    if ((m_duplicates && m_duplicates->isRunning()) || !m_recovery->runningPaths().isEmpty())
        return;
    if (m_projectRelations->isRunning())
        return;
    // Every worker has posted its last call by now and is at most a few instructions from its end.
    m_threads->joinAll();
    // Finished only after the join, so anyone awaiting the future sees every thread ended.
    m_quitPromise->finish();
}

// --- What the user asks of the screens ----------------------------------------------------

void AppModel::showRoute(Route route)
{
    setRoute(route);
}

void AppModel::showCleanupFiltered(CleanupFilter filter)
{
    setSearchQuery(QString());
    setPendingCleanupFilter(filter);
    if (route() != Route::cleanup)
        setRoute(Route::cleanup);
}

void AppModel::findInCleanup(const QString& text)
{
    setSearchQuery(text);
    if (route() != Route::cleanup)
        setRoute(Route::cleanup);
}

void AppModel::addToCleanup(const QString& id)
{
    // The projects screen offers only what can go; a finding held back since is not taken.
    bool refused = false;
    // A finding counts as refused if any item in any module with this id is not selectable; an id
    // the report lacks, or any id with no report, is still added.
    if (report()) {
        for (const ModuleResult& module : report()->modules)
            for (const CleanupItem& item : module.items)
                refused = refused || (item.id == id && !item.isSelectable());
    }
    QSet<QString> chosen = selection();
    if (!refused)
        chosen.insert(id);
    setSelection(chosen);
    // The route is set even when already on clean-up, and the focus is handed over whether or not
    // the id was added.
    setPendingCleanupFocus(id);
    setRoute(Route::cleanup);
}

void AppModel::toggle(const CleanupItem& item)
{
    assertThread();
    // Only what can go from here is ever ticked: a held-back finding's row says why instead.
    if (!item.isSelectable())
        return;
    QSet<QString> chosen = selection();
    // remove() returns false for an absent id, which is then inserted: ticked becomes unticked and
    // back.
    if (!chosen.remove(item.id))
        chosen.insert(item.id);
    setSelection(chosen);
}

void AppModel::selectNone()
{
    setSelection({});
}

void AppModel::search(const QString& text)
{
    setSearchQuery(text);
}

void AppModel::closeOnboarding()
{
    setShowOnboarding(false);
}

void AppModel::dismissCleanSheet()
{
    // A running clean-up's sheet stays open.
    if (cleanPhase().kind != CleanPhase::Kind::running)
        setCleanPhase(CleanPhase::none());
}

std::optional<CleanupFilter> AppModel::takePendingCleanupFilter()
{
    const std::optional<CleanupFilter> pending = pendingCleanupFilter();
    // Cleared only when present; takePendingCleanupFocus clears unconditionally, to the same
    // effect.
    if (pending)
        setPendingCleanupFilter(std::nullopt);
    return pending;
}

std::optional<QString> AppModel::takePendingCleanupFocus()
{
    const std::optional<QString> pending = pendingCleanupFocus();
    setPendingCleanupFocus(std::nullopt);
    return pending;
}

} // namespace plenwick
