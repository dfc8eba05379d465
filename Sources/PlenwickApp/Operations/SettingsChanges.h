#pragma once
// The user's changes to the settings: what the user asked for, what the file took, what still
// stands, and what every removal must obey meanwhile. Every change of the settings (the user's in
// Settings, and the notes the program keeps of its own: a storage sample, an alert's date) is
// written here, off the window's thread and one after another in the order asked, so that a lock
// another program keeps on the file never holds up the window.
//
// A change the user made that the file did not take stands (standing()) until it is stored or
// the user drops it, whoever heard of it or not: telling the user releases nothing. A standing
// change that narrows what may go binds the roads it concerns (a folder protected or a module
// switched off binds every removal; the automatic clean or the schedule switched off binds the
// scheduled runs): while it stands nothing of those roads is removed, and each says which change
// and why. Every removal asks settle() before it reads the settings: it writes each standing change
// again, waits for every change asked for before it, and answers what still binds. A change that
// would widen what may go (a protection taken away, a module switched on) binds nothing and
// changes nothing meanwhile: the file's stricter setting stays in force. What the standing changes
// protect and switch off is also read by the scans and the guards (inForce()), so that what they
// read is never less than the file together with those changes. A standing change is tried again
// before each removal, when the user asks, and as soon as the file's lock comes free; once stored
// it is an ordinary setting. A later change of the same setting, or of the same entry of a list,
// overtakes an earlier one. A quit tries every standing change once more, as long as a write
// waits for the lock (until one such wait has passed in vain; the rest try it once), and the
// program's own notes try the lock once.
//
// Made, used and destroyed on the GUI thread by the model, which joins its threads. The writes and
// the watch for the lock run on the model's workers; the scheduled runs' wait for an answer
// (scheduledRunSettled) on the scheduler's threads.

#include "Model/ModuleID.h"
#include "Operations/BackgroundThreads.h"
#include "Scheduling/Scheduler.h"
#include "Settings/Preferences.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace plenwick {

class ScreenWorkOperation;

class SettingsChanges : public QObject {
    Q_OBJECT
public:
    // A change of the settings: answers whether the file took it.
    using Write = std::function<bool(const Preferences&)>;

    // The roads a standing change binds: nothing of them is removed while it stands.
    enum Road : int {
        // The user's clean-up and the duplicates' move.
        removals = 1,
        // A scheduled run's automatic clean.
        automaticClean = 2,
        // Scheduled runs themselves.
        scheduledRuns = 4,
    };

    // The subject of "Resume clean-ups", which writes the protected paths and switched-off modules
    // back as they read.
    static inline const QString resumeKey = QStringLiteral("resumeCleanups");

    // A change the user asks for: as the user would name it, and what it sets.
    struct Asked {
        // "Protect ~/.cargo/registry"; empty for a note the program keeps of its own.
        QString name;
        // The setting it changes (the Preferences key).
        QString key;
        // The entry of a list it adds or takes out (a path, a module, a project folder); empty
        // for a setting of its own.
        QString entry;
        // The entry added (else taken out), or a switch turned on (else off).
        bool adds = true;
        // What a setting that is no switch is set to (a cadence, a language).
        QString value;
        bool operator==(const Asked&) const = default;
        // Whether `other` changes the same setting, or the same entry of a list.
        bool sameSubject(const Asked& other) const { return key == other.key && entry == other.entry; }
    };

    // A change the user made that the file did not take.
    struct Standing {
        // Its place among the changes asked for.
        quint64 serial = 0;
        Asked asked;
        // Someone else kept the file's lock for the whole wait; else the file refused it (a list
        // that cannot be read as intended, a folder in the way).
        bool busy = false;
        // The roads it binds (Road).
        int binds = 0;
        bool operator==(const Standing&) const = default;
    };

    // What the standing changes protect and switch off: read from any thread (a scan, the
    // report's protected findings, the guard of a move).
    class InForce {
    public:
        QSet<QString> protectedPaths() const;
        QSet<ModuleID> switchedOff() const;
        // What `reading` says is protected, together with what the standing changes protect.
        Preferences::Soundness withStanding(Preferences::Soundness reading) const;

    private:
        friend class SettingsChanges;
        mutable std::mutex m_lock;
        QSet<QString> m_protectedPaths;
        QSet<ModuleID> m_switchedOff;
    };

    // `owner` (the model) is what `threads`' link delivers to; `work` runs the writes.
    SettingsChanges(QObject& owner, BackgroundThreads& threads, ScreenWorkOperation& work, Preferences preferences,
                    QString home);
    // Stops the watch for the lock, and tells a scheduled run that waits that nobody answers.
    ~SettingsChanges() override;

    // The roads `asked` binds while it stands (Road).
    static int binds(const Asked& asked);

    // Makes `write` on a thread of the model's, after every change asked for before it, and hands
    // whether the file took it to `done` (may be empty) on this thread, unless `context` (may be
    // null: nothing comes back) went meanwhile. `asked` names a change the user made; a nameless
    // one is a note the program keeps of its own, which never stands.
    void write(QObject* context, Write write, std::function<void(bool)> done, const Asked& asked);
    void write(QObject* context, Write write, std::function<void(bool)> done = {})
    {
        this->write(context, std::move(write), std::move(done), Asked());
    }
    // Before a removal of `road` reads the settings: writes every standing change again, then
    // runs `then` here, once every change asked for so far has ended (at once when none is
    // pending and none stands), unless `context` went meanwhile, with the standing changes that
    // bind `road` (empty: it may go on).
    void settle(QObject* context, Road road, std::function<void(const QList<Standing>&)> then);
    // "Clear trend": forgets the stored samples of the volume's free space.
    void clearStorageTrend();
    // Whether a change asked for has not ended yet.
    bool writesPending() const { return m_writing || !m_writes.empty(); }

