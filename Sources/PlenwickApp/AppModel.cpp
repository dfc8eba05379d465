#include "AppModel.h"

#include "AppClock.h"
#include "Awaiting.h"
#include "Cleaning/HistoryStore.h"
#include "Cleaning/ProtectedFindings.h"
#include "Demo/DemoReport.h"
#include "Desktop/DesktopNotifier.h"
#include "Desktop/FileRevealer.h"
#include "Desktop/FolderChooser.h"
#include "Desktop/LoginItem.h"
#include "Discovery/DuplicateScanner.h"
#include "Platform/ThreadPriority.h"
#include "Scanner.h"
#include "Support/HomePath.h"
#include "System/FullDiskAccess.h"
#include "System/StorageTrend.h"
#include "Updater.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QThread>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <future>

namespace plenwick {

namespace {

// A value assigned to a property: stored, and true when observers must hear of it.
template <typename T>
bool store(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// --- Helpers ---------------------------------------------------------------------------------

quint64 AppModel::ModuleSelection::bytes() const
{
    quint64 total = 0;
    for (const CleanupItem& item : items)
        total += item.measurement.allocatedBytes;
    return total;
}

void AppModel::FinishedModules::append(ModuleID id)
{
    QMutexLocker locker(&lock);
    storage.append(id);
}

QList<ModuleID> AppModel::FinishedModules::copy() const
{
    QMutexLocker locker(&lock);
    return storage;
}

// --- Life ------------------------------------------------------------------------------------

AppModel::AppModel() : AppModel(Services()) {}

AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    if (m_services.home.isEmpty())
        m_services.home = HomePath::processHome();
    if (m_services.reportHome.isEmpty())
        m_services.reportHome = m_services.home;
    if (!m_services.loadHistory)
        m_services.loadHistory = [store = historyStore()] { return store.loadChecked(); };
    if (!m_services.scanOperation)
        m_services.scanOperation = standardScanOperation(m_services.preferences, m_services.loadHistory);
    if (!m_services.cleaner)
        m_services.cleaner = std::make_shared<const Cleaner>();
    if (!m_services.scheduler)
        m_services.scheduler = std::make_shared<IdleSchedule>();
    if (!m_services.notifier)
        m_services.notifier =
            std::make_shared<Notifier>(std::make_shared<FreedesktopNotifier>(), m_services.preferences);
    if (!m_services.toolRunner)
        m_services.toolRunner = ProcessRunner();
    m_recoveryRuns = std::make_unique<RecoveryRuns>(m_work, *m_services.toolRunner);
    connect(m_recoveryRuns.get(), &RecoveryRuns::runEnded, this, &AppModel::quitStepEnded);
    connect(&m_projectRelations, &ProjectRelationsWork::ended, this, &AppModel::quitStepEnded);
    m_showOnboarding = !m_services.preferences.hasCompletedOnboarding();
    m_preferencesSoundness = m_services.preferences.soundness();
}

AppModel::~AppModel()
{
    m_work.close();
    m_stopCleaning->store(true);
    if (m_scanCancellation)
        m_scanCancellation->cancel();
    m_services.scheduler->stop();
    if (m_duplicates)
        m_duplicates->stopAll();
    m_recoveryRuns->stopAll();
    stopScreenWork();
    m_work.joinAll();
}

AppModel::ScanOperation AppModel::standardScanOperation(const Preferences& preferences,
                                                        const std::function<QList<Receipt>()>& history)
{
    return [preferences, history](const ScanContext& context, const ModuleFinished& onModuleFinished) {
        Scanner scanner(Scanner::defaultModules(), preferences);
        scanner.history = history;
        return scanner.scan(context, true, onModuleFinished);
    };
}

AppModel::ScanOperation AppModel::demoScanOperation()
{
    return [](const ScanContext&, const ModuleFinished&) { return DemoReport::report(); };
}

SafetyGuard AppModel::reportGuard(const Preferences::Soundness& protection) const
{
    return Preferences::guard(reportHome(), protection,
                              m_report ? Preferences::Vouchers::of(*m_report) : Preferences::Vouchers());
}

QString AppModel::historyDirectory() const
{
    return m_services.historyDirectory.value_or(HistoryStore::defaultDirectory(m_services.home));
}

HistoryStore AppModel::historyStore() const
{
    return m_services.historyDirectory ? HistoryStore(*m_services.historyDirectory) : HistoryStore::ofHome(m_services.home);
}

void AppModel::assertThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "AppModel", "used off the GUI thread");
}

