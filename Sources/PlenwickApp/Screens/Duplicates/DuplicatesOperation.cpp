/*
 * Runs duplicate comparisons and moves to the Trash on worker threads for one AppModel, and hands
 * their results back on this object's thread through queued calls. One operation hangs off the
 * model as a dynamic property: of() finds it or installs one with default services, and install()
 * replaces any earlier one. Each compare() or trash() takes a new run number, keeps its
 * cancellation flag and marks the model busy. A move, once its receipt is recorded, starts a fresh
 * comparison of the same root under the same run and flag. Only a comparison's end lowers the
 * running count, and when the count reaches zero the flags are dropped and the model stops being
 * busy.
 */
#include "Screens/Duplicates/DuplicatesOperation.h"

#include "AppModel.h"
#include "Cleaning/HistoryStore.h"
#include "Discovery/DuplicateScanner.h"
#include "InterfaceText.h"
#include "System/Preferences.h"
#include "Screens/Duplicates/DuplicatesScreenLogic.h"

#include <QPointer>

namespace plenwick {

namespace {

// The model's dynamic property that holds the installed operation.
const char* const kPropertyName = "plenwick.duplicatesOperation";

// Fills each service left empty with a default. Both history services share one HistoryStore at
// the model's history directory, and the safety guard is built from the preferences read here,
// captured by value.
DuplicatesOperation::Services completed(AppModel& model, DuplicatesOperation::Services services)
{
    if (services.home.isEmpty())
        services.home = model.services().home;
    if (!services.compare)
        services.compare = [](const QString& root, const QString& home, const CancellationTest& isCancelled) {
            return DuplicateScanner().scan(root, home, isCancelled);
        };
    if (!services.trash)
        services.trash = [](const DuplicateReport& report, const QSet<QString>& selection, const SafetyGuard& safety,
                            const CancellationTest& isCancelled) {
            return DuplicateScanner().trash(report, selection, safety, isCancelled);
        };
    const HistoryStore store(model.historyDirectory());
    if (!services.loadHistory)
        services.loadHistory = [store] { return store.loadChecked(); };
    if (!services.appendHistory)
        services.appendHistory = [store](const Receipt& receipt) { return store.append(receipt); };
    if (!services.staying)
        services.staying = [](const DuplicateReport& report, const SafetyGuard& safety) {
            return DuplicateScanner().copiesThatStay(report, safety);
        };
    if (!services.safety) {
        const Preferences preferences = model.preferences();
        services.safety = [preferences] { return preferences.safetyGuard({}, {}); };
    }
    return services;
}

} // namespace

DuplicatesOperation::DuplicatesOperation(AppModel& model, Services services)
    : QObject(&model), m_model(model), m_services(completed(model, std::move(services)))
{
}

DuplicatesOperation& DuplicatesOperation::of(AppModel& model)
{
    // An unset property yields a null object, so the cast fails and a default operation is
    // installed.
    auto* current = model.property(kPropertyName).value<QObject*>();
    if (auto* operation = qobject_cast<DuplicatesOperation*>(current))
        return *operation;
    return install(model, {});
}

DuplicatesOperation& DuplicatesOperation::install(AppModel& model, Services services)
{
    // The new operation is stored before the old one is deleted. The old destructor cancels and
    // joins its workers, and its pending deliveries find their QPointer null and are dropped.
    auto* previous = qobject_cast<DuplicatesOperation*>(model.property(kPropertyName).value<QObject*>());
    auto* operation = new DuplicatesOperation(model, std::move(services));
    model.setProperty(kPropertyName, QVariant::fromValue<QObject*>(operation));
    delete previous;
    return *operation;
}

DuplicatesOperation::~DuplicatesOperation()
{
    // The model is going: stop every run and wait for its worker; nothing is delivered after.
    for (const auto& flag : m_flags)
        flag->cancel();
    for (Worker& worker : m_workers)
        worker.thread.join();
}

// Loads the whole history only to learn whether it loads; any exception counts as unreadable.
bool DuplicatesOperation::historyReadable() const
{
    try {
        m_services.loadHistory();
        return true;
    } catch (...) {
        return false;
    }
}

void DuplicatesOperation::spawn(std::function<void()> work)
{
    // Threads that have ended are joined as new ones start, so the list stays short.
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->ended->load()) {
            it->thread.join();
            it = m_workers.erase(it);
            continue;
        }
        ++it;
    }
    // Shared by the thread and its Worker entry, and set only after `work` returns, so a thread
    // found ended can be joined without blocking.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_workers.push_back(Worker{std::thread([work = std::move(work), ended] {
                                   work();
                                   ended->store(true);
                               }),
                               ended});
}

