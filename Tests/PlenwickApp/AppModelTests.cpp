#include "AppModel.h"

#include "AppClock.h"
#include "Demo/DemoReport.h"
#include "Cleaning/HistoryStore.h"
#include "Platform/LockedFile.h"
#include "Platform/ThreadPriority.h"
#include "PlenwickApp.h"
#include "Support/AppFixture.h"
#include "Support/QtValues.h"
#include "Storage/StorageTrend.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>

namespace plenwick {

void PrintTo(const AppModel::Phase& phase, std::ostream* out)
{
    static const char* kinds[] = {"idle", "scanning", "done"};
    *out << kinds[int(phase.kind)] << '[';
    for (ModuleID id : phase.finished)
        *out << rawValue(id).toStdString() << ' ';
    *out << ']';
}

void PrintTo(const AppModel::CleanPhase& phase, std::ostream* out)
{
    static const char* kinds[] = {"none", "confirming", "running", "finished"};
    *out << kinds[int(phase.kind)] << " (" << phase.progress.completed << '/' << phase.progress.total << ", "
         << phase.receipt.entries.size() << " entries)";
}

namespace {

using testkit::diskWithFree;
using testkit::finding;
using testkit::reportOf;
using Kind = AppModel::Phase::Kind;

ScanReport sampleReport(quint64 freeBytes = 30'000'000'000ULL)
{
    return reportOf({finding(QStringLiteral("node.npm"), ModuleID::node, Classification::safe, 300),
                     finding(QStringLiteral("xcode.derivedData"), ModuleID::xcode, Classification::safe, 500),
                     finding(QStringLiteral("docker.images"), ModuleID::docker, Classification::review, 700),
                     finding(QStringLiteral("system.logs"), ModuleID::system, Classification::protected_, 900)},
                    diskWithFree(freeBytes));
}

class AppModelRoads : public testkit::AppFixture {};

// --- Scan road ---------------------------------------------------------------------------------

struct ScanCase {
    const char* name;
    bool earlierReport;
    bool cancel;
    Kind phase;
    bool newReportShown;
    bool scanWasCancelled;
};

TEST_F(AppModelRoads, AScanPublishesOrKeepsWhatWasShown)
{
    const ScanCase cases[] = {
        {"published, first", false, false, Kind::done, true, false},
        {"published over an earlier report", true, false, Kind::done, true, false},
        {"cancelled before any report", false, true, Kind::idle, false, true},
        {"cancelled while a report is shown", true, true, Kind::done, false, true},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::GatedScan gate;
        auto s = services();
        s.scanOperation = gate.operation();
        testkit::StagedModel& model = makeModel(s);
        const ScanReport earlier =
            reportOf({finding(QStringLiteral("go.cache"), ModuleID::go, Classification::safe, 5)});
        if (c.earlierReport) {
            model.setReport(earlier);
            model.setPhase(AppModel::Phase::done());
            model.setSelection({QStringLiteral("kept")});
        }
        const QFuture<void> scanned = model.startScan();
        EXPECT_TRUE(model.phase().isScanning());
        EXPECT_FALSE(model.canScan());
        EXPECT_TRUE(model.isScanning());
        ASSERT_TRUE(gate.waitStarted(1));
        if (c.cancel) {
            model.cancelScan();
            EXPECT_TRUE(gate.isCancelled(0));
        } else {
            gate.release(0, sampleReport());
        }
        ASSERT_TRUE(await(scanned));
        EXPECT_EQ(model.phase().kind, c.phase);
        EXPECT_EQ(model.scanWasCancelled(), c.scanWasCancelled);
        EXPECT_EQ(model.scanCancellation(), nullptr);
        if (c.newReportShown) {
            EXPECT_EQ(model.report(), sampleReport());
            EXPECT_EQ(model.selection(),
                      (QSet<QString>{QStringLiteral("node.npm"), QStringLiteral("xcode.derivedData")}));
        } else if (c.earlierReport) {
            EXPECT_EQ(model.report(), earlier);
            EXPECT_EQ(model.selection(), QSet<QString>{QStringLiteral("kept")});
        } else {
            EXPECT_FALSE(model.report().has_value());
            EXPECT_TRUE(model.selection().isEmpty());
        }
        EXPECT_TRUE(model.canScan());
    }
}

TEST_F(AppModelRoads, ModuleHopsPublishTheWholeListAndNothingAfterTheScanEnded)
{
    testkit::StagedModel& model = makeModel();
    const QFuture<void> scanned = model.startScan();
    ASSERT_TRUE(scan.waitStarted(1));
    scan.finishModule(0, ModuleID::xcode);
    scan.finishModule(0, ModuleID::xcode); // the Xcode and CocoaPods modules share one identifier
    scan.finishModule(0, ModuleID::python);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.phase().finished.size() == 3; }, 5000));
    EXPECT_EQ(model.phase(), AppModel::Phase::scanning({ModuleID::xcode, ModuleID::xcode, ModuleID::python}));

    model.cancelScan();
    scan.finishModule(0, ModuleID::go); // arrives after the cancellation
    ASSERT_TRUE(await(scanned));
    QTest::qWait(20);
    EXPECT_EQ(model.phase(), AppModel::Phase::idle());
}

TEST_F(AppModelRoads, ALateHopOfACancelledScanLeavesTheRunningListAlone)
{
    scan.stopsOnCancellation = false;
    testkit::StagedModel& model = makeModel();
    model.startScan();
    ASSERT_TRUE(scan.waitStarted(1));
    scan.finishModule(0, ModuleID::node);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.phase().finished.size() == 1; }, 5000));
    model.scanCancellation()->cancel();
    scan.finishModule(0, ModuleID::rust);
    QTest::qWait(30);
    EXPECT_EQ(model.phase(), AppModel::Phase::scanning({ModuleID::node}));
}