// --- Properties ------------------------------------------------------------------------------

template <typename T>
void AppModel::assign(T& field, const T& value, void (AppModel::*changed)())
{
    assertThread();
    if (store(field, value))
        Q_EMIT(this->*changed)();
    derivedMayHaveChanged();
}

void AppModel::setScanCancellation(const std::shared_ptr<CancellationFlag>& flag)
{
    m_scanCancellation = flag;
    Q_EMIT scanCancellationChanged();
}

void AppModel::setScanWasCancelled(bool value)
{
    assign(m_scanWasCancelled, value, &AppModel::scanWasCancelledChanged);
}

void AppModel::setSearchQuery(const QString& value)
{
    assign(m_searchQuery, value, &AppModel::searchQueryChanged);
}

void AppModel::setSearchFocusRequest(int value)
{
    // A request counter: every assignment is a request, equal or not.
    assertThread();
    m_searchFocusRequest = value;
    Q_EMIT searchFocusRequestChanged();
}

void AppModel::setHistorySaveFailed(bool value)
{
    assign(m_historySaveFailed, value, &AppModel::historySaveFailedChanged);
}

void AppModel::setBackgroundBusy(bool value)
{
    assign(m_backgroundBusy, value, &AppModel::backgroundBusyChanged);
}

void AppModel::setPhase(const Phase& value)
{
    assign(m_phase, value, &AppModel::phaseChanged);
}

void AppModel::setReport(const std::optional<ScanReport>& value)
{
    assertThread();
    installReport(value, ++m_lastSerial);
}

void AppModel::installReport(const std::optional<ScanReport>& value, quint64 serial)
{
    m_report = value;
    m_reportSerial = serial;
    Q_EMIT reportChanged();
}

void AppModel::setRoute(Route value)
{
    assign(m_route, value, &AppModel::routeChanged);
}

void AppModel::setSelection(const QSet<QString>& value)
{
    assign(m_selection, value, &AppModel::selectionChanged);
}

void AppModel::setPendingCleanupFilter(const std::optional<CleanupFilter>& value)
{
    assign(m_pendingCleanupFilter, value, &AppModel::pendingCleanupFilterChanged);
}

void AppModel::setCleanPhase(const CleanPhase& value)
{
    assign(m_cleanPhase, value, &AppModel::cleanPhaseChanged);
}

void AppModel::setShowOnboarding(bool value)
{
    assign(m_showOnboarding, value, &AppModel::showOnboardingChanged);
}

void AppModel::setFreeBytesBeforeClean(quint64 value)
{
    assign(m_freeBytesBeforeClean, value, &AppModel::freeBytesBeforeCleanChanged);
}

void AppModel::setDuplicateRefreshRequest(int value)
{
    assertThread();
    m_duplicateRefreshRequest = value;
    Q_EMIT duplicateRefreshRequestChanged();
}

void AppModel::setAuxiliaryBusy(bool value)
{
    assign(m_auxiliaryBusy, value, &AppModel::auxiliaryBusyChanged);
}

void AppModel::derivedMayHaveChanged()
{
    const bool can = canScan();
    const bool scanning = isScanning();
    if (store(m_lastCanScan, can))
        Q_EMIT canScanChanged();
    if (store(m_lastIsScanning, scanning))
        Q_EMIT isScanningChanged();
}

bool AppModel::canScan() const
{
    return !m_auxiliaryBusy && !m_backgroundBusy && !m_phase.isScanning() && m_cleanPhase.kind == CleanPhase::Kind::none;
}

bool AppModel::isScanning() const
{
    return m_backgroundBusy || m_phase.isScanning();
}

QList<CleanupItem> AppModel::items(Classification classification) const
{
    if (!m_report)
        return {};
    return m_report->largestFirst([classification](const CleanupItem& item) { return item.classification == classification; });
}

