// The clean road with the real cleaner on a fixture home, and the quit road.
#include "AppModel.h"

#include "Cleaning/HistoryCodec.h"
#include "Cleaning/HistoryStore.h"
#include "Cleaning/TreeDeleter.h"
#include "Platform/InstanceLock.h"
#include "Platform/LockedFile.h"
#include "ScheduledRuns.h"
#include "Screens/CleanFlow/CleanFlowLogic.h"
#include "Support/AppFixture.h"
#include "Support/QtValues.h"
#include "Support/SettingsShapes.h"
#include "Sizing/PathIdentities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace plenwick {

namespace {

using testkit::diskWithFree;
using testkit::finding;
using testkit::reportOf;
using CleanKind = AppModel::CleanPhase::Kind;

// The file system's deleter, held at a latch on every removal until the test opens it.
class GatedDeleter final : public TreeDeleter {
public:
    void remove(const QString& home, const QString& path, const PathIdentity& identity) const override
    {
        {
            std::unique_lock<std::mutex> locker(m_lock);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(locker, [&] { return m_open; });
        }
        TreeDeleter::standard()->remove(home, path, identity);
    }
    void open()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    int entered() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_entered;
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    mutable int m_entered = 0;
    bool m_open = false;
};

// The file system's deleter, which pauses a long deletion part-way until the clean-up is told to
// stop (or five seconds pass), then goes on as it is told.
class PausingDeleter final : public TreeDeleter {
public:
    void remove(const QString& home, const QString& path, const PathIdentity& identity) const override
    {
        TreeDeleter::standard()->remove(home, path, identity);
    }
    void removeWatched(const QString& home, const QString& path, const PathIdentity& identity, const Watch& watch,
                       Tally& tally) const override
    {
        Watch paused = watch;
        int asked = 0;
        paused.isCancelled = [&, stop = watch.isCancelled] {
            if (++asked == 200) {
                m_paused = true;
                for (int i = 0; i < 1000 && !stop(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return stop();
        };
        TreeDeleter::standard()->removeWatched(home, path, identity, paused, tally);
    }
    bool paused() const { return m_paused; }

private:
    mutable std::atomic<bool> m_paused = false;
};

class CleanRoad : public testkit::AppFixture {
protected:
    // A safe finding deleting one cache folder of the fixture home, with a file in it.
    CleanupItem cacheFinding(const QString& name, quint64 bytes = 4096)
    {
        const QString folder = environment->home.dir(QStringLiteral("Library/Caches/") + name);
        environment->home.file(QStringLiteral("Library/Caches/") + name + QStringLiteral("/blob"), 4096);
        DirectoryMeasurement measurement;
        measurement.allocatedBytes = bytes;
        return withPathIdentities(CleanupItem(QStringLiteral("tools.") + name, ModuleID::tools, name, QString(),
                                              measurement, Classification::safe, Explanation(),
                                              RemovalStrategy::deletePaths({folder})));
    }

    // A model showing `items` (all selected) with the confirm sheet open.
    testkit::StagedModel& confirming(const QList<CleanupItem>& items, const std::optional<DiskInfo>& disk,
                                     std::shared_ptr<const Cleaner> cleaner = nullptr)
    {
        auto s = services();
        s.cleaner = std::move(cleaner);
        testkit::StagedModel& model = makeModel(s);
        model.setReport(reportOf(items, disk));
        model.setPhase(AppModel::Phase::done());
        QSet<QString> ids;
        for (const CleanupItem& item : items)
            ids.insert(item.id);
        model.setSelection(ids);
        model.requestClean();
        EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::confirming());
        return model;
    }

    QList<Receipt> history() const { return HistoryStore(model->historyDirectory()).loadChecked(); }

    // A safe finding deleting a cache folder of `count` files.
    CleanupItem largeCacheFinding(const QString& name, int count)
    {
        for (int i = 0; i < count; ++i)
            environment->home.file(QStringLiteral("Library/Caches/%1/part-%2/file-%3").arg(name).arg(i / 100).arg(i),
                                   100);
        return withPathIdentities(CleanupItem(QStringLiteral("tools.") + name, ModuleID::tools, name, QString(),
                                              DirectoryMeasurement(), Classification::safe, Explanation(),
                                              RemovalStrategy::deletePaths(
                                                  {environment->home.abs(QStringLiteral("Library/Caches/") + name)})));
    }
};

TEST_F(CleanRoad, RemovesRecordsRescansAndRestartsTheSchedule)
{
    const CleanupItem first = cacheFinding(QStringLiteral("alpha"));
    const CleanupItem second = cacheFinding(QStringLiteral("beta"));
    testkit::StagedModel& model = confirming({first, second}, diskWithFree(1000));
    const ScanReport after =
        reportOf({finding(QStringLiteral("go.cache"), ModuleID::go, Classification::safe, 5)}, diskWithFree(9192));
    scan.open(after);
    QList<AppModel::CleanPhase> phases;
    QObject::connect(&model, &AppModel::cleanPhaseChanged, [&] { phases.append(model.cleanPhase()); });

    const QFuture<void> cleaned = model.performClean();
    // The sheet follows at once; the history is checked before the scheduler stops.
    EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::running(CleanProgress{0, 2, QString(), 0}));
    ASSERT_TRUE(await(cleaned));
    EXPECT_EQ(schedule->stops, 1);
    EXPECT_EQ(model.freeBytesBeforeClean(), 1000u);

    ASSERT_EQ(model.cleanPhase().kind, CleanKind::finished);
    const Receipt receipt = model.cleanPhase().receipt;
    ASSERT_EQ(receipt.entries.size(), 2);
    EXPECT_EQ(receipt.entries[0].method, RemovalMethod::deleted);
    EXPECT_FALSE(QFile::exists(first.removal.affectedPaths().value(0)));
    EXPECT_FALSE(QFile::exists(second.removal.affectedPaths().value(0)));
    EXPECT_EQ(history(), QList<Receipt>{receipt});
    EXPECT_FALSE(model.historySaveFailed());
    EXPECT_EQ(model.report(), after);
    EXPECT_EQ(model.selection(), QSet<QString>{QStringLiteral("go.cache")});
    EXPECT_EQ(model.freedOnDisk(receipt), std::optional<quint64>(8192));
    EXPECT_EQ(schedule->starts, 1);
    const bool sawProgress = std::any_of(phases.begin(), phases.end(), [](const AppModel::CleanPhase& p) {
        return p.kind == CleanKind::running && p.progress.currentTitle == QStringLiteral("beta");
    });
    EXPECT_TRUE(sawProgress);

    // Progress that arrives after the end changes nothing.
    testkit::AppModelAccess::progress(model, CleanProgress{1, 2, QStringLiteral("late"), 0});
    EXPECT_EQ(model.cleanPhase().kind, CleanKind::finished);
}

// A folder protected just before the clean-up is confirmed is left alone, also while that change
// is still being written (another program keeps the settings' lock a moment, and the window does
// not wait for it): the clean-up reads what it must leave alone once the change is in the file.
TEST_F(CleanRoad, AFolderProtectedJustBeforeTheConfirmationIsLeftAlone)
{
    const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
    const QString folder = item.removal.affectedPaths().value(0);
    const QString path = FileDefaultsStore::standardPath();
    const Preferences settings(std::make_shared<FileDefaultsStore>(path), home());
    ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
    AppModel::Services s = services();
    s.preferences = settings;
    testkit::StagedModel& model = makeModel(s);
    model.setReport(reportOf({item}, diskWithFree(1000)));
    model.setPhase(AppModel::Phase::done());
    model.setSelection({item.id});
    model.requestClean();
    ASSERT_EQ(model.cleanPhase(), AppModel::CleanPhase::confirming());

    std::optional<testkit::ForeignLock> held;
    held.emplace(LockedFile(path).lockPath());
    ASSERT_TRUE(held->ok());
    model.writeSettings(nullptr,
                        [folder](const Preferences& preferences) { return preferences.addProtectedPath(folder); });
    // Ends with the test, whatever fails before it fires.
    QTimer letGo;
    letGo.setSingleShot(true);
    QObject::connect(&letGo, &QTimer::timeout, [&] { held.reset(); });
    letGo.start(300);
    scan.open(reportOf({}, diskWithFree(1000))); // the scan after the clean-up
    ASSERT_TRUE(await(model.performClean()));
    ASSERT_EQ(model.cleanPhase().kind, CleanKind::finished);
    const Receipt receipt = model.cleanPhase().receipt;
    ASSERT_EQ(receipt.entries.size(), 1);
    EXPECT_EQ(receipt.entries[0].method, RemovalMethod::refused);
    EXPECT_TRUE(receipt.entries[0].note.value_or(QString()).startsWith(QStringLiteral("inside a protected path")))
        << receipt.entries[0].note.value_or(QString()).toStdString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/blob")));
}

// A change the user made that the file did not take (another program kept the settings' lock
// for the whole wait) binds every clean-up after it as the user saw it, however the user was told
// of it (by its screen, by nobody, or while the clean-up waited for it): nothing is removed, the
// finished sheet names the change and the file, and a second clean-up moments later stops as the
// first did. Once the other program lets the lock go, the next clean-up saves the change before it
// reads what it leaves alone, and the folder stays, protected.
TEST_F(CleanRoad, AChangeOfTheSettingsTheFileDidNotTakeStopsEveryCleanUpUntilItIsSaved)
{
    enum class When { whileTheCleanUpWaits, earlierWithNobodyToTell, earlierToldByItsScreen };
    const struct {
        const char* name;
        When when;
        bool screenOpen; // the screen that asked for the change is there to hear the answer
    } cases[] = {
        {"while the clean-up waits", When::whileTheCleanUpWaits, false},
        {"while the clean-up waits, its screen still open", When::whileTheCleanUpWaits, true},
        {"earlier, with nobody to tell it", When::earlierWithNobodyToTell, false},
        {"earlier, told by its screen", When::earlierToldByItsScreen, true},
    };
    const QString path = FileDefaultsStore::standardPath();
    const Preferences settings(std::make_shared<FileDefaultsStore>(path), home());
    ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(300));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(settings.setProtectedPaths({}));
        const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
        const QString folder = item.removal.affectedPaths().value(0);
        AppModel::Services s = services();
        s.preferences = settings;
        testkit::StagedModel& model = makeModel(s);
        model.setReport(reportOf({item}, diskWithFree(1000)));
        model.setPhase(AppModel::Phase::done());
        model.setSelection({item.id});
        model.requestClean();
        ASSERT_EQ(model.cleanPhase(), AppModel::CleanPhase::confirming());