TEST_F(AppModelRoads, EnteredTwiceOnlyTheSecondScanPublishes)
{
    testkit::StagedModel& model = makeModel();
    const QFuture<void> first = model.runScan();
    ASSERT_TRUE(scan.waitStarted(1)); // so that call 0 is the first scan's
    const QFuture<void> second = model.runScan();
    ASSERT_TRUE(scan.waitStarted(2));
    const ScanReport newer =
        reportOf({finding(QStringLiteral("rust.target"), ModuleID::rust, Classification::safe, 9)});
    scan.release(1, newer);
    ASSERT_TRUE(await(second));
    EXPECT_EQ(model.report(), newer);
    EXPECT_EQ(model.phase(), AppModel::Phase::done());

    QSignalSpy reports(&model, &AppModel::reportChanged);
    QSignalSpy phases(&model, &AppModel::phaseChanged);
    scan.release(0, sampleReport());
    ASSERT_TRUE(await(first));
    EXPECT_EQ(model.report(), newer);
    EXPECT_EQ(reports.count(), 0);
    EXPECT_EQ(phases.count(), 0);
}

// A scan's report is published in parts: a view told of it may hold it back while it prepares,
// and the report, the selection and the done phase follow together once the last hold is let go,
// or once the model has waited long enough. Without a hold it is published at once.
TEST_F(AppModelRoads, AScanReportWaitsForTheViewsThatPrepareForIt)
{
    testkit::StagedModel& model = makeModel();
    model.setSelection({QStringLiteral("kept")});
    std::vector<std::shared_ptr<void>> holds;
    std::optional<ScanReport> told;
    quint64 toldSerial = 0;
    QObject::connect(&model, &AppModel::reportArriving, &model, [&] {
        told = model.arrivingReport();
        toldSerial = model.arrivingSerial();
        holds.push_back(model.holdPublication());
        holds.push_back(model.holdPublication());
    });
    const QFuture<void> scanned = model.startScan();
    ASSERT_TRUE(scan.waitStarted(1));
    QSignalSpy reports(&model, &AppModel::reportChanged);
    QSignalSpy selections(&model, &AppModel::selectionChanged);
    QSignalSpy phases(&model, &AppModel::phaseChanged);
    scan.release(0, sampleReport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.has_value(); }, 5000));
    EXPECT_EQ(*told, sampleReport());
    EXPECT_NE(toldSerial, 0u);
    EXPECT_NE(toldSerial, model.reportSerial());
    holds.pop_back();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.report()) << "one hold is still kept";
    EXPECT_TRUE(model.phase().isScanning());
    EXPECT_EQ(model.selection(), QSet<QString>{QStringLiteral("kept")});
    EXPECT_EQ(reports.count() + selections.count() + phases.count(), 0);
    EXPECT_FALSE(scanned.isFinished());

    holds.clear();
    ASSERT_TRUE(await(scanned));
    EXPECT_EQ(model.report(), sampleReport());
    EXPECT_EQ(model.reportSerial(), toldSerial);
    EXPECT_EQ(model.phase(), AppModel::Phase::done());
    EXPECT_EQ(model.selection(), (QSet<QString>{QStringLiteral("xcode.derivedData"), QStringLiteral("node.npm")}));
    EXPECT_EQ(reports.count(), 1);
    EXPECT_FALSE(model.arrivingReport());
    EXPECT_EQ(model.arrivingSerial(), 0u);
    EXPECT_EQ(model.holdPublication(), nullptr);

    // A hold that is never let go keeps the report back for a moment only.
    told.reset();
    const QFuture<void> again = model.startScan();
    ASSERT_TRUE(scan.waitStarted(2));
    const ScanReport newer =
        reportOf({finding(QStringLiteral("rust.target"), ModuleID::rust, Classification::safe, 9)});
    scan.release(1, newer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.has_value(); }, 5000));
    EXPECT_FALSE(again.isFinished());
    ASSERT_TRUE(await(again));
    EXPECT_EQ(model.report(), newer);
    EXPECT_EQ(model.phase(), AppModel::Phase::done());
    EXPECT_EQ(model.selection(), QSet<QString>{QStringLiteral("rust.target")});
}

// A report still held back when a newer scan starts, or when the program quits, is never
// published: the newer scan owns the model, and the older one's road ends. A hold on the dropped
// report holds nothing that arrives after it.
TEST_F(AppModelRoads, AHeldReportIsDroppedByANewerScanOrAQuit)
{
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "newer scan");
        testkit::StagedModel& model = makeModel();
        std::vector<std::shared_ptr<void>> holds;
        QObject::connect(&model, &AppModel::reportArriving, &model, [&] { holds.push_back(model.holdPublication()); });
        const QFuture<void> first = model.startScan();
        ASSERT_TRUE(scan.waitStarted(quit ? 3 : 1));
        scan.release(quit ? 2 : 0, sampleReport());
        ASSERT_TRUE(QTest::qWaitFor([&] { return holds.size() == 1; }, 5000));
        QSignalSpy reports(&model, &AppModel::reportChanged);
        if (quit) {
            ASSERT_TRUE(await(model.prepareForQuit()));
        } else {
            const QFuture<void> second = model.runScan();
            ASSERT_TRUE(scan.waitStarted(2));
            ASSERT_TRUE(await(first)) << "the older scan's road ends with the newer one's start";
            const ScanReport newer =
                reportOf({finding(QStringLiteral("rust.target"), ModuleID::rust, Classification::safe, 9)});
            scan.release(1, newer);
            ASSERT_TRUE(QTest::qWaitFor([&] { return holds.size() == 2; }, 5000));
            holds.front().reset();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_FALSE(model.report()) << "still held by the hold taken on it";
            holds.back().reset();
            ASSERT_TRUE(await(second));
            EXPECT_EQ(model.report(), newer);
            EXPECT_EQ(reports.count(), 1);
        }
        ASSERT_TRUE(await(first));
        holds.clear();
        QCoreApplication::processEvents();
        EXPECT_NE(model.report(), sampleReport());
        EXPECT_FALSE(model.arrivingReport());
        if (quit) {
            EXPECT_EQ(reports.count(), 0);
            EXPECT_FALSE(model.report());
        }
    }
}