// --- Scan road -------------------------------------------------------------------------------

QFuture<void> AppModel::startScan()
{
    assertThread();
    return canScan() ? runScan() : finishedFuture();
}

QFuture<void> AppModel::rescanCurrentView()
{
    assertThread();
    if (m_route == Route::duplicates) {
        setDuplicateRefreshRequest(m_duplicateRefreshRequest + 1);
        return finishedFuture();
    }
    return startScan();
}

void AppModel::cancelScan()
{
    assertThread();
    if (m_scanCancellation)
        m_scanCancellation->cancel();
    m_services.scheduler->cancelCurrentRun();
}

void AppModel::focusSearch()
{
    assertThread();
    if (m_route != Route::projects && m_route != Route::cleanup)
        setRoute(Route::cleanup);
    setSearchFocusRequest(m_searchFocusRequest + 1);
}

void AppModel::selectAllSafe()
{
    assertThread();
    QSet<QString> safe;
    for (const CleanupItem& item : items(Classification::safe)) {
        if (item.isSelectedByDefault())
            safe.insert(item.id);
    }
    setSelection(safe);
}

QFuture<void> AppModel::runScan()
{
    assertThread();
    if (m_quitting)
        return finishedFuture();
    // A report still on its way is the older scan's: the newer one owns the model.
    dropArriving();
    auto flag = CancellationFlag::make();
    setScanCancellation(flag);
    setScanWasCancelled(false);
    setPhase(Phase::scanning());
    auto finished = std::make_shared<FinishedModules>();
    const ScanContext context(m_services.home, std::make_shared<ScanDiagnostics>(), DirectorySizer(),
                              std::make_shared<HardlinkTracker>(), &AppClock::now, {}, flag->checker());

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    ++m_scansOut;
    m_work.start([link = m_work.link(), operation = m_services.scanOperation, context, flag, finished, promise,
                     keep = userProtection()] {
        // Everything the scan starts from here (its modules' threads, their walks, the tools it
        // runs) leaves the processors to the interface first.
        ThreadPriority::lowerCurrentThreadForEngineWork();
        const ModuleFinished onModuleFinished = [link, flag, finished](const ModuleResult& result) {
            finished->append(result.moduleID);
            link->post<AppModel>([flag, finished](AppModel& model) { model.moduleArrived(flag, finished); });
        };
        ScanReport report;
        try {
            report = operation(context, onModuleFinished);
            if (!flag->isCancelled())
                report = keep(std::move(report));
        } catch (...) {
            // A scan has no failure result; one that broke off counts as cancelled and keeps the
            // report that is shown.
            flag->cancel();
        }
        link->post<AppModel>([flag, report = std::move(report), promise](AppModel& model) {
            model.scanReturned(flag, report, promise);
        });
    });
    return promise->future();
}

void AppModel::moduleArrived(const std::shared_ptr<CancellationFlag>& flag,
                             const std::shared_ptr<FinishedModules>& finished)
{
    // Each hop publishes the whole list so far, so hops that come late or out of order lose
    // nothing, and one that comes after the scan ended changes nothing.
    if (m_scanCancellation != flag || !isScanning() || flag->isCancelled())
        return;
    setPhase(Phase::scanning(finished->copy()));
}

void AppModel::scanReturned(const std::shared_ptr<CancellationFlag>& flag, const ScanReport& report,
                            const Promise& promise)
{
    --m_scansOut;
    auto end = [this, promise] {
        promise->finish();
        quitStepEnded();
    };
    if (m_scanCancellation != flag) {
        end();
        return;
    }
    setScanCancellation(nullptr);
    if (flag->isCancelled()) {
        setScanWasCancelled(true);
        setPhase(m_report ? Phase::done() : Phase::idle());
        end();
        return;
    }
    m_arriving = report;
    m_arrivingSerial = ++m_lastSerial;
    m_arrivingEnd = end;
    m_afterPublication = [this, end, report] {
        auto publish = [this, end] {
            selectAllSafe();
            setPhase(Phase::done());
            end();
        };
        if (!m_services.recordsDiskState) {
            publish();
            return;
        }
        recordStorageSample(report);
        plenwick::afterward(m_services.notifier->checkLowDisk(report.disk), this, publish);
    };
    Q_EMIT reportArriving();
    if (m_publicationHolds == 0) {
        publishArriving();
        return;
    }
    if (!m_publicationWait) {
        m_publicationWait = new QTimer(this);
        m_publicationWait->setSingleShot(true);
        m_publicationWait->setInterval(kPublicationWaitMs);
        connect(m_publicationWait, &QTimer::timeout, this, &AppModel::publishArriving);
    }
    m_publicationWait->start();
}

