#include "Scheduling/Scheduler.h"

#include "Cleaning/HistoryCodec.h"
#include "Cleaning/HistoryStore.h"
#include "Cleaning/TreeDeleter.h"
#include "Modules/DockerModule.h"
#include "Modules/SystemNoiseModule.h"
#include "Platform/DefaultsStore.h"
#include "Platform/InstanceLock.h"
#include "Platform/ThreadPriority.h"
#include "Scanner.h"
#include "Support/Findings.h"
#include "Support/LanguageOverride.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/SettingsShapes.h"
#include "Support/StandInEngine.h"
#include "Support/StandInTools.h"
#include "Support/TestKit.h"
#include "Sizing/PathIdentities.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <sys/statvfs.h>

namespace plenwick {
namespace {

using namespace std::chrono_literals;
using testkit::exists;
using testkit::itemIDs;
using testkit::s;
using Result = BackgroundActivity::Result;

// Polls `condition` every millisecond for up to `timeout`.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What the scheduler's threads report, kept for the test to wait on.
template <typename T>
class Events {
public:
    void add(T value)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_values.append(std::move(value));
        m_changed.notify_all();
    }
    QList<T> values() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_values;
    }
    qsizetype count() const { return values().size(); }
    bool waitFor(qsizetype n) const
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_changed.wait_for(locker, 10s, [&] { return m_values.size() >= n; });
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    QList<T> m_values;
};

// An activity the test fires by hand, as the platform would when a run is due.
class FakeActivity final : public BackgroundActivity {
public:
    using BackgroundActivity::BackgroundActivity;

    void schedule(Block block) override
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_block = std::move(block);
    }
    void invalidate() override { m_invalidated = true; }

    bool isScheduled() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return bool(m_block);
    }
    bool isInvalidated() const { return m_invalidated; }

    // Calls the block; the future holds how the run ended once the block completes.
    std::shared_future<Result> fire()
    {
        BackgroundActivity::Block block;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            block = m_block;
        }
        auto promise = std::make_shared<std::promise<Result>>();
        auto once = std::make_shared<std::once_flag>();
        std::shared_future<Result> future = promise->get_future().share();
        block([promise, once](Result result) { std::call_once(*once, [&] { promise->set_value(result); }); });
        return future;
    }

private:
    mutable std::mutex m_lock;
    Block m_block;
    std::atomic<bool> m_invalidated{false};
};

// The overdue check's 20-second wait, held until the test lets sleepers go.
class Sleeps {
public:
    void sleep(double seconds)
    {
        std::unique_lock<std::mutex> locker(m_lock);
        m_asked.append(seconds);
        ++m_sleeping;
        m_changed.notify_all();
        m_changed.wait_for(locker, 20s, [&] { return m_permits > 0 || m_open; });
        if (m_permits > 0)
            --m_permits;
        --m_sleeping;
    }
    bool waitSleeping(int n)
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_changed.wait_for(locker, 10s, [&] { return m_sleeping >= n; });
    }
    void release()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        ++m_permits;
        m_changed.notify_all();
    }
    void open()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    QList<double> asked() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_asked;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QList<double> m_asked;
    int m_sleeping = 0;
    int m_permits = 0;
    bool m_open = false;
};

// A report of `items`, one module result each; `duration` tells the test which scan made it.
ScanReport reportOf(const QList<CleanupItem>& items, double duration)
{
    ScanReport report;
    for (const CleanupItem& item : items)
        report.modules.append(ModuleResult(item.moduleID, {item}, {}, true));
    report.duration = duration;
    return report;
}

CleanupItem finding(const QString& id, ModuleID module, Classification classification, const RemovalStrategy& removal,
                    const std::optional<QString>& projectPath = std::nullopt)
{
    DirectoryMeasurement measurement;
    measurement.allocatedBytes = 4096;
    return withPathIdentities(
        CleanupItem(id, module, s("Title ") + id, s("Detail"), measurement, classification,
                    Explanation(s("What"), s("Next"), std::nullopt, Regeneration::automatic(s("Comes back."))), removal,
                    projectPath));
}

CleanupItem pathFinding(const QString& id, const QString& path, Classification classification = Classification::safe,
                        ModuleID module = ModuleID::system, const std::optional<QString>& projectPath = std::nullopt)
{
    return finding(id, module, classification, RemovalStrategy::deletePaths({path}), projectPath);
}

// npm's cache finding, held to `home`'s ~/.npm as the Node module holds it.
CleanupItem npmFinding(const QString& home = s("/h"))
{
    CleanupItem item = finding(s("node.npmCache"), ModuleID::node, Classification::safe,
                               RemovalStrategy::runCommand(s("npm"), {s("cache"), s("clean"), s("--force")}));
    item.actsOn = home + s("/.npm");
    return item;
}

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() { scheduler = makeScheduler(); }

    ~SchedulerTest() override
    {
        allow = false;
        scheduler->stop();
        sleeps.open();
        gateOpen = true;
        EXPECT_TRUE(scheduler->waitForThreads(20s));
        InstanceLock::release();
    }

    // A scheduler over the test's preferences and home, with every seam the test's own.
    std::shared_ptr<Scheduler> makeScheduler()
    {
        auto made = std::make_shared<Scheduler>(Preferences(store, home.path()));
        made->home = home.path();
        made->historyDirectory = historyFolder();
        made->clock = [this] { return QDateTime::fromMSecsSinceEpoch(clockMs.load(), QTimeZone::utc()); };
        made->sleep = [this](double seconds) { sleeps.sleep(seconds); };
        made->makeActivity = [this](const QString& identifier) {
            auto activity = std::make_shared<FakeActivity>(identifier);
            activities.add(activity);
            return activity;
        };
        made->scan = [this](const ScanContext& context, const QSet<ModuleID>&) {
            const int n = scans++;
            return scanBody ? scanBody(context, n) : reportOf({}, n + 1);
        };
        made->cleaner.trash = Trash::freedesktop(home.abs(s(".local/share")));
        made->cleaner.run = [this](const QString& executable, const QStringList& arguments, const QStringList&) {
            commands.add(QStringList{executable} + arguments);
            // Asked where it would act, npm names the place it was held to.
            if (arguments.value(0) == s("config"))
                return ProcessResult{0, arguments.last(), QString(), {}};
            if (onCommand)
                onCommand();
            return ProcessResult{0, QString(), QString(), {}};
        };
        return made;
    }

    Preferences preferences() const { return scheduler->preferences; }
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(clockMs.load(), QTimeZone::utc()); }
    QString historyFolder() const { return home.abs(s("Library/Application Support/Plenwick")); }
    QString historyFile() const { return historyFolder() + s("/history.json"); }
    QList<Receipt> history() const { return HistoryStore(historyFolder()).loadChecked(); }

    // Scheduled scans on, automatic clean as given, and a last run `ago` seconds back (none: never).
    void schedule(bool autoClean, std::optional<qint64> ago)
    {
        preferences().setScheduledScansEnabled(true);
        preferences().setAutoCleanEnabled(autoClean);
        preferences().setLastScheduledRun(ago ? std::optional<QDateTime>(now().addSecs(-*ago)) : std::nullopt);
    }

    void start()
    {
        scheduler->start(
            [this] {
                ++asked;
                return allow.load();
            },
            [this](Scheduler::Outcome outcome) { outcomes.add(std::move(outcome)); });
    }

    std::shared_ptr<FakeActivity> activity(qsizetype index) const { return activities.values().value(index); }

    // A scan body that returns `first` and then `second`.
    void scansReturn(const QList<CleanupItem>& first, const QList<CleanupItem>& second = {})
    {
        scanBody = [first, second](const ScanContext&, int n) { return reportOf(n == 0 ? first : second, n + 1); };
    }

    testkit::LanguageOverride english{QStringLiteral("en")};
    testkit::TempHome home;
    testkit::VariableScope homeVariable{"HOME", PathCodec::encode(home.path())};
    testkit::VariableScope runtimeFolder{"XDG_RUNTIME_DIR", PathCodec::encode(home.abs(s("run")))};
    // The history's default place, should a run fall back on it.
    testkit::VariableScope dataFolder{"XDG_DATA_HOME", PathCodec::encode(home.abs(s(".local/share")))};
    std::shared_ptr<InMemoryDefaultsStore> store = std::make_shared<InMemoryDefaultsStore>();
    std::atomic<qint64> clockMs{QDateTime(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()};

    Sleeps sleeps;
    Events<std::shared_ptr<FakeActivity>> activities;
    Events<Scheduler::Outcome> outcomes;
    Events<QStringList> commands;
    std::function<ScanReport(const ScanContext&, int)> scanBody;
    std::function<void()> onCommand;
    std::atomic<int> scans{0};
    std::atomic<int> asked{0};
    std::atomic<bool> allow{true};
    std::atomic<bool> gateOpen{false};
    std::shared_ptr<Scheduler> scheduler;
};

// ---------------------------------------------------------------------------------------------
// The rules.

