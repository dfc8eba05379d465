#pragma once
// The screens' background work: what a screen hands to a thread of the model's BackgroundThreads
// (a history read, the stored storage samples, a screen's own reading, a change of the settings
// SettingsChanges makes) and what that work hands back, run on the GUI thread unless the screen
// that asked went meanwhile. A quit asks every piece of work under way that gave a stop flag to
// stop, and waits for all of it to come back.
//
// Made, used and destroyed on the GUI thread by the model, which joins its threads; the work
// itself runs on the workers.

#include "Cleaning/Receipt.h"
#include "Operations/BackgroundThreads.h"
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
    bool isRunning() const { return m_out > 0; }
    // Sets the stop flag of every piece of work under way.
    void stopAll();
    // The quit road: work under way is stopped, and work that starts is stopped at once.
    void quit();

Q_SIGNALS:
    // A piece of work came back: the quit road may now finish.
    void ended();

private:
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
};

} // namespace plenwick