// Lets go of its hold when it goes.
struct AppModel::PublicationHold {
    PublicationHold(AppModel* held, quint64 heldSerial) : model(held), serial(heldSerial) {}
    PublicationHold(const PublicationHold&) = delete;
    PublicationHold& operator=(const PublicationHold&) = delete;
    QPointer<AppModel> model;
    quint64 serial = 0;
    ~PublicationHold()
    {
        if (model)
            model->publicationHoldReleased(serial);
    }
};

std::shared_ptr<void> AppModel::holdPublication()
{
    assertThread();
    if (!m_arriving)
        return nullptr;
    ++m_publicationHolds;
    return std::make_shared<PublicationHold>(this, arrivingSerial());
}

void AppModel::publicationHoldReleased(quint64 serial)
{
    // A hold on a report dropped or published meanwhile counts for none that arrived since.
    if (serial != arrivingSerial() || m_publicationHolds == 0 || --m_publicationHolds > 0)
        return;
    // Set once the event that let go has ended, so the window paints what it prepared first.
    QMetaObject::invokeMethod(this, &AppModel::publishArriving, Qt::QueuedConnection);
}

void AppModel::publishArriving()
{
    if (!m_arriving)
        return;
    // A newer scan or a quit has taken over meanwhile: nothing is published.
    if (m_scanCancellation || m_quitting) {
        dropArriving();
        return;
    }
    if (m_publicationWait)
        m_publicationWait->stop();
    m_publicationHolds = 0;
    const ScanReport report = *std::exchange(m_arriving, std::nullopt);
    const std::function<void()> after = std::exchange(m_afterPublication, {});
    m_arrivingEnd = {};
    installReport(report, m_arrivingSerial);
    if (after)
        after();
}

void AppModel::dropArriving()
{
    if (!m_arriving)
        return;
    if (m_publicationWait)
        m_publicationWait->stop();
    m_publicationHolds = 0;
    m_arriving.reset();
    m_afterPublication = {};
    if (const std::function<void()> end = std::exchange(m_arrivingEnd, {}))
        end();
}

void AppModel::recordStorageSample(const ScanReport& report) const
{
    if (report.disk)
        StorageTrend(m_services.preferences.defaults, &AppClock::now).record(*report.disk, report.finishedAt);
}

// --- Schedule hooks --------------------------------------------------------------------------

void AppModel::refreshSchedule()
{
    assertThread();
    if (m_quitting)
        return;
    const std::weak_ptr<Link> weak = m_work.link();
    m_services.scheduler->start(
        [weak] {
            const auto link = weak.lock();
            return link && link->ask<AppModel>([](AppModel& model) { return model.answerCanRun(); });
        },
        [weak, keep = userProtection()](Scheduler::Outcome outcome) {
            outcome.report = keep(std::move(outcome.report));
            if (const auto link = weak.lock())
                link->post<AppModel>([outcome = std::move(outcome)](AppModel& model) { model.scheduledRunFinished(outcome); });
        });
}

std::function<ScanReport(ScanReport)> AppModel::userProtection() const
{
    // Read where the report is made, off the GUI thread: the protected paths as they are then.
    return [preferences = m_services.preferences, home = reportHome()](ScanReport report) {
        // The same reading and the same guard as a clean-up of this report: what it would leave
        // in place for the user's sake is shown as protected. Settings that cannot be trusted
        // stop the clean-up itself; what of them reads still marks its findings.
        const SafetyGuard guard = Preferences::guard(home, preferences.soundness(), Preferences::Vouchers::of(report));
        return ProtectedFindings::apply(std::move(report), guard);
    };
}

