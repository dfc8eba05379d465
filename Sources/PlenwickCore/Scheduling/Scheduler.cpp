#include "Scheduling/Scheduler.h"

#include "Cleaning/HistoryStore.h"
#include "Platform/ContinuousClock.h"
#include "Platform/InstanceLock.h"
#include "Platform/LockedFile.h"
#include "Platform/ThreadPriority.h"
#include "Projects/ProjectCleanup.h"
#include "Scanner.h"
#include "Support/HomePath.h"
#include "Support/Saturating.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace plenwick {

// The threads a scheduler started and that have not ended yet. Shared with those threads, which
// may end after the scheduler is gone.
struct Scheduler::Threads {
    std::mutex lock;
    std::condition_variable ended;
    int live = 0;
};

namespace {

using Result = BackgroundActivity::Result;

// The application's answer; a hook that is missing or throws does not allow a run.
bool ask(const Scheduler::CanRun& canRun)
{
    try {
        return canRun && canRun();
    } catch (...) {
        qWarning("The scheduler's permission hook failed; the run is skipped");
        return false;
    }
}

// What a run that failed part-way reports: nothing to publish, and the application, which marked
// itself busy when it allowed the run, hears back and keeps the report it has. It failed; it was
// not cancelled, and must not read as if the user had stopped it.
Scheduler::Outcome failedRun()
{
    Scheduler::Outcome outcome;
    outcome.failed = true;
    return outcome;
}

} // namespace

// The body's captures go before the count drops, so a caller that saw no thread left knows none
// still holds the scheduler.
bool Scheduler::spawn(const std::shared_ptr<Threads>& threads, std::function<void()> body)
{
    const auto ended = [](Threads& t) {
        {
            std::lock_guard<std::mutex> locker(t.lock);
            --t.live;
        }
        t.ended.notify_all();
    };
    {
        std::lock_guard<std::mutex> locker(threads->lock);
        ++threads->live;
    }
    try {
        std::thread([threads, ended, body = std::move(body)]() mutable {
            // A scheduled run is engine work: the interface keeps its processors first.
            ThreadPriority::lowerCurrentThreadForEngineWork();
            try {
                body();
            } catch (...) {
                qWarning("A scheduler thread failed");
            }
            body = nullptr;
            ended(*threads);
        }).detach();
        return true;
    } catch (const std::system_error& error) {
        qWarning("The scheduler cannot start a thread: %s", error.what());
        ended(*threads);
        return false;
    }
}

Scheduler::Scheduler(Preferences preferences)
    : preferences(std::move(preferences)),
      scan([this](const ScanContext& context, const QSet<ModuleID>& alsoSwitchedOff) {
          Scanner scanner(Scanner::defaultModules(), this->preferences);
          scanner.history = [this] { return history().loadChecked(); };
          scanner.alsoSwitchedOff = [alsoSwitchedOff] { return alsoSwitchedOff; };
          return scanner.scan(context, true);
      }),
      sleep(&ContinuousClock::sleep),
      makeActivity([](const QString& identifier) { return std::make_shared<BootClockActivity>(identifier); }),
      m_threads(std::make_shared<Threads>())
{
}

Scheduler::~Scheduler()
{
    if (m_activity)
        m_activity->invalidate();
}

