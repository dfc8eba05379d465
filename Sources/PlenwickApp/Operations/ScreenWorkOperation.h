#pragma once
// The screens' background work: what a screen hands to a thread of the model's BackgroundThreads
// (a history read, the stored storage samples, a screen's own reading) and what that work hands
// back, run on the GUI thread unless the screen that asked went meanwhile. Changes of the
// settings go the same way, one after another in the order they were asked for, so that the
// window never waits for the settings' lock someone else keeps. A change the user made that the
// file did not take is kept (SettingsNotSaved) until someone has told the user: the screen that
// asked for it, when it is still there to say so, or else whoever next acts on the settings (a
// removal, a scheduled run, the quit road), which asks afterSettingsWrites first. A quit asks
// every piece of work under way that gave a stop flag to stop, and waits for all of it to come
// back, every change of the settings asked for by then included: a change the user made still
// waits for the lock as long as a write does (until one such wait has passed in vain), the
// program's own notes try it once.
//
// Made, used and destroyed on the GUI thread by the model, which joins its threads; the work
// itself runs on the workers.

#include "Cleaning/Receipt.h"
#include "Operations/BackgroundThreads.h"
#include "Operations/SettingsNotSaved.h"
#include "Settings/Preferences.h"
#include "Storage/StorageTrend.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace plenwick {

class ScreenWorkOperation : public QObject {
    Q_OBJECT
public:
    // What a screen hands over: it returns what then runs on the GUI thread.
    using Work = std::function<std::function<void()>()>;
    // What a read of the history gave: its receipts, newest first, or none when it could not be
    // read.
    using HistoryRead = std::optional<QList<Receipt>>;
    // A change of the settings: answers whether the file took it.
    using SettingsWrite = std::function<bool(const Preferences&)>;

    // `owner` is the owner of `work`'s link (the model): what comes back is delivered on it.
    ScreenWorkOperation(QObject& owner, BackgroundThreads& threads, Preferences preferences,
                        std::function<QList<Receipt>()> loadHistory);

    // Runs `work` on a thread and what it returns on the GUI thread, unless `context` (may be
    // null: nothing comes back) went meanwhile. `stop` (may be null) is set once the program
    // quits or the model goes.
    void run(QObject* context, const std::shared_ptr<std::atomic<bool>>& stop, Work work);
    // Waits, without running the event loop, until the work has come back and what it handed
    // back has run.
    void await();
    // Reads the history with `load` (empty: the model's) and hands what it gave to `done`.
    void readHistory(QObject* context, std::function<void(const HistoryRead&)> done,
                     std::function<QList<Receipt>()> load = {});
    // Reads the stored samples of the volume's free space and hands them to `done`.
    void readStorageSamples(QObject* context, std::function<void(const QList<StorageSample>&)> done);
    // Forgets those samples.
    void clearStorageTrend();
    // Makes `write` on a thread, after every change asked for before it, and hands whether the
    // file took it to `done` (may be empty) on the GUI thread, unless `context` (may be null:
    // nothing comes back) went meanwhile. `change` names a change the user made, as the user
    // would name it; empty for a note the program keeps of its own (a storage sample, the date of
    // an alert). A change the user made that the file did not take is told by `done`, or, once
    // nothing is left to tell it (or the program quits), kept for notSaved().
    void writeSettings(QObject* context, SettingsWrite write, std::function<void(bool)> done = {},
                       const QString& change = QString());
    // Runs `then` on the GUI thread once every change of the settings asked for so far has been
    // made (at once when none is pending, else later, unless `context` went meanwhile), with the
    // changes the user made that the file did not take and that the user was not told of: those
    // among the ones it waited for, and those of notSaved(). Nobody is told by this: the caller
    // that tells the user calls told().
    void afterSettingsWrites(QObject* context, std::function<void(const SettingsNotSaved&)> then);
    // Whether a change of the settings asked for has not been made yet.
    bool settingsWritesPending() const { return m_writing || !m_writes.empty(); }
    // The changes the user made that the file did not take and nobody has told the user of.
    const SettingsNotSaved& notSaved() const { return m_notSaved; }
    // The user has been told of `changes`: they are no longer notSaved().
    void told(const SettingsNotSaved& changes);
    bool isRunning() const { return m_out > 0; }
    // Sets the stop flag of every piece of work under way.
    void stopAll();
    // The quit road: work under way is stopped, and work that starts is stopped at once.
    void quit();

Q_SIGNALS:
    // A piece of work came back: the quit road may now finish.
    void ended();

private:
    struct PendingWrite {
        QPointer<QObject> context;
        SettingsWrite write;
        std::function<void(bool)> done;
        QString change;
        quint64 serial = 0;
        // What waits for it (afterSettingsWrites), gathering the changes the file did not take.
        std::list<std::shared_ptr<SettingsNotSaved>> watchers;
    };
    // Starts the next change of the settings asked for, when there is one.
    void nextWrite();
    // A change ended: told to its screen, and to whoever waited for it.
    void writeEnded(const PendingWrite& write, bool stored);

    QObject& m_owner;
    BackgroundThreads& m_threads;
    Preferences m_preferences;
    std::function<QList<Receipt>()> m_loadHistory;
    int m_out = 0;
    bool m_quitting = false;
    // Set once the program quits: a read or a write of the screens waits no more for a lock
    // someone else keeps on the history or the settings.
    const std::shared_ptr<std::atomic<bool>> m_quit = std::make_shared<std::atomic<bool>>(false);
    // The stop flags of the work under way (expired ones are pruned as work starts).
    std::list<std::weak_ptr<std::atomic<bool>>> m_stops;
    // The changes of the settings not yet started, and whether one is under way (with what waits
    // for it).
    std::list<PendingWrite> m_writes;
    bool m_writing = false;
    std::list<std::shared_ptr<SettingsNotSaved>> m_writingWatchers;
    quint64 m_lastSerial = 0;
    SettingsNotSaved m_notSaved;
    // Set once, while the program quits, a change the user made waited in vain: the changes after
    // it try the lock once, so that the quit waits for it no longer than one write does.
    const std::shared_ptr<std::atomic<bool>> m_quitWaitedInVain = std::make_shared<std::atomic<bool>>(false);
};

} // namespace plenwick