bool AppModel::answerCanRun()
{
    if (m_quitting || !canScan() || m_showOnboarding)
        return false;
    setBackgroundBusy(true);
    return true;
}

void AppModel::scheduledRunFinished(const Scheduler::Outcome& outcome)
{
    setBackgroundBusy(false);
    if (m_quitting) {
        quitStepEnded();
        return;
    }
    // A run that broke off is no cancellation: the shown report stays, and Settings says it failed.
    assign(m_scheduledRunFailed, outcome.failed, &AppModel::scheduledRunFailedChanged);
    if (outcome.failed)
        return;
    if (outcome.wasCancelled) {
        setScanWasCancelled(true);
        return;
    }
    noteAutomaticClean(outcome);
    if (!canScan())
        return;
    setReport(outcome.report);
    selectAllSafe();
    setPhase(Phase::done());
    recordStorageSample(outcome.report);
    const auto notifier = m_services.notifier;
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
    assign(m_preferencesSoundness, reading, &AppModel::preferencesSoundnessChanged);
    return m_preferencesSoundness.isSound();
}

void AppModel::resumeCleanups()
{
    assertThread();
    m_services.preferences.resumeCleanups();
    checkPreferences();
}

void AppModel::noteAutomaticClean(const Scheduler::Outcome& outcome)
{
    const auto notifier = m_services.notifier;
    if (outcome.heldBack) {
        assign(m_automaticCleanHeldBack, outcome.heldBack, &AppModel::automaticCleanHeldBackChanged);
        notifier->automaticCleanHeldBack(*outcome.heldBack);
    } else if (outcome.receipt || m_services.preferences.autoCleanEnabled()) {
        assign(m_automaticCleanHeldBack, std::optional<Scheduler::HeldBack>(), &AppModel::automaticCleanHeldBackChanged);
        notifier->automaticCleanRuns();
    }
    // The run wrote its time into the settings, which keeps a damaged file aside.
    checkPreferences();
}

// --- Selection -------------------------------------------------------------------------------

QList<CleanupItem> AppModel::selectedItems() const
{
    QList<CleanupItem> result;
    if (!m_report)
        return result;
    for (const CleanupItem& item : m_report->allItems()) {
        if (m_selection.contains(item.id))
            result.append(item);
    }
    return result;
}

quint64 AppModel::selectedBytes() const
{
    quint64 total = 0;
    for (const CleanupItem& item : selectedItems())
        total += item.measurement.allocatedBytes;
    return total;
}

QList<AppModel::ModuleSelection> AppModel::selectionByModule() const
{
    QList<ModuleSelection> groups;
    for (const CleanupItem& item : selectedItems()) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ModuleSelection& g) { return g.module == item.moduleID; });
        if (group == groups.end())
            groups.append(ModuleSelection{item.moduleID, {item}});
        else
            group->items.append(item);
    }
    for (ModuleSelection& group : groups)
        group.items = ScanReport::largestFirst(group.items);
    // Groups of equal totals follow the modules' declared order, not the order the report
    // happened to list them in, so the same selection always reads the same.
    std::sort(groups.begin(), groups.end(), [](const ModuleSelection& a, const ModuleSelection& b) {
        const quint64 ab = a.bytes();
        const quint64 bb = b.bytes();
        return ab != bb ? ab > bb : int(a.module) < int(b.module);
    });
    return groups;
}

quint64 AppModel::selectedTrashBytes() const
{
    quint64 total = 0;
    for (const CleanupItem& item : selectedItems()) {
        if (item.classification == Classification::review && !item.removal.isCommand())
            total += item.measurement.allocatedBytes;
    }
    return total;
}

quint64 AppModel::selectedPermanentBytes() const
{
    return selectedBytes() - selectedTrashBytes();
}

void AppModel::toggle(const CleanupItem& item)
{
    assertThread();
    if (item.classification == Classification::protected_)
        return;
    QSet<QString> selection = m_selection;
    if (!selection.remove(item.id))
        selection.insert(item.id);
    setSelection(selection);
}