void Scheduler::start(CanRun canRun, OnFinish onFinish, SettingsSettled settled, StandingChanges standing)
{
    std::shared_ptr<BackgroundActivity> previous;
    {
        std::lock_guard<std::mutex> locker(m_activityLock);
        previous = std::move(m_activity);
        m_hooks.reset();
    }
    if (previous)
        previous->invalidate();

    // Two copies of the program must not both clean on a schedule: only the lock holder runs.
    if (!preferences.scheduledScansEnabled() || !InstanceLock::acquire()) {
        cancelCurrentRun();
        return;
    }
    const Hooks hooks{std::move(canRun), std::move(onFinish), std::move(settled), std::move(standing)};
    {
        std::lock_guard<std::mutex> locker(m_activityLock);
        m_hooks = hooks;
    }

    const Cadence cadence = preferences.cadence();
    const std::weak_ptr<Scheduler> weak = weak_from_this();
    if (weak.expired())
        qWarning("A scheduler not owned by a std::shared_ptr never runs");
    if (std::shared_ptr<BackgroundActivity> activity = makeActivity ? makeActivity(activityIdentifier) : nullptr) {
        activity->interval = double(interval(cadence));
        activity->tolerance = double(tolerance(cadence));
        activity->repeats = true;
        activity->schedule([weak, hooks](BackgroundActivity::Completion complete) {
            std::shared_ptr<Scheduler> self = weak.lock();
            if (!self) {
                complete(Result::finished);
                return;
            }
            const std::shared_ptr<Threads> threads = self->m_threads;
            const bool started = spawn(threads, [self = std::move(self), hooks, complete]() mutable {
                const bool ran = self->runIfAllowed(hooks);
                self.reset();
                complete(ran ? Result::finished : Result::deferred);
            });
            if (!started)
                complete(Result::deferred);
        });
        std::shared_ptr<BackgroundActivity> replaced;
        {
            std::lock_guard<std::mutex> locker(m_activityLock);
            replaced = std::exchange(m_activity, std::move(activity));
        }
        // Only a start made at the same time on another thread leaves one here.
        if (replaced)
            replaced->invalidate();
    }

    bool overdue = false;
    try {
        overdue = isOverdue(clock.now());
    } catch (...) {
        qWarning("The scheduler cannot tell the time; no overdue check");
    }
    if (overdue) {
        // Nobody keeps a handle on the check: neither stop() nor a later start ends it.
        spawn(m_threads, [weak, hooks] {
            if (const std::shared_ptr<Scheduler> self = weak.lock())
                self->overdueCheck(hooks);
        });
    }
}

void Scheduler::runSoon()
{
    std::optional<Hooks> hooks;
    {
        std::lock_guard<std::mutex> locker(m_activityLock);
        hooks = m_hooks;
    }
    if (!hooks)
        return;
    const std::weak_ptr<Scheduler> weak = weak_from_this();
    spawn(m_threads, [weak, hooks = *hooks] {
        if (const std::shared_ptr<Scheduler> self = weak.lock())
            self->overdueCheck(hooks, true);
    });
}

void Scheduler::stop()
{
    std::shared_ptr<BackgroundActivity> previous;
    {
        std::lock_guard<std::mutex> locker(m_activityLock);
        previous = std::move(m_activity);
        m_hooks.reset();
    }
    if (previous)
        previous->invalidate();
    cancelCurrentRun();
}

void Scheduler::cancelCurrentRun()
{
    std::lock_guard<std::mutex> locker(m_cancellationLock);
    if (m_cancellation)
        m_cancellation->cancel();
}

bool Scheduler::isRunUnderWay() const
{
    std::lock_guard<std::mutex> locker(m_cancellationLock);
    return m_cancellation != nullptr;
}

bool Scheduler::waitForThreads(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> locker(m_threads->lock);
    return m_threads->ended.wait_for(locker, timeout, [this] { return m_threads->live == 0; });
}

void Scheduler::overdueCheck(const Hooks& hooks, bool whatever)
{
    try {
        sleep(overdueDelay);
    } catch (...) {
        // An interrupted wait counts as a finished one.
    }
    // Meanwhile the activity may have run and recorded its time, or the schedule changed.
    bool overdue = false;
    try {
        overdue = whatever ? preferences.scheduledScansEnabled() : isOverdue(clock.now());
    } catch (...) {
        qWarning("The scheduler cannot tell the time; the overdue run is skipped");
    }
    if (overdue)
        runIfAllowed(hooks);
}