// A report set directly (a scheduled run's, the demo's) is set at once, never held and never
// announced; one set while a scan's report is held leaves that hold as it was.
TEST_F(AppModelRoads, AReportSetDirectlyIsNeverHeld)
{
    testkit::StagedModel& model = makeModel();
    int arrivals = 0;
    std::shared_ptr<void> hold;
    QObject::connect(&model, &AppModel::reportArriving, &model, [&] {
        ++arrivals;
        hold = model.holdPublication();
    });
    QSignalSpy reports(&model, &AppModel::reportChanged);
    const ScanReport direct = reportOf({finding(QStringLiteral("go.cache"), ModuleID::go, Classification::safe, 5)});
    model.setReport(direct);
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(model.report(), direct);
    EXPECT_EQ(arrivals, 0);
    EXPECT_FALSE(model.arrivingReport());
    EXPECT_EQ(model.holdPublication(), nullptr);

    const QFuture<void> scanned = model.startScan();
    ASSERT_TRUE(scan.waitStarted(1));
    scan.release(0, sampleReport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals == 1; }, 5000));
    ASSERT_NE(hold, nullptr);
    const quint64 arriving = model.arrivingSerial();
    model.setReport(std::nullopt);
    EXPECT_EQ(reports.count(), 2);
    EXPECT_FALSE(model.report()) << "set at once, past the held one";
    EXPECT_EQ(model.arrivingSerial(), arriving);
    EXPECT_NE(model.reportSerial(), arriving);

    // The scan's hold, let go, publishes at once: not only when the model stops waiting.
    hold.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.report(), sampleReport());
    EXPECT_EQ(model.reportSerial(), arriving);
    ASSERT_TRUE(await(scanned));
    EXPECT_EQ(model.phase(), AppModel::Phase::done());
    EXPECT_EQ(arrivals, 1);
}

struct DiskCase {
    const char* name;
    QStringList arguments;
    bool withDisk;
    int samples;
    int alerts;
};

// A scan of the sample report must not write the sample's volume into the user's trend, nor
// alert about a disk that is not theirs.
TEST_F(AppModelRoads, OnlyARealInteractiveScanRecordsDiskState)
{
    const DiskCase cases[] = {
        {"real scan", {QStringLiteral("plenwick")}, true, 1, 1},
        {"no disk figures", {QStringLiteral("plenwick")}, false, 0, 0},
        {"snapshot", {QStringLiteral("plenwick"), QStringLiteral("--snapshot"), QStringLiteral("out")}, true, 0, 0},
        {"validation", {QStringLiteral("plenwick"), QStringLiteral("--validation")}, true, 0, 0},
        {"demo data", {QStringLiteral("plenwick"), QStringLiteral("--demo-data")}, true, 0, 0},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->remove(StorageTrend::storageKey);
        defaults->remove(Notifier::lastLowDiskAlertKey);
        desktop->posts.clear();
        preferences->setLowDiskAlertsEnabled(true);
        const auto options = LaunchOptions::parse(c.arguments, {});
        testkit::StagedModel& model = makeModel(PlenwickApp::servicesFor(options, services()));
        ScanReport report = sampleReport(1'000'000'000ULL);
        if (!c.withDisk)
            report.disk.reset();
        scan.open(report);
        ASSERT_TRUE(await(model.startScan()));
        EXPECT_EQ(model.phase(), AppModel::Phase::done());
        model.awaitScreenWork(); // the sample is written off the GUI thread
        EXPECT_EQ(StorageTrend(defaults).samples().size(), c.samples);
        EXPECT_EQ(desktop->posts.size(), c.alerts);
    }
}

// Another program keeps the settings' lock while a scan ends: the window goes on answering, the
// storage sample and the low-disk alert's date being written off its thread, and both are in the
// file once the lock is free. Written on the window's thread, the sample held it for as long as
// the lock was kept (up to the wait's bound, 5 s), and was then lost.
TEST_F(AppModelRoads, AScansEndNeverKeepsTheWindowWaitingForTheSettingsLock)
{
    const QString path = FileDefaultsStore::standardPath();
    const auto file = std::make_shared<FileDefaultsStore>(path);
    const Preferences settings(file, home());
    ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
    ASSERT_TRUE(settings.setLowDiskAlertsEnabled(true));
    AppModel::Services s = services();
    s.preferences = settings;
    s.notifier = std::make_shared<Notifier>(desktop, settings);
    testkit::StagedModel& model = makeModel(s);

    std::optional<testkit::ForeignLock> held;
    held.emplace(LockedFile(path).lockPath());
    ASSERT_TRUE(held->ok());
    // The event loop's longest wait, probed every few milliseconds from before the scan ends
    // until both are written.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    probe.start();
    QTimer::singleShot(1500, [&] { held.reset(); });
    scan.open(sampleReport(1'000'000'000ULL)); // below the alert's threshold
    ASSERT_TRUE(await(model.startScan()));
    EXPECT_EQ(model.phase(), AppModel::Phase::done());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !held && StorageTrend(file).samples().size() == 1 && file->date(Notifier::lastLowDiskAlertKey); },
        10000));
    probe.stop();
    EXPECT_LT(longest, 500) << "milliseconds the window waited";
    EXPECT_EQ(desktop->posts.size(), 1);
}

