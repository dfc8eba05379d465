#include "Operations/ScreenWorkOperation.h"

#include "AppClock.h"
#include "InterfaceText.h"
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
    m_stops.remove_if([](const std::weak_ptr<std::atomic<bool>>& flag) { return flag.expired(); });
    if (stop) {
        m_stops.push_back(stop);
        if (m_quitting)
            stop->store(true);
    }
    ++m_out;
    QPointer<QObject> receiver(context);
    m_threads.start([link = m_threads.link(), self = this, receiver, quit = m_quit, work = std::move(work)] {
        std::function<void()> back;
        try {
            const LockedFile::EndWaitsWhen waits([quit] { return quit->load(); });
            back = work();
        } catch (...) {
            // Work that broke off hands nothing back.
        }
        link->post<QObject>([self, receiver, back = std::move(back)](QObject&) mutable {
            --self->m_out;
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
    run(context, nullptr, [load = load ? std::move(load) : m_loadHistory, done = std::move(done)] {
        HistoryRead read;
        try {
            read = load();
        } catch (...) {
            read.reset();
        }
        return std::function<void()>([done, read = std::move(read)] { done(read); });
    });
}

void ScreenWorkOperation::readStorageSamples(QObject* context, std::function<void(const QList<StorageSample>&)> done)
{
    run(context, nullptr, [defaults = m_preferences.defaults, done = std::move(done)] {
        const QList<StorageSample> samples = StorageTrend(defaults, &AppClock::now).samples();
        return std::function<void()>([done, samples] { done(samples); });
    });
}

void ScreenWorkOperation::clearStorageTrend()
{
    writeSettings(
        nullptr,
        [](const Preferences& preferences) {
            StorageTrend(preferences.defaults).clear();
            return true;
        },
        {}, text("Clear trend"));
}

void ScreenWorkOperation::writeSettings(QObject* context, SettingsWrite write, std::function<void(bool)> done,
                                        const QString& change)
{
    m_writes.push_back({QPointer<QObject>(context), std::move(write), std::move(done), change, ++m_lastSerial, {}});
    if (!m_writing)
        nextWrite();
}

void ScreenWorkOperation::afterSettingsWrites(QObject* context, std::function<void(const SettingsNotSaved&)> then)
{
    if (!settingsWritesPending()) {
        then(m_notSaved);
        return;
    }
    // In line behind them, gathering what of them the file did not take.
    const auto gathered = std::make_shared<SettingsNotSaved>();
    if (m_writing)
        m_writingWatchers.push_back(gathered);
    for (PendingWrite& pending : m_writes)
        pending.watchers.push_back(gathered);
    writeSettings(
        context, [](const Preferences&) { return true; },
        [this, gathered, then = std::move(then)](bool) {
            SettingsNotSaved notSaved = m_notSaved;
            for (qsizetype i = 0; i < gathered->serials.size(); ++i)
                notSaved.append(gathered->serials.at(i), gathered->changes.at(i));
            then(notSaved);
        });
}

void ScreenWorkOperation::told(const SettingsNotSaved& changes)
{
    SettingsNotSaved left;
    for (qsizetype i = 0; i < m_notSaved.serials.size(); ++i) {
        if (!changes.serials.contains(m_notSaved.serials.at(i)))
            left.append(m_notSaved.serials.at(i), m_notSaved.changes.at(i));
    }
    m_notSaved = left;
}

void ScreenWorkOperation::writeEnded(const PendingWrite& write, bool stored)
{
    const bool told = write.context && write.done;
    if (told)
        write.done(stored);
    if (stored || write.change.isEmpty())
        return;
    for (const auto& watcher : m_writingWatchers)
        watcher->append(write.serial, write.change);
    // No screen is left to say so, or the window is gone with the quit: whoever acts on the
    // settings next tells it.
    if (!told || m_quitting)
        m_notSaved.append(write.serial, write.change);
}

void ScreenWorkOperation::nextWrite()
{
    m_writingWatchers.clear();
    m_writing = !m_writes.empty();
    if (!m_writing)
        return;
    auto next = std::make_shared<PendingWrite>(std::move(m_writes.front()));
    m_writes.pop_front();
    m_writingWatchers = std::move(next->watchers);
    // One at a time, in the order asked: a later change of a list is made on what the earlier
    // one left. The answer comes back through the operation itself, which then starts the next.
    run(this, nullptr, [this, preferences = m_preferences, next, quit = m_quit, inVain = m_quitWaitedInVain] {
        const bool usersChange = !next->change.isEmpty();
        // A change the user made is stored at a quit too, as long as a write waits for the
        // lock; a note of the program's own is not worth a wait then.
        const LockedFile::EndWaitsWhen waits(
            [quit, inVain, usersChange] { return quit->load() && (!usersChange || inVain->load()); });
        bool stored = false;
        try {
            stored = next->write(preferences);
        } catch (...) {
            stored = false;
        }
        if (!stored && usersChange && quit->load())
            inVain->store(true);
        return std::function<void()>([this, next, stored] {
            writeEnded(*next, stored);
            nextWrite();
        });
    });
}

} // namespace plenwick