void AppModel::requestClean()
{
    assertThread();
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
    if (m_cleanPhase.kind != CleanPhase::Kind::confirming || m_backgroundBusy || m_phase.isScanning() || m_quitting)
        return finishedFuture();
    const QList<CleanupItem> items = selectedItems();
    if (items.isEmpty()) {
        setCleanPhase(CleanPhase::none());
        return finishedFuture();
    }
    // Settings that cannot be trusted may hide what the user protected: nothing goes on a guess,
    // and the confirm sheet stays to say why. The guard below comes from this same reading.
    if (!checkPreferences())
        return finishedFuture();
    const bool rehearsal = m_services.rehearsesCleanups;
    const HistoryStore history = historyStore();
    // The sheet follows at once; the history is read on the clean-up's own thread (a long history
    // takes a while), and only once it proved readable is the scheduler stopped.
    setCleanPhase(CleanPhase::running(CleanProgress{0, qint64(items.size()), QString(), 0}));
    const SafetyGuard guard = reportGuard(m_preferencesSoundness);

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_cleanOut = true;
    m_work.start([link = m_work.link(), cleaner = m_services.cleaner, load = m_services.loadHistory, items, guard, history,
                     rehearsal, stop = m_stopCleaning, promise] {
        // Only proves that the history can be read: a clean-up whose receipt cannot be kept
        // removes nothing. A rehearsal keeps no receipt, so it needs none.
        QList<Receipt> past;
        if (!rehearsal) {
            try {
                past = load();
            } catch (...) {
                link->post<AppModel>([promise](AppModel& model) { model.cleanRefused(promise); });
                return;
            }
        }
        // A project is measured again before its generated folders go: what earlier clean-ups
        // did to its folder is not taken for use, as the scan that offered them did not.
        Cleaner cleaning = *cleaner;
        cleaning.projects.ownRemovals = std::make_shared<const OwnRemovals>(removalsRecorded(past));
        if (!link->ask<AppModel>([](AppModel& model) {
                model.cleanMayStart();
                return true;
            }))
            return;
        // Nobody cancels a confirmed clean-up; quitting stops it between two entries.
        const CancellationTest isCancelled = [stop] { return stop->load(); };
        const Cleaner::ProgressCallback onProgress = [link](const CleanProgress& progress) {
            link->post<AppModel>([progress](AppModel& model) { model.cleanProgressed(progress); });
        };
        Receipt receipt = cleaning.clean(items, guard, rehearsal, isCancelled, onProgress);
        if (rehearsal) {
            // Dated by the interface's clock, which pictures of the sample fix at its own moment.
            receipt.performedAt = AppClock::nowInWholeSeconds();
        }
        // Written here rather than on the GUI thread: the receipt is safe in the history even if
        // the program quits before the model hears of it.
        const bool appended = rehearsal || history.append(receipt);
        link->post<AppModel>([receipt, appended, promise](AppModel& model) { model.cleanReturned(receipt, appended, promise); });
    });
    return promise->future();
}

void AppModel::cleanMayStart()
{
    m_services.scheduler->stop();
    setFreeBytesBeforeClean(m_report && m_report->disk ? m_report->disk->freeBytes : 0);
}

void AppModel::cleanRefused(const Promise& promise)
{
    m_cleanOut = false;
    setHistorySaveFailed(true);
    setCleanPhase(CleanPhase::finished(Receipt{QUuid::createUuid(), AppClock::nowInWholeSeconds(), {}, false}));
    promise->finish();
    quitStepEnded();
}

void AppModel::cleanProgressed(const CleanProgress& progress)
{
    if (m_cleanPhase.kind == CleanPhase::Kind::running)
        setCleanPhase(CleanPhase::running(progress));
}

void AppModel::cleanReturned(const Receipt& receipt, bool appended, const Promise& promise)
{
    m_cleanOut = false;
    setHistorySaveFailed(!appended);
    if (m_quitting) {
        setCleanPhase(CleanPhase::finished(receipt));
        promise->finish();
        quitStepEnded();
        return;
    }
    plenwick::afterward(runScan(), this, [this, receipt, promise] {
        setCleanPhase(CleanPhase::finished(receipt));
        refreshSchedule();
        promise->finish();
    });
}

QString AppModel::volumeName() const
{
    return m_report && m_report->disk ? m_report->disk->displayName() : QString();
}

