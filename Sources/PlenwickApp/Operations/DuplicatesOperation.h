#pragma once
// The duplicates screen's work, an operation the application model owns rather than the screen,
// so that a comparison or a move to the Trash finishes properly when the user leaves the route:
// the receipt still reaches the history and AppModel.auxiliaryBusy still returns to false. The
// finder runs on a thread of the model's BackgroundThreads; its results come back as queued calls
// on this operation (dropped once it is gone) and are announced with the run's number, so only
// the screen that started a run (and only while it exists) takes them. Any throw from the work (memory, a platform
// error) ends the run as cleanly as a normal end. The quit road stops the runs and waits for them: a move already made
// still has its receipt recorded. GUI thread only, except the services, which run on the worker.

#include "Cleaning/HistoryStore.h"
#include "Cleaning/Receipt.h"
#include "Cleaning/SafetyGuard.h"
#include "Discovery/DuplicateReport.h"
#include "Operations/BackgroundThreads.h"
#include "Support/CancellationFlag.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace plenwick {

// What a duplicates operation works through (DuplicatesOperation::Services), declared apart so
// that the model names it without this header.
struct DuplicatesServices {
    // The home folder handed to the finder.
    QString home;
    // The comparison (blocking, on the worker). Empty: DuplicateScanner::scan.
    std::function<DuplicateReport(const QString& root, const QString& home, const CancellationTest&)> compare;
    // The move to the Trash (blocking, on the worker). Empty: DuplicateScanner::trash.
    std::function<Receipt(const DuplicateReport&, const QSet<QString>&, const SafetyGuard&, const CancellationTest&)>
        trash;
    // On the worker: the history's hold before the move (HistoryStore::hold, the one reading of
    // the history a move makes: nothing moves whose receipt could not be kept), and the append of
    // the move's receipt through that hold.
    std::function<std::optional<HistoryStore::Reservation>(HistoryStore::Refusal*)> holdHistory;
    std::function<bool(const Receipt&, HistoryStore::Reservation*)> appendHistory;
    // On the worker, once the hold was refused because another account owns the history: that
    // file (HistoryStore::fileOfAnother), for the user to be told.
    std::function<QString()> historyOfAnother;
    // The guard of the move: the home folder and the user's protected paths. Throws
    // PreferencesError while the settings cannot be trusted: nothing moves.
    std::function<SafetyGuard()> safety;
    // Why the copies of a report that the move would always refuse stay where they are
    // (blocking, on the worker). Empty: DuplicateScanner::copiesThatStay.
    std::function<QHash<QString, QString>(const DuplicateReport&, const SafetyGuard&)> staying;
};

class DuplicatesOperation : public QObject {
    Q_OBJECT
public:
    using Services = DuplicatesServices;

    // Every service must be given (AppModel fills in its own where a caller leaves one out).
    DuplicatesOperation(BackgroundThreads& threads, Services services);
    ~DuplicatesOperation() override;

    // `services` with the finder's own in place of those left out (the comparison, the move, why
    // copies stay), and the history of `history`. The home folder and the guard are the caller's.
    static Services withDefaults(Services services, const HistoryStore& history);

    // "2 copies moved to Trash; 1 refused or failed. Recorded in History." (or "History could not
    // be saved." when `saved` is false).
    static QString outcomeSentence(const Receipt& receipt, bool saved);

    const Services& services() const { return m_services; }
    // Whether a run is under way.
    bool isRunning() const { return m_running != 0; }
    // Asks every run under way to stop; each still ends through the usual road, and a move that
    // ends afterwards compares no more (the quit road).
    void stopAll();

    // Compares `root` under `flag`; sets auxiliaryBusy now and clears it when the report is
    // back. Returns the run's number.
    quint64 compare(const QString& root, const std::shared_ptr<CancellationFlag>& flag);
    // Holds the history, moves `selection` of `report` to the Trash under `flag` and records the
    // receipt, all on the worker (the history is read there, once, and someone else's lock on it
    // keeps neither the window nor a quit waiting): a history that cannot be read moves nothing
    // and says so. Then compares the report's root again. Returns the run's number.
    quint64 trash(const DuplicateReport& report, const QSet<QString>& selection,
                  const std::shared_ptr<CancellationFlag>& flag);

Q_SIGNALS:
    // True when a run starts, false once none is under way (AppModel.auxiliaryBusy follows).
    void busyChanged(bool busy);
    // A run ended, after finished(): the quit road may now finish.
    void runEnded();
    // The trash of `run` ended: the outcome sentence (its receipt is already in the history).
    void trashRecorded(quint64 run, const QString& message);
    // `run` ended: with the new report, or none when its comparison failed, and why the copies
    // that can never be moved to the Trash stay, by path.
    void finished(quint64 run, const std::optional<DuplicateReport>& report, const QHash<QString, QString>& staying);

private:
    void startComparison(quint64 run, const QString& root, const std::shared_ptr<CancellationFlag>& flag);
    // `refusal`: what the user reads when no receipt came back; `saved`: whether the receipt
    // that did is in the history.
    void trashReturned(quint64 run, const DuplicateReport& report, const std::optional<Receipt>& receipt, bool saved,
                       const QString& refusal, const std::shared_ptr<CancellationFlag>& flag);
    void end(quint64 run, const std::optional<DuplicateReport>& report, const QHash<QString, QString>& staying);
    // Runs `work` on a thread of the model's; `back` is then called on the GUI thread with this
    // operation, unless it went meanwhile (the model replaced it, or is going).
    void spawn(std::function<std::function<void(DuplicatesOperation&)>()> work);

    BackgroundThreads& m_threads;
    const std::shared_ptr<BackgroundThreads::Link> m_link = std::make_shared<BackgroundThreads::Link>(this);
    Services m_services;
    quint64 m_nextRun = 1;
    int m_running = 0;
    bool m_stopped = false;
    std::list<std::shared_ptr<CancellationFlag>> m_flags;
};

} // namespace plenwick