// Changes of the settings are made one after another in the order asked for, and a quit ends
// only once every one asked for by then has been made (its threads joined): nothing that could
// be written is lost. Another program's lock is then tried once, not waited for.
TEST_F(AppModelRoads, AQuitMakesEveryChangeOfTheSettingsAskedForAndWaitsForNoLock)
{
    const QString path = FileDefaultsStore::standardPath();
    const auto file = std::make_shared<FileDefaultsStore>(path);
    AppModel::Services s = services();
    s.preferences = Preferences(file, home());
    ASSERT_TRUE(s.preferences.setHasCompletedOnboarding(true));
    {
        testkit::StagedModel& model = makeModel(s);
        QList<bool> answers;
        for (quint64 bytes = 1; bytes <= 20; ++bytes)
            model.writeSettings(
                &model, [bytes](const Preferences& preferences) { return preferences.setLowDiskThreshold(bytes); },
                [&answers](bool stored) { answers.append(stored); });
        ASSERT_TRUE(await(model.prepareForQuit()));
        EXPECT_EQ(answers, QList<bool>(20, true));
        EXPECT_EQ(s.preferences.lowDiskThreshold(), 20u);
    }
    {
        testkit::StagedModel& model = makeModel(s);
        const testkit::ForeignLock held(LockedFile(path).lockPath());
        ASSERT_TRUE(held.ok());
        bool taken = true;
        model.writeSettings(
            &model, [](const Preferences& preferences) { return preferences.setAutoCleanEnabled(true); },
            [&taken](bool stored) { taken = stored; });
        QElapsedTimer quitting;
        quitting.start();
        ASSERT_TRUE(await(model.prepareForQuit()));
        EXPECT_LT(quitting.elapsed(), 3000) << "milliseconds the quit waited for the lock";
        EXPECT_FALSE(taken);
        EXPECT_FALSE(s.preferences.autoCleanEnabled());
    }
}

TEST_F(AppModelRoads, TheDemoOperationReturnsTheSampleAndNeverReportsAModule)
{
    AppModel::Services s = services();
    s.scanOperation = {};
    s = PlenwickApp::servicesFor(LaunchOptions::parse({QStringLiteral("plenwick"), QStringLiteral("--demo-data")}, {}),
                                 s);
    testkit::StagedModel& model = makeModel(s);
    QSignalSpy phases(&model, &AppModel::phaseChanged);
    ASSERT_TRUE(await(model.startScan()));
    EXPECT_EQ(model.report(), DemoReport::report());
    EXPECT_EQ(phases.count(), 2); // scanning, then done: no module hop in between
    EXPECT_FALSE(defaults->object(StorageTrend::storageKey).has_value());
}

// The walks and tools of a scan take the processors only when the interface leaves them.
TEST_F(AppModelRoads, AScanRunsAtTheEnginesPriorityAndTheInterfaceKeepsItsOwn)
{
    const int interfaceNice = ThreadPriority::currentNice();
    std::atomic<int> scanNice{-100};
    AppModel::Services s = services();
    s.scanOperation = [&](const ScanContext&, const AppModel::ModuleFinished&) {
        scanNice = ThreadPriority::currentNice();
        return sampleReport();
    };
    testkit::StagedModel& model = makeModel(s);
    ASSERT_TRUE(await(model.startScan()));
    EXPECT_EQ(scanNice.load(), std::max(interfaceNice, ThreadPriority::engineNice()));
    EXPECT_EQ(ThreadPriority::currentNice(), interfaceNice);
    EXPECT_EQ(model.report(), sampleReport());
}

// --- Notification discipline ---------------------------------------------------------------------

TEST_F(AppModelRoads, EqualAssignmentsAreSilentButReportsAndCountersAlwaysNotify)
{
    testkit::StagedModel& model = makeModel();
    struct Assignment {
        const char* name;
        std::function<void()> assign;
        QSignalSpy* spy;
        int expected;
    };
    QSignalSpy route(&model, &AppModel::routeChanged);
    QSignalSpy query(&model, &AppModel::searchQueryChanged);
    QSignalSpy selection(&model, &AppModel::selectionChanged);
    QSignalSpy phase(&model, &AppModel::phaseChanged);
    QSignalSpy cleanPhase(&model, &AppModel::cleanPhaseChanged);
    QSignalSpy onboarding(&model, &AppModel::showOnboardingChanged);
    QSignalSpy busy(&model, &AppModel::auxiliaryBusyChanged);
    QSignalSpy filter(&model, &AppModel::pendingCleanupFilterChanged);
    QSignalSpy cancelled(&model, &AppModel::scanWasCancelledChanged);
    QSignalSpy saveFailed(&model, &AppModel::historySaveFailedChanged);
    QSignalSpy report(&model, &AppModel::reportChanged);
    QSignalSpy focus(&model, &AppModel::searchFocusRequestChanged);
    QSignalSpy refresh(&model, &AppModel::duplicateRefreshRequestChanged);
    QSignalSpy canScan(&model, &AppModel::canScanChanged);
    const Assignment assignments[] = {
        {"route", [&] { model.setRoute(Route::overview); }, &route, 0},
        {"search query", [&] { model.setSearchQuery(QString()); }, &query, 0},
        {"selection", [&] { model.setSelection({}); }, &selection, 0},
        {"phase", [&] { model.setPhase(AppModel::Phase::idle()); }, &phase, 0},
        {"clean phase", [&] { model.setCleanPhase(AppModel::CleanPhase::none()); }, &cleanPhase, 0},
        {"onboarding", [&] { model.setShowOnboarding(false); }, &onboarding, 0},
        {"auxiliary busy", [&] { model.setAuxiliaryBusy(false); }, &busy, 0},
        {"pending filter", [&] { model.setPendingCleanupFilter(std::nullopt); }, &filter, 0},
        {"scan was cancelled", [&] { model.setScanWasCancelled(false); }, &cancelled, 0},
        {"history save failed", [&] { model.setHistorySaveFailed(false); }, &saveFailed, 0},
        {"report", [&] { model.setReport(std::nullopt); }, &report, 1},
        {"search focus", [&] { model.setSearchFocusRequest(model.searchFocusRequest()); }, &focus, 1},
        {"duplicate refresh", [&] { model.setDuplicateRefreshRequest(model.duplicateRefreshRequest()); }, &refresh, 1},
    };
    for (const Assignment& a : assignments) {
        SCOPED_TRACE(a.name);
        a.assign();
        a.assign();
        EXPECT_EQ(a.spy->count(), 2 * a.expected);
    }
    EXPECT_EQ(canScan.count(), 0);
    model.setRoute(Route::history);
    model.setAuxiliaryBusy(true);
    EXPECT_EQ(route.count(), 1);
    EXPECT_EQ(busy.count(), 1);
    EXPECT_EQ(canScan.count(), 1);
    EXPECT_FALSE(model.canScan());
}

