#pragma once
// The clean road: a confirmed clean-up of the state's selection runs on a thread of the model's
// BackgroundThreads. It first holds the history (it reads, and its lock is taken and kept: a
// clean-up whose receipt cannot be kept removes nothing; the sheet says so while another
// program keeps that lock and the clean-up waits), then stops the scheduler, removes entry
// by entry through the guard the model judged with, writes its receipt into the history from its
// own thread through the lock it holds (safe even if the program quits before the model hears of
// it, and waiting on nobody), and once back on the GUI thread scans again
// before the finished sheet shows. Nobody cancels a confirmed clean-up; quitting stops it
// between two entries of the finding in hand.
//
// Made, used and destroyed on the GUI thread by the model, which joins its threads.

#include "AppState.h"
#include "Cleaning/Cleaner.h"
#include "Model/ScanReport.h"
#include "Support/CancellationFlag.h"
#include "Cleaning/HistoryStore.h"
#include "Operations/BackgroundThreads.h"
#include "Operations/SettingsChanges.h"
#include "ScheduledRuns.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace plenwick {

class CleaningOperation : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<const Cleaner> cleaner;
        HistoryStore history;
        // A rehearsal removes nothing from the disk and keeps its receipt out of the history.
        bool rehearses = false;
        std::shared_ptr<ScheduledRuns> scheduler;
        // Reads the settings again (GUI thread); false when they cannot be trusted.
        std::function<bool()> checkPreferences;
        // The guard of a clean-up of the state's report, from the settings' last reading.
        std::function<SafetyGuard()> guard;
        // Scans again once the clean-up has returned.
        std::function<QFuture<void>()> scanAgain;
        // Starts the schedule again once the finished sheet shows.
        std::function<void()> refreshSchedule;
        // The user's changes to the settings, settled before anything is read (none: nothing to
        // settle).
        SettingsChanges* settings = nullptr;
    };

    // How long a wait for the history's lock lasts before the sheet says the clean-up waits:
    // a write of ours ends well within it.
    static constexpr std::chrono::milliseconds waitWorthTelling{300};

    CleaningOperation(AppState& state, BackgroundThreads& threads, Services services);

    // The confirmed clean-up. It first settles the user's changes to the settings
    // (SettingsChanges::settle): what it leaves alone is read once a path just protected is in
    // the file, and a change the file did not take that binds removals stops it before anything
    // goes, the finished sheet naming it, each time until the change is stored or dropped. Its
    // first steps (up to the running phase) happen before it returns when nothing is left to
    // write, else once the writes have ended.
    QFuture<void> perform();
    // The confirmed clean-up removes nothing: the changes `changes` the user made to the
    // settings were not saved (AppState::cleanStoppedForSettings). The finished sheet follows with
    // an empty receipt. False, changing nothing, when no confirmed clean-up waits (the user
    // cancelled it meanwhile) or the program quits.
    bool refuseForSettings(const QStringList& changes);
    bool isRunning() const { return m_out; }
    // The quit road: stops a clean-up under way between two entries; nothing more starts.
    void quit();
    // A clean-up's progress as the cleaner's hop delivers it.
    void progressed(const CleanProgress& progress);

Q_SIGNALS:
    // A clean-up's road ended while the program quits: the quit road may now finish.
    void ended();

private:
    using Promise = std::shared_ptr<QPromise<void>>;
    // The clean-up itself, once the settings are settled.
    QFuture<void> start();
    // Another program has kept the history's lock for a while: the sheet says the clean-up waits.
    void waitingForHistory();
    void mayStart();
    // The history could not be held for the receipt (`historyBusy`: someone else kept its lock;
    // `ofAnother`: the file of it another account owns).
    void refused(const Promise& promise, bool historyBusy, const std::optional<QString>& ofAnother);
    void returned(const Receipt& receipt, bool appended, const Promise& promise);

    AppState& m_state;
    BackgroundThreads& m_threads;
    Services m_services;
    bool m_out = false;
    bool m_quitting = false;
    // The clean-up's cancellation test: true only once the program quits.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
};

} // namespace plenwick
