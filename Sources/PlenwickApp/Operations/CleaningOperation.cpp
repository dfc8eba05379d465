#include "Operations/CleaningOperation.h"

#include "AppClock.h"
#include "Awaiting.h"
#include "Platform/LockedFile.h"

#include <QUuid>

namespace plenwick {

CleaningOperation::CleaningOperation(AppState& state, BackgroundThreads& threads, Services services)
    : m_state(state), m_threads(threads), m_services(std::move(services))
{
}

QFuture<void> CleaningOperation::perform()
{
    m_state.assertThread();
    SettingsChanges* settings = m_services.settings;
    if (!settings || (!settings->writesPending() && settings->binding(SettingsChanges::removals).isEmpty()))
        return start();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    settings->settle(this, SettingsChanges::removals, [this, promise](const QList<SettingsChanges::Standing>& binding) {
        // What the user saw protected is not what the file says: nothing goes.
        if (!binding.isEmpty()) {
            refuseForSettings(SettingsChanges::names(binding));
            promise->finish();
            return;
        }
        plenwick::afterward(start(), this, [promise] { promise->finish(); });
    });
    return promise->future();
}

QFuture<void> CleaningOperation::start()
{
    using CleanPhase = AppState::CleanPhase;
    if (m_state.cleanPhase().kind != CleanPhase::Kind::confirming || m_state.backgroundBusy()
        || m_state.phase().isScanning() || m_quitting)
        return finishedFuture();
    const QList<CleanupItem> items = m_state.selectedItems();
    if (items.isEmpty()) {
        m_state.setCleanPhase(CleanPhase::none());
        return finishedFuture();
    }
    // Settings that cannot be trusted may hide what the user protected: nothing goes on a guess,
    // and the confirm sheet stays to say why. The guard below comes from this same reading.
    if (!m_services.checkPreferences())
        return finishedFuture();
    const bool rehearsal = m_services.rehearses;
    const HistoryStore history = m_services.history;
    m_state.setCleanStoppedForSettings(std::nullopt);
    // The sheet follows at once; the history is read on the clean-up's own thread (a long history
    // takes a while), and only once it proved readable is the scheduler stopped.
    m_state.setCleanPhase(CleanPhase::running(CleanProgress{0, qint64(items.size()), QString(), 0}));
    const SafetyGuard guard = m_services.guard();

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_out = true;
    // Every hop goes through the model's link, so nothing reaches a model that went.
    m_threads.start([link = m_threads.link(), self = this, cleaner = m_services.cleaner, items, guard, history,
                     rehearsal, stop = m_stop, promise] {
        // A clean-up whose receipt cannot be kept removes nothing: the history must read, and
        // its lock is taken now and kept to the append, so that the receipt waits on nobody once
        // something went, a quit included. A rehearsal keeps no receipt, so it needs none. What
        // the hold read is the history the clean-up works with and appends to: read once.
        QList<Receipt> past;
        HistoryStore::Refusal refusal = HistoryStore::Refusal::unreadable;
        std::optional<HistoryStore::Reservation> held = [&]() -> std::optional<HistoryStore::Reservation> {
            if (rehearsal)
                return std::nullopt;
            // Someone else's lock is not sat out once the program quits, nor in silence.
            const LockedFile::EndWaitsWhen waits([stop] { return stop->load(); });
            const LockedFile::TellWhenWaiting tell(waitWorthTelling, [link, self] {
                link->post<QObject>([self](QObject&) { self->waitingForHistory(); });
            });
            return history.hold(&refusal);
        }();
        if (!rehearsal) {
            if (!held) {
                const bool busy = refusal == HistoryStore::Refusal::busy;
                const std::optional<QString> ofAnother = refusal == HistoryStore::Refusal::ownedByAnother
                    ? std::optional<QString>(history.fileOfAnother())
                    : std::nullopt;
                link->post<QObject>(
                    [self, promise, busy, ofAnother](QObject&) { self->refused(promise, busy, ofAnother); });
                return;
            }
            past = held->history();
        }
        // A project is measured again before its generated folders go: what earlier clean-ups
        // did to its folder is not taken for use, as the scan that offered them did not.
        Cleaner cleaning = *cleaner;
        cleaning.projects.ownRemovals = std::make_shared<const OwnRemovals>(removalsRecorded(past));
        if (!link->ask<QObject>([self](QObject&) {
                self->mayStart();
                return true;
            }))
            return;
        // Nobody cancels a confirmed clean-up; quitting stops it between two entries.
        const CancellationTest isCancelled = [stop] { return stop->load(); };
        const Cleaner::ProgressCallback onProgress = [link, self](const CleanProgress& progress) {
            link->post<QObject>([self, progress](QObject&) { self->progressed(progress); });
        };
        Receipt receipt = cleaning.clean(items, guard, rehearsal, isCancelled, onProgress);
        if (rehearsal) {
            // Dated by the interface's clock, which pictures of the sample fix at its own moment.
            receipt.performedAt = AppClock::nowInWholeSeconds();
        }
        // Written here rather than on the GUI thread: the receipt is safe in the history even if
        // the program quits before the model hears of it.
        const bool appended = rehearsal || history.append(receipt, &*held);
        link->post<QObject>(
            [self, receipt, appended, promise](QObject&) { self->returned(receipt, appended, promise); });
    });
    return promise->future();
}

bool CleaningOperation::refuseForSettings(const QStringList& changes)
{
    m_state.assertThread();
    if (m_state.cleanPhase().kind != AppState::CleanPhase::Kind::confirming || m_quitting)
        return false;
    m_state.setHistoryBusy(false);
    m_state.setHistoryOfAnother(std::nullopt);
    m_state.setHistorySaveFailed(false);
    m_state.setCleanStoppedForSettings(changes);
    m_state.setCleanPhase(
        AppState::CleanPhase::finished(Receipt{QUuid::createUuid(), AppClock::nowInWholeSeconds(), {}, false}));
    return true;
}

void CleaningOperation::waitingForHistory()
{
    const AppState::CleanPhase& phase = m_state.cleanPhase();
    if (phase.kind == AppState::CleanPhase::Kind::running && !phase.waitsForHistory)
        m_state.setCleanPhase(AppState::CleanPhase::waitingForHistory(phase.progress));
}

void CleaningOperation::mayStart()
{
    // The history is held: the wait, if there was one, is over.
    if (const AppState::CleanPhase& phase = m_state.cleanPhase(); phase.waitsForHistory)
        m_state.setCleanPhase(AppState::CleanPhase::running(phase.progress));
    m_services.scheduler->stop();
    const std::optional<ScanReport>& report = m_state.report();
    m_state.setFreeBytesBeforeClean(report && report->disk ? report->disk->freeBytes : 0);
}

void CleaningOperation::refused(const Promise& promise, bool historyBusy, const std::optional<QString>& ofAnother)
{
    m_out = false;
    m_state.setHistoryBusy(historyBusy);
    m_state.setHistoryOfAnother(ofAnother);
    m_state.setHistorySaveFailed(true);
    m_state.setCleanPhase(
        AppState::CleanPhase::finished(Receipt{QUuid::createUuid(), AppClock::nowInWholeSeconds(), {}, false}));
    promise->finish();
    Q_EMIT ended();
}

void CleaningOperation::progressed(const CleanProgress& progress)
{
    if (m_state.cleanPhase().kind == AppState::CleanPhase::Kind::running)
        m_state.setCleanPhase(AppState::CleanPhase::running(progress));
}

void CleaningOperation::returned(const Receipt& receipt, bool appended, const Promise& promise)
{
    m_out = false;
    m_state.setHistoryBusy(false);
    m_state.setHistoryOfAnother(std::nullopt);
    m_state.setHistorySaveFailed(!appended);
    if (m_quitting) {
        m_state.setCleanPhase(AppState::CleanPhase::finished(receipt));
        promise->finish();
        Q_EMIT ended();
        return;
    }
    plenwick::afterward(m_services.scanAgain(), this, [this, receipt, promise] {
        m_state.setCleanPhase(AppState::CleanPhase::finished(receipt));
        m_services.refreshSchedule();
        promise->finish();
    });
}

void CleaningOperation::quit()
{
    m_quitting = true;
    m_stop->store(true);
}

} // namespace plenwick
