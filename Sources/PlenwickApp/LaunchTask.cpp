/*
 * Runs the start sequence as a chain of futures. Each continuation is attached with afterward() to
 * this object, and a shared promise is carried through the lambdas and finished at the end of
 * whichever branch runs. Empty steps are either filled in the constructor or treated by call() as
 * already finished, so a partly filled Steps never stops the chain.
 */
#include "LaunchTask.h"

#include "AppModel.h"
#include "Awaiting.h"

#include <QCoreApplication>
#include <QPromise>

namespace plenwick {

namespace {

QFuture<void> call(const std::function<QFuture<void>()>& step)
{
    // An empty step counts as finished, so the next step follows straight away.
    return step ? step() : finishedFuture();
}

} // namespace

LaunchTask::LaunchTask(AppModel& model, LaunchOptions options, Steps steps, QObject* parent)
    : QObject(parent), m_model(model), m_options(std::move(options)), m_steps(std::move(steps))
{
    // Only exit and scheduledScansEnabled get defaults, because run() and afterFirstScan() call
    // both without checking them.
    if (!m_steps.exit)
        m_steps.exit = [](int status) { QCoreApplication::exit(status); };
    if (!m_steps.scheduledScansEnabled)
        m_steps.scheduledScansEnabled = [this] { return m_model.preferences().scheduledScansEnabled(); };
}

QFuture<void> LaunchTask::run()
{
    // Held in a shared_ptr because the promise must outlive run() and stay alive until the last
    // continuation finishes it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> future = promise->future();

    if (m_options.probeLocale) {
        if (m_steps.printProbeLine)
            m_steps.printProbeLine();
        // The exit is requested before the promise finishes, so the future is not finished before
        // the exit is asked for.
        m_steps.exit(0);
        promise->finish();
        return future;
    }
    if (m_options.snapshotDirectory) {
        m_model.closeOnboarding();
        afterward(m_model.startScan(), this, [this, promise] {
            const QFuture<int> rendered = m_steps.renderSnapshot
                ? m_steps.renderSnapshot(m_model, *m_options.snapshotDirectory)
                : QtFuture::makeReadyFuture(0);
            // The int future is waited on as a void future, and its result is read only once it is
            // ready; with no renderer, the status is the ready 0.
            afterward(QFuture<void>(rendered), this, [this, promise, rendered] {
                m_steps.exit(rendered.result());
                promise->finish();
            });
        });
        return future;
    }
    normalStart(promise);
    return future;
}

void LaunchTask::normalStart(const std::shared_ptr<QPromise<void>>& promise)
{
    afterward(call(m_steps.ejectLaunchVolumeIfRequested), this, [this, promise] {
        afterward(call(m_steps.offerInstallIfNeeded), this, [this, promise] {
            // The first scan starts only when no report exists and onboarding is not showing;
            // otherwise the chain goes on with a finished future.
            const bool firstScan = !m_model.report() && !m_model.showOnboarding();
            afterward(firstScan ? m_model.startScan() : finishedFuture(), this,
                      [this, promise] { afterFirstScan(promise); });
        });
    });
}

void LaunchTask::afterFirstScan(const std::shared_ptr<QPromise<void>>& promise)
{
    if (m_options.validation || m_options.demoData) {
        promise->finish();
        return;
    }
    // With scheduled scans off, no permission is asked for, but the schedule is still refreshed.
    const QFuture<void> permission =
        m_steps.scheduledScansEnabled() ? call(m_steps.requestNotificationPermission) : finishedFuture();
    afterward(permission, this, [this, promise] {
        m_model.refreshSchedule();
        promise->finish();
    });
}

} // namespace plenwick
