#pragma once
// The scan road: a scan of the interface's state runs on a thread of the model's BackgroundThreads,
// its modules' arrivals and its report come back as queued calls on the model (taken only while
// its CancellationFlag is still the state's), and the report is published in parts the window
// can follow: the state's reportArriving() tells the views what is coming (arrivingReport()), a
// view that would otherwise build and paint a whole screen in one event holds the publication
// (holdPublication()) while it prepares in steps of its own, and once every hold is let go (at
// the latest after kPublicationWaitMs) the report is set, the safe findings selected, a storage
// sample recorded (written off the GUI thread, through Services::writeSettings) and the low-disk
// alert checked. Without a hold it is set at once.
//
// Made, used and destroyed on the GUI thread by the model, which joins its threads.

#include "AppState.h"
#include "Cleaning/Cleaner.h"
#include "Model/ScanReport.h"
#include "Support/CancellationFlag.h"
#include "Modules/ScanContext.h"
#include "Notifier.h"
#include "Operations/BackgroundThreads.h"
#include "Operations/SettingsChanges.h"

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <functional>
#include <memory>

namespace plenwick {

class ScanningOperation : public QObject {
    Q_OBJECT
public:
    using ModuleFinished = std::function<void(const ModuleResult&)>;
    // What every scan runs: blocking, on a thread of the model; the callback may be called from
    // any thread, at the same time for two modules.
    using Scan = std::function<ScanReport(const ScanContext&, const ModuleFinished&)>;
    // A change of the settings, made off the GUI thread: answers whether the file took it.
    using SettingsWrite = std::function<bool(const Preferences&)>;

    struct Services {
        Scan scan;
        Preferences preferences = Preferences::shared();
        // The home folder scanned, and the one the report's paths lie under.
        QString home;
        QString reportHome;
        // Whether a published scan records a storage sample and checks the low-disk alert.
        bool recordsDiskState = true;
        std::shared_ptr<Notifier> notifier;
        // Where a change of the settings (the storage sample) is handed to be made off the GUI
        // thread (the model's AppModel::writeSettings).
        std::function<void(SettingsWrite)> writeSettings;
        // What the user's changes the file did not take protect meanwhile (none: nothing).
        std::shared_ptr<const SettingsChanges::InForce> inForce;
    };

    static constexpr int kPublicationWaitMs = 1000;

    ScanningOperation(AppState& state, BackgroundThreads& threads, Services services);

    // What becomes of a report before it is published, on the thread that made it: the findings
    // the user's protected paths keep in place classified protected, those of the changes the
    // file did not take (`inForce`) included.
    static std::function<ScanReport(ScanReport)> userProtection(
        const Preferences& preferences, const QString& home,
        const std::shared_ptr<const SettingsChanges::InForce>& inForce = {});
    // The change that records the report's free space among the stored samples; nothing for a
    // report without disk figures.
    static SettingsWrite storageSample(const ScanReport& report);

    // Scans; entered again while a scan runs, the newer scan owns the state and the older one's
    // result is dropped. Nothing once the program quits.
    QFuture<void> run();
    // Whether a scan has not returned yet.
    bool isRunning() const { return m_out > 0; }
    // The quit road: a report on its way is dropped, and nothing more starts or is published.
    void quit();

    const std::optional<ScanReport>& arrivingReport() const { return m_arriving; }
    quint64 arrivingSerial() const { return m_arriving ? m_arrivingSerial : 0; }
    // Holds the arriving report back while the returned hold lives; null when none arrives.
    std::shared_ptr<void> holdPublication();

Q_SIGNALS:
    // A scan's road ended: the quit road may now finish.
    void ended();

private:
    // The arrivals of one scan, appended from the engine's threads, copied on the GUI thread.
    class FinishedModules {
    public:
        void append(ModuleID id);
        QList<ModuleID> copy() const;

    private:
        mutable QMutex lock;
        QList<ModuleID> storage;
    };
    struct PublicationHold;
    using Promise = std::shared_ptr<QPromise<void>>;

    void moduleArrived(const std::shared_ptr<CancellationFlag>& flag, const std::shared_ptr<FinishedModules>& finished);
    void returned(const std::shared_ptr<CancellationFlag>& flag, const ScanReport& report, const Promise& promise);
    // Sets the arriving report and goes on with the scan's road; nothing when none arrives.
    void publishArriving();
    // Forgets the arriving report, unpublished, and ends its scan's road.
    void dropArriving();
    void publicationHoldReleased(quint64 serial);

    AppState& m_state;
    BackgroundThreads& m_threads;
    Services m_services;
    int m_out = 0;
    bool m_quitting = false;
    // The scan's report on its way to publication, its number, the holds on it, and what the
    // scan's road does once it is set.
    std::optional<ScanReport> m_arriving;
    quint64 m_arrivingSerial = 0;
    int m_publicationHolds = 0;
    std::function<void()> m_afterPublication;
    std::function<void()> m_arrivingEnd;
    QTimer* m_publicationWait = nullptr;
};

} // namespace plenwick