std::optional<quint64> AppModel::freedOnDisk(const Receipt&) const
{
    if (m_freeBytesBeforeClean == 0 || !m_report || !m_report->disk)
        return std::nullopt;
    if (m_report->disk->freeBytes <= m_freeBytesBeforeClean)
        return std::nullopt;
    return m_report->disk->freeBytes - m_freeBytesBeforeClean;
}

// --- History ---------------------------------------------------------------------------------

void AppModel::readHistory(QObject* context, std::function<void(const HistoryRead&)> done,
                           std::function<QList<Receipt>()> load)
{
    runOffThread(context, nullptr, [load = load ? std::move(load) : m_services.loadHistory, done = std::move(done)] {
        HistoryRead read;
        try {
            read = load();
        } catch (...) {
            read.reset();
        }
        return std::function<void()>([done, read = std::move(read)] { done(read); });
    });
}

// --- Work of the screens ---------------------------------------------------------------------

void AppModel::runOffThread(QObject* context, const std::shared_ptr<std::atomic<bool>>& stop, ScreenWork work)
{
    assertThread();
    m_screenWorkStops.remove_if([](const std::weak_ptr<std::atomic<bool>>& flag) { return flag.expired(); });
    if (stop) {
        m_screenWorkStops.push_back(stop);
        if (m_quitting)
            stop->store(true);
    }
    ++m_screenWorkOut;
    QPointer<QObject> receiver(context);
    m_work.start([link = m_work.link(), receiver, work = std::move(work)] {
        std::function<void()> back;
        try {
            back = work();
        } catch (...) {
            // Work that broke off hands nothing back.
        }
        link->post<AppModel>([receiver, back = std::move(back)](AppModel& model) mutable {
            --model.m_screenWorkOut;
            if (receiver && back)
                back();
            else if (back)
                // What was made for a screen that went (a whole history read) is freed off the
                // GUI thread, not in this event.
                model.m_work.start([unwanted = std::move(back)]() mutable { unwanted = nullptr; });
            model.quitStepEnded();
        });
    });
}

void AppModel::awaitScreenWork()
{
    assertThread();
    while (m_screenWorkOut > 0) {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (m_screenWorkOut > 0)
            QThread::msleep(1);
    }
}

void AppModel::stopScreenWork()
{
    for (const std::weak_ptr<std::atomic<bool>>& weak : m_screenWorkStops) {
        if (const auto stop = weak.lock())
            stop->store(true);
    }
}

void AppModel::readStorageSamples(QObject* context, std::function<void(const QList<StorageSample>&)> done)
{
    runOffThread(context, nullptr, [defaults = m_services.preferences.defaults, done = std::move(done)] {
        const QList<StorageSample> samples = StorageTrend(defaults, &AppClock::now).samples();
        return std::function<void()>([done, samples] { done(samples); });
    });
}

void AppModel::clearStorageTrend()
{
    runOffThread(nullptr, nullptr, [defaults = m_services.preferences.defaults] {
        StorageTrend(defaults).clear();
        return std::function<void()>();
    });
}

// --- Operations ------------------------------------------------------------------------------

DuplicatesOperation& AppModel::duplicates()
{
    assertThread();
    if (!m_duplicates)
        return adopt(std::make_unique<DuplicatesOperation>(m_work, completed({})));
    return *m_duplicates;
}

DuplicatesOperation& AppModel::installDuplicates(DuplicatesOperation::Services services)
{
    assertThread();
    if (m_duplicates)
        m_duplicates->stopAll();
    return adopt(std::make_unique<DuplicatesOperation>(m_work, completed(std::move(services))));
}

DuplicatesOperation& AppModel::adopt(std::unique_ptr<DuplicatesOperation> operation)
{
    m_duplicates = std::move(operation);
    connect(m_duplicates.get(), &DuplicatesOperation::busyChanged, this, &AppModel::setAuxiliaryBusy);
    connect(m_duplicates.get(), &DuplicatesOperation::runEnded, this, &AppModel::quitStepEnded);
    return *m_duplicates;
}

