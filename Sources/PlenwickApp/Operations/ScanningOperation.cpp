#include "Operations/ScanningOperation.h"

#include "AppClock.h"
#include "Awaiting.h"
#include "Cleaning/ProtectedFindings.h"
#include "Platform/ThreadPriority.h"
#include "Storage/StorageTrend.h"

#include <QPointer>

namespace plenwick {

void ScanningOperation::FinishedModules::append(ModuleID id)
{
    QMutexLocker locker(&lock);
    storage.append(id);
}

QList<ModuleID> ScanningOperation::FinishedModules::copy() const
{
    QMutexLocker locker(&lock);
    return storage;
}

ScanningOperation::ScanningOperation(AppState& state, BackgroundThreads& threads, Services services)
    : m_state(state), m_threads(threads), m_services(std::move(services))
{
}

std::function<ScanReport(ScanReport)> ScanningOperation::userProtection(
    const Preferences& preferences, const QString& home, const std::shared_ptr<const SettingsChanges::InForce>& inForce)
{
    // Read where the report is made, off the GUI thread: the protected paths as they are then.
    return [preferences, home, inForce](ScanReport report) {
        // The same reading and the same guard as a clean-up of this report: what it would leave
        // in place for the user's sake is shown as protected. Settings that cannot be trusted
        // stop the clean-up itself; what of them reads still marks its findings.
        const Preferences::Soundness reading =
            inForce ? inForce->withStanding(preferences.soundness()) : preferences.soundness();
        const SafetyGuard guard = Preferences::guard(home, reading, Preferences::Vouchers::of(report));
        return ProtectedFindings::apply(std::move(report), guard);
    };
}

ScanningOperation::SettingsWrite ScanningOperation::storageSample(const ScanReport& report)
{
    if (!report.disk)
        return {};
    return [disk = *report.disk, when = report.finishedAt](const Preferences& preferences) {
        StorageTrend(preferences.defaults, &AppClock::now).record(disk, when);
        return true;
    };
}

QFuture<void> ScanningOperation::run()
{
    m_state.assertThread();
    if (m_quitting)
        return finishedFuture();
    // A report still on its way is the older scan's: the newer one owns the state.
    dropArriving();
    auto flag = CancellationFlag::make();
    m_state.setScanCancellation(flag);
    m_state.setScanWasCancelled(false);
    m_state.setPhase(AppState::Phase::scanning());
    auto finished = std::make_shared<FinishedModules>();
    const ScanContext context(m_services.home, std::make_shared<ScanDiagnostics>(), DirectorySizer(),
                              std::make_shared<HardlinkTracker>(), &AppClock::now, {}, flag->checker());

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    ++m_out;
    // Every hop goes through the model's link, so nothing reaches a model that went.
    m_threads.start([link = m_threads.link(), self = this, operation = m_services.scan, context, flag, finished,
                     promise,
                     keep = userProtection(m_services.preferences, m_services.reportHome, m_services.inForce)] {
        // Everything the scan starts from here (its modules' threads, their walks, the tools it
        // runs) leaves the processors to the interface first.
        ThreadPriority::lowerCurrentThreadForEngineWork();
        const ModuleFinished onModuleFinished = [link, self, flag, finished](const ModuleResult& result) {
            finished->append(result.moduleID);
            link->post<QObject>([self, flag, finished](QObject&) { self->moduleArrived(flag, finished); });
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
        link->post<QObject>(
            [self, flag, report = std::move(report), promise](QObject&) { self->returned(flag, report, promise); });
    });
    return promise->future();
}

void ScanningOperation::moduleArrived(const std::shared_ptr<CancellationFlag>& flag,
                                      const std::shared_ptr<FinishedModules>& finished)
{
    // Each hop publishes the whole list so far, so hops that come late or out of order lose
    // nothing, and one that comes after the scan ended changes nothing.
    if (m_state.scanCancellation() != flag || !m_state.isScanning() || flag->isCancelled())
        return;
    m_state.setPhase(AppState::Phase::scanning(finished->copy()));
}

void ScanningOperation::returned(const std::shared_ptr<CancellationFlag>& flag, const ScanReport& report,
                                 const Promise& promise)
{
    --m_out;
    auto end = [this, promise] {
        promise->finish();
        Q_EMIT ended();
    };
    if (m_state.scanCancellation() != flag) {
        end();
        return;
    }
    m_state.setScanCancellation(nullptr);
    if (flag->isCancelled()) {
        m_state.setScanWasCancelled(true);
        m_state.setPhase(m_state.report() ? AppState::Phase::done() : AppState::Phase::idle());
        end();
        return;
    }
    m_arriving = report;
    m_arrivingSerial = m_state.takeReportSerial();
    m_arrivingEnd = end;
    m_afterPublication = [this, end, report] {
        auto publish = [this, end] {
            m_state.selectAllSafe();
            m_state.setPhase(AppState::Phase::done());
            end();
        };
        if (!m_services.recordsDiskState) {
            publish();
            return;
        }
        // Written off this thread: another program keeping the settings' lock holds up no window.
        if (const SettingsWrite sample = storageSample(report); sample && m_services.writeSettings)
            m_services.writeSettings(sample);
        plenwick::afterward(m_services.notifier->checkLowDisk(report.disk), this, publish);
    };
    Q_EMIT m_state.reportArriving();
    if (m_publicationHolds == 0) {
        publishArriving();
        return;
    }
    if (!m_publicationWait) {
        m_publicationWait = new QTimer(this);
        m_publicationWait->setSingleShot(true);
        m_publicationWait->setInterval(kPublicationWaitMs);
        connect(m_publicationWait, &QTimer::timeout, this, &ScanningOperation::publishArriving);
    }
    m_publicationWait->start();
}

// Lets go of its hold when it goes.
struct ScanningOperation::PublicationHold {
    PublicationHold(ScanningOperation* held, quint64 heldSerial) : operation(held), serial(heldSerial) {}
    PublicationHold(const PublicationHold&) = delete;
    PublicationHold& operator=(const PublicationHold&) = delete;
    QPointer<ScanningOperation> operation;
    quint64 serial = 0;
    ~PublicationHold()
    {
        if (operation)
            operation->publicationHoldReleased(serial);
    }
};

std::shared_ptr<void> ScanningOperation::holdPublication()
{
    m_state.assertThread();
    if (!m_arriving)
        return nullptr;
    ++m_publicationHolds;
    return std::make_shared<PublicationHold>(this, arrivingSerial());
}

void ScanningOperation::publicationHoldReleased(quint64 serial)
{
    // A hold on a report dropped or published meanwhile counts for none that arrived since.
    if (serial != arrivingSerial() || m_publicationHolds == 0 || --m_publicationHolds > 0)
        return;
    // Set once the event that let go has ended, so the window paints what it prepared first.
    QMetaObject::invokeMethod(
        &m_state, [this] { publishArriving(); }, Qt::QueuedConnection);
}

void ScanningOperation::publishArriving()
{
    if (!m_arriving)
        return;
    // A newer scan or a quit has taken over meanwhile: nothing is published.
    if (m_state.scanCancellation() || m_quitting) {
        dropArriving();
        return;
    }
    if (m_publicationWait)
        m_publicationWait->stop();
    m_publicationHolds = 0;
    const ScanReport report = *std::exchange(m_arriving, std::nullopt);
    const std::function<void()> after = std::exchange(m_afterPublication, {});
    m_arrivingEnd = {};
    m_state.installReport(report, m_arrivingSerial);
    if (after)
        after();
}

void ScanningOperation::dropArriving()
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

void ScanningOperation::quit()
{
    m_quitting = true;
    dropArriving();
}

} // namespace plenwick