        std::optional<testkit::ForeignLock> held;
        held.emplace(LockedFile(path).lockPath());
        ASSERT_TRUE(held->ok());
        const QString change = QStringLiteral("Protect ~/Library/Caches/alpha");
        const SettingsChanges::Asked asked{change, Preferences::protectedPathsKey, folder, true};
        const auto protect = [folder](const Preferences& preferences) { return preferences.addProtectedPath(folder); };
        std::optional<bool> heard;
        if (c.screenOpen)
            model.writeSettings(
                &model, protect, [&heard](bool stored) { heard = stored; }, asked);
        else
            model.writeSettings(nullptr, protect, {}, asked);
        if (c.when != When::whileTheCleanUpWaits) {
            bool ended = false;
            model.settingsChanges().settle(&model, SettingsChanges::removals,
                                           [&ended](const QList<SettingsChanges::Standing>&) { ended = true; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
        }
        const QString why = QStringLiteral(
            "Not saved to ~/.config/Plenwick/preferences.json: Protect ~/Library/Caches/alpha. Nothing is removed "
            "until the change is saved or you drop it in Settings; Plenwick tries to save it again before each "
            "removal and as soon as the file is free.");
        // The first clean-up, and a second one moments later with the lock still kept.
        for (const int attempt : {1, 2}) {
            SCOPED_TRACE(attempt);
            const int stops = schedule->stops;
            ASSERT_TRUE(await(model.performClean()));
            ASSERT_EQ(model.cleanPhase().kind, CleanKind::finished);
            EXPECT_TRUE(model.cleanPhase().receipt.entries.isEmpty());
            EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/blob")));
            EXPECT_FALSE(QFile::exists(model.historyDirectory() + QStringLiteral("/history.json")));
            EXPECT_EQ(schedule->stops, stops) << "the clean-up never began";
            EXPECT_FALSE(model.historySaveFailed());
            ASSERT_EQ(model.cleanStoppedForSettings(), std::optional<QStringList>(QStringList{change}));
            EXPECT_EQ(model.settingsChanges().stopSentence(*model.cleanStoppedForSettings()), why);
            EXPECT_EQ(SettingsChanges::names(model.settingsChanges().standing()), QStringList{change})
                << "told, it still stands";
            EXPECT_TRUE(settings.protectedPaths().isEmpty());
            if (c.screenOpen)
                EXPECT_EQ(heard, std::optional<bool>(false));
            model.dismissCleanSheet();
            model.requestClean();
        }

        // The lock let go, the change is saved first, and the folder stays as the user protected it.
        held.reset();
        scan.open(reportOf({}, diskWithFree(1000))); // the scan after the clean-up
        ASSERT_TRUE(await(model.performClean()));
        ASSERT_EQ(model.cleanPhase().kind, CleanKind::finished);
        EXPECT_EQ(model.cleanStoppedForSettings(), std::nullopt);
        EXPECT_EQ(settings.protectedPaths(), QSet<QString>{folder});
        EXPECT_TRUE(model.settingsChanges().standing().isEmpty());
        ASSERT_EQ(model.cleanPhase().receipt.entries.size(), 1);
        EXPECT_EQ(model.cleanPhase().receipt.entries[0].method, RemovalMethod::refused);
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/blob")));
        QFile::remove(model.historyDirectory() + QStringLiteral("/history.json"));
    }
}

// Changes that would let more go, not saved, bind nothing: the file's stricter setting stands. A
// protection taken away that the file did not take leaves the folder protected, and the clean-up
// goes by the file; a change of the same path made since overtakes the one before it.
TEST_F(CleanRoad, AChangeThatWouldLetMoreGoStopsNothingAndTheFileKeepsProtecting)
{
    const QString path = FileDefaultsStore::standardPath();
    const Preferences settings(std::make_shared<FileDefaultsStore>(path), home());
    ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(300));
    const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
    const QString folder = item.removal.affectedPaths().value(0);
    ASSERT_TRUE(settings.setProtectedPaths({folder}));
    AppModel::Services s = services();
    s.preferences = settings;
    testkit::StagedModel& model = makeModel(s);
    std::optional<testkit::ForeignLock> held;
    held.emplace(LockedFile(path).lockPath());
    ASSERT_TRUE(held->ok());
    const QString protect = QStringLiteral("Protect ~/Library/Caches/alpha");
    const QString release = QStringLiteral("Stop protecting ~/Library/Caches/alpha");
    model.writeSettings(nullptr,
                        [folder](const Preferences& preferences) { return preferences.addProtectedPath(folder); }, {},
                        {protect, Preferences::protectedPathsKey, folder, true});
    model.writeSettings(nullptr,
                        [folder](const Preferences& preferences) { return preferences.removeProtectedPath(folder); },
                        {}, {release, Preferences::protectedPathsKey, folder, false});
    bool ended = false;
    model.settingsChanges().settle(&model, SettingsChanges::removals,
                                   [&ended](const QList<SettingsChanges::Standing>&) { ended = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
    EXPECT_EQ(SettingsChanges::names(model.settingsChanges().standing()), QStringList{release})
        << "the later change of the same path overtakes the earlier";
    EXPECT_TRUE(model.settingsChanges().binding(SettingsChanges::removals).isEmpty());

    model.setReport(reportOf({item}, diskWithFree(1000)));
    model.setPhase(AppModel::Phase::done());
    model.setSelection({item.id});
    model.requestClean();
    scan.open(reportOf({}, diskWithFree(1000)));
    ASSERT_TRUE(await(model.performClean()));
    held.reset();
    EXPECT_EQ(model.cleanStoppedForSettings(), std::nullopt);
    ASSERT_EQ(model.cleanPhase().receipt.entries.size(), 1);
    EXPECT_EQ(model.cleanPhase().receipt.entries[0].method, RemovalMethod::refused);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/blob")));
    EXPECT_EQ(settings.protectedPaths(), QSet<QString>{folder});
}

// A scheduled run reads the settings only once what the window asked for as its scan ended is in
// the file: a folder protected then is left alone, and a protection the file did not take holds
// the automatic clean back, saying which (the notification and Settings), rather than have it
// remove what the user saw protected; so does the next run, told or not, while the change stands.
TEST_F(CleanRoad, AScheduledRunReadsTheSettingsOnceTheChangesTheWindowAskedForAreIn)
{
    const struct {
        const char* name;
        bool stored;
    } cases[] = {{"stored late", true}, {"not saved", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The program of the case before has ended.
        model.reset();
        const QString path = FileDefaultsStore::standardPath();
        QFile::remove(path);
        const Preferences settings(std::make_shared<FileDefaultsStore>(path), home());
        ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
        ASSERT_TRUE(settings.setScheduledScansEnabled(true));
        ASSERT_TRUE(settings.setAutoCleanEnabled(true));
        const CleanupItem item = cacheFinding(QStringLiteral("pip"));
        const QString folder = item.removal.affectedPaths().value(0);

        auto scheduler = std::make_shared<Scheduler>(settings);
        scheduler->home = home();
        scheduler->historyDirectory = HistoryStore::defaultDirectory(home());
        scheduler->sleep = [](double) {};
        scheduler->makeActivity = {};
        AppModel::Services s = services();
        s.preferences = settings;
        s.scheduler = std::make_shared<SchedulerRuns<Scheduler>>(scheduler);
        testkit::StagedModel& model = makeModel(s);
        // As the scan ends, the user protects the folder; the file takes the change a moment later
        // (or refuses it), as when another program keeps its lock a while.
        std::atomic<bool> asked = false;
        std::atomic<int> scans = 0;
        QPointer<AppModel> window(&model);
        scheduler->scan = [&, folder](const ScanContext&, const QSet<ModuleID>&) {
            if (scans++ > 0)
                return reportOf({});
            QMetaObject::invokeMethod(
                window.data(),
                [&, folder] {
                    window->writeSettings(nullptr,
                                          [folder, stored = c.stored](const Preferences& preferences) {
                                              std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                                              // Not saved: someone else kept the lock all along.
                                              if (!stored)
                                                  errno = EWOULDBLOCK;
                                              return stored && preferences.addProtectedPath(folder);
                                          },
                                          {},
                                          {QStringLiteral("Protect ~/Library/Caches/pip"),
                                           Preferences::protectedPathsKey, folder, true});
                    asked = true;
                },
                Qt::QueuedConnection);
            while (!asked)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return reportOf({item});
        };
        int busyChanges = 0;
        QObject::connect(&model, &AppModel::backgroundBusyChanged, &model, [&] { ++busyChanges; });
        model.refreshSchedule();
        ASSERT_TRUE(QTest::qWaitFor([&] { return busyChanges >= 2; }, 30000)) << "the run ended";
        EXPECT_TRUE(scheduler->waitForThreads(std::chrono::seconds(20)));
        InstanceLock::release();

        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/blob")));
        const QString historyFile = HistoryStore::defaultDirectory(home()) + QStringLiteral("/history.json");
        if (c.stored) {
            const QList<Receipt> receipts = HistoryStore::ofHome(home()).loadChecked();
            ASSERT_EQ(receipts.size(), 1);
            ASSERT_EQ(receipts.first().entries.size(), 1);
            EXPECT_EQ(receipts.first().entries.first().method, RemovalMethod::refused);
            EXPECT_EQ(model.automaticCleanHeldBack(), std::nullopt);
        } else {
            EXPECT_FALSE(QFile::exists(historyFile));
            const QString why = QStringLiteral(
                "No items were removed: a change to your settings was not saved. Not saved to "
                "~/.config/Plenwick/preferences.json: Protect ~/Library/Caches/pip. Nothing is removed until the "
                "change is saved or you drop it in Settings; Plenwick tries to save it again before each removal and "
                "as soon as the file is free.");
            EXPECT_EQ(model.automaticCleanHeldBack(), (Scheduler::HeldBack{Scheduler::HeldBack::Cause::settings, why}));
            ASSERT_FALSE(desktop->posts.isEmpty());
            EXPECT_EQ(desktop->posts.last().body, why);
            EXPECT_EQ(SettingsChanges::names(model.settingsChanges().standing()),
                      QStringList{QStringLiteral("Protect ~/Library/Caches/pip")})
                << "told by the notification, it still stands";

            // The next run, overdue again, holds its clean back the same way.
            ASSERT_TRUE(settings.setLastScheduledRun(std::nullopt));
            scans = 0;
            asked = true;
            scheduler->scan = [&](const ScanContext&, const QSet<ModuleID>&) { return reportOf({item}); };
            model.refreshSchedule();
            ASSERT_TRUE(QTest::qWaitFor([&] { return busyChanges >= 4; }, 30000)) << "the second run ended";
            EXPECT_TRUE(scheduler->waitForThreads(std::chrono::seconds(20)));
            InstanceLock::release();
            EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/blob")));
            EXPECT_FALSE(QFile::exists(historyFile));
            EXPECT_EQ(model.automaticCleanHeldBack(), (Scheduler::HeldBack{Scheduler::HeldBack::Cause::settings, why}));
        }
        QFile::remove(historyFile);
    }
}

TEST_F(CleanRoad, AnUnreadableHistoryRemovesNothing)
{
    const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
    const QByteArray damaged("not a history");
    environment->home.write(QStringLiteral(".local/share/Plenwick/history.json"), damaged);
    testkit::StagedModel& model = confirming({item}, diskWithFree(1000));

    ASSERT_TRUE(await(model.performClean()));
    ASSERT_EQ(model.cleanPhase().kind, CleanKind::finished);
    EXPECT_TRUE(model.cleanPhase().receipt.entries.isEmpty());
    EXPECT_FALSE(model.cleanPhase().receipt.id.isNull());
    EXPECT_TRUE(model.historySaveFailed());
    EXPECT_TRUE(QFile::exists(item.removal.affectedPaths().value(0)));
    EXPECT_EQ(schedule->stops, 0);
    QFile file(home() + QStringLiteral("/.local/share/Plenwick/history.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
}

// A history another account owns (7 receipts of its own, with ways back naming its paths) is not
// the user's: the clean-up removes nothing, appends nothing, says whose file stopped it and which,
// and leaves it byte for byte, and its owner, as they were.
TEST_F(CleanRoad, AHistoryOfAnotherAccountRemovesNothingAndSaysWhoseItIs)
{
    const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
    QList<Receipt> theirs;
    for (int i = 0; i < 7; ++i) {
        ReceiptEntry entry;
        entry.itemID = QStringLiteral("theirs.%1").arg(i);
        entry.title = entry.itemID;
        entry.paths = {QStringLiteral("/srv/theirs/%1").arg(i)};
        entry.method = RemovalMethod::trashed;
        entry.trashedPaths = entry.paths;
        theirs.append(Receipt{QUuid::createUuid(), testkit::recentMoment(), {entry}, false});
    }
    const QByteArray bytes = HistoryCodec::encode(theirs);
    const QString file = environment->home.write(QStringLiteral(".local/share/Plenwick/history.json"), bytes);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), testkit::kNobody, testkit::kNobody), 0);
    testkit::StagedModel& model = confirming({item}, diskWithFree(1000));

    ASSERT_TRUE(await(model.performClean()));
    ASSERT_EQ(model.cleanPhase().kind, CleanKind::finished);
    EXPECT_TRUE(model.cleanPhase().receipt.entries.isEmpty());
    EXPECT_TRUE(model.historySaveFailed());
    EXPECT_FALSE(model.historyBusy());
    EXPECT_EQ(model.historyOfAnother(), std::optional<QString>(file));
    EXPECT_EQ(CleanFlowLogic::historyWarning(model.cleanPhase().receipt, model.historySaveFailed(),
                                             QStringLiteral("~/.local/share/Plenwick"), model.historyBusy(),
                                             QStringLiteral("~/.local/share/Plenwick/history.json")),
              QStringLiteral("The history ~/.local/share/Plenwick/history.json belongs to another account, so "
                             "Plenwick does not read it as yours: it records nothing in it and removes nothing until "
                             "the file is yours or moved away."));
    EXPECT_TRUE(QFile::exists(item.removal.affectedPaths().value(0)));
    EXPECT_EQ(schedule->stops, 0) << "the clean-up never began";
    EXPECT_EQ(testkit::readBytes(file), bytes);
    EXPECT_EQ(QFileInfo(file).ownerId(), testkit::kNobody);

    // Once it is moved away the history is the user's own again, and whose it was is forgotten.
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".theirs")));
    model.dismissCleanSheet();
    model.setSelection({item.id});
    model.requestClean();
    scan.open(reportOf({}, diskWithFree(1000)));
    ASSERT_TRUE(await(model.performClean()));
    ASSERT_EQ(model.cleanPhase().receipt.entries.size(), 1);
    EXPECT_EQ(model.historyOfAnother(), std::nullopt);
    EXPECT_FALSE(QFile::exists(item.removal.affectedPaths().value(0)));
    ASSERT_EQ(history().size(), 1) << "a history of the user's own, without the other account's receipts";
}

