#pragma once
// The application tests' fixture: a temporary home (HOME and the XDG folders pointed into it),
// preferences over an in-memory store, a fake scan operation whose calls wait at a latch until
// the test releases them, a fake scheduler whose hooks the test plays, and a fake desktop
// notification service. Header-only, for the interface's tests alone; nothing here touches the
// real home folder, real caches or the user's session bus.

#include "AppModel.h"
#include "Support/StagedModel.h"
#include "Modules/ScanContext.h"
#include "Notifier.h"
#include "Operations/CleaningOperation.h"
#include "ScheduledRuns.h"
#include "Support/Findings.h"
#include "Desktop/DesktopNotifier.h"
#include "Support/TestKit.h"
#include "Support/WidgetTestKit.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace plenwick::testkit {

// The model's private steps that tests must reach directly.
struct AppModelAccess {
    // A clean-up's progress as the cleaner's hop delivers it.
    static void progress(AppModel& model, const CleanProgress& progress) { model.m_cleaning->progressed(progress); }
};

// A scan operation whose calls block until released, one by one, with the report to return.
class GatedScan {
public:
    // The operation to give the model; every call waits for its own release.
    AppModel::ScanOperation operation()
    {
        return [this](const ScanContext& context, const AppModel::ModuleFinished& onModuleFinished) {
            std::unique_lock<std::mutex> locker(m_lock);
            const size_t index = m_calls.size();
            m_calls.push_back(Call{context, onModuleFinished, std::nullopt});
            m_changed.notify_all();
            // A real scan stops soon after its cancellation, so this one does too.
            while (!m_open && !m_calls[index].result && !(stopsOnCancellation && context.isCancelled()))
                m_changed.wait_for(locker, std::chrono::milliseconds(5));
            return m_calls[index].result ? *m_calls[index].result : m_openReport;
        };
    }

    // Lets every call, now and later, return `report` at once.
    void open(const ScanReport& report)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_open = true;
        m_openReport = report;
        m_changed.notify_all();
    }

    // Waits (on this thread, with the event loop running) until `count` calls have started.
    bool waitStarted(size_t count)
    {
        return QTest::qWaitFor([&] { return started() >= count; }, 5000);
    }
    size_t started() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_calls.size();
    }

    // Returns `report` from call `index`.
    void release(size_t index, const ScanReport& report = {})
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_calls.at(index).result = report;
        m_changed.notify_all();
    }

    // Reports a finished module through call `index`'s callback, from the calling thread.
    void finishModule(size_t index, ModuleID id)
    {
        AppModel::ModuleFinished callback;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            callback = m_calls.at(index).onModuleFinished;
        }
        callback(ModuleResult(id, {}, {}, true));
    }

    // Whether call `index`'s context says it is cancelled.
    bool isCancelled(size_t index) const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_calls.at(index).context.isCancelled();
    }

    ScanContext context(size_t index) const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_calls.at(index).context;
    }

    // Lets every waiting call go (the model joins its threads when it goes).
    ~GatedScan() { open({}); }

    // Whether a call returns at once once cancelled, as a real scan does; a test that needs a
    // cancelled scan still running turns it off.
    std::atomic<bool> stopsOnCancellation = true;

private:
    struct Call {
        ScanContext context;
        AppModel::ModuleFinished onModuleFinished;
        std::optional<ScanReport> result;
    };
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Call> m_calls;
    bool m_open = false;
    ScanReport m_openReport;
};

// A scheduler whose hooks the test plays from threads of its own.
class FakeSchedule final : public ScheduledRuns {
public:
    void start(CanRun canRun, OnFinish onFinish, SettingsSettled settled, StandingChanges standing) override
    {
        std::lock_guard<std::mutex> locker(m_lock);
        ++starts;
        m_canRun = std::move(canRun);
        m_onFinish = std::move(onFinish);
        m_settled = std::move(settled);
        m_standing = std::move(standing);
    }
    void stop() override { ++stops; }
    void cancelCurrentRun() override { ++cancels; }
    void runSoon() override { ++soonRuns; }

    // The hooks, as the scheduler calls them.
    bool canRun() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_canRun && m_canRun();
    }
    // What a run is told before it reads the settings (none when no hook was given).
    std::optional<QString> settled(const CancellationTest& isCancelled = neverCancelled()) const
    {
        SettingsSettled hook;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            hook = m_settled;
        }
        return hook ? hook(isCancelled) : std::nullopt;
    }
    // What a run reads in force besides the settings as it builds its guard.
    Scheduler::Standing standing() const
    {
        StandingChanges hook;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            hook = m_standing;
        }
        return hook ? hook() : Scheduler::Standing();
    }
    void finish(const Scheduler::Outcome& outcome) const
    {
        OnFinish hook;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            hook = m_onFinish;
        }
        hook(outcome);
    }
    // canRun asked from another thread, as the scheduler does, with the event loop running here.
    bool canRunFromAnotherThread() const
    {
        std::optional<bool> answer;
        std::thread asker([&] { answer = canRun(); });
        [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return answer.has_value(); }, 5000);
        asker.join();
        return *answer;
    }

    std::atomic<int> starts = 0;
    std::atomic<int> stops = 0;
    std::atomic<int> cancels = 0;
    std::atomic<int> soonRuns = 0;