bool Scheduler::runIfAllowed(const Hooks& hooks)
{
    if (!ask(hooks.canRun))
        return false;
    // From here on the application is marked busy until onFinish: whatever happens, it hears back
    // exactly once.
    const std::shared_ptr<CancellationFlag> flag = CancellationFlag::make();
    {
        std::lock_guard<std::mutex> locker(m_cancellationLock);
        m_cancellation = flag;
    }
    Outcome outcome;
    try {
        outcome = run(clock.now(), flag->checker(), hooks.settled, hooks.standing);
    } catch (const std::exception& error) {
        qWarning("The scheduled run failed: %s", error.what());
        outcome = failedRun();
    } catch (...) {
        qWarning("The scheduled run failed");
        outcome = failedRun();
    }
    {
        // Another run may have started meanwhile and stored its own flag: leave that one, so
        // "Cancel scan" still reaches it.
        std::lock_guard<std::mutex> locker(m_cancellationLock);
        if (m_cancellation == flag)
            m_cancellation.reset();
    }
    try {
        if (hooks.onFinish)
            hooks.onFinish(std::move(outcome));
    } catch (...) {
        qWarning("The scheduler's finish hook failed");
    }
    return true;
}

bool Scheduler::isOverdue(const QDateTime& now) const
{
    if (!preferences.scheduledScansEnabled())
        return false;
    return isOverdue(preferences.lastScheduledRun(), preferences.cadence(), now);
}

bool Scheduler::isOverdue(const std::optional<QDateTime>& lastRun, Cadence cadence, const QDateTime& now)
{
    if (!lastRun || !lastRun->isValid())
        return true;
    const qint64 elapsed = lastRun->msecsTo(now);
    // A last run in the future: the clock was set back, or the stored time is wrong.
    if (elapsed < 0)
        return true;
    return elapsed >= interval(cadence) * 1000;
}

QString Scheduler::homeFolder() const
{
    return home.isEmpty() ? HomePath::processHome() : home;
}

HistoryStore Scheduler::history() const
{
    return historyDirectory ? HistoryStore(*historyDirectory) : HistoryStore::ofHome(homeFolder());
}

bool Scheduler::isAutoCleanable(const CleanupItem& item)
{
    return item.classification == Classification::safe && item.moduleID != ModuleID::projects && !item.projectPath
        && !item.toolUnavailable;
}

