/*
 * Runs work for screens on the model's threads and hands each result back as a closure run on the
 * GUI thread, only while its screen exists. Stop flags are kept as weak pointers, so stopAll() and
 * quit() raise only those still held, and quit also sets the shared flag the workers' LockedFile
 * test reads. await() delivers queued calls until every run has come back.
 */
#include "Operations/ScreenWorkOperation.h"

#include "AppClock.h"
#include "Platform/LockedFile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace plenwick {

ScreenWorkOperation::ScreenWorkOperation(QObject& owner, BackgroundThreads& threads, Preferences preferences,
                                         std::function<QList<Receipt>()> loadHistory)
    : m_owner(owner), m_threads(threads), m_preferences(std::move(preferences)), m_loadHistory(std::move(loadHistory))
{
}

void ScreenWorkOperation::run(QObject* context, const std::shared_ptr<std::atomic<bool>>& stop, Work work)
{
    // Flags whose owners let go are pruned here, so the list keeps only stops still held.
    m_stops.remove_if([](const std::weak_ptr<std::atomic<bool>>& flag) { return flag.expired(); });
    if (stop) {
        m_stops.push_back(stop);
        // Work started after quit is told to stop at once.
        if (m_quitting)
            stop->store(true);
    }
    ++m_out;
    QPointer<QObject> receiver(context);
    m_threads.start([link = m_threads.link(), self = this, receiver, quit = m_quit, work = std::move(work)] {
        std::function<void()> back;
        try {
            // For the span of the work, LockedFile is given the quit flag as its test.
            const LockedFile::EndWaitsWhen waits([quit] { return quit->load(); });
            back = work();
        } catch (...) {
            // Work that broke off hands nothing back.
        }
        link->post<QObject>([self, receiver, back = std::move(back)](QObject&) mutable {
            --self->m_out;
            // Counted down even when nothing is handed back, so await() and the quit road see
            // every run end.
            if (receiver && back)
                back();
            else if (back)
                // What was made for a screen that went (a whole history read) is freed off the
                // GUI thread, not in this event.
                self->m_threads.start([unwanted = std::move(back)]() mutable { unwanted = nullptr; });
            Q_EMIT self->ended();
        });
    });
}

void ScreenWorkOperation::await()
{
    // Delivers the owner's queued calls, which carry the posted results, sleeping a millisecond
    // between passes until every run has come back.
    while (m_out > 0) {
        QCoreApplication::sendPostedEvents(&m_owner, QEvent::MetaCall);
        if (m_out > 0)
            QThread::msleep(1);
    }
}

void ScreenWorkOperation::stopAll()
{
    for (const std::weak_ptr<std::atomic<bool>>& weak : m_stops) {
        if (const auto stop = weak.lock())
            stop->store(true);
    }
}

void ScreenWorkOperation::quit()
{
    m_quitting = true;
    m_quit->store(true);
    stopAll();
}

void ScreenWorkOperation::readHistory(QObject* context, std::function<void(const HistoryRead&)> done,
                                      std::function<QList<Receipt>()> load)
{
    // Without a loader of its own, the one given at construction is used.
    run(context, nullptr, [load = load ? std::move(load) : m_loadHistory, done = std::move(done)] {
        HistoryRead read;
        try {
            read = load();
        } catch (...) {
            // A load that throws leaves the read reset, and `done` still runs with it.
            read.reset();
        }
        return std::function<void()>([done, read = std::move(read)] { done(read); });
    });
}

void ScreenWorkOperation::readStorageSamples(QObject* context, std::function<void(const QList<StorageSample>&)> done)
{
    run(context, nullptr, [defaults = m_preferences.defaults, done = std::move(done)] {
        // The samples are read from the defaults on the worker, off the GUI thread.
        const QList<StorageSample> samples = StorageTrend(defaults, &AppClock::now).samples();
        return std::function<void()>([done, samples] { done(samples); });
    });
}

} // namespace plenwick
