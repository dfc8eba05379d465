/*
 * Keeps at most one recovery run per project folder, each on a detached thread, and brings its
 * outcome back to the registry's own thread. start() records the run under its path with a fresh
 * id and cancellation flag, then counts the thread as out in Shared. When the run ends, the thread
 * posts ended() by a queued call, but only while the registry still exists. ended() drops the
 * entry and calls the run's finished callback if its context is still set. The destructor clears
 * the way back, cancels every run and waits a bounded time for the threads to return.
 */
#include "Screens/Projects/RecoveryRuns.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plenwick {

// What the workers share with the registry: the way back to it (cleared when it goes) and the
// count of threads still out.
struct RecoveryRuns::Shared {
    std::mutex lock;
    std::condition_variable returned;
    RecoveryRuns* owner = nullptr;
    int out = 0;
};

RecoveryRuns& RecoveryRuns::shared()
{
    // A QPointer becomes null when the registry is deleted with the application object, so a later
    // call makes a new one instead of using a dangling one.
    static QPointer<RecoveryRuns> instance;
    if (!instance)
        instance = new RecoveryRuns(QCoreApplication::instance());
    return *instance;
}

RecoveryRuns::RecoveryRuns(QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

RecoveryRuns::~RecoveryRuns()
{
    std::unique_lock<std::mutex> locker(m_shared->lock);
    m_shared->owner = nullptr;
    for (const Run& run : std::as_const(m_runs))
        run.flag->cancel();
    // A stopped tool's group is signalled within the runner's poll; the wait is short unless a
    // tool ignores the stop, and then it is left to end on its own.
    m_shared->returned.wait_for(locker, std::chrono::milliseconds(kStopWaitMilliseconds),
                                [this] { return m_shared->out == 0; });
}

QSet<QString> RecoveryRuns::runningPaths() const
{
    QSet<QString> paths;
    for (auto it = m_runs.constBegin(); it != m_runs.constEnd(); ++it)
        paths.insert(it.key());
    return paths;
}

bool RecoveryRuns::start(const ProjectRecovery& recovery, const ProcessRunner& runner, const QString& home,
                         QObject* context, Finished finished)
{
    // A second start for a folder already running returns false, and its callback is dropped
    // unused.
    if (m_runs.contains(recovery.path))
        return false;
    Run run;
    run.id = m_nextID++;
    run.flag = CancellationFlag::make();
    run.context = context;
    run.finished = std::move(finished);
    m_runs.insert(recovery.path, run);

    // The thread holds its own copy of this pointer, so Shared outlives a registry destroyed while
    // the thread is still running.
    const std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard<std::mutex> locker(shared->lock);
        ++shared->out;
    }
    const QString path = recovery.path;
    const quint64 id = run.id;
    const CancellationTest isCancelled = run.flag->checker();
    std::thread([shared, recovery, runner, home, isCancelled, path, id] {
        const ProjectRecovery::Outcome outcome = recovery.run(runner, home, isCancelled);
        // Reading owner and posting happen under the same lock the destructor takes to clear
        // owner, so the registry cannot go away between the check and the post.
        std::lock_guard<std::mutex> locker(shared->lock);
        if (RecoveryRuns* owner = shared->owner) {
            QMetaObject::invokeMethod(
                owner, [owner, path, id, outcome] { owner->ended(path, id, outcome); }, Qt::QueuedConnection);
        }
        --shared->out;
        shared->returned.notify_all();
    }).detach();
    Q_EMIT changed();
    return true;
}

void RecoveryRuns::ended(const QString& path, quint64 id, const ProjectRecovery::Outcome& outcome)
{
    // An outcome whose id is not the one stored for its path is ignored and leaves the current
    // entry in place.
    const auto found = m_runs.constFind(path);
    if (found == m_runs.constEnd() || found->id != id)
        return;
    // The entry is copied before removal so the callback still has it, and runningPaths() no
    // longer lists the folder when the callback runs.
    const Run run = *found;
    m_runs.remove(path);
    if (run.context && run.finished)
        run.finished(outcome);
    Q_EMIT changed();
}

void RecoveryRuns::stopAll()
{
    for (const Run& run : std::as_const(m_runs))
        run.flag->cancel();
}

int RecoveryRuns::threadsOut() const
{
    // Workers decrement out from their own threads, so it is read under the lock.
    std::lock_guard<std::mutex> locker(m_shared->lock);
    return m_shared->out;
}

} // namespace plenwick