quint64 DuplicatesOperation::compare(const QString& root, const std::shared_ptr<CancellationFlag>& flag)
{
    // Run numbers only grow, so a result can be matched to the call that started it.
    const quint64 run = m_nextRun++;
    ++m_running;
    // Kept so the destructor can cancel this run.
    m_flags.push_back(flag);
    m_model.setAuxiliaryBusy(true);
    startComparison(run, root, flag);
    return run;
}

void DuplicatesOperation::startComparison(quint64 run, const QString& root, const std::shared_ptr<CancellationFlag>& flag)
{
    // The worker gets copies of the services and a QPointer rather than `this`, because the
    // operation may be deleted while the worker is still running.
    QPointer<DuplicatesOperation> self(this);
    const auto compare = m_services.compare;
    const auto staying = m_services.staying;
    const QString home = m_services.home;
    const CancellationTest isCancelled = flag->checker();
    // The copies a move would always refuse are told apart with the report, off this thread:
    // they cannot be ticked, and say why, rather than be refused after the confirmation.
    std::optional<SafetyGuard> safety;
    // A guard that cannot be built leaves `safety` empty, and the report then comes with no
    // reasons for staying.
    try {
        safety = m_services.safety();
    } catch (...) {
    }
    spawn([self, compare, staying, safety, root, home, isCancelled, run] {
        std::optional<DuplicateReport> report;
        QHash<QString, QString> stays;
        try {
            report = compare(root, home, isCancelled);
            if (safety)
                stays = staying(*report, *safety);
        } catch (...) {
            // A comparison that broke off gives no report; a report without its reasons still
            // shows, and the move checks every copy again anyway.
        }
        // Runs on the operation's thread; it checks `self` again there, because the operation may
        // be gone by the time the call is queued.
        QMetaObject::invokeMethod(self.data(), [self, run, report, stays] {
            if (self)
                self->end(run, report, stays);
        }, Qt::QueuedConnection);
    });
}

quint64 DuplicatesOperation::trash(const DuplicateReport& report, const QSet<QString>& selection,
                                   const std::shared_ptr<CancellationFlag>& flag)
{
    const quint64 run = m_nextRun++;
    ++m_running;
    m_flags.push_back(flag);
    m_model.setAuxiliaryBusy(true);
    QPointer<DuplicatesOperation> self(this);
    const auto trash = m_services.trash;
    std::optional<SafetyGuard> safety;
    // Without a guard nothing moves; settings that cannot be trusted say why.
    QString refusal = text("The copies could not be moved to Trash.");
    try {
        safety = m_services.safety();
    } catch (const PreferencesError& error) {
        refusal = error.sentence();
    } catch (...) {
    }
    const CancellationTest isCancelled = flag->checker();
    // The flag travels with the move so that the comparison started afterwards can be cancelled by
    // the same flag.
    spawn([self, trash, report, selection, safety, refusal, isCancelled, flag, run] {
        std::optional<Receipt> receipt;
        try {
            if (safety)
                receipt = trash(report, selection, *safety, isCancelled);
        } catch (...) {
            receipt.reset();
        }
        QMetaObject::invokeMethod(self.data(), [self, run, report, receipt, refusal, flag] {
            if (self)
                self->trashReturned(run, report, receipt, refusal, flag);
        }, Qt::QueuedConnection);
    });
    return run;
}

// Records the receipt and emits the outcome, then compares the root again under the same run, so
// m_running is not lowered here. For example, with comparison 0 and move 1 both running the count
// is 2; move 1's return starts comparison 1, and only when both comparisons end does the count
// reach 0.
void DuplicatesOperation::trashReturned(quint64 run, const DuplicateReport& report,
                                        const std::optional<Receipt>& receipt, const QString& refusal,
                                        const std::shared_ptr<CancellationFlag>& flag)
{
    QString message = refusal;
    if (receipt) {
        bool saved = false;
        try {
            // A history append that throws counts the same as one that reports failure: not saved.
            saved = m_services.appendHistory(*receipt);
        } catch (...) {
            saved = false;
        }
        message = DuplicatesScreenLogic::outcomeSentence(*receipt, saved);
    }
    Q_EMIT trashRecorded(run, message);
    startComparison(run, report.root, flag);
}

void DuplicatesOperation::end(quint64 run, const std::optional<DuplicateReport>& report,
                              const QHash<QString, QString>& staying)
{
    --m_running;
    // Flags build up while runs overlap, and are cleared only once none is left.
    if (m_running == 0) {
        m_flags.clear();
        m_model.setAuxiliaryBusy(false);
    }
    Q_EMIT finished(run, report, staying);
}

} // namespace plenwick
