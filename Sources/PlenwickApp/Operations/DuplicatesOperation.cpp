#include "Operations/DuplicatesOperation.h"

#include "Discovery/DuplicateScanner.h"
#include "InterfaceText.h"
#include "Platform/LockedFile.h"
#include "Settings/Preferences.h"
#include "Support/HomePath.h"

#include <algorithm>

namespace plenwick {

DuplicatesOperation::DuplicatesOperation(BackgroundThreads& threads, Services services)
    : m_threads(threads), m_services(std::move(services))
{
}

// The model joins the workers; by then every run has been asked to stop. A result still on its
// way is dropped.
DuplicatesOperation::~DuplicatesOperation()
{
    m_link->clear();
}

DuplicatesOperation::Services DuplicatesOperation::withDefaults(Services services, const HistoryStore& history)
{
    if (!services.compare)
        services.compare = [](const QString& root, const QString& home, const CancellationTest& isCancelled) {
            return DuplicateScanner().scan(root, home, isCancelled);
        };
    if (!services.trash)
        services.trash = [](const DuplicateReport& report, const QSet<QString>& selection, const SafetyGuard& safety,
                            const CancellationTest& isCancelled) {
            return DuplicateScanner().trash(report, selection, safety, isCancelled);
        };
    if (!services.holdHistory)
        services.holdHistory = [history](HistoryStore::Refusal* refusal) { return history.hold(refusal); };
    if (!services.appendHistory)
        services.appendHistory = [history](const Receipt& receipt, HistoryStore::Reservation* held) {
            return history.append(receipt, held);
        };
    if (!services.historyOfAnother)
        services.historyOfAnother = [history] { return history.fileOfAnother(); };
    if (!services.staying)
        services.staying = [](const DuplicateReport& report, const SafetyGuard& safety) {
            return DuplicateScanner().copiesThatStay(report, safety);
        };
    return services;
}

QString DuplicatesOperation::outcomeSentence(const Receipt& receipt, bool saved)
{
    const auto moved = std::count_if(receipt.entries.cbegin(), receipt.entries.cend(),
                                     [](const ReceiptEntry& e) { return e.method == RemovalMethod::trashed; });
    const QList<FormatArg> args{qint64(moved), qint64(receipt.failures().size())};
    // The words follow the number of copies moved ("1 copy moved").
    return saved ? text("%lld copies moved to Trash; %lld refused or failed. Recorded in History.", moved, args)
                 : text("%lld copies moved to Trash; %lld refused or failed. History could not be saved.", moved, args);
}

void DuplicatesOperation::stopAll()
{
    m_stopped = true;
    for (const auto& flag : m_flags)
        flag->cancel();
}

void DuplicatesOperation::spawn(std::function<std::function<void(DuplicatesOperation&)>()> work)
{
    m_threads.start([link = m_link, work = std::move(work)] {
        std::function<void(DuplicatesOperation&)> back = work();
        link->post<DuplicatesOperation>([back = std::move(back)](DuplicatesOperation& self) { back(self); });
    });
}

quint64 DuplicatesOperation::compare(const QString& root, const std::shared_ptr<CancellationFlag>& flag)
{
    const quint64 run = m_nextRun++;
    ++m_running;
    m_flags.push_back(flag);
    Q_EMIT busyChanged(true);
    startComparison(run, root, flag);
    return run;
}

void DuplicatesOperation::startComparison(quint64 run, const QString& root,
                                          const std::shared_ptr<CancellationFlag>& flag)
{
    const auto compare = m_services.compare;
    const auto staying = m_services.staying;
    const QString home = m_services.home;
    const CancellationTest isCancelled = flag->checker();
    // The copies a move would always refuse are told apart with the report, off this thread:
    // they cannot be ticked, and say why, rather than be refused after the confirmation.
    std::optional<SafetyGuard> safety;
    try {
        safety = m_services.safety();
    } catch (...) {
    }
    spawn([compare, staying, safety, root, home, isCancelled, run]() -> std::function<void(DuplicatesOperation&)> {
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
        return [run, report, stays](DuplicatesOperation& self) { self.end(run, report, stays); };
    });
}

quint64 DuplicatesOperation::trash(const DuplicateReport& report, const QSet<QString>& selection,
                                   const std::shared_ptr<CancellationFlag>& flag)
{
    const quint64 run = m_nextRun++;
    ++m_running;
    m_flags.push_back(flag);
    Q_EMIT busyChanged(true);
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
    const QString busy = text("The copies were not moved: another program keeps the history locked. Try again in a "
                              "moment.");
    const QString unreadable = text("History cannot be read; cleanup has not started.");
    spawn([trash, hold = m_services.holdHistory, append = m_services.appendHistory,
           ofAnother = m_services.historyOfAnother, home = m_services.home, report, selection, safety, refusal, busy,
           unreadable, isCancelled, flag, run]() -> std::function<void(DuplicatesOperation&)> {
        std::optional<Receipt> receipt;
        bool saved = false;
        QString why = refusal;
        try {
            if (safety) {
                // The history's lock is taken before the first move and kept to the append: the
                // receipt then waits on nobody. A quit ends the wait for someone else's lock.
                HistoryStore::Refusal refused = HistoryStore::Refusal::unreadable;
                std::optional<HistoryStore::Reservation> held = [&] {
                    const LockedFile::EndWaitsWhen waits(isCancelled);
                    return hold(&refused);
                }();
                if (held) {
                    receipt = trash(report, selection, *safety, isCancelled);
                    saved = append(*receipt, &*held);
                } else if (refused == HistoryStore::Refusal::ownedByAnother && ofAnother) {
                    why = HistoryStore::OwnerError::sentence(HomePath::display(ofAnother(), home));
                } else {
                    why = refused == HistoryStore::Refusal::busy ? busy : unreadable;
                }
            }
        } catch (...) {
            // A receipt already made is still told, as not saved.
        }
        return [run, report, receipt, saved, why, flag](DuplicatesOperation& self) {
            self.trashReturned(run, report, receipt, saved, why, flag);
        };
    });
    return run;
}

void DuplicatesOperation::trashReturned(quint64 run, const DuplicateReport& report,
                                        const std::optional<Receipt>& receipt, bool saved, const QString& refusal,
                                        const std::shared_ptr<CancellationFlag>& flag)
{
    QString message = refusal;
    if (receipt)
        message = outcomeSentence(*receipt, saved);
    Q_EMIT trashRecorded(run, message);
    // Quitting, the receipt is what had to be kept; the comparison again would only be stopped.
    if (m_stopped) {
        end(run, std::nullopt, {});
        return;
    }
    startComparison(run, report.root, flag);
}

void DuplicatesOperation::end(quint64 run, const std::optional<DuplicateReport>& report,
                              const QHash<QString, QString>& staying)
{
    --m_running;
    if (m_running == 0) {
        m_flags.clear();
        Q_EMIT busyChanged(false);
    }
    Q_EMIT finished(run, report, staying);
    Q_EMIT runEnded();
}

} // namespace plenwick
