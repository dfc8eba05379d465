/*
 * Starts guided recovery runs on worker threads, one per folder path in m_runs, each with a fresh
 * id and cancellation flag. A worker counts itself out of m_threadsOut, then posts its outcome
 * through the link to ended(), which takes it only while the path's entry still carries that id.
 */
#include "Operations/RecoveryOperation.h"

namespace plenwick {

RecoveryOperation::RecoveryOperation(BackgroundThreads& threads, const ProcessRunner& runner)
    : m_threads(threads), m_runner(runner)
{
}

// The model joins the workers; by then every run has been asked to stop.
RecoveryOperation::~RecoveryOperation()
{
    m_link->clear();
}

QSet<QString> RecoveryOperation::runningPaths() const
{
    QSet<QString> paths;
    for (auto it = m_runs.constBegin(); it != m_runs.constEnd(); ++it)
        paths.insert(it.key());
    return paths;
}

bool RecoveryOperation::start(const ProjectRecovery& recovery, const QString& home, QObject* context, Finished finished)
{
    if (m_runs.contains(recovery.path))
        return false;
    Run run;
    // The id tells ended() this run's outcome apart from that of an earlier run of the same path.
    run.id = m_nextID++;
    run.flag = CancellationFlag::make();
    run.context = context;
    run.finished = std::move(finished);
    m_runs.insert(recovery.path, run);

    const QString path = recovery.path;
    const quint64 id = run.id;
    const CancellationTest isCancelled = run.flag->checker();
    // Counted on the GUI thread before the worker starts, so threadsOut() never misses a started
    // run.
    ++*m_threadsOut;
    m_threads.start([link = m_link, out = m_threadsOut, recovery, runner = m_runner, home, isCancelled, path, id] {
        const ProjectRecovery::Outcome outcome = recovery.run(runner, home, isCancelled);
        // Counted out before the end is posted, so a taken end never finds its thread still counted.
        --*out;
        link->post<RecoveryOperation>(
            [path, id, outcome](RecoveryOperation& operation) { operation.ended(path, id, outcome); });
    });
    Q_EMIT changed();
    return true;
}

void RecoveryOperation::ended(const QString& path, quint64 id, const ProjectRecovery::Outcome& outcome)
{
    const auto found = m_runs.constFind(path);
    // An outcome for an entry that is gone or that a newer run has replaced is ignored.
    if (found == m_runs.constEnd() || found->id != id)
        return;
    // Copied and removed before the callback, so a callback that starts a new run for this path
    // finds the path free.
    const Run run = *found;
    m_runs.remove(path);
    if (run.context && run.finished)
        run.finished(outcome);
    Q_EMIT changed();
    Q_EMIT runEnded();
}

void RecoveryOperation::stopAll()
{
    for (const Run& run : std::as_const(m_runs))
        run.flag->cancel();
}

} // namespace plenwick