private:
    mutable std::mutex m_lock;
    CanRun m_canRun;
    OnFinish m_onFinish;
    SettingsSettled m_settled;
    StandingChanges m_standing;
};

// A notification service that records what it is asked to show.
class FakeDesktop final : public DesktopNotifier {
public:
    struct Post {
        QString identifier;
        QString title;
        QString body;
    };
    QFuture<void> post(const QString& identifier, const QString& title, const QString& body) override
    {
        posts.append(Post{identifier, title, body});
        return QtFuture::makeReadyFuture();
    }
    Authorization authorization() const override { return status; }
    QFuture<void> requestAuthorization() override
    {
        ++requests;
        return QtFuture::makeReadyFuture();
    }

    QList<Post> posts;
    Authorization status = Authorization::notDetermined;
    int requests = 0;
};

// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR inside one temporary home.
class HomeEnvironment {
public:
    HomeEnvironment()
        : m_homeScope("HOME", QFile::encodeName(home.path())),
          m_config("XDG_CONFIG_HOME", QFile::encodeName(home.dir(QStringLiteral(".config")))),
          m_data("XDG_DATA_HOME", QFile::encodeName(home.dir(QStringLiteral(".local/share")))),
          m_runtime("XDG_RUNTIME_DIR", QFile::encodeName(home.dir(QStringLiteral("run"))))
    {
    }
    TempHome home;

private:
    VariableScope m_homeScope;
    VariableScope m_config;
    VariableScope m_data;
    VariableScope m_runtime;
};

// An hour before the test program started, in whole seconds: recent enough for the storage trend.
inline QDateTime recentMoment()
{
    static const QDateTime moment =
        QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600, QTimeZone::utc());
    return moment;
}

inline ScanReport reportOf(const QList<CleanupItem>& items, const std::optional<DiskInfo>& disk = std::nullopt,
                           const QDateTime& finishedAt = recentMoment())
{
    ScanReport report;
    for (const CleanupItem& item : items) {
        auto it = std::find_if(report.modules.begin(), report.modules.end(),
                               [&](const ModuleResult& m) { return m.moduleID == item.moduleID; });
        if (it == report.modules.end())
            report.modules.append(ModuleResult(item.moduleID, {item}, {}, true));
        else
            it->items.append(item);
    }
    report.disk = disk;
    report.finishedAt = finishedAt;
    return report;
}

inline DiskInfo diskWithFree(quint64 freeBytes, quint64 totalBytes = 500'000'000'000ULL)
{
    return DiskInfo{QStringLiteral("Data"), totalBytes, freeBytes};
}

// Everything a model needs, faked, around a temporary home.
class AppFixture : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        environment = std::make_unique<HomeEnvironment>();
        defaults = std::make_shared<InMemoryDefaultsStore>();
        preferences = std::make_unique<Preferences>(defaults, environment->home.path());
        preferences->setHasCompletedOnboarding(true);
    }
    void TearDown() override
    {
        scan.open({});
        model.reset();
        environment.reset();
    }

    // What makeModel() gives the model; a fixture of a screen adds the desktop its screen reaches.
    virtual AppModel::Services services()
    {
        AppModel::Services s;
        s.scanOperation = scan.operation();
        s.preferences = *preferences;
        s.home = environment->home.path();
        s.scheduler = schedule;
        s.notifier = std::make_shared<Notifier>(desktop, *preferences);
        return s;
    }

    // The application's model as a staged one (PlenwickApp::Seams::makeModel), and that model
    // found again behind the application's.
    static std::unique_ptr<AppModel> stagedModel(AppModel::Services s)
    {
        return std::make_unique<StagedModel>(std::move(s));
    }
    static StagedModel& staged(AppModel& model) { return dynamic_cast<StagedModel&>(model); }

    // The model before goes first, as a program ends before it starts again: the record of
    // changes not saved is the last one's until then (SettingsChanges::takeRecord).
    StagedModel& makeModel() { return makeModel(services()); }
    StagedModel& makeModel(AppModel::Services s)
    {
        model.reset();
        model = std::make_unique<StagedModel>(std::move(s));
        return *model;
    }

    // Runs the event loop until `future` has finished.
    static bool await(const QFuture<void>& future)
    {
        return QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
    }

    QString home() const { return environment->home.path(); }

    std::unique_ptr<HomeEnvironment> environment;
    std::shared_ptr<InMemoryDefaultsStore> defaults;
    std::unique_ptr<Preferences> preferences;
    GatedScan scan;
    std::shared_ptr<FakeSchedule> schedule = std::make_shared<FakeSchedule>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::unique_ptr<StagedModel> model;
};

} // namespace plenwick::testkit