// Another process keeps the history's lock: the clean-up waits for it no longer than the bound,
// removes nothing whose receipt it could not keep, and the finished sheet says why, so the user
// may try again. Told to quit meanwhile, it does not wait at all.
TEST_F(CleanRoad, AHistoryLockSomeoneElseKeepsRemovesNothingAndKeepsNoQuitWaiting)
{
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "quitting" : "waiting");
        const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
        testkit::StagedModel& model = confirming({item}, diskWithFree(1000));
        QDir().mkpath(model.historyDirectory());
        const testkit::ForeignLock held(model.historyDirectory() + QStringLiteral("/.history.json.lock"));
        ASSERT_TRUE(held.ok());
        const testkit::ShortLockWait wait(std::chrono::milliseconds(quitting ? 60000 : 300));

        const int stops = schedule->stops;
        QElapsedTimer timer;
        timer.start();
        const QFuture<void> cleaned = model.performClean();
        if (quitting) {
            QTest::qWait(100);
            ASSERT_TRUE(await(model.prepareForQuit()));
        }
        ASSERT_TRUE(await(cleaned));
        EXPECT_LT(timer.elapsed(), 10000);
        ASSERT_EQ(model.cleanPhase().kind, CleanKind::finished);
        EXPECT_TRUE(model.cleanPhase().receipt.entries.isEmpty());
        EXPECT_TRUE(model.historySaveFailed());
        EXPECT_TRUE(model.historyBusy());
        EXPECT_TRUE(QFile::exists(item.removal.affectedPaths().value(0)));
        // The clean-up never began: it stopped no schedule (the quit does).
        EXPECT_EQ(schedule->stops, stops + (quitting ? 1 : 0));
        EXPECT_FALSE(QFile::exists(model.historyDirectory() + QStringLiteral("/history.json")));
    }
}