DuplicatesOperation::Services AppModel::completed(DuplicatesOperation::Services services) const
{
    if (services.home.isEmpty())
        services.home = m_services.home;
    if (!services.compare)
        services.compare = [](const QString& root, const QString& home, const CancellationTest& isCancelled) {
            return DuplicateScanner().scan(root, home, isCancelled);
        };
    if (!services.trash)
        services.trash = [](const DuplicateReport& report, const QSet<QString>& selection, const SafetyGuard& safety,
                            const CancellationTest& isCancelled) {
            return DuplicateScanner().trash(report, selection, safety, isCancelled);
        };
    const HistoryStore store = historyStore();
    if (!services.loadHistory)
        services.loadHistory = [store] { return store.loadChecked(); };
    if (!services.appendHistory)
        services.appendHistory = [store](const Receipt& receipt) { return store.append(receipt); };
    if (!services.staying)
        services.staying = [](const DuplicateReport& report, const SafetyGuard& safety) {
            return DuplicateScanner().copiesThatStay(report, safety);
        };
    if (!services.safety) {
        // The move's guard: the home folder it compares under and the user's protected paths.
        services.safety = [preferences = m_services.preferences, home = services.home] {
            return preferences.removalGuard(home);
        };
    }
    return services;
}

// --- The desktop -----------------------------------------------------------------------------

std::shared_ptr<FileRevealer> AppModel::fileRevealer()
{
    assertThread();
    if (!m_services.fileRevealer)
        m_services.fileRevealer = FileRevealer::standard();
    return m_services.fileRevealer;
}

std::shared_ptr<FolderChooser> AppModel::folderChooser()
{
    assertThread();
    if (!m_services.folderChooser)
        m_services.folderChooser = FolderChooser::standard();
    return m_services.folderChooser;
}

std::shared_ptr<LoginItem> AppModel::loginItem()
{
    assertThread();
    if (!m_services.loginItem)
        m_services.loginItem = LoginItem::standard();
    return m_services.loginItem;
}

Updater& AppModel::updater()
{
    assertThread();
    if (!m_services.updater)
        m_services.updater = &Updater::shared();
    return *m_services.updater;
}

bool AppModel::probeFullDiskAccess()
{
    assertThread();
    if (!m_services.fullDiskAccess)
        m_services.fullDiskAccess = [] { return FullDiskAccess().isGranted(); };
    return m_services.fullDiskAccess();
}

void AppModel::openURL(const QUrl& url)
{
    assertThread();
    if (!m_services.openURL)
        m_services.openURL = [](const QUrl& address) { QDesktopServices::openUrl(address); };
    m_services.openURL(url);
}

void AppModel::relaunch()
{
    assertThread();
    if (m_services.relaunch)
        m_services.relaunch();
}

int AppModel::showAlert(const Alert& alert)
{
    assertThread();
    if (!m_services.showAlert)
        m_services.showAlert = messageBoxes();
    return m_services.showAlert(alert);
}

// --- Quitting --------------------------------------------------------------------------------

QFuture<void> AppModel::prepareForQuit()
{
    assertThread();
    if (!m_quitPromise) {
        m_quitPromise = std::make_shared<QPromise<void>>();
        m_quitPromise->start();
        m_quitting = true;
        m_stopCleaning->store(true);
        cancelScan();
        m_services.scheduler->stop();
        if (m_duplicates)
            m_duplicates->stopAll();
        m_recoveryRuns->stopAll();
        stopScreenWork();
        dropArriving();
    }
    const QFuture<void> future = m_quitPromise->future();
    quitStepEnded();
    return future;
}

void AppModel::quitStepEnded()
{
    if (!m_quitting || !m_quitPromise || m_quitPromise->future().isFinished())
        return;
    if (m_scansOut > 0 || m_cleanOut || m_backgroundBusy || m_screenWorkOut > 0)
        return;
    if ((m_duplicates && m_duplicates->isRunning()) || !m_recoveryRuns->runningPaths().isEmpty())
        return;
    if (m_projectRelations.isRunning())
        return;
    // Every worker has posted its last call by now and is at most a few instructions from its end.
    m_work.joinAll();
    m_quitPromise->finish();
}

} // namespace plenwick