Scheduler::Outcome Scheduler::run(const QDateTime& now, const CancellationTest& isCancelled,
                                  const SettingsSettled& settled, const StandingChanges& standing) const
{
    const QString homeFolder = this->homeFolder();
    const CancellationTest cancelled = isCancelled ? isCancelled : neverCancelled();
    // A run told to stop does not sit out someone else's lock on the settings or the history.
    const LockedFile::EndWaitsWhen waits(cancelled);

    // A module the user switched off is not scanned, whether or not the file took the switch yet.
    const auto switchedOff = [&standing] { return standing ? standing().switchedOff : QSet<ModuleID>(); };
    const ScanReport first = scan(ScanContext::fresh(homeFolder, cancelled, clock), switchedOff());
    if (cancelled())
        return Outcome{first, std::nullopt, true, false};
    // What the application's window shows of the settings is in the file before they are read
    // (a folder protected as the scan ended), or the run knows it is not.
    const std::optional<QString> notSaved = settled ? settled(cancelled) : std::nullopt;
    if (cancelled())
        return Outcome{first, std::nullopt, true, false};
    // Recorded before any clean-up: the time the run began. A settings file someone else keeps
    // locked may be in the middle of a change of what is protected: nothing goes meanwhile.
    const bool recorded = preferences.setLastScheduledRun(now);
    const bool settingsBusy = !recorded && (errno == EWOULDBLOCK || errno == ECANCELED);
    if (settingsBusy && cancelled())
        return Outcome{first, std::nullopt, true, false};
    if (!preferences.autoCleanEnabled())
        return Outcome{first, std::nullopt, false, false};

    const HistoryStore history = this->history();
    const auto heldBack = [&](HeldBack::Cause cause, const QString& detail) {
        Outcome outcome{first, std::nullopt, false, false};
        outcome.heldBack = HeldBack{cause, detail};
        return outcome;
    };
    if (settingsBusy)
        return heldBack(HeldBack::Cause::busy, preferences.defaults->location());
    // A change the user made is not in the file: what it would read may leave unprotected what
    // the user protected.
    if (notSaved)
        return heldBack(HeldBack::Cause::settings, *notSaved);
    try {
        // A history that cannot be read is never written over, so nothing may be removed whose
        // receipt it could not keep.
        history.loadChecked();
    } catch (const HistoryStore::OwnerError& error) {
        return heldBack(HeldBack::Cause::historyOfAnother, error.path());
    } catch (...) {
        return heldBack(HeldBack::Cause::history, history.url);
    }

    QList<CleanupItem> items;
    QList<PassedOver> passedOver;
    for (const CleanupItem& item : first.allItems()) {
        if (isAutoCleanable(item)) {
            items.append(item);
        } else if (item.toolUnavailable && item.classification == Classification::safe
                   && item.moduleID != ModuleID::projects && !item.projectPath) {
            // Running it would only record a failure nobody can mend from here.
            passedOver.append(PassedOver{item.id, item.title(), *item.toolUnavailable});
        }
    }
    const auto nothingToClean = [&] {
        Outcome outcome{first, std::nullopt, false, false};
        outcome.passedOver = passedOver;
        return outcome;
    };
    if (items.isEmpty())
        return nothingToClean();

    // One reading of the settings decides both whether anything may go and what stays, read
    // together with what the user asked for that the file has not taken yet: a folder protected,
    // or a module switched off, since `settled` answered.
    Preferences::Soundness protection = preferences.soundness();
    if (protection.problem)
        return heldBack(HeldBack::Cause::settings, *protection.problem);
    const Standing besides = standing ? standing() : Standing();
    protection.protectedPaths.unite(besides.protectedPaths);
    items.removeIf([&besides](const CleanupItem& item) { return besides.switchedOff.contains(item.moduleID); });
    if (items.isEmpty())
        return nothingToClean();
    quint64 planned = 0;
    for (const CleanupItem& item : std::as_const(items))
        planned = addSaturating(planned, item.bytes());
    const SafetyGuard guard = Preferences::guard(homeFolder, protection, Preferences::Vouchers::of(first, false));
    // Nobody watches an unattended clean-up: what it could not record must not go at all. The
    // room the receipt will take is kept before the first removal, so that a volume that fills
    // meanwhile (the removal itself may fill it: the Trash, a tool's output) cannot lose it.
    // Room for at least one byte, since a tool's command may report freeing what the scan never
    // saw.
    HistoryStore::Refusal refusal = HistoryStore::Refusal::unreadable;
    std::optional<HistoryStore::Reservation> room = history.reserve(items, std::max<quint64>(planned, 1), &refusal);
    if (!room) {
        if (refusal == HistoryStore::Refusal::busy && cancelled())
            return Outcome{first, std::nullopt, true, false};
        switch (refusal) {
        case HistoryStore::Refusal::noRoom:
            return heldBack(HeldBack::Cause::room, history.url);
        case HistoryStore::Refusal::busy:
            return heldBack(HeldBack::Cause::busy, history.url);
        case HistoryStore::Refusal::ownedByAnother:
            return heldBack(HeldBack::Cause::historyOfAnother, history.fileOfAnother());
        case HistoryStore::Refusal::unreadable:
            break;
        }
        return heldBack(HeldBack::Cause::history, history.url);
    }

    // The run's clock dates its receipt as well.
    Cleaner cleaning = cleaner;
    cleaning.clock = clock;
    const Receipt receipt = HistoryStore::fitted(cleaning.clean(items, guard, false, cancelled));
    const bool saved = history.append(receipt, &*room);
    if (!saved)
        qWarning("The automatic clean's receipt could not be stored in the history");

    const ScanReport second = scan(ScanContext::fresh(homeFolder, cancelled, clock), switchedOff());
    Outcome outcome{second, receipt, cancelled(), !saved};
    outcome.passedOver = passedOver;
    return outcome;
}

} // namespace plenwick