// Settings that cannot say what is protected stop the user's clean-up before anything goes: the
// confirm sheet stays, the model says why (naming the file), and nothing is removed or recorded.
TEST_F(CleanRoad, SettingsThatCannotBeTrustedRemoveNothingAndKeepTheConfirmSheet)
{
    const QString file = home() + QStringLiteral("/.config/Plenwick/preferences.json");
    const struct {
        const char* name;
        QByteArray contents;
        const char* problemStart;
        bool ofAnother = false; // the file belongs to another account
    } cases[] = {
        {"damaged", "{\"plenwick.protectedPaths\": [\"", "Plenwick's settings file "},
        {"a text in place of the protected list", "{\"plenwick.protectedPaths\": \"~/Library/Caches\"}",
         "The setting plenwick.protectedPaths in "},
        {"a damaged file kept aside",
         "{\"plenwick.damagedSettingsKeptAs\": \"/cfg/preferences.json.damaged-20260101T000000Z\"}",
         "Plenwick's settings file "},
        {"another account's", "{\"plenwick.onboarded\": true}", "Plenwick's settings file ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
        environment->home.write(QStringLiteral(".config/Plenwick/preferences.json"), c.contents);
        if (c.ofAnother)
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), testkit::kNobody, testkit::kNobody), 0);
        auto s = services();
        s.preferences = Preferences(std::make_shared<FileDefaultsStore>(file), home());
        testkit::StagedModel& model = makeModel(s);
        model.setReport(reportOf({item}, diskWithFree(1000)));
        model.setPhase(AppModel::Phase::done());
        model.setSelection({item.id});
        model.requestClean();
        ASSERT_EQ(model.cleanPhase(), AppModel::CleanPhase::confirming());
        ASSERT_TRUE(model.preferencesSoundness().problem);
        EXPECT_TRUE(model.preferencesSoundness().problem->startsWith(QString::fromUtf8(c.problemStart)));
        EXPECT_TRUE(model.preferencesSoundness().problem->contains(file));

        const int stops = schedule->stops;
        EXPECT_TRUE(model.performClean().isFinished());
        EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::confirming());
        EXPECT_TRUE(QFile::exists(item.removal.affectedPaths().value(0)));
        EXPECT_FALSE(QFile::exists(model.historyDirectory() + QStringLiteral("/history.json")));
        EXPECT_EQ(schedule->stops, stops);
        model.setCleanPhase(AppModel::CleanPhase::none());
    }
}