TEST(SchedulerRules, OnlySafeFindingsOutsideProjectsAreCleanedAutomaticallyCommandsIncluded)
{
    CleanupItem toolMissing = npmFinding();
    toolMissing.toolUnavailable = s("Could not find npm on this computer.");
    const struct {
        const char* name;
        CleanupItem item;
        bool expected;
    } cases[] = {
        {"safe path", pathFinding(s("system.a"), s("/h/Library/Caches/a")), true},
        {"safe command", npmFinding(), true},
        {"safe command whose tool cannot run", toolMissing, false},
        {"review", pathFinding(s("system.a"), s("/h/Library/Caches/a"), Classification::review), false},
        {"protected", pathFinding(s("system.a"), s("/h/Library/Caches/a"), Classification::protected_), false},
        {"projects module",
         pathFinding(s("projects.a"), s("/h/p/node_modules"), Classification::safe, ModuleID::projects), false},
        {"project path",
         pathFinding(s("node.a"), s("/h/p/node_modules"), Classification::safe, ModuleID::node, s("/h/p")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scheduler::isAutoCleanable(c.item), c.expected) << c.name;
}

TEST_F(SchedulerTest, OverdueByTheStoredScheduleAndCadence)
{
    const struct {
        const char* name;
        bool scheduled;
        std::optional<const char*> cadence;
        std::optional<qint64> ago; // seconds before now; none: never run
        bool expected;
    } cases[] = {
        {"never run", true, std::nullopt, std::nullopt, true},
        {"a last run one second in the future", true, "weekly", -1, true},
        {"exactly a week", true, "weekly", 604'800, true},
        {"a second short of a week", true, "weekly", 604'799, false},
        {"just run", true, "weekly", 0, false},
        {"scheduled scans off, never run", false, std::nullopt, std::nullopt, false},
        {"scheduled scans off, long overdue", false, "daily", 864'000, false},
        {"capitals read as weekly, a week", true, "WEEKLY", 604'800, true},
        {"capitals read as weekly, short of a week", true, "WEEKLY", 604'799, false},
        {"unknown reads as weekly, a week", true, "hourly", 604'800, true},
        {"unknown reads as weekly, short of a week", true, "hourly", 604'799, false},
        {"daily", true, "daily", 86'400, true},
        {"daily, short", true, "daily", 86'399, false},
        {"monthly", true, "monthly", 2'592'000, true},
        {"monthly, short", true, "monthly", 2'591'999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences().setScheduledScansEnabled(c.scheduled);
        if (c.cadence)
            store->setText(Preferences::cadenceKey, s(*c.cadence));
        else
            store->remove(Preferences::cadenceKey);
        preferences().setLastScheduledRun(c.ago ? std::optional<QDateTime>(now().addSecs(-*c.ago)) : std::nullopt);
        EXPECT_EQ(scheduler->isOverdue(now()), c.expected);
        if (c.scheduled) {
            EXPECT_EQ(Scheduler::isOverdue(preferences().lastScheduledRun(), preferences().cadence(), now()),
                      c.expected);
        }
    }

    // A stored last run that is no date reads as never run.
    preferences().setScheduledScansEnabled(true);
    store->setText(Preferences::lastScheduledRunKey, s("yesterday"));
    EXPECT_TRUE(scheduler->isOverdue(now()));
}

TEST_F(SchedulerTest, TheActivityRepeatsAtTheStoredCadence)
{
    const struct {
        std::optional<const char*> cadence;
        double interval;
        double tolerance;
    } cases[] = {
        {std::nullopt, 604'800, 302'400},  {"daily", 86'400, 43'200},    {"weekly", 604'800, 302'400},
        {"monthly", 2'592'000, 1'296'000}, {"WEEKLY", 604'800, 302'400}, {"hourly", 604'800, 302'400},
    };
    schedule(false, 0);
    qsizetype made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cadence.value_or("absent"));
        if (c.cadence)
            store->setText(Preferences::cadenceKey, s(*c.cadence));
        else
            store->remove(Preferences::cadenceKey);
        start();
        ASSERT_EQ(activities.count(), ++made);
        const auto current = activity(made - 1);
        EXPECT_EQ(current->identifier, s("com.plenwick.scheduled-scan"));
        EXPECT_EQ(current->interval, c.interval);
        EXPECT_EQ(current->tolerance, c.tolerance);
        EXPECT_TRUE(current->repeats);
        EXPECT_TRUE(current->isScheduled());
        EXPECT_FALSE(current->isInvalidated());
        if (made > 1) {
            EXPECT_TRUE(activity(made - 2)->isInvalidated());
        }
    }
    // Just run: no overdue check was started.
    EXPECT_TRUE(scheduler->waitForThreads(0ms));
    EXPECT_TRUE(sleeps.asked().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// One run, called directly.

TEST_F(SchedulerTest, WithoutAutomaticCleanARunScansOnceAndRecordsTheTimeItWasGiven)
{
    const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
    scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
    schedule(false, 1'000'000);
    const QDateTime given = now().addSecs(-30);

    const Scheduler::Outcome outcome = scheduler->run(given, neverCancelled());
    EXPECT_EQ(scans.load(), 1);
    EXPECT_EQ(outcome.report.duration, 1);
    EXPECT_EQ(outcome.receipt, std::nullopt);
    EXPECT_FALSE(outcome.wasCancelled);
    EXPECT_FALSE(outcome.historySaveFailed);
    EXPECT_EQ(preferences().lastScheduledRun(), given);
    EXPECT_TRUE(exists(cache));
    EXPECT_FALSE(exists(historyFile()));
}

TEST_F(SchedulerTest, ARunCancelledInItsFirstScanKeepsThePreviousTimeAndRemovesNothing)
{
    const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
    const auto flag = CancellationFlag::make();
    const QList<CleanupItem> items{pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))};
    scanBody = [&](const ScanContext& context, int n) {
        flag->cancel();
        EXPECT_TRUE(context.isCancelled());
        return reportOf(items, n + 1);
    };
    schedule(true, 1'000'000);
    const auto previous = preferences().lastScheduledRun();

    const Scheduler::Outcome outcome = scheduler->run(now(), flag->checker());
    EXPECT_EQ(scans.load(), 1);
    EXPECT_EQ(outcome.report, reportOf(items, 1));
    EXPECT_EQ(outcome.receipt, std::nullopt);
    EXPECT_TRUE(outcome.wasCancelled);
    EXPECT_EQ(preferences().lastScheduledRun(), previous);
    EXPECT_TRUE(exists(cache));
    EXPECT_FALSE(exists(historyFile()));
}

TEST_F(SchedulerTest, AHistoryThatCannotBeReadIsLeftAsItWasAndNothingIsRemoved)
{
    const struct {
        const char* name;
        bool folder;
        QByteArray contents;
    } cases[] = {
        {"not a history", false, "[{\"id\": 12, \"truncated"},
        {"a receipt twice", false, QByteArray()}, // filled below
        {"a folder in its place", true, QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempHome local;
        scheduler->historyDirectory = local.abs(s("Plenwick"));
        const QString file = local.abs(s("Plenwick/history.json"));
        QByteArray contents = c.contents;
        if (c.folder) {
            local.dir(s("Plenwick/history.json"));
        } else {
            if (contents.isEmpty()) {
                // One stored receipt repeated: the file decodes but breaks the history's rules.
                const Receipt receipt{QUuid::createUuid(), CalendarClock().nowInWholeSeconds(), {}, false};
                ASSERT_TRUE(HistoryStore(local.abs(s("Plenwick"))).append(receipt));
                const QByteArray one = testkit::readBytes(file).trimmed();
                contents = "[" + one.mid(1, one.size() - 2) + "," + one.mid(1, one.size() - 2) + "]";
            }
            local.write(s("Plenwick/history.json"), contents);
        }
        const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
        scans = 0;
        scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
        schedule(true, std::nullopt);

        const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
        EXPECT_EQ(scans.load(), 1);
        EXPECT_EQ(outcome.receipt, std::nullopt);
        EXPECT_FALSE(outcome.wasCancelled);
        EXPECT_FALSE(outcome.historySaveFailed);
        EXPECT_EQ(outcome.heldBack, (Scheduler::HeldBack{Scheduler::HeldBack::Cause::history, file}));
        EXPECT_EQ(preferences().lastScheduledRun(), now());
        EXPECT_TRUE(exists(cache));
        if (c.folder)
            EXPECT_TRUE(QFileInfo(file).isDir());
        else
            EXPECT_EQ(testkit::readBytes(file), contents);
    }
}

TEST_F(SchedulerTest, FindingsForReviewProtectedOrInProjectsAreNeverCleanedAutomatically)
{
    const struct {
        const char* name;
        Classification classification;
        ModuleID module;
        std::optional<const char*> project;
    } cases[] = {
        {"review", Classification::review, ModuleID::system, std::nullopt},
        {"protected", Classification::protected_, ModuleID::system, std::nullopt},
        {"projects module", Classification::safe, ModuleID::projects, std::nullopt},
        {"in a project", Classification::safe, ModuleID::node, "Projects/app"},
    };
    schedule(true, std::nullopt);
    QList<CleanupItem> items;
    for (const auto& c : cases) {
        const QString relative = s("Library/Caches/") + s(c.name);
        home.file(relative + s("/data"), 3000);
        items.append(pathFinding(rawValue(c.module) + s(".") + QString::number(items.size()), home.abs(relative),
                                 c.classification, c.module,
                                 c.project ? std::optional<QString>(home.abs(s(*c.project))) : std::nullopt));
    }
    for (const CleanupItem& item : items) {
        SCOPED_TRACE(item.id.toStdString());
        scans = 0;
        scansReturn({item});
        const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
        EXPECT_EQ(scans.load(), 1);
        EXPECT_EQ(outcome.receipt, std::nullopt);
        EXPECT_TRUE(exists(item.removal.affectedPaths().first()));
    }
    EXPECT_FALSE(exists(historyFile()));
}

TEST_F(SchedulerTest, TheSafeFindingsOutsideProjectsGoTheirReceiptIsKeptAndTheHomeIsScannedAgain)
{
    home.file(s("Library/Caches/tool/data"), 5000);
    home.file(s("Library/Caches/kept/data"), 5000);
    const QList<CleanupItem> first{
        pathFinding(s("system.kept"), home.abs(s("Library/Caches/kept")), Classification::review),
        pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool"))),
        npmFinding(home.path()),
    };
    const QList<CleanupItem> second{first.first()};
    scansReturn(first, second);
    schedule(true, std::nullopt);

    const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
    EXPECT_EQ(scans.load(), 2);
    EXPECT_EQ(outcome.report, reportOf(second, 2));
    ASSERT_TRUE(outcome.receipt);
    EXPECT_EQ(itemIDs(*outcome.receipt), (QStringList{s("system.tool"), s("node.npmCache")}));
    EXPECT_EQ(outcome.receipt->entries.at(0).method, RemovalMethod::deleted);
    EXPECT_EQ(outcome.receipt->entries.at(1).method, RemovalMethod::command);
    EXPECT_FALSE(outcome.receipt->wasDryRun);
    EXPECT_FALSE(outcome.wasCancelled);
    EXPECT_FALSE(outcome.historySaveFailed);
    const QString npmCache = home.abs(s(".npm"));
    EXPECT_EQ(commands.values(),
              (QList<QStringList>{{s("npm"), s("config"), s("get"), s("cache"), s("--cache"), npmCache},
                                  {s("npm"), s("cache"), s("clean"), s("--force"), s("--cache"), npmCache}}));
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/tool"))));
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/kept/data"))));
    EXPECT_EQ(history(), QList<Receipt>{*outcome.receipt});
    EXPECT_EQ(preferences().lastScheduledRun(), now());
}

TEST_F(SchedulerTest, TheAutomaticCleanTrustsOnlyTheRebuildableFoldersOfTheProjectsItsOwnScanFound)
{
    // Safe findings outside projects whose paths lie in project folders: the guard lets such a
    // path go only as a rebuildable generated folder of a project the run's first scan found.
    const auto project = [this](const char* folder, const QList<std::pair<const char*, ArtifactCategory>>& artifacts) {
        QList<ProjectArtifact> made;
        for (const auto& [name, category] : artifacts) {
            const QString relative = s(folder) + u'/' + s(name);
            home.file(relative + s("/data"), 3000);
            made.append(ProjectArtifact{home.abs(relative), s(name), category, DirectoryMeasurement(),
                                        Regeneration::action(s("Build it again"))});
        }
        return Project(home.abs(s(folder)), s(folder), {}, std::nullopt, DirectoryMeasurement(), made, std::nullopt,
                       std::nullopt);
    };
    const Project app = project("Projects/app",
                                {{"node_modules", ArtifactCategory::dependencies},
                                 {"build", ArtifactCategory::build},
                                 {"vendor", ArtifactCategory::sourceAndHistory}});
    const Project later = project("Projects/later", {{"dist", ArtifactCategory::build}});
    home.file(s("Projects/app/src/main.js"), 100);
    const QStringList relatives{s("Projects/app/node_modules"), s("Projects/app/build"), s("Projects/app/vendor"),
                                s("Projects/app/src"), s("Projects/later/dist")};
    QList<CleanupItem> items;
    for (const QString& relative : relatives)
        items.append(pathFinding(s("system.") + QString::number(items.size()), home.abs(relative)));
    scanBody = [&](const ScanContext&, int n) {
        ScanReport report = reportOf(n == 0 ? items : QList<CleanupItem>{}, n + 1);
        report.projects = {n == 0 ? app : later};
        return report;
    };
    schedule(true, std::nullopt);

    const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
    ASSERT_TRUE(outcome.receipt);
    ASSERT_EQ(outcome.receipt->entries.size(), relatives.size());
    const QString notAllowed = s("not inside a location Plenwick is allowed to clean");
    const QList<std::optional<QString>> expected{std::nullopt, std::nullopt, notAllowed, notAllowed, notAllowed};
    for (qsizetype i = 0; i < relatives.size(); ++i) {
        SCOPED_TRACE(relatives.at(i).toStdString());
        const ReceiptEntry& entry = outcome.receipt->entries.at(i);
        EXPECT_EQ(entry.method, expected.at(i) ? RemovalMethod::refused : RemovalMethod::deleted);
        EXPECT_EQ(entry.note, expected.at(i));
        EXPECT_EQ(exists(home.abs(relatives.at(i))), bool(expected.at(i)));
    }
}

TEST_F(SchedulerTest, AProtectedPathStopsTheAutomaticCleanAsItStopsTheUsers)
{
    home.file(s("Library/Caches/tool/data"), 5000);
    preferences().setProtectedPaths({home.abs(s("Library/Caches/tool"))});
    scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
    schedule(true, std::nullopt);

    const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
    ASSERT_TRUE(outcome.receipt);
    ASSERT_EQ(outcome.receipt->entries.size(), 1);
    EXPECT_EQ(outcome.receipt->entries.first().method, RemovalMethod::refused);
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool/data"))));
    EXPECT_EQ(history().size(), 1);
}

// A run reads the settings once the application has answered what its window asked for: after
// the first scan, before anything of the settings (the time of the run included). A change the
// window asked for then is in force; one the file did not take holds the automatic clean back with
// the application's sentence; a run stopped while it waits ends as cancelled.
TEST_F(SchedulerTest, TheSettingsAreReadOnceTheApplicationsChangesAreIn)
{
    enum class Answer { storesTheProtection, notSaved, stopped };
    const struct {
        const char* name;
        Answer answer;
    } cases[] = {
        {"the protection stored meanwhile", Answer::storesTheProtection},
        {"a change not saved", Answer::notSaved},
        {"stopped while it waits", Answer::stopped},
    };
    const QString notSaved = s("Not saved: Protect ~/Library/Caches/tool.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
        preferences().setProtectedPaths({});
        schedule(true, std::nullopt);
        scans = 0;
        scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
        const std::shared_ptr<CancellationFlag> flag = CancellationFlag::make();
        int askedAfterScans = -1;
        std::optional<QDateTime> lastRunWhenAsked = now();
        const Scheduler::SettingsSettled settled = [&](const CancellationTest& isCancelled) -> std::optional<QString> {
            askedAfterScans = scans.load();
            lastRunWhenAsked = preferences().lastScheduledRun();
            switch (c.answer) {
            case Answer::storesTheProtection:
                preferences().setProtectedPaths({home.abs(s("Library/Caches/tool"))});
                return std::nullopt;
            case Answer::notSaved:
                return notSaved;
            case Answer::stopped:
                flag->cancel();
                EXPECT_TRUE(isCancelled());
                return std::nullopt;
            }
            return std::nullopt;
        };

        const Scheduler::Outcome outcome = scheduler->run(now(), flag->checker(), settled);
        EXPECT_EQ(askedAfterScans, 1);
        EXPECT_EQ(lastRunWhenAsked, std::nullopt) << "asked before the run read or wrote the settings";
        EXPECT_TRUE(exists(cache));
        switch (c.answer) {
        case Answer::storesTheProtection:
            ASSERT_TRUE(outcome.receipt);
            ASSERT_EQ(outcome.receipt->entries.size(), 1);
            EXPECT_EQ(outcome.receipt->entries.first().method, RemovalMethod::refused);
            EXPECT_EQ(outcome.heldBack, std::nullopt);
            break;
        case Answer::notSaved:
            EXPECT_EQ(outcome.receipt, std::nullopt);
            EXPECT_EQ(outcome.heldBack, (Scheduler::HeldBack{Scheduler::HeldBack::Cause::settings, notSaved}));
            EXPECT_FALSE(outcome.wasCancelled);
            EXPECT_EQ(preferences().lastScheduledRun(), now());
            break;
        case Answer::stopped:
            EXPECT_TRUE(outcome.wasCancelled);
            EXPECT_EQ(outcome.receipt, std::nullopt);
            EXPECT_EQ(preferences().lastScheduledRun(), std::nullopt);
            break;
        }
        QFile::remove(historyFile());
    }
}

// What the application holds in force besides the file, a folder protected or a module switched
// off that the file has not taken yet, is read with the settings as the guard is built: whatever
// the application answered before, its folder stays and its module's findings are not cleaned.
TEST_F(SchedulerTest, TheGuardReadsTheChangesTheApplicationHoldsInForceWithTheFile)
{
    const QString kept = home.file(s("Library/Caches/tool/data"), 5000);
    const QString python = home.file(s("Library/Caches/pip/data"), 5000);
    const QString other = home.file(s("Library/Caches/other/data"), 5000);
    CleanupItem pip = pathFinding(s("python.pip"), home.abs(s("Library/Caches/pip")));
    pip.moduleID = ModuleID::python;
    scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool"))), pip,
                 pathFinding(s("system.other"), home.abs(s("Library/Caches/other")))});
    schedule(true, std::nullopt);
    // Nothing binds the run as it asks; the user protects the folder and switches Python off after.
    const Scheduler::SettingsSettled settled = [](const CancellationTest&) { return std::nullopt; };
    const Scheduler::StandingChanges standing = [&] {
        return Scheduler::Standing{{home.abs(s("Library/Caches/tool"))}, {ModuleID::python}};
    };

    const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled(), settled, standing);
    ASSERT_TRUE(outcome.receipt);
    ASSERT_EQ(outcome.receipt->entries.size(), 2) << "the switched-off module's finding is not tried";
    EXPECT_EQ(outcome.receipt->entries.at(0).method, RemovalMethod::refused);
    EXPECT_EQ(outcome.receipt->entries.at(1).method, RemovalMethod::deleted);
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(exists(python));
    EXPECT_FALSE(exists(other));
}

// A module the application holds switched off, though the file has not taken the switch, is left
// out of the run's scans as a stored switch would leave it out: its caches are neither measured
// nor shown, in the first scan (what a run without automatic clean hands over) and in the scan
// after the clean alike. The real scan of the scheduler, over this test's home.
TEST(SchedulerStanding, AModuleSwitchedOffButNotSavedIsLeftOutOfTheRunsScans)
{
    const struct {
        const char* name;
        bool switchedOff;
        bool autoClean;
    } cases[] = {
        {"nothing held, no clean", false, false},
        {"Python held off, no clean", true, false},
        {"nothing held, with the clean", false, true},
        {"Python held off, with the clean", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempHome home;
        testkit::VariableScope homeVariable{"HOME", PathCodec::encode(home.path())};
        testkit::VariableScope cacheFolder{"XDG_CACHE_HOME", PathCodec::encode(home.abs(s(".cache")))};
        testkit::VariableScope dataFolder{"XDG_DATA_HOME", PathCodec::encode(home.abs(s(".local/share")))};
        const QString pip = home.file(s(".cache/pip/http/data"), 5000);
        const QString crash = home.file(s("Library/Logs/DiagnosticReports/tool.crash"), 5000);

        Preferences preferences(std::make_shared<InMemoryDefaultsStore>(), home.path());
        QSet<ModuleID> disabled;
        for (ModuleID id : allCases<ModuleID>()) {
            if (id != ModuleID::python && id != ModuleID::system)
                disabled.insert(id);
        }
        ASSERT_TRUE(preferences.setDisabledModules(disabled));
        ASSERT_TRUE(preferences.setScheduledScansEnabled(true));
        ASSERT_TRUE(preferences.setAutoCleanEnabled(c.autoClean));
        auto scheduler = std::make_shared<Scheduler>(preferences);
        scheduler->home = home.path();
        scheduler->historyDirectory = home.abs(s(".local/share/Plenwick"));
        const Scheduler::StandingChanges standing = [&c] {
            return Scheduler::Standing{{}, c.switchedOff ? QSet<ModuleID>{ModuleID::python} : QSet<ModuleID>()};
        };

        const Scheduler::Outcome outcome =
            scheduler->run(QDateTime::currentDateTimeUtc(), neverCancelled(), {}, standing);
        ASSERT_FALSE(outcome.failed);
        EXPECT_EQ(outcome.receipt.has_value(), c.autoClean);
        QSet<ModuleID> scanned;
        for (const CleanupItem& item : outcome.report.allItems())
            scanned.insert(item.moduleID);
        // After the clean, the cache it took is gone from the scan whether or not the module is on.
        if (c.switchedOff || !c.autoClean)
            EXPECT_EQ(scanned.contains(ModuleID::python), !c.switchedOff);
        EXPECT_EQ(QFileInfo::exists(pip), c.switchedOff || !c.autoClean);
        EXPECT_EQ(QFileInfo::exists(crash), !c.autoClean) << "the run itself went on";
    }
}

// A run whose automatic clean waited in vain for a lock comes back soon once asked to, overdue or
// not, with the hooks of the last start; none while the schedule is stopped.
TEST_F(SchedulerTest, ARunAskedForSoonComesWhetherOrNotOneIsOverdue)
{
    schedule(false, 60);
    start();
    EXPECT_EQ(sleeps.asked(), QList<double>());
    scheduler->runSoon();
    ASSERT_TRUE(sleeps.waitSleeping(1));
    EXPECT_EQ(sleeps.asked(), (QList<double>{20}));
    sleeps.release();
    ASSERT_TRUE(outcomes.waitFor(1));
    EXPECT_TRUE(scheduler->waitForThreads(10s));
    EXPECT_EQ(asked.load(), 1);

    scheduler->stop();
    scheduler->runSoon();
    EXPECT_TRUE(scheduler->waitForThreads(10s));
    EXPECT_EQ(asked.load(), 1) << "stopped, nothing runs";
}

// A command finding whose tool the scan found missing (or refused as untrusted) is not tried: no
// failure is recorded for it, and the outcome names it with the reason.
TEST_F(SchedulerTest, TheAutomaticCleanPassesOverACommandWhoseToolCannotRun)
{
    home.file(s("Library/Caches/tool/data"), 5000);
    CleanupItem npm = npmFinding(home.path());
    npm.toolUnavailable = s("Could not find npm on this computer.");
    for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "alone" : "beside a path finding");
        scans = 0;
        scansReturn(alone ? QList<CleanupItem>{npm}
                          : QList<CleanupItem>{npm, pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
        schedule(true, std::nullopt);

        const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
        const QList<Scheduler::PassedOver> passedOver{
            {s("node.npmCache"), npm.title(), s("Could not find npm on this computer.")}};
        EXPECT_EQ(outcome.passedOver, passedOver);
        EXPECT_TRUE(commands.values().isEmpty());
        if (alone) {
            EXPECT_EQ(outcome.receipt, std::nullopt);
            EXPECT_EQ(scans.load(), 1);
            EXPECT_FALSE(exists(historyFile()));
        } else {
            ASSERT_TRUE(outcome.receipt);
            EXPECT_EQ(itemIDs(*outcome.receipt), QStringList{s("system.tool")});
            EXPECT_EQ(history(), QList<Receipt>{*outcome.receipt});
        }
    }
}

TEST_F(SchedulerTest, CancellingDuringTheCleanUpKeepsItsReceiptAndStillScansAgain)
{
    home.file(s("Library/Caches/tool/data"), 5000);
    const auto flag = CancellationFlag::make();
    onCommand = [&] { flag->cancel(); };
    scansReturn({npmFinding(home.path()), pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
    schedule(true, std::nullopt);

    const Scheduler::Outcome outcome = scheduler->run(now(), flag->checker());
    EXPECT_EQ(scans.load(), 2);
    EXPECT_EQ(outcome.report.duration, 2);
    ASSERT_TRUE(outcome.receipt);
    EXPECT_EQ(itemIDs(*outcome.receipt), QStringList{s("node.npmCache")});
    EXPECT_TRUE(outcome.wasCancelled);
    EXPECT_FALSE(outcome.historySaveFailed);
    EXPECT_EQ(history(), QList<Receipt>{*outcome.receipt});
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool/data"))));
    EXPECT_EQ(preferences().lastScheduledRun(), now());
}

// The history was fit when the clean-up began and stopped taking receipts during it: what went
// is gone, and the outcome says its receipt was not kept.
TEST_F(SchedulerTest, AReceiptTheHistoryCannotStoreIsReportedAndStillCarried)
{
    home.file(s("Library/Caches/tool/data"), 5000);
    // The history stops being one once the command has run (the run keeps its lock from before
    // the first removal, so only a writer that takes no lock gets in meanwhile).
    onCommand = [&] { home.write(s("Library/Application Support/Plenwick/history.json"), "not a history"); };
    scansReturn({npmFinding(home.path()), pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
    schedule(true, std::nullopt);

    const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
    ASSERT_TRUE(outcome.receipt);
    EXPECT_EQ(itemIDs(*outcome.receipt), (QStringList{s("node.npmCache"), s("system.tool")}));
    EXPECT_TRUE(outcome.historySaveFailed);
    EXPECT_FALSE(outcome.wasCancelled);
    EXPECT_EQ(outcome.heldBack, std::nullopt);
    EXPECT_EQ(scans.load(), 2);
    EXPECT_EQ(testkit::readBytes(historyFile()), QByteArray("not a history"));
}

// Nobody watches an automatic clean: when its receipt could not be kept, nothing goes at all,
// and the outcome says why.
TEST_F(SchedulerTest, AnAutomaticCleanWhoseReceiptCouldNotBeKeptRemovesNothingAndSaysWhy)
{
    const struct {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        // The stored total is already the largest amount: no append can add a byte.
        {"a history whose total is full",
         [&] {
             ReceiptEntry full;
             full.itemID = s("system.earlier");
             full.title = s("Earlier");
             full.bytes = std::numeric_limits<quint64>::max();
             ASSERT_TRUE(HistoryStore(historyFolder())
                             .append(Receipt{QUuid::createUuid(), CalendarClock().nowInWholeSeconds(), {full}, false}));
         }},
        {"a history whose lock cannot be taken",
         [&] { home.dir(s("Library/Application Support/Plenwick/.history.json.lock")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(historyFolder()).removeRecursively());
        c.prepare();
        const QByteArray before = testkit::readBytes(historyFile());
        const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
        scans = 0;
        const qsizetype ran = commands.count();
        scansReturn({npmFinding(home.path()), pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
        schedule(true, std::nullopt);

        const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
        EXPECT_EQ(outcome.heldBack, (Scheduler::HeldBack{Scheduler::HeldBack::Cause::history, historyFile()}));
        EXPECT_EQ(outcome.receipt, std::nullopt);
        EXPECT_FALSE(outcome.wasCancelled);
        EXPECT_EQ(scans.load(), 1);
        EXPECT_EQ(commands.count(), ran);
        EXPECT_TRUE(exists(cache));
        EXPECT_EQ(testkit::readBytes(historyFile()), before);
        EXPECT_EQ(preferences().lastScheduledRun(), now());
    }
}

// Every shape of settings file, on the automatic clean: a shape that says what stays lets the
// clean run and keeps that; one that cannot be read as intended holds the clean back with its
// own sentence and removes nothing (a damaged file reads automatic clean as off). The scan
// leaves out what the settings switch off, as the scanner does.
TEST(SchedulerSettingsShapes, EachShapeLetsTheAutomaticCleanRunOrHoldsItBack)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    for (const testkit::SettingsShape& shape : testkit::settingsShapes()) {
        SCOPED_TRACE(shape.name);
        testkit::TempHome home;
        testkit::VariableScope runtimeFolder{"XDG_RUNTIME_DIR", PathCodec::encode(home.abs(s("run")))};
        const QString pip = home.file(s(".cache/pip/http/data"), 5000);
        const QString npm = home.file(s(".npm/_cacache/data"), 5000);
        const QString file = home.write(s(".config/Plenwick/preferences.json"), shape.contents);
        auto scheduler =
            std::make_shared<Scheduler>(Preferences(std::make_shared<FileDefaultsStore>(file), home.path()));
        scheduler->home = home.path();
        scheduler->historyDirectory = home.abs(s("history"));
        scheduler->scan = [&](const ScanContext&, const QSet<ModuleID>&) {
            QList<CleanupItem> items{
                pathFinding(s("node.npm"), home.abs(s(".npm/_cacache")), Classification::safe, ModuleID::node)};
            if (!scheduler->preferences.disabledModules().contains(ModuleID::python))
                items.append(
                    pathFinding(s("python.pip"), home.abs(s(".cache/pip")), Classification::safe, ModuleID::python));
            return reportOf(items, 1);
        };

        const Scheduler::Outcome outcome = scheduler->run(QDateTime::currentDateTimeUtc(), neverCancelled());
        EXPECT_EQ(exists(pip), shape.pipStays);
        EXPECT_EQ(exists(npm), shape.npmStays);
        if (!shape.problem) {
            ASSERT_TRUE(outcome.receipt);
            EXPECT_EQ(outcome.heldBack, std::nullopt);
            EXPECT_EQ(HistoryStore(home.abs(s("history"))).loadChecked().size(), 1);
        } else {
            EXPECT_EQ(outcome.receipt, std::nullopt);
            EXPECT_FALSE(exists(home.abs(s("history/history.json"))));
            if (shape.unreadable) {
                EXPECT_EQ(outcome.heldBack, std::nullopt) << "automatic clean reads as off";
            } else {
                const Scheduler::HeldBack held{Scheduler::HeldBack::Cause::settings,
                                               QString::fromUtf8(*shape.problem).arg(file)};
                EXPECT_EQ(outcome.heldBack, held);
                // The user resumes clean-ups, and the next run keeps what the settings meant to
                // keep: a module an entry that names no module may have meant stays held back.
                ASSERT_TRUE(scheduler->preferences.resumeCleanups());
                const Scheduler::Outcome next = scheduler->run(QDateTime::currentDateTimeUtc(), neverCancelled());
                EXPECT_EQ(exists(pip),
                          shape.resumeKeeps || shape.protects.contains(s("~/.cache/pip"))
                              || shape.disabled.contains(ModuleID::python));
                EXPECT_EQ(exists(npm), shape.resumeKeeps);
                if (shape.resumeKeeps)
                    EXPECT_EQ(next.heldBack, held);
                else
                    EXPECT_TRUE(next.receipt);
            }
        }
        InstanceLock::release();
    }
}

// An automatic clean on a volume filled to a few kilobytes: the room its receipt would take
// cannot be kept, so it removes nothing and says why. Run in a mount namespace of its own, on a
// small tmpfs there, by the test driver.
TEST(SchedulerRoom, AVolumeWithoutRoomForTheReceiptHoldsTheAutomaticCleanBack)
{
    testkit::TempHome home;
    testkit::openUpFolders(home.path());
    const QString pip = home.file(s(".cache/pip/http/data"), 5000);
    home.write(s(".config/Plenwick/preferences.json"), "{\"plenwick.autoClean\": true}");
    const QString volume = home.dir(s("volume"));
    const QString script = s("mount -t tmpfs -o size=256k plenwick-test \"$1\" || exit 97; "
                             "dd if=/dev/zero of=\"$1/filler\" bs=4096 2>/dev/null; "
                             "truncate -s -8k \"$1/filler\" || exit 98; "
                             "exec \"$2\" auto-clean \"$3\" \"$1/history\"");
    const testkit::ProgramOutput run =
        testkit::runProgram(s("unshare"),
                            {s("--mount"), s("--propagation"), s("private"), s("--"), s("/bin/sh"), s("-c"), script,
                             s("sh"), volume, testkit::driverPath(), home.path()});
    if (run.status == 97 || run.status < 0 || run.err.contains("unshare failed"))
        GTEST_SKIP() << "no private mount namespace with a tmpfs here: " << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "held-back room") << run.err.toStdString();
    EXPECT_TRUE(exists(pip));
    // Made and gone with its namespace: nothing of it is left in the test's own.
    EXPECT_FALSE(exists(home.abs(s("volume/history"))));
}

// The automatic clean's own removal fills the volume the history is on (here the deleter fills
// it as it goes, as a tool's output or the Trash may): the receipt still goes into the history,
// through the room the run reserved before its first removal.
TEST_F(SchedulerTest, AnAutomaticCleanThatFillsTheHistorysVolumeKeepsItsReceiptInTheRoomItReserved)
{
    testkit::TmpfsMount volume(home.abs(s("small")), 1024 * 1024);
    if (!volume.ok())
        GTEST_SKIP() << volume.reason().toStdString();
    scheduler->historyDirectory = volume.path();
    ASSERT_TRUE(HistoryStore(volume.path()).append(testkit::receiptOf({})));
    bool filled = false;
    qint64 leftWhenFilled = -1;
    scheduler->cleaner.deleter = TreeDeleter::standardPausing([&] {
        if (std::exchange(filled, true))
            return;
        QFile filler(volume.path() + s("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
        filler.close();
        struct statvfs figures {};
        ASSERT_EQ(::statvfs(PathCodec::encode(volume.path()).constData(), &figures), 0);
        leftWhenFilled = qint64(figures.f_bavail) * qint64(figures.f_frsize);
    });
    const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
    scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
    schedule(true, std::nullopt);

    const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
    EXPECT_TRUE(filled);
    EXPECT_LT(leftWhenFilled, 8192) << "the volume was full while the receipt went in";
    EXPECT_FALSE(exists(cache));
    ASSERT_TRUE(outcome.receipt);
    EXPECT_FALSE(outcome.historySaveFailed);
    const QList<Receipt> kept = HistoryStore(volume.path()).loadChecked();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.first(), *outcome.receipt);
}

// Where the user cannot make a file in the history's folder (the history there reads, and its
// lock can be taken), no room can be kept for the receipt: the automatic clean removes nothing
// and says the history cannot take it. Run as an unprivileged user by the test driver.
TEST(SchedulerRoom, AHistoryFolderWhereTheUserCannotMakeAFileHoldsTheAutomaticCleanBack)
{
    testkit::TempHome home;
    testkit::openUpFolders(home.path());
    const QString pip = home.file(s(".cache/pip/http/data"), 5000);
    home.write(s(".config/Plenwick/preferences.json"), "{\"plenwick.autoClean\": true}");
    for (const char* mine : {"", ".cache", ".cache/pip", ".cache/pip/http", ".cache/pip/http/data", ".config",
                             ".config/Plenwick", ".config/Plenwick/preferences.json"})
        ASSERT_EQ(::chown(PathCodec::encode(home.abs(s(mine))).constData(), testkit::kNobody, testkit::kNobody), 0)
            << mine;
    // Root's folder: the history and its lock the user's to read and lock, nothing else.
    home.write(s("history/history.json"), "[]");
    home.chmod(s("history/history.json"), 0644);
    home.write(s("history/.history.json.lock"), "");
    ASSERT_EQ(::chown(PathCodec::encode(home.abs(s("history/.history.json.lock"))).constData(), testkit::kNobody,
                      testkit::kNobody),
              0);
    home.chmod(s("history"), 0755);

    const testkit::ProgramOutput run =
        testkit::runDriverUnprivileged({s("auto-clean"), home.path(), home.abs(s("history"))});
    EXPECT_EQ(run.out.trimmed(), "held-back history") << run.err.toStdString();
    EXPECT_TRUE(exists(pip));
    EXPECT_EQ(testkit::readBytes(home.abs(s("history/history.json"))), QByteArray("[]"));
    EXPECT_EQ(QDir(home.abs(s("history"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{s(".history.json.lock"), s("history.json")}));
}

// Someone else keeps the settings' lock (a change of what is protected may be under way there)
// or the history's: the run does not wait on it for longer than the bound, removes nothing and
// says who holds what. Told to stop meanwhile (a quit), it ends at once, as cancelled.
TEST_F(SchedulerTest, ALockSomeoneElseKeepsHoldsTheAutomaticCleanBackWithoutWaitingLong)
{
    const QString settings = home.write(s(".config/Plenwick/preferences.json"), "{\"plenwick.autoClean\": true}");
    scheduler->preferences = Preferences(std::make_shared<FileDefaultsStore>(settings), home.path());
    const testkit::ShortLockWait wait(std::chrono::milliseconds(300));
    const struct {
        const char* name;
        QString lock;
        QString file;
    } cases[] = {
        {"the settings", home.abs(s(".config/Plenwick/.preferences.json.lock")), settings},
        {"the history", historyFolder() + s("/.history.json.lock"), historyFile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(historyFolder());
        const testkit::ForeignLock held(c.lock);
        ASSERT_TRUE(held.ok());
        const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
        scans = 0;
        scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});

        const auto start = std::chrono::steady_clock::now();
        const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_EQ(outcome.heldBack, (Scheduler::HeldBack{Scheduler::HeldBack::Cause::busy, c.file}));
        EXPECT_FALSE(outcome.wasCancelled);
        EXPECT_EQ(outcome.receipt, std::nullopt);
        EXPECT_TRUE(exists(cache));
        EXPECT_FALSE(exists(historyFile()));

        // A quit during the wait: no waiting at all, nothing removed.
        const testkit::ShortLockWait longer(std::chrono::milliseconds(60000));
        const std::shared_ptr<CancellationFlag> flag = CancellationFlag::make();
        scanBody = [&, flag](const ScanContext&, int) {
            std::thread([flag] {
                std::this_thread::sleep_for(100ms);
                flag->cancel();
            }).detach();
            return reportOf({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))}, 1);
        };
        const auto quit = std::chrono::steady_clock::now();
        const Scheduler::Outcome stopped = scheduler->run(now(), flag->checker());
        EXPECT_LT(std::chrono::steady_clock::now() - quit, 10s);
        EXPECT_TRUE(stopped.wasCancelled);
        EXPECT_EQ(stopped.receipt, std::nullopt);
        EXPECT_TRUE(exists(cache));
    }
}

// A protected path that can match no name (a NUL after it, an unpaired surrogate in it) protects
// nothing: read as a sound entry it let the scheduled clean delete the very cache it named. The
// run, as a separate process would make it over such a file, removes nothing and says why.
TEST(SchedulerUnmatchableEntries, AProtectedPathThatCanMatchNoNameHoldsTheAutomaticCleanBack)
{
    for (const char* entry : {"~/.cache/pip\\u0000", "~/.cache/pip\\ud800", "~/.cache/\\u0000pip"}) {
        SCOPED_TRACE(entry);
        testkit::TempHome home;
        const QString pip = home.file(s(".cache/pip/http/data"), 5000);
        home.write(s(".config/Plenwick/preferences.json"),
                   QByteArray("{\"plenwick.autoClean\": true, \"plenwick.protectedPaths\": [\"") + entry + "\"]}");
        const testkit::ProgramOutput run =
            testkit::runProgram(testkit::driverPath(), {s("auto-clean"), home.path(), home.abs(s("history"))});
        EXPECT_EQ(run.out.trimmed(), "held-back settings") << run.err.toStdString();
        EXPECT_TRUE(exists(pip));
        EXPECT_FALSE(exists(home.abs(s("history/history.json"))));
    }
}

// A scheduler over another home folder than the running user's reads one history, that home's,
// in its scan (which leaves out a project folder's time that a receipt explains) as in its
// clean. The scan's reading is seen here by its side effect: a history at the earlier place of
// that home moves to that home's data folder, while the running user's history stays untouched.
TEST(SchedulerHistory, TheScanReadsTheHistoryOfTheSchedulersHomeAsTheCleanDoes)
{
    testkit::TempHome running;
    testkit::TempHome other;
    testkit::VariableScope homeVariable{"HOME", PathCodec::encode(running.path())};
    testkit::VariableScope dataFolder{"XDG_DATA_HOME", PathCodec::encode(running.abs(s("data")))};
    const QByteArray earlier = HistoryCodec::encode(
        {Receipt{QUuid::createUuid(), QDateTime(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc()), {}, false}});
    other.write(s("Library/Application Support/Plenwick/history.json"), earlier);
    running.write(s("data/Plenwick/history.json"), "[]");

    auto store = std::make_shared<InMemoryDefaultsStore>();
    Preferences preferences(store, other.path());
    // Project discovery alone, the part of a scan that reads the history.
    QSet<ModuleID> disabled;
    for (ModuleID id : allCases<ModuleID>()) {
        if (id != ModuleID::projects)
            disabled.insert(id);
    }
    preferences.setDisabledModules(disabled);
    auto scheduler = std::make_shared<Scheduler>(preferences);
    scheduler->home = other.path();

    const Scheduler::Outcome outcome = scheduler->run(QDateTime::currentDateTimeUtc(), neverCancelled());
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(testkit::readBytes(other.abs(s(".local/share/Plenwick/history.json"))), earlier);
    EXPECT_EQ(testkit::readBytes(running.abs(s("data/Plenwick/history.json"))), QByteArray("[]"));
}

// Settings that cannot say what is protected hold the automatic clean back: nothing is removed on
// a guess, and the outcome carries the settings' own sentence.
TEST_F(SchedulerTest, SettingsThatCannotBeTrustedHoldTheAutomaticCleanBack)
{
    const struct {
        const char* name;
        QString key;
        QJsonValue value;
    } cases[] = {
        {"a text in place of the protected list", Preferences::protectedPathsKey,
         QJsonValue(s("~/Library/Caches/tool"))},
        {"a damaged file kept aside and not yet looked at", DefaultsStore::keptAsideKey,
         QJsonValue(s("/cfg/preferences.json.damaged-20260101T000000Z"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->setObject(c.key, c.value);
        const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
        scans = 0;
        scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
        schedule(true, std::nullopt);

        const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
        ASSERT_TRUE(outcome.heldBack);
        EXPECT_EQ(outcome.heldBack->cause, Scheduler::HeldBack::Cause::settings);
        EXPECT_EQ(outcome.heldBack->detail, preferences().soundness().problem);
        EXPECT_EQ(outcome.receipt, std::nullopt);
        EXPECT_EQ(scans.load(), 1);
        EXPECT_TRUE(exists(cache));
        EXPECT_FALSE(exists(historyFile()));
        store->remove(c.key);
    }
}

// The settings file was damaged with automatic clean and a protected path in it: the run reads
// automatic clean as off and removes nothing, and the time it records keeps the damaged file
// aside whole, so the protected path is not lost for good.
TEST_F(SchedulerTest, ARunOverADamagedSettingsFileRemovesNothingAndKeepsTheFileAside)
{
    const QByteArray damaged = "{\"plenwick.scheduledScans\": true, \"plenwick.autoClean\": true, "
                               "\"plenwick.protectedPaths\": [\""
        + PathCodec::encode(home.abs(s("Library/Caches/tool"))) + "\"], \"plenwick.cad";
    const QString file = home.write(s(".config/Plenwick/preferences.json"), damaged);
    scheduler = makeScheduler();
    scheduler->preferences = Preferences(std::make_shared<FileDefaultsStore>(file), home.path());
    const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
    scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});

    const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
    EXPECT_EQ(outcome.receipt, std::nullopt);
    EXPECT_EQ(scans.load(), 1);
    EXPECT_TRUE(exists(cache));
    const Preferences::Soundness soundness = preferences().soundness();
    ASSERT_TRUE(soundness.keptAsideAs);
    EXPECT_EQ(testkit::readBytes(*soundness.keptAsideAs), damaged);
    EXPECT_FALSE(soundness.isSound());
    EXPECT_THROW(preferences().removalGuard(home.path()), PreferencesError);
}

// Files of another account in the user's folders are not the user's. A settings file that
// switches the schedule and the automatic clean on switches neither: nothing is overdue, a run
// cleans nothing and records nothing in it. A history of another account holds the automatic
// clean back, naming it, and stays as it was.
TEST_F(SchedulerTest, FilesOfAnotherAccountNeitherScheduleNorRecordAnAutomaticClean)
{
    const auto ofAnother = [](const QString& path) {
        return ::chown(PathCodec::encode(path).constData(), testkit::kNobody, testkit::kNobody) == 0;
    };
    {
        SCOPED_TRACE("the settings");
        const QByteArray theirs = "{\"plenwick.scheduledScans\": true, \"plenwick.autoClean\": true}";
        const QString file = home.write(s(".config/Plenwick/preferences.json"), theirs);
        ASSERT_TRUE(ofAnother(file));
        scheduler = makeScheduler();
        scheduler->preferences = Preferences(std::make_shared<FileDefaultsStore>(file), home.path());
        const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
        scans = 0;
        scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
        EXPECT_FALSE(scheduler->isOverdue(now()));

        const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
        EXPECT_EQ(outcome.receipt, std::nullopt);
        EXPECT_TRUE(exists(cache));
        EXPECT_FALSE(exists(historyFile()));
        EXPECT_EQ(testkit::readBytes(file), theirs);
    }
    {
        SCOPED_TRACE("the history");
        scheduler = makeScheduler();
        const QByteArray theirs = HistoryCodec::encode({testkit::receiptOf({})});
        const QString file = home.write(historyFile().mid(home.path().size() + 1), theirs);
        ASSERT_TRUE(ofAnother(file));
        const QString cache = home.file(s("Library/Caches/tool/data"), 5000);
        scans = 0;
        scansReturn({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))});
        schedule(true, std::nullopt);

        const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
        EXPECT_EQ(outcome.receipt, std::nullopt);
        EXPECT_EQ(outcome.heldBack, (Scheduler::HeldBack{Scheduler::HeldBack::Cause::historyOfAnother, file}));
        EXPECT_TRUE(exists(cache));
        EXPECT_EQ(testkit::readBytes(file), theirs);
    }
}

// ---------------------------------------------------------------------------------------------
// Runs through start: the activity, the overdue check and the two hooks.

TEST_F(SchedulerTest, APermissionRefusedDefersTheActivityAndNothingRuns)
{
    schedule(true, 0);
    allow = false;
    start();
    ASSERT_EQ(activities.count(), 1);
    const auto fired = activity(0)->fire();
    ASSERT_EQ(fired.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(fired.get(), Result::deferred);
    EXPECT_EQ(asked.load(), 1);
    EXPECT_TRUE(scheduler->waitForThreads(10s));
    EXPECT_EQ(scans.load(), 0);
    EXPECT_EQ(outcomes.count(), 0);
    EXPECT_FALSE(scheduler->isRunUnderWay());
    EXPECT_EQ(preferences().lastScheduledRun(), now());
}

TEST_F(SchedulerTest, AFiringRunsAndFinishesWithOneOutcome)
{
    // The run is engine work, at the engine's priority; the thread that started it keeps its own.
    const int starterNice = ThreadPriority::currentNice();
    std::atomic<int> runNice{-100};
    scanBody = [&](const ScanContext&, int n) {
        runNice = ThreadPriority::currentNice();
        return reportOf({}, n + 1);
    };
    schedule(false, 604'800);
    start();
    // Overdue: a check sleeps meanwhile; the activity gets there first.
    ASSERT_TRUE(sleeps.waitSleeping(1));
    const auto fired = activity(0)->fire();
    ASSERT_TRUE(outcomes.waitFor(1));
    ASSERT_EQ(fired.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(fired.get(), Result::finished);
    EXPECT_EQ(outcomes.values().first().report.duration, 1);
    EXPECT_EQ(runNice.load(), std::max(starterNice, ThreadPriority::engineNice()));
    EXPECT_EQ(ThreadPriority::currentNice(), starterNice);
    EXPECT_FALSE(scheduler->isRunUnderWay());
    EXPECT_EQ(preferences().lastScheduledRun(), now());

    // The check wakes to a run that is no longer overdue and asks nothing.
    sleeps.release();
    EXPECT_TRUE(scheduler->waitForThreads(10s));
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(outcomes.count(), 1);
}

TEST_F(SchedulerTest, TwoStartsMakeTwoChecksAndTheSecondAsksNothingOnceTheFirstRecordedItsRun)
{
    schedule(false, std::nullopt);
    start();
    start();
    ASSERT_TRUE(sleeps.waitSleeping(2));
    EXPECT_EQ(sleeps.asked(), (QList<double>{20, 20}));
    EXPECT_EQ(asked.load(), 0);

    sleeps.release();
    ASSERT_TRUE(outcomes.waitFor(1));
    EXPECT_EQ(preferences().lastScheduledRun(), now());
    sleeps.release();
    EXPECT_TRUE(scheduler->waitForThreads(10s));
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(scans.load(), 1);
    EXPECT_EQ(outcomes.count(), 1);
}

TEST_F(SchedulerTest, StopCancelsTheRunUnderWayAndReturnsWithoutWaitingForIt)
{
    schedule(false, 0);
    scanBody = [this](const ScanContext& context, int n) {
        EXPECT_TRUE(eventually([&] { return context.isCancelled() && gateOpen.load(); }));
        return reportOf({}, n + 1);
    };
    start();
    const auto fired = activity(0)->fire();
    ASSERT_TRUE(eventually([&] { return scans.load() == 1; }));
    EXPECT_TRUE(scheduler->isRunUnderWay());

    auto stopping = std::async(std::launch::async, [&] { scheduler->stop(); });
    ASSERT_EQ(stopping.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(activity(0)->isInvalidated());
    EXPECT_EQ(outcomes.count(), 0); // the run is still in its scan

    gateOpen = true;
    ASSERT_TRUE(outcomes.waitFor(1));
    EXPECT_TRUE(outcomes.values().first().wasCancelled);
    EXPECT_EQ(outcomes.values().first().receipt, std::nullopt);
    ASSERT_EQ(fired.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(fired.get(), Result::finished);
    EXPECT_FALSE(scheduler->isRunUnderWay());
    EXPECT_EQ(preferences().lastScheduledRun(), now());
}

TEST_F(SchedulerTest, StopDoesNotEndACheckThatSleeps)
{
    schedule(false, std::nullopt);
    start();
    ASSERT_TRUE(sleeps.waitSleeping(1));
    scheduler->stop();
    EXPECT_TRUE(activity(0)->isInvalidated());
    sleeps.release();
    ASSERT_TRUE(outcomes.waitFor(1));
    EXPECT_FALSE(outcomes.values().first().wasCancelled);
    EXPECT_TRUE(scheduler->waitForThreads(10s));
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(outcomes.count(), 1);
}

TEST_F(SchedulerTest, SwitchingScheduledScansOffCancelsTheRunUnderWayAndRegistersNothing)
{
    schedule(false, 0);
    scanBody = [](const ScanContext& context, int n) {
        EXPECT_TRUE(eventually([&] { return context.isCancelled(); }));
        return reportOf({}, n + 1);
    };
    start();
    const auto fired = activity(0)->fire();
    ASSERT_TRUE(eventually([&] { return scans.load() == 1; }));

    preferences().setScheduledScansEnabled(false);
    start();
    ASSERT_TRUE(outcomes.waitFor(1));
    EXPECT_TRUE(outcomes.values().first().wasCancelled);
    EXPECT_TRUE(activity(0)->isInvalidated());
    EXPECT_EQ(activities.count(), 1);
    EXPECT_TRUE(scheduler->waitForThreads(10s));
    EXPECT_TRUE(sleeps.asked().isEmpty());
}

TEST_F(SchedulerTest, CancelReachesTheLaterOfTwoOverlappingRuns)
{
    // The activity fires while an overdue run is under way and the application allows both: the
    // first run to end must not take the second run's flag with it.
    schedule(false, std::nullopt);
    scanBody = [this](const ScanContext& context, int n) {
        if (n == 0)
            EXPECT_TRUE(eventually([&] { return gateOpen.load(); }));
        else
            eventually([&] { return context.isCancelled(); }, 3s);
        return reportOf({}, n + 1);
    };
    start();
    ASSERT_TRUE(sleeps.waitSleeping(1));
    const auto fired = activity(0)->fire();
    ASSERT_TRUE(eventually([&] { return scans.load() == 1; }));
    sleeps.release();
    ASSERT_TRUE(eventually([&] { return scans.load() == 2; }));

    gateOpen = true;
    ASSERT_TRUE(outcomes.waitFor(1));
    EXPECT_EQ(outcomes.values().at(0).report.duration, 1);
    EXPECT_FALSE(outcomes.values().at(0).wasCancelled);
    EXPECT_TRUE(scheduler->isRunUnderWay());

    scheduler->cancelCurrentRun();
    ASSERT_TRUE(outcomes.waitFor(2));
    EXPECT_EQ(outcomes.values().at(1).report.duration, 2);
    EXPECT_TRUE(outcomes.values().at(1).wasCancelled);
    EXPECT_FALSE(scheduler->isRunUnderWay());
}

TEST_F(SchedulerTest, ARunThatThrowsStillEndsWithOneFinishReportedAsFailedNotCancelled)
{
    const struct {
        const char* name;
        int throwingScan;
        bool standardException;
        qsizetype receipts; // stored before the failure
    } cases[] = {
        {"first scan, standard exception", 0, true, 0},
        {"first scan, anything else", 0, false, 0},
        {"second scan, after the clean-up", 1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempHome local;
        scheduler->historyDirectory = local.abs(s("Plenwick"));
        scans = 0;
        scanBody = [&](const ScanContext&, int n) -> ScanReport {
            if (n == c.throwingScan) {
                if (c.standardException)
                    throw std::runtime_error("scan failed");
                throw 42;
            }
            home.file(s("Library/Caches/tool/data"), 5000);
            return reportOf({pathFinding(s("system.tool"), home.abs(s("Library/Caches/tool")))}, n + 1);
        };
        const qsizetype before = outcomes.count();
        schedule(true, 0);
        start();
        const auto fired = activity(activities.count() - 1)->fire();
        ASSERT_TRUE(outcomes.waitFor(before + 1));
        EXPECT_TRUE(scheduler->waitForThreads(10s));
        EXPECT_EQ(outcomes.count(), before + 1);
        const Scheduler::Outcome outcome = outcomes.values().last();
        EXPECT_TRUE(outcome.failed);
        EXPECT_FALSE(outcome.wasCancelled);
        EXPECT_EQ(outcome.report, ScanReport());
        EXPECT_EQ(outcome.receipt, std::nullopt);
        EXPECT_FALSE(outcome.historySaveFailed);
        EXPECT_FALSE(scheduler->isRunUnderWay());
        ASSERT_EQ(fired.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(fired.get(), Result::finished);
        EXPECT_EQ(HistoryStore(local.abs(s("Plenwick"))).loadChecked().size(), c.receipts);

        // Called directly, the run lets the failure through.
        scans = 0;
        EXPECT_ANY_THROW(scheduler->run(now(), neverCancelled()));
    }
}

TEST_F(SchedulerTest, TheLastOwnerMayLetGoWhileARunIsUnderWay)
{
    schedule(false, 0);
    scanBody = [this](const ScanContext&, int n) {
        EXPECT_TRUE(eventually([&] { return gateOpen.load(); }));
        return reportOf({}, n + 1);
    };
    start();
    const auto current = activity(0);
    const auto fired = current->fire();
    ASSERT_TRUE(eventually([&] { return scans.load() == 1; }));

    const std::weak_ptr<Scheduler> weak = scheduler;
    scheduler = makeScheduler();  // the test's own reference goes
    EXPECT_FALSE(weak.expired()); // the run holds it
    gateOpen = true;
    ASSERT_TRUE(outcomes.waitFor(1));
    ASSERT_EQ(fired.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(eventually([&] { return weak.expired(); }));
    EXPECT_TRUE(current->isInvalidated());

    // A firing after the scheduler is gone finishes without asking anything.
    EXPECT_EQ(current->fire().get(), Result::finished);
    EXPECT_EQ(asked.load(), 1);
}

TEST_F(SchedulerTest, AnotherProcessHoldingTheInstanceLockLeavesTheSchedulerIdle)
{
    InstanceLock::release();
    const QString path = InstanceLock::standardPath();
    ASSERT_TRUE(path.startsWith(home.path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QProcess holder;
    holder.start(s("sh"), {s("-c"), s("exec 9>>\"$0\" && flock -n 9 && echo held && exec sleep 30"), path});
    ASSERT_TRUE(holder.waitForReadyRead(5000));

    schedule(true, std::nullopt);
    start();
    EXPECT_EQ(activities.count(), 0);
    EXPECT_TRUE(scheduler->waitForThreads(0ms));
    EXPECT_TRUE(sleeps.asked().isEmpty());
    EXPECT_TRUE(scheduler->isOverdue(now()));

    holder.kill();
    holder.waitForFinished();
    start();
    EXPECT_EQ(activities.count(), 1);
    EXPECT_TRUE(sleeps.waitSleeping(1));
    EXPECT_TRUE(InstanceLock::isHeld());
}

TEST_F(SchedulerTest, AScheduledRunOnAHomeWithAutomaticCleanRemovesASafeFindingAndKeepsOneReceipt)
{
    // The real clock, activity, cleaner and history folder of this home; the scan runs one real
    // module over it; only the 20-second wait is skipped.
    scheduler = std::make_shared<Scheduler>(Preferences(store, home.path()));
    const Preferences settings = preferences();
    scheduler->scan = [settings](const ScanContext& context, const QSet<ModuleID>&) {
        return Scanner({std::make_shared<SystemNoiseModule>()}, settings).scan(context, true);
    };
    scheduler->sleep = [](double) {};
    const QString crash = home.file(s("Library/Logs/DiagnosticReports/tool.crash"), 20000);
    settings.setScheduledScansEnabled(true);
    settings.setAutoCleanEnabled(true);
    const QDateTime before = CalendarClock().nowInWholeSeconds();

    start();
    ASSERT_TRUE(outcomes.waitFor(1));
    scheduler->stop();
    EXPECT_TRUE(scheduler->waitForThreads(10s));
    EXPECT_EQ(outcomes.count(), 1);
    EXPECT_EQ(asked.load(), 1);

    const Scheduler::Outcome outcome = outcomes.values().first();
    EXPECT_FALSE(outcome.wasCancelled);
    EXPECT_FALSE(outcome.historySaveFailed);
    ASSERT_TRUE(outcome.receipt);
    EXPECT_EQ(itemIDs(*outcome.receipt), QStringList{s("system.diagnostics")});
    EXPECT_EQ(outcome.receipt->entries.first().method, RemovalMethod::deleted);
    EXPECT_FALSE(exists(crash));
    EXPECT_TRUE(outcome.report.allItems().isEmpty());
    // Where Linux keeps a program's data, and nowhere under ~/Library.
    EXPECT_EQ(HistoryStore().url, home.abs(s(".local/share/Plenwick/history.json")));
    EXPECT_EQ(HistoryStore().loadChecked(), QList<Receipt>{*outcome.receipt});
    EXPECT_FALSE(exists(home.abs(s("Library/Application Support"))));
    ASSERT_TRUE(settings.lastScheduledRun());
    EXPECT_GE(*settings.lastScheduledRun(), before);
}

// The automatic clean takes the user's road: with a BUILDX_BUILDER in the program's environment,
// the alias "docker buildx install" writes, or both, the real docker client (where it is
// installed) hands the build cache's prune to its builder plugin (a stand-in that notes how it
// was started) told the builder of the engine the scan measured, and the receipt keeps what the
// plugin said the prune freed rather than what the scan saw.
TEST_F(SchedulerTest, TheAutomaticCleanPrunesTheBuildCacheOfTheEngineItsScanMeasured)
{
    const std::optional<QString> docker = testkit::installedDocker();
    if (!docker)
        GTEST_SKIP() << "the docker client is not installed here";
    const testkit::VariableScope noConfig("DOCKER_CONFIG", QByteArray());
    const testkit::StandInEngine engine(home.abs(s(".colima/default/docker.sock")));
    ASSERT_TRUE(engine.ok());
    testkit::addBuilderPlugin(home.abs(s(".docker/cli-plugins")));
    const ProcessRunner runner = testkit::installedTools();
    const Preferences settings = preferences();
    scheduler->scan = [settings, runner](const ScanContext& context, const QSet<ModuleID>&) {
        return Scanner({std::make_shared<DockerModule>(runner)}, settings).scan(context, true);
    };
    scheduler->cleaner.run = testkit::removalCommands(runner);
    const QByteArray alias = "\"aliases\": {\"builder\": \"buildx\"}";
    const struct {
        const char* what;
        bool variable;
        QByteArray settings;
    } shapes[] = {
        {"BUILDX_BUILDER in the environment", true, {}},
        {"the alias docker buildx install writes", false, alias},
        {"both", true, alias},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        QFile::remove(home.abs(s("buildx-runs")));
        ASSERT_TRUE(testkit::chooseEngine(*docker, engine.socket(), shape.settings));
        std::optional<testkit::VariableScope> builder;
        if (shape.variable)
            builder.emplace("BUILDX_BUILDER", "shared");
        schedule(true, std::nullopt);

        const Scheduler::Outcome outcome = scheduler->run(now(), neverCancelled());
        ASSERT_TRUE(outcome.receipt);
        ASSERT_EQ(itemIDs(*outcome.receipt), QStringList{s("docker.buildCache")});
        const ReceiptEntry& entry = outcome.receipt->entries.first();
        EXPECT_EQ(entry.method, RemovalMethod::command) << entry.note.value_or(QString()).toStdString();
        EXPECT_EQ(entry.bytes, 0u);
        EXPECT_EQ(QString::fromUtf8(testkit::readBytes(home.abs(s("buildx-runs")))),
                  s("builder=default store=(none) host=unix://") + engine.socket() + u'\n');
    }
}

} // namespace
} // namespace plenwick