// --- Schedule hooks ---------------------------------------------------------------------------------

TEST_F(AppModelRoads, CanRunIsAnsweredOnTheModelsThreadAndClaimsTheEngine)
{
    testkit::StagedModel& model = makeModel();
    model.refreshSchedule();
    EXPECT_EQ(schedule->starts, 1);

    model.setShowOnboarding(true);
    EXPECT_FALSE(schedule->canRunFromAnotherThread());
    EXPECT_FALSE(model.backgroundBusy());

    model.setShowOnboarding(false);
    model.setAuxiliaryBusy(true);
    EXPECT_FALSE(schedule->canRunFromAnotherThread());
    model.setAuxiliaryBusy(false);

    QSignalSpy scanning(&model, &AppModel::isScanningChanged);
    EXPECT_TRUE(schedule->canRunFromAnotherThread());
    EXPECT_TRUE(model.backgroundBusy());
    EXPECT_TRUE(model.isScanning());
    EXPECT_FALSE(model.canScan());
    EXPECT_EQ(scanning.count(), 1);
    // The engine is held: a second run, a scan or a clean request must wait.
    EXPECT_FALSE(schedule->canRunFromAnotherThread());
    EXPECT_TRUE(model.startScan().isFinished());
    EXPECT_EQ(scan.started(), 0u);

    model.cancelScan();
    EXPECT_EQ(schedule->cancels, 1);
}

TEST_F(AppModelRoads, CanRunAnswersFalseOnceTheModelIsGone)
{
    makeModel().refreshSchedule();
    model.reset();
    EXPECT_FALSE(schedule->canRunFromAnotherThread());
}

struct OutcomeCase {
    const char* name;
    bool cancelled;
    bool failed;
    bool otherWorkUnderWay;
    bool adopted;
};

TEST_F(AppModelRoads, AScheduledOutcomeIsAdoptedOnlyWhenCompleteAndTheModelIsFree)
{
    const OutcomeCase cases[] = {
        {"adopted", false, false, false, true},
        {"cancelled", true, false, false, false},
        // A run that broke off is no cancellation: the report stays and the failure is kept.
        {"failed", false, true, false, false},
        {"dropped while the duplicates screen works", false, false, true, false},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->posts.clear();
        preferences->setNotifyThreshold(1);
        testkit::StagedModel& model = makeModel();
        const ScanReport shown = reportOf({finding(QStringLiteral("go.cache"), ModuleID::go, Classification::safe, 5)});
        model.setReport(shown);
        model.setPhase(AppModel::Phase::done());
        model.refreshSchedule();
        ASSERT_TRUE(schedule->canRunFromAnotherThread());
        if (c.otherWorkUnderWay)
            model.setAuxiliaryBusy(true);

        Scheduler::Outcome outcome;
        outcome.report = sampleReport();
        outcome.wasCancelled = c.cancelled;
        outcome.failed = c.failed;
        if (c.failed)
            outcome.report = ScanReport();
        std::thread finisher([&] { schedule->finish(outcome); });
        finisher.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.backgroundBusy(); }, 5000));
        QTest::qWait(10);

        EXPECT_EQ(model.scanWasCancelled(), c.cancelled);
        EXPECT_EQ(model.scheduledRunFailed(), c.failed);
        EXPECT_EQ(model.report(), c.adopted ? outcome.report : shown);
        EXPECT_EQ(model.phase(), AppModel::Phase::done());
        model.awaitScreenWork(); // the sample is written off the GUI thread
        EXPECT_EQ(StorageTrend(defaults).samples().size(), c.adopted ? 1 : 0);
        // The found notification: the sample's reclaimable total is over the threshold of 1 byte.
        EXPECT_EQ(desktop->posts.size(), c.adopted ? 1 : 0);
        if (c.adopted) {
            EXPECT_EQ(model.selection(),
                      (QSet<QString>{QStringLiteral("node.npm"), QStringLiteral("xcode.derivedData")}));
        }
        defaults->remove(StorageTrend::storageKey);
    }
}