// Every shape of settings file, on the user's clean-up of everything a scan offers: the scan
// leaves out what the settings switch off and shows as protected what they protect, and a shape
// that cannot be read as intended keeps the confirm sheet with its sentence and removes nothing.
TEST_F(CleanRoad, EachSettingsShapeLetsTheCleanUpRunOrStopsIt)
{
    const QString file = home() + QStringLiteral("/.config/Plenwick/preferences.json");
    for (const testkit::SettingsShape& shape : testkit::settingsShapes()) {
        SCOPED_TRACE(shape.name);
        const QString pip = environment->home.file(QStringLiteral(".cache/pip/http/data"), 5000);
        const QString npm = environment->home.file(QStringLiteral(".npm/_cacache/data"), 5000);
        environment->home.write(QStringLiteral(".config/Plenwick/preferences.json"), shape.contents);
        auto s = services();
        s.preferences = Preferences(std::make_shared<FileDefaultsStore>(file), home());
        s.scanOperation = [preferences = s.preferences, home = home()](const ScanContext&,
                                                                       const AppModel::ModuleFinished&) {
            const auto finding = [](const QString& id, ModuleID module, const QString& path) {
                return withPathIdentities(CleanupItem(id, module, id, QString(), DirectoryMeasurement(),
                                                      Classification::safe, Explanation(),
                                                      RemovalStrategy::deletePaths({path})));
            };
            QList<CleanupItem> items{
                finding(QStringLiteral("node.npm"), ModuleID::node, home + QStringLiteral("/.npm/_cacache"))};
            if (!preferences.disabledModules().contains(ModuleID::python))
                items.append(
                    finding(QStringLiteral("python.pip"), ModuleID::python, home + QStringLiteral("/.cache/pip")));
            return reportOf(items);
        };
        testkit::StagedModel& model = makeModel(s);
        model.setShowOnboarding(false);
        ASSERT_TRUE(await(model.startScan()));
        model.requestClean();
        ASSERT_EQ(model.cleanPhase(), AppModel::CleanPhase::confirming());
        const std::optional<QString> problem =
            shape.problem ? std::optional<QString>(QString::fromUtf8(*shape.problem).arg(file)) : std::nullopt;
        EXPECT_EQ(model.preferencesSoundness().problem, problem);
        // What the settings protect shows as protected, never selected; what they switch off is
        // not scanned.
        EXPECT_EQ(model.selection().contains(QStringLiteral("python.pip")),
                  !shape.protects.contains(QStringLiteral("~/.cache/pip"))
                      && !shape.disabled.contains(ModuleID::python));

        ASSERT_TRUE(await(model.performClean()));
        EXPECT_EQ(QFile::exists(pip), shape.pipStays);
        EXPECT_EQ(QFile::exists(npm), shape.npmStays);
        if (problem) {
            EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::confirming());
            EXPECT_FALSE(QFile::exists(model.historyDirectory() + QStringLiteral("/history.json")));
        } else {
            EXPECT_EQ(model.cleanPhase().kind, CleanKind::finished);
        }
        model.setCleanPhase(AppModel::CleanPhase::none());
        QFile::remove(model.historyDirectory() + QStringLiteral("/history.json"));
    }
}