    const QList<Standing>& standing() const { return m_standing; }
    // Those that bind `road`.
    QList<Standing> binding(Road road) const;
    // Writes the standing change `serial` again (the user's "Try again").
    void retry(quint64 serial);
    // Writes every standing change again that is not already on its way.
    void retryAll();
    // Whether the standing change `serial` is being written again.
    bool isRetrying(quint64 serial) const { return m_retrying.contains(serial); }
    // Forgets the standing change `serial`: the file's setting stands (the user's "Drop change").
    void drop(quint64 serial);
    const std::shared_ptr<const InForce>& inForce() const { return m_inForceRead; }

    // The scheduler's SettingsSettled hook: a run asks settle() for the automatic clean on the
    // GUI thread through `link`, and waits on a condition for the answer (the sentence of why its
    // clean is held back, none when nothing binds it), or until it is cancelled and nudge() is
    // called, or the model goes (a sentence then: nobody can say what the window asked for).
    Scheduler::SettingsSettled scheduledRunSettled(const std::weak_ptr<BackgroundThreads::Link>& link);
    // A scheduled run may have been cancelled: a wait for settle() looks again.
    void nudge();

    // Whether the watch for the lock runs (the quit road waits for it to end).
    bool isRunning() const { return m_watching; }
    // Stops the watch for the lock.
    void stopAll();
    // The quit road: every standing change is written once more, by the quit's rules; the watch
    // ends.
    void quit();

    // --- What the user reads -------------------------------------------------------------------
    // The settings file as the sheets, the notifications and the quit name it (~/.config/…), and
    // in full, as Settings names it.
    QString file() const;
    QString fullFile() const;
    static QStringList names(const QList<Standing>& changes);
    // The changes, as one list in the language's way ("A; B").
    static QString joined(const QStringList& names);
    // "A change to your settings was not saved", or "2 changes …".
    static QString title(qsizetype count);
    // What a removal that stops for `names` says after its first sentence: which changes, where,
    // what holds meanwhile and what to do.
    QString stopSentence(const QStringList& names) const;
    // The first sentence of a removal that stops: "No items were removed: …" (`moved` false), or
    // "The copies were not moved: …".
    static QString stopped(qsizetype count, bool moved = false);
    // A scheduled run's held-back clean: both sentences.
    QString heldBackSentence(const QStringList& names) const;
    // What the quit says of what is still not saved as the program ends.
    QString quitSentence(const QStringList& names) const;
    // Settings' line of one standing change: which, why, and what holds meanwhile.
    QString cardSentence(const Standing& change) const;

Q_SIGNALS:
    // The standing changes changed, or one was written again in vain.
    void standingChanged();
    // A change of the schedule (switched on or off, its cadence) that stood was stored at last:
    // the scheduler starts again as the file now has it.
    void scheduleStoredLater();
    // The watch for the lock ended: the quit road may now finish.
    void ended();

private:
    struct Pending {
        QPointer<QObject> context;
        Write write;
        std::function<void(bool)> done;
        Asked asked;
        quint64 serial = 0;
        // A standing change written again (its serial is the change's own).
        bool retry = false;
        // The changes written again together: once one of them found the lock kept, the rest try
        // it once, so that a removal waits for it no longer than one write does.
        std::shared_ptr<std::atomic<bool>> together;
    };
    // Writes the standing change `serial` again, with the others of `together`.
    void retry(quint64 serial, const std::shared_ptr<std::atomic<bool>>& together);
    // The next change asked for, when there is one.
    void nextWrite();
    void writeEnded(const Pending& write, bool stored, bool busy);
    // The standing changes changed: what they protect and switch off, and the watch.
    void standingUpdated();
    void watchLock();
    void lockCameFree();
    // A scheduled run waits: `then` hears its answer.
    struct Waits;
    void settleForScheduledRun(const std::shared_ptr<Waits>& waits,
                               const std::shared_ptr<std::optional<std::optional<QString>>>& answer);

    QObject& m_owner;
    BackgroundThreads& m_threads;
    ScreenWorkOperation& m_work;
    Preferences m_preferences;
    QString m_home;

    std::list<Pending> m_writes;
    bool m_writing = false;
    quint64 m_lastSerial = 0;
    QList<Standing> m_standing;
    // How each standing change is written again, by serial.
    std::map<quint64, Write> m_rewrites;
    // Serials of standing changes whose writing again is on its way.
    QSet<quint64> m_retrying;
    const std::shared_ptr<InForce> m_inForce = std::make_shared<InForce>();
    const std::shared_ptr<const InForce> m_inForceRead = m_inForce;

    bool m_quitting = false;
    const std::shared_ptr<std::atomic<bool>> m_quit = std::make_shared<std::atomic<bool>>(false);
    // Set once, while the program quits, a change the user made waited in vain: the changes after
    // it try the lock once, so that the quit waits for it no longer than one write does.
    const std::shared_ptr<std::atomic<bool>> m_quitWaitedInVain = std::make_shared<std::atomic<bool>>(false);

    bool m_watching = false;
    std::shared_ptr<std::atomic<bool>> m_watchStop;
    const std::shared_ptr<Waits> m_waits;
};

} // namespace plenwick