// An automatic clean that was held back tells the user once per reason, not at every run, and
// again only after a run could clean in between.
TEST_F(AppModelRoads, AnAutomaticCleanHeldBackIsToldOncePerReasonUntilItCanRunAgain)
{
    preferences->setAutoCleanEnabled(true);
    testkit::StagedModel& model = makeModel();
    model.refreshSchedule();
    const auto finishRun = [&](const Scheduler::Outcome& outcome) {
        ASSERT_TRUE(schedule->canRunFromAnotherThread());
        std::thread([&] { schedule->finish(outcome); }).join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.backgroundBusy(); }, 5000));
        QTest::qWait(10);
    };
    const Scheduler::HeldBack history{Scheduler::HeldBack::Cause::history, QStringLiteral("/h/history.json")};
    const Scheduler::HeldBack settings{Scheduler::HeldBack::Cause::settings, QStringLiteral("The settings say no.")};
    Scheduler::Outcome outcome;
    outcome.heldBack = history;
    finishRun(outcome);
    finishRun(outcome);
    ASSERT_EQ(desktop->posts.size(), 1);
    EXPECT_EQ(desktop->posts.first().title, QStringLiteral("Automatic clean-up paused"));
    EXPECT_EQ(desktop->posts.first().body, Notifier::heldBackBody(history));
    EXPECT_EQ(model.automaticCleanHeldBack(), history);

    // Another reason is told at once.
    outcome.heldBack = settings;
    finishRun(outcome);
    ASSERT_EQ(desktop->posts.size(), 2);
    EXPECT_EQ(desktop->posts.last().body, QStringLiteral("The settings say no."));
    // And a volume without room for the receipt, once.
    outcome.heldBack = Scheduler::HeldBack{Scheduler::HeldBack::Cause::room, QStringLiteral("/h/history.json")};
    finishRun(outcome);
    finishRun(outcome);
    ASSERT_EQ(desktop->posts.size(), 3);
    EXPECT_EQ(desktop->posts.last().body,
              QStringLiteral(
                  "Nothing was removed: the volume of the history /h/history.json has no room for the receipt of "
                  "this clean-up. The automatic clean-up waits until it has."));
    // And a lock someone else keeps, once: the settings' (which cannot keep the note then), named
    // as every sentence names them, or the history's; each says when the clean runs.
    const struct {
        QString file;
        QString told;
    } locked[] = {
        {defaults->location(),
         QStringLiteral("Nothing was removed: another program keeps "
                        "~/.config/Plenwick/preferences.json locked. The automatic clean-up "
                        "runs once the file is free.")},
        {QStringLiteral("/h/history.json"),
         QStringLiteral("Nothing was removed: another program keeps "
                        "/h/history.json locked. The automatic clean-up runs once "
                        "it is free.")},
    };
    for (const auto& c : locked) {
        outcome.heldBack = Scheduler::HeldBack{Scheduler::HeldBack::Cause::busy, c.file};
        const qsizetype before = desktop->posts.size();
        finishRun(outcome);
        finishRun(outcome);
        ASSERT_EQ(desktop->posts.size(), before + 1);
        EXPECT_EQ(desktop->posts.last().body, c.told);
    }

    // A run that gets past the history clears it; the next hold-back is told anew.
    outcome.heldBack.reset();
    finishRun(outcome);
    EXPECT_EQ(model.automaticCleanHeldBack(), std::nullopt);
    model.awaitScreenWork(); // what the notifier keeps is written off the GUI thread
    EXPECT_FALSE(defaults->object(Notifier::heldBackAlertKey).has_value());
    outcome.heldBack = history;
    finishRun(outcome);
    EXPECT_EQ(desktop->posts.size(), 6);
}

// A scheduled run's clean held back by someone else's lock on the settings names the file as
// every sentence names it and the changes not saved to it, and runs once the file is free: the
// scheduler is asked for a run as soon as the lock goes, not at its next interval.
TEST_F(AppModelRoads, AnAutomaticCleanHeldBackByTheSettingsLockNamesWhatIsNotSavedAndRunsOnceItIsFree)
{
    const QString path = FileDefaultsStore::standardPath();
    const Preferences settings(std::make_shared<FileDefaultsStore>(path), home());
    ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
    ASSERT_TRUE(settings.setScheduledScansEnabled(true));
    ASSERT_TRUE(settings.setAutoCleanEnabled(true));
    AppModel::Services s = services();
    s.preferences = settings;
    s.notifier = std::make_shared<Notifier>(desktop, settings);
    testkit::StagedModel& model = makeModel(s);
    model.refreshSchedule();
    const QString keep = environment->home.dir(QStringLiteral("Keep"));
    std::optional<testkit::ForeignLock> held;
    held.emplace(LockedFile(path).lockPath());
    ASSERT_TRUE(held->ok());
    const testkit::ShortLockWait wait(std::chrono::milliseconds(200));
    model.settingsChanges().ask(nullptr,
                                {QStringLiteral("Protect ~/Keep"), Preferences::protectedPathsKey, keep, true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.settingsChanges().standing().isEmpty(); }, 10000));

    ASSERT_TRUE(schedule->canRunFromAnotherThread());
    Scheduler::Outcome outcome;
    outcome.heldBack = Scheduler::HeldBack{Scheduler::HeldBack::Cause::busy, path};
    std::thread([&] { schedule->finish(outcome); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.backgroundBusy(); }, 5000));
    const QString told = QStringLiteral("Nothing was removed: another program keeps "
                                        "~/.config/Plenwick/preferences.json locked. Not saved to it: Protect ~/Keep. "
                                        "The automatic clean-up runs once the file is free.");
    ASSERT_EQ(desktop->posts.size(), 1);
    EXPECT_EQ(desktop->posts.first().body, told);
    QTest::qWait(100);
    EXPECT_EQ(schedule->soonRuns.load(), 0) << "not while the lock is kept";

    held.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return schedule->soonRuns.load() > 0; }, 20000)) << "once it is free";
}