// The history lives where Linux keeps a program's data, and the home gains no ~/Library.
TEST_F(CleanRoad, TheHistoryOfACleanUpIsKeptInTheUsersDataFolder)
{
    const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
    auto s = services();
    s.historyDirectory.reset();
    s.home = home();
    makeModel(s);
    EXPECT_EQ(model->historyDirectory(), home() + QStringLiteral("/.local/share/Plenwick"));
    model->setReport(reportOf({item}, diskWithFree(1000)));
    model->setPhase(AppModel::Phase::done());
    model->setSelection({item.id});
    model->requestClean();
    scan.open(reportOf({}, diskWithFree(1000)));
    ASSERT_TRUE(await(model->performClean()));
    ASSERT_EQ(model->cleanPhase().kind, CleanKind::finished);
    EXPECT_EQ(HistoryStore(home() + QStringLiteral("/.local/share/Plenwick")).loadChecked().size(), 1);
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/Library/Application Support")));
}

// The history is held (read, its lock taken) on a thread of the model's: a long history, or a
// lock another program keeps a while, keeps the window answering, and nothing is stopped or
// removed before the history is held.
TEST_F(CleanRoad, TheHistoryIsCheckedOffTheGuiThreadBeforeTheSchedulerStops)
{
    const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
    testkit::StagedModel& model = makeModel(services());
    model.setReport(reportOf({item}, diskWithFree(1000)));
    model.selectAllSafe();
    model.requestClean();
    QDir().mkpath(model.historyDirectory());
    std::optional<testkit::ForeignLock> held(std::in_place,
                                             model.historyDirectory() + QStringLiteral("/.history.json.lock"));
    ASSERT_TRUE(held->ok());
    const testkit::ShortLockWait wait(std::chrono::seconds(30));

    QElapsedTimer timer;
    timer.start();
    const QFuture<void> cleaned = model.performClean();
    EXPECT_LT(timer.elapsed(), 5000) << "the window waited for the history";
    EXPECT_EQ(model.cleanPhase().kind, CleanKind::running);
    QTest::qWait(100);
    EXPECT_EQ(schedule->stops, 0);
    EXPECT_TRUE(QFile::exists(item.removal.affectedPaths().value(0)));
    held.reset();
    scan.open({});
    ASSERT_TRUE(await(cleaned));
    EXPECT_EQ(schedule->stops, 1);
    EXPECT_FALSE(QFile::exists(item.removal.affectedPaths().value(0)));
}