// A finding the clean-up would refuse because the user protected its folder is published as
// protected, by a scan of the model and by a scheduled run alike: never selected, never counted.
TEST_F(AppModelRoads, WhatTheUsersProtectedPathsKeepIsPublishedAsProtected)
{
    preferences->setProtectedPaths({QStringLiteral("~/Library/Caches/kept")});
    const auto deleting = [&](const QString& id, const QString& relative) {
        return finding(id, ModuleID::system, Classification::safe, 100,
                       RemovalStrategy::deletePaths({environment->home.abs(relative)}));
    };
    const ScanReport scanned =
        reportOf({deleting(QStringLiteral("system.kept"), QStringLiteral("Library/Caches/kept/x")),
                  deleting(QStringLiteral("system.free"), QStringLiteral("Library/Caches/free"))});
    const auto expectProtected = [](const AppModel& model) {
        ASSERT_TRUE(model.report());
        const QList<CleanupItem> items = model.report()->allItems();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0].classification, Classification::protected_);
        EXPECT_EQ(items[1].classification, Classification::safe);
        EXPECT_EQ(model.selection(), QSet<QString>{QStringLiteral("system.free")});
        EXPECT_EQ(model.report()->reclaimableBytes(), 100u);
    };

    testkit::StagedModel& model = makeModel();
    scan.open(scanned);
    ASSERT_TRUE(await(model.startScan()));
    expectProtected(model);

    model.setReport(std::nullopt);
    model.refreshSchedule();
    ASSERT_TRUE(schedule->canRunFromAnotherThread());
    Scheduler::Outcome outcome;
    outcome.report = scanned;
    std::thread([&] { schedule->finish(outcome); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.backgroundBusy(); }, 5000));
    expectProtected(model);
}

// --- Selection ---------------------------------------------------------------------------------

TEST_F(AppModelRoads, SelectionTotalsGroupsAndOrder)
{
    testkit::StagedModel& model = makeModel();
    const auto command = RemovalStrategy::runCommand(QStringLiteral("/usr/bin/docker"), {QStringLiteral("prune")});
    model.setReport(reportOf({
        finding(QStringLiteral("node.a"), ModuleID::node, Classification::safe, 100),
        finding(QStringLiteral("node.b"), ModuleID::node, Classification::review, 400),
        finding(QStringLiteral("docker.c"), ModuleID::docker, Classification::review, 300, command),
        finding(QStringLiteral("go.d"), ModuleID::go, Classification::safe, 100),
        finding(QStringLiteral("go.e"), ModuleID::go, Classification::protected_, 999),
    }));
    // Equal sizes keep report order.
    QStringList safe;
    for (const CleanupItem& item : model.items(Classification::safe))
        safe.append(item.id);
    EXPECT_EQ(safe, (QStringList{QStringLiteral("node.a"), QStringLiteral("go.d")}));

    model.setSelection({QStringLiteral("node.a"), QStringLiteral("node.b"), QStringLiteral("docker.c"),
                        QStringLiteral("go.d"), QStringLiteral("gone.x")});
    EXPECT_EQ(model.selectedItems().size(), 4);
    EXPECT_EQ(model.selectedBytes(), 900u);
    EXPECT_EQ(model.selectedTrashBytes(), 400u);     // the review finding removed by deleting paths
    EXPECT_EQ(model.selectedPermanentBytes(), 500u); // safe findings and the review command
    const auto groups = model.selectionByModule();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].module, ModuleID::node);
    EXPECT_EQ(groups[0].items[0].id, QStringLiteral("node.b"));
    EXPECT_EQ(groups[1].module, ModuleID::docker);
    EXPECT_EQ(groups[2].module, ModuleID::go);

    model.toggle(model.report()->allItems().at(4)); // protected: ignored
    EXPECT_FALSE(model.selection().contains(QStringLiteral("go.e")));
    model.toggle(model.report()->allItems().at(0));
    EXPECT_FALSE(model.selection().contains(QStringLiteral("node.a")));

    model.setSelection({QStringLiteral("gone.x")});
    model.requestClean();
    EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::none());
    model.setSelection({QStringLiteral("node.a")});
    model.setAuxiliaryBusy(true);
    model.requestClean();
    EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::none());
    model.setAuxiliaryBusy(false);
    model.requestClean();
    EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::confirming());
    EXPECT_FALSE(model.canScan());

    // A safe command finding whose tool cannot run here is neither chosen for the user nor by
    // the user.
    ScanReport withoutTool = *model.report();
    for (ModuleResult& module : withoutTool.modules) {
        for (CleanupItem& item : module.items) {
            if (item.id == QStringLiteral("node.a"))
                item.toolUnavailable = QStringLiteral("Could not find npm on this computer.");
        }
    }
    model.setReport(withoutTool);
    model.selectAllSafe();
    EXPECT_EQ(model.selection(), QSet<QString>{QStringLiteral("go.d")});
    model.toggle(model.report()->allItems().at(0));
    EXPECT_EQ(model.selection(), QSet<QString>{QStringLiteral("go.d")});

    model.setReport(std::nullopt);
    model.selectAllSafe();
    EXPECT_TRUE(model.selection().isEmpty());
}