// While another program keeps the history's lock, the sheet says the clean-up waits for the
// history (nothing goes meanwhile); once the lock is free it removes as usual, and the sheet
// follows the removal again.
TEST_F(CleanRoad, TheSheetSaysItWaitsForTheHistoryWhileAnotherProgramKeepsIt)
{
    const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
    testkit::StagedModel& model = confirming({item}, diskWithFree(1000));
    QDir().mkpath(model.historyDirectory());
    std::optional<testkit::ForeignLock> held(std::in_place,
                                             model.historyDirectory() + QStringLiteral("/.history.json.lock"));
    ASSERT_TRUE(held->ok());
    const testkit::ShortLockWait wait(std::chrono::seconds(30));
    QList<AppModel::CleanPhase> phases;
    QObject::connect(&model, &AppModel::cleanPhaseChanged, &model, [&] { phases.append(model.cleanPhase()); });

    const QFuture<void> cleaned = model.performClean();
    EXPECT_FALSE(model.cleanPhase().waitsForHistory) << "a lock kept for a moment is not worth a word";
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.cleanPhase().waitsForHistory; }, 5000));
    EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::waitingForHistory(CleanProgress{0, 1, QString(), 0}));
    EXPECT_TRUE(QFile::exists(item.removal.affectedPaths().value(0)));
    EXPECT_EQ(schedule->stops, 0);

    held.reset();
    scan.open(reportOf({}, diskWithFree(1000)));
    ASSERT_TRUE(await(cleaned));
    ASSERT_EQ(model.cleanPhase().kind, CleanKind::finished);
    EXPECT_FALSE(model.historySaveFailed());
    EXPECT_FALSE(QFile::exists(item.removal.affectedPaths().value(0)));
    // Once held, the sheet followed the removal itself, no longer the wait.
    const auto waited =
        std::find_if(phases.cbegin(), phases.cend(), [](const AppModel::CleanPhase& p) { return p.waitsForHistory; });
    ASSERT_NE(waited, phases.cend());
    ASSERT_NE(waited + 1, phases.cend());
    EXPECT_EQ(*(waited + 1), AppModel::CleanPhase::running(CleanProgress{0, 1, QString(), 0}));
    EXPECT_TRUE(
        std::none_of(waited + 1, phases.cend(), [](const AppModel::CleanPhase& p) { return p.waitsForHistory; }));
}

TEST_F(CleanRoad, ASelectionEmptiedUnderTheConfirmSheetClosesIt)
{
    const CleanupItem item = cacheFinding(QStringLiteral("alpha"));
    testkit::StagedModel& model = confirming({item}, diskWithFree(1000));
    model.setSelection({});
    EXPECT_TRUE(model.performClean().isFinished());
    EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::none());
    EXPECT_TRUE(QFile::exists(item.removal.affectedPaths().value(0)));
    EXPECT_EQ(schedule->stops, 0);
}

struct FreedCase {
    const char* name;
    std::optional<DiskInfo> before;
    std::optional<DiskInfo> after;
    std::optional<quint64> freed;
};

TEST_F(CleanRoad, FreedOnDiskComparesTheFreeSpaceBeforeWithTheRescan)
{
    const FreedCase cases[] = {
        {"more free space", diskWithFree(1000), diskWithFree(1500), 500},
        {"no more free space", diskWithFree(1000), diskWithFree(1000), std::nullopt},
        {"no disk figures before", std::nullopt, diskWithFree(1500), std::nullopt},
        {"no disk figures after", diskWithFree(1000), std::nullopt, std::nullopt},
    };
    for (const FreedCase& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::GatedScan rescan;
        rescan.open(reportOf({}, c.after));
        auto s = services();
        s.scanOperation = rescan.operation();
        testkit::StagedModel& model = makeModel(s);
        model.setReport(reportOf({cacheFinding(QStringLiteral("alpha"))}, c.before));
        model.selectAllSafe();
        model.requestClean();
        ASSERT_TRUE(await(model.performClean()));
        ASSERT_EQ(model.cleanPhase().kind, CleanKind::finished);
        EXPECT_EQ(model.freedOnDisk(model.cleanPhase().receipt), c.freed);
    }
}