// What the user confirms is never more than can go: a finding held back (its tool cannot run
// here) or protected is never taken into the selection by any road, and one a selection already
// names (chosen before a rescan held it back) is left out of every total, group and the
// confirmation's list alike.
TEST_F(AppModelRoads, AFindingThatCannotGoIsNeverSelectedNorCounted)
{
    testkit::StagedModel& model = makeModel();
    const auto uv =
        RemovalStrategy::runCommand(QStringLiteral("uv"), {QStringLiteral("cache"), QStringLiteral("clean")});
    CleanupItem heldBack = finding(QStringLiteral("python.uv"), ModuleID::python, Classification::safe, 4'000, uv);
    heldBack.toolUnavailable = QStringLiteral("Could not find uv on this computer.");
    CleanupItem heldBackReview =
        finding(QStringLiteral("node.pnpm"), ModuleID::node, Classification::review, 2'000,
                RemovalStrategy::runCommand(QStringLiteral("pnpm"),
                                            {QStringLiteral("store"), QStringLiteral("prune")}));
    heldBackReview.toolUnavailable = QStringLiteral("Could not find pnpm on this computer.");
    model.setReport(reportOf({
        finding(QStringLiteral("python.pip"), ModuleID::python, Classification::safe, 300),
        heldBack,
        heldBackReview,
        finding(QStringLiteral("go.mod"), ModuleID::go, Classification::protected_, 9'000),
    }));
    const auto item = [&](const QString& id) {
        for (const CleanupItem& candidate : model.report()->allItems())
            if (candidate.id == id)
                return candidate;
        ADD_FAILURE() << id.toStdString();
        return CleanupItem();
    };

    struct Case {
        const char* road;
        std::function<void()> act;
        QSet<QString> selection;
    };
    const QString pip = QStringLiteral("python.pip");
    const Case cases[] = {
        {"select safe only", [&] { model.selectAllSafe(); }, {pip}},
        {"ticking the held-back safe finding", [&] { model.toggle(item(QStringLiteral("python.uv"))); }, {pip}},
        {"ticking the held-back finding to review", [&] { model.toggle(item(QStringLiteral("node.pnpm"))); }, {pip}},
        {"ticking the protected finding", [&] { model.toggle(item(QStringLiteral("go.mod"))); }, {pip}},
        {"adding the held-back finding from another screen",
         [&] { model.addToCleanup(QStringLiteral("python.uv")); },
         {pip}},
        {"adding the protected finding from another screen",
         [&] { model.addToCleanup(QStringLiteral("go.mod")); },
         {pip}},
        {"ticking the finding that can go off", [&] { model.toggle(item(pip)); }, {}},
        {"and on again", [&] { model.toggle(item(pip)); }, {pip}},
    };
    model.selectNone();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        c.act();
        EXPECT_EQ(model.selection(), c.selection);
    }

    // A selection that names them anyway (restored, or made before a rescan held them back).
    model.setSelection({pip, QStringLiteral("python.uv"), QStringLiteral("node.pnpm"), QStringLiteral("go.mod")});
    ASSERT_EQ(model.selectedItems().size(), 1);
    EXPECT_EQ(model.selectedItems().first().id, pip);
    EXPECT_EQ(model.selectedBytes(), 300u);
    EXPECT_EQ(model.selectedPermanentBytes(), 300u);
    EXPECT_EQ(model.selectedTrashBytes(), 0u);
    const auto groups = model.selectionByModule();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().module, ModuleID::python);
    EXPECT_EQ(groups.first().items.size(), 1);
    model.requestClean();
    EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::confirming());
    model.dismissCleanSheet();

    // Nothing but what cannot go: no clean-up to confirm.
    model.setSelection({QStringLiteral("python.uv"), QStringLiteral("go.mod")});
    EXPECT_TRUE(model.selectedItems().isEmpty());
    model.requestClean();
    EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::none());
}

// --- Who writes the state ----------------------------------------------------------------------

// Whether code holding a `Model` (a screen: no friend of the state) can write the state directly,
// one setter at a time.
template <typename Model>
constexpr bool kWritesRoute = requires(Model& m)
{
    m.setRoute(Route::cleanup);
};
template <typename Model>
constexpr bool kWritesSearch = requires(Model& m)
{
    m.setSearchQuery(QString());
};
template <typename Model>
constexpr bool kWritesSelection = requires(Model& m)
{
    m.setSelection(QSet<QString>());
};
template <typename Model>
constexpr bool kWritesCleanPhase = requires(Model& m)
{
    m.setCleanPhase(AppModel::CleanPhase::none());
};
template <typename Model>
constexpr bool kWritesReport = requires(Model& m)
{
    m.setReport(std::optional<ScanReport>());
};
// Each of those, in that order.
template <typename Model>
constexpr std::array<bool, 5> kWrites = {kWritesRoute<Model>, kWritesSearch<Model>, kWritesSelection<Model>,
                                         kWritesCleanPhase<Model>, kWritesReport<Model>};

// A screen holds the state or the model and writes only through the model's intents; a test
// stages its own model.
static_assert(kWrites<AppState> == std::array<bool, 5>{false, false, false, false, false});
static_assert(kWrites<AppModel> == std::array<bool, 5>{false, false, false, false, false});
static_assert(kWrites<testkit::StagedModel> == std::array<bool, 5>{true, true, true, true, true});

TEST_F(AppModelRoads, NavigationRequests)
{
    testkit::StagedModel& model = makeModel();
    model.focusSearch();
    EXPECT_EQ(model.route(), Route::cleanup);
    model.setRoute(Route::projects);
    model.focusSearch();
    EXPECT_EQ(model.route(), Route::projects);
    EXPECT_EQ(model.searchFocusRequest(), 2);

    model.setRoute(Route::duplicates);
    model.setAuxiliaryBusy(true);
    EXPECT_TRUE(model.rescanCurrentView().isFinished());
    EXPECT_EQ(model.duplicateRefreshRequest(), 1);
    model.setRoute(Route::overview);
    model.rescanCurrentView();
    EXPECT_EQ(scan.started(), 0u);
}

} // namespace
} // namespace plenwick