// --- Quitting ----------------------------------------------------------------------------------

TEST_F(CleanRoad, QuittingMidScanCancelsItAndEndsOnceTheScanReturned)
{
    testkit::StagedModel& model = makeModel();
    model.refreshSchedule();
    model.startScan();
    ASSERT_TRUE(scan.waitStarted(1));
    const QFuture<void> quit = model.prepareForQuit();
    EXPECT_TRUE(scan.isCancelled(0));
    EXPECT_EQ(schedule->cancels, 1);
    EXPECT_EQ(schedule->stops, 1);
    ASSERT_TRUE(await(quit));
    EXPECT_EQ(model.phase(), AppModel::Phase::idle());
    // Nothing new starts once the program is on its way out.
    EXPECT_TRUE(model.runScan().isFinished());
    EXPECT_EQ(scan.started(), 1u);
    EXPECT_FALSE(schedule->canRunFromAnotherThread());
}

TEST_F(CleanRoad, QuittingWaitsForTheScheduledRunToCallBack)
{
    testkit::StagedModel& model = makeModel();
    model.refreshSchedule();
    ASSERT_TRUE(schedule->canRunFromAnotherThread());
    const QFuture<void> quit = model.prepareForQuit();
    QTest::qWait(30);
    EXPECT_FALSE(quit.isFinished());
    Scheduler::Outcome cancelled;
    cancelled.wasCancelled = true;
    std::thread([&] { schedule->finish(cancelled); }).join();
    ASSERT_TRUE(await(quit));
    EXPECT_FALSE(model.backgroundBusy());
}

// Quitting mid-clean stops after the finding in hand and keeps its receipt: the loop must not
// end before the history holds it.
TEST_F(CleanRoad, QuittingMidCleanKeepsTheReceiptOfWhatWasRemoved)
{
    auto deleter = std::make_shared<GatedDeleter>();
    auto cleaner = std::make_shared<Cleaner>();
    cleaner->deleter = deleter;
    const QList<CleanupItem> items{cacheFinding(QStringLiteral("alpha")), cacheFinding(QStringLiteral("beta")),
                                   cacheFinding(QStringLiteral("gamma"))};
    testkit::StagedModel& model = confirming(items, diskWithFree(1000), cleaner);
    const QFuture<void> cleaned = model.performClean();
    ASSERT_TRUE(QTest::qWaitFor([&] { return deleter->entered() == 1; }, 5000));

    const QFuture<void> quit = model.prepareForQuit();
    QTest::qWait(30);
    EXPECT_FALSE(quit.isFinished());
    deleter->open();
    ASSERT_TRUE(await(quit));
    EXPECT_TRUE(cleaned.isFinished());

    const QList<Receipt> stored = history();
    ASSERT_EQ(stored.size(), 1);
    ASSERT_EQ(stored[0].entries.size(), 1);
    EXPECT_EQ(stored[0].entries[0].itemID, QStringLiteral("tools.alpha"));
    EXPECT_FALSE(QFile::exists(items[0].removal.affectedPaths().value(0)));
    EXPECT_TRUE(QFile::exists(items[1].removal.affectedPaths().value(0)));
    EXPECT_EQ(model.cleanPhase(), AppModel::CleanPhase::finished(stored[0]));
    EXPECT_EQ(scan.started(), 0u); // no rescan on the way out
}

// A quit in the middle of a long deletion stops it between two entries: what went is recorded
// as a partial removal with its bytes, the rest stays, and the sheet's figure had moved meanwhile.
TEST_F(CleanRoad, QuittingStopsALongDeletionPartWayAndRecordsWhatWent)
{
    auto deleter = std::make_shared<PausingDeleter>();
    auto cleaner = std::make_shared<Cleaner>();
    cleaner->deleter = deleter;
    cleaner->progressInterval = std::chrono::milliseconds(0);
    const QList<CleanupItem> items{largeCacheFinding(QStringLiteral("alpha"), 600),
                                   largeCacheFinding(QStringLiteral("beta"), 10)};
    testkit::StagedModel& model = confirming(items, diskWithFree(1000), cleaner);
    const QFuture<void> cleaned = model.performClean();
    ASSERT_TRUE(QTest::qWaitFor([&] { return deleter->paused(); }, 5000));
    // What the deletion freed so far reached the sheet while the finding was in hand.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.cleanPhase().progress.currentFilesRemoved > 0; }, 5000));
    EXPECT_EQ(model.cleanPhase().progress.completed, 0);
    EXPECT_GT(model.cleanPhase().progress.bytesFreedSoFar, 0u);

    const QFuture<void> quit = model.prepareForQuit();
    ASSERT_TRUE(await(quit));
    EXPECT_TRUE(cleaned.isFinished());

    const QList<Receipt> stored = history();
    ASSERT_EQ(stored.size(), 1);
    ASSERT_EQ(stored[0].entries.size(), 1);
    const ReceiptEntry& entry = stored[0].entries[0];
    EXPECT_EQ(entry.itemID, QStringLiteral("tools.alpha"));
    EXPECT_EQ(entry.method, RemovalMethod::deleted);
    EXPECT_GT(entry.bytes, 0u);
    ASSERT_TRUE(entry.pathFailures);
    EXPECT_EQ(*entry.pathFailures, QStringList{QStringLiteral("~/Library/Caches/alpha: ") + Cleaner::stoppedReason()});
    EXPECT_TRUE(QFile::exists(items[0].removal.affectedPaths().value(0)));
    EXPECT_TRUE(QFile::exists(items[1].removal.affectedPaths().value(0) + QStringLiteral("/part-0/file-9")));
}

} // namespace
} // namespace plenwick
