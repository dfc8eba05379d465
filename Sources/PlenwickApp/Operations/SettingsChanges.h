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
// changes nothing meanwhile: the file's stricter setting stays in force. What the changes protect
// and switch off counts from the moment they are asked for, while their write still waits for the
// file, and is read by the scans and the guards (inForce()), so that what they read is never less
// than the file together with what the user last said. A standing change is tried again before
// each removal, when the user asks, and as soon as the file's lock comes free; once stored it is
// an ordinary setting. A later change of the same setting, or of the same entry of a list,
// overtakes an earlier one.
//
// A dropped change never lands: a write of it on its way stops waiting for the lock, and one that
// has the lock writes nothing; one the file took before the drop could stop it is undone by a
// change that writes back what the file held (named "Drop change: …"), which stands like any other
// until stored; so is one the user drops a moment after the file took it. Each change is made in
// one write under one holding of the lock, whatever it sets: it lands whole or not at all.
//
// The changes asked for and standing are kept in a record beside the settings (NotSavedRecord),
// written as they change: a quit, a kill or a crash loses none, and the next start makes them
// stand again; one the file already holds is settled. What the next start reads there may be
// older than the user's last word (a record that could be neither rewritten nor taken away, a
// drop the copy that made it could not carry out, a crash), so it lets nothing more go by itself:
// a change read there that would let more go (widens()) stands as kept, binding nothing, the
// file's stricter setting in force, until the user presses Try again (which stores it) or drops
// it; one that lets nothing more go is tried again at once. Only the copy of the
// program that goes on running reads and writes the record (takeRecord(), once it holds the
// single-instance lock), and only while it holds the record's own lock, which a copy that is
// still ending keeps until its last write: a copy that hands over, or answers a probe, leaves the
// record byte for byte. The record never says other than what the user last said: a rewrite that
// fails takes the record away (which needs no room), or empties it where it cannot be taken away
// (an empty record stops every removal at the next start until the user drops it), and room for
// the next rewrite is kept aside after each one, so that a volume that fills meanwhile still
// takes what the user says next. The record's going and its setting aside are flushed to the disk
// as its rewrites are. A record that cannot be read, or taken (another copy or program keeps its
// lock, something stands where its lock file should be), stands as an entry of its own that
// binds every removal, until it can be read (Try again) or is set aside (Drop change: carried
// out once this copy has the record, at the latest as it quits, or told as not done). A record
// this copy could not rewrite and left behind stands as an entry that binds nothing but says
// what the next start will find, with Try again. A quit tries every standing change once more,
// as long as a write waits for the lock (until one such wait has passed in vain; the rest try
// it once), waits as long for the record's lock where it has to keep or set aside what another
// copy still holds, and the program's own notes try the lock once.
//
// Made, used and destroyed on the GUI thread by the model, which joins its threads. The writes and
// the watch for the lock run on the model's workers; the scheduled runs' wait for an answer
// (scheduledRunSettled) on the scheduler's threads.

#include "Model/ModuleID.h"
#include "Operations/BackgroundThreads.h"
#include "Platform/LockedFile.h"
#include "Scheduling/Scheduler.h"
#include "Settings/Preferences.h"

#include <QDateTime>
#include <QHash>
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
#include <vector>

namespace plenwick {

class AppState;
class Notifier;
class ScreenWorkOperation;
namespace ChangeWrites {
struct Prior;
}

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
    // The subject of the record of changes not saved, while it cannot be read.
    static inline const QString recordKey = QStringLiteral("changesNotSaved");

    // A change the user asks for: as the user would name it, and what it sets.
    struct Asked {
        // "Protect ~/.cargo/registry"; empty for a note the program keeps of its own.
        QString name;
        // The setting it changes (the Preferences key).
        QString key;
        // The entry of a list it adds or takes out (a path, a module, a project folder); empty
        // for a setting of its own.
        QString entry = QString();
        // The entry added (else taken out), or a switch turned on (else off).
        bool adds = true;
        // What a setting that is no switch is set to (a cadence, a language).
        QString value = QString();
        // It writes back what the file held before a change the user dropped, which the file took
        // before the drop could stop it.
        bool undoes = false;
        bool operator==(const Asked&) const = default;
        // Whether `other` changes the same setting, or the same entry of a list.
        bool sameSubject(const Asked& other) const { return key == other.key && entry == other.entry; }
    };

    // Why the file did not take a change.
    enum class Cause {
        // Someone else kept the file's lock for the whole wait.
        busy,
        // Its volume is full (ENOSPC, EDQUOT).
        noRoom,
        // Its volume is mounted read-only (EROFS): no account may write it.
        readOnly,
        // The account may not write it or its folder (EACCES, EPERM).
        noPermission,
        // Something other than a file stands where the file, its folder or its lock should be;
        // what, is looked for where it is told (causeSentence).
        inTheWay,
        // The file cannot be read as intended (a list damaged, too large).
        unsound,
        // The file belongs to another account: the program neither reads nor writes it as the user's.
        ofAnother,
        // Another failure (its errno, if any, in Standing::error).
        other,
        // Kept from the last run, not tried yet in this one.
        kept,
        // An entry of the record of changes not saved itself (Standing::record says what is
        // wrong with it; its reason, where it has one, in Standing::reason).
        record,
    };

    // What is wrong with the record of changes not saved, where it stands as an entry of its own
    // (Cause::record).
    enum class RecordTrouble {
        none,
        // It cannot be read as this program writes it (why in Standing::reason).
        unreadable,
        // It is empty: a rewrite that failed could only empty it. It holds none of the user's
        // changes.
        empty,
        // It belongs to another account.
        ofAnother,
        // Another copy of the program keeps its lock (it is still ending), or another program
        // does, or someone the program cannot tell.
        heldByCopy,
        heldByOther,
        // Its lock file cannot be had: something stands where it should be, or it is another
        // account's (Standing::error: the errno of the lock).
        lockRefused,
        // This copy could neither rewrite it nor take it away: the next start finds what was kept
        // there before, or an empty record (RecordLeft). Binds nothing.
        left,
    };

    // A change the user made that the file did not take.
    struct Standing {
        // Its place among the changes asked for.
        quint64 serial = 0;
        Asked asked;
        // The roads it binds (Road).
        int binds = 0;
        Cause cause = Cause::other;
        // The errno of the write that failed, where it said one; why the record cannot be read.
        int error = 0;
        QString reason = QString();
        // When it was last written again in vain.
        std::optional<QDateTime> triedAgainAt = std::nullopt;
        // Kept from the last run and would let more go: stored only once the user presses Try
        // again.
        bool waitsForUser = false;
        RecordTrouble record = RecordTrouble::none;
        bool operator==(const Standing&) const = default;
        // Someone else kept the file's lock for the whole wait.
        bool busy() const { return cause == Cause::busy; }
        // An entry of the record rather than a change the user made.
        bool ofRecord() const { return cause == Cause::record; }
        // An entry of a record this copy does not write meanwhile (one it cannot read or take).
        bool keepsRecordAsItIs() const { return ofRecord() && record != RecordTrouble::left; }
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

    // `owner` (the model) is what `threads`' link delivers to; `work` runs the writes. With
    // `takesRecord`, the record beside the settings is taken at once (takeRecord()); else not
    // before takeRecord() is called, and never when it is not.
    SettingsChanges(QObject& owner, BackgroundThreads& threads, ScreenWorkOperation& work, Preferences preferences,
                    QString home, bool takesRecord = true);
    // Stops the watch for the lock, writes the record as the changes stand, lets its lock go, and
    // tells a scheduled run that waits that nobody answers.
    ~SettingsChanges() override;

    // This copy of the program goes on running: it takes the record of changes not saved (its
    // lock, at once or, while a copy that is ending keeps it, once that copy has let it go), and
    // the changes it kept from the last run stand again at once (on this thread, before anything
    // can be removed) and are written again. Meanwhile the record stands as a change that binds
    // every removal.
    void takeRecord();

    // The roads `asked` binds while it stands (Road).
    static int binds(const Asked& asked);
    // Whether `asked` would let more go than the settings `file` holds allow: a protection taken
    // away, a module, a project folder, the schedule or the automatic clean switched on, runs
    // made more often, clean-ups resumed, the trend cleared, or a write-back that does one of
    // these. A start stores none of these from the record without the user's press.
    static bool widens(const Asked& asked, const Preferences::Snapshot& file);
    // How `asked` is written (ChangeWrites::writeOf).
    static Write writeOf(const Asked& asked);
    // Why a write that answered false with `error` (its errno) was not taken, with `reading` of
    // the file as it left it to tell a file that cannot be read as intended.
    static Cause causeOf(int error, const Preferences::Snapshot& reading);

    // Makes `write` on a thread of the model's, after every change asked for before it, and hands
    // whether the file took it to `done` (may be empty) on this thread, unless `context` (may be
    // null: nothing comes back) went meanwhile. `asked` names a change the user made; a nameless
    // one is a note the program keeps of its own, which never stands.
    void write(QObject* context, Write write, std::function<void(bool)> done, const Asked& asked);
    void write(QObject* context, Write write, std::function<void(bool)> done = {})
    {
        this->write(context, std::move(write), std::move(done), Asked());
    }
    // The user's change `asked`, written as writeOf() writes it.
    void ask(QObject* context, const Asked& asked, std::function<void(bool)> done = {})
    {
        write(context, writeOf(asked), std::move(done), asked);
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
    // Whether a change the user asked for binds `road` now: one standing, or one whose write has
    // not ended yet (the user's last word on its setting), from the moment it was asked.
    bool holdsBack(Road road) const;
    // The settings file as last read, off the window's thread, at the end of the last write (or
    // at the start): what Settings reads a change back from, so that the window never waits for
    // the file. Updated before standingChanged is emitted.
    const Preferences::Snapshot& fileReading() const { return m_fileReading; }
    // The user's last word on each setting, in the order asked: the changes standing and those
    // whose write has not ended yet, later ones of a setting in place of earlier ones. What the
    // file holds with these on it is what the user sees in Settings.
    QList<Asked> outstanding() const;
    // Those that bind `road`.
    QList<Standing> binding(Road road) const;
    // Writes the standing change `serial` again (the user's "Try again": one kept from the last
    // run that waits for the user is stored by it); the record that cannot be read is read again,
    // or taken again, and the record left behind written again.
    void retry(quint64 serial);
    // Writes every standing change again that is not already on its way.
    void retryAll();
    // Whether the standing change `serial` is being written again.
    bool isRetrying(quint64 serial) const { return m_retrying.contains(serial); }
    // Forgets the standing change `serial`: the file's setting stands (the user's "Drop change").
    // Its write on its way writes nothing; one the file took meanwhile, or a moment before the
    // press (its row still on the screen), is undone by a change that writes back what the file
    // held. The record that cannot be read is set aside (once this copy has it: another copy may
    // still keep it). False when no change of that serial is known any more, or it cannot be
    // dropped (droppable()), and nothing is done.
    bool drop(quint64 serial);
    // Whether the user can drop `change`: all but the record left behind, which only a rewrite
    // mends.
    static bool droppable(const Standing& change) { return change.record != RecordTrouble::left; }
    // Whether the user dropped the changes of a record this copy has not had yet: set aside once
    // it has it, at the latest as it quits.
    bool recordDropPending() const { return m_recordDropWhenTaken; }
    // Forgets the standing changes the file already holds (another writer stored them): the quit
    // names only what the file still lacks.
    void settleHeld();
    const std::shared_ptr<const InForce>& inForce() const { return m_inForceRead; }
    // The record beside the settings that keeps the changes for the next start (empty: none is
    // kept, as for settings in memory), and why it could not be written, while it could not.
    QString recordFile() const;
    const std::optional<QString>& recordNotKept() const { return m_recordNotKept; }
    // What the next start finds where the record could not be written: nothing (it was taken
    // away), a record it cannot read (emptied, as it could not be taken away, or something else
    // in its place), which stops every removal until the user drops it, or the record as it was
    // before (neither could be done).
    enum class RecordLeft { nothing, unreadable, earlier };
    RecordLeft recordLeft() const { return m_recordLeft; }

    // The scheduler's SettingsSettled hook: a run asks settle() for the automatic clean on the
    // GUI thread through `link`, and waits on a condition for the answer (the sentence of why its
    // clean is held back, none when nothing binds it), or until it is cancelled and nudge() is
    // called, or the model goes (a sentence then: nobody can say what the window asked for).
    Scheduler::SettingsSettled scheduledRunSettled(const std::weak_ptr<BackgroundThreads::Link>& link);
    // A scheduled run may have been cancelled: a wait for settle() looks again.
    void nudge();
    // A scheduled run ended: what its automatic clean says is told, in Settings (`state`) and by
    // `notifier` (once per reason): held back (one that waited in vain for the settings' lock
    // names the changes not saved to them), or able to run again. One that waited in vain for a
    // lock (the settings' or the history's) runs once nobody keeps it (scheduledCleanMayRun()).
    void automaticCleanEnded(const Scheduler::Outcome& outcome, AppState& state, const Notifier& notifier);

    // Whether the watch for a lock runs, the record is being written or the quit waits for its
    // lock (the quit road waits for them to end).
    bool isRunning() const
    {
        return m_lockWatch.running || m_cleanWatch.running || m_recordWatch.running || m_recordWriting
            || m_recordClaimAtQuit;
    }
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
    // The changes, as one list in the language's way ("A; B"); of a long list, the first
    // kNamedAtMost and how many more ("A; …; J; and 2,990 more").
    static constexpr qsizetype kNamedAtMost = 10;
    static QString joined(const QStringList& names);
    // "A change to your settings was not saved", or "2 changes …".
    static QString title(qsizetype count);
    // The changes the user made among `changes` (the record's own entries left out).
    static qsizetype changeCount(const QList<Standing>& changes);
    // What a removal that stops for `names` says after its first sentence: which changes, where,
    // why the file did not take them, what holds meanwhile and what to do.
    QString stopSentence(const QStringList& names) const;
    // The first sentence of a removal that stops: "No items were removed: …" (`moved` false), or
    // "The copies were not moved: …".
    static QString stopped(qsizetype count, bool moved = false);
    // The same for a removal stopped by the standing entries named `names`: it counts the changes
    // the user made, and names the record where only the record stops it.
    QString stoppedFor(const QStringList& names, bool moved = false) const;
    // What a removal that stops for the record of changes not saved (one that cannot be read, or
    // that another copy still holds) says of it.
    QString recordStopSentence(const Standing& record) const;
    // A scheduled run's held-back clean: both sentences.
    QString heldBackSentence(const QStringList& names) const;
    // What the quit says of what is still not saved as the program ends: which, why, and that
    // they are kept for the next start (or could not be).
    QString quitSentence(const QStringList& names) const;
    // What the quit tells as the program ends, if anything: the changes the file still lacks, the
    // record's own entries (one this copy left behind, one it cannot read or take), and a drop
    // of a record it could not carry out, each with what the next start will do.
    struct Telling {
        QString title;
        QString sentence;
    };
    std::optional<Telling> quitTelling() const;
    // Settings' line of one standing change: which, why, what holds meanwhile and what to do.
    QString cardSentence(const Standing& change) const;
    // When the user can do what a cause sentence asks: now, then "Try again"; or before the
    // program starts again, as it ends (the quit), when "Try again" is no longer there.
    enum class Remedy { tryAgain, nextStart };
    // Why the file did not take `change`, and what to do, as one sentence about "the file"; none
    // for a change kept from the last run that this one has not tried yet. What stands in the
    // file's way is looked for as it is told: it names the path that is there now.
    QString causeSentence(const Standing& change, Remedy remedy = Remedy::tryAgain) const;
    // Settings' line of an entry of the record itself, and what a removal it stops and the quit say
    // of it.
    QString recordCardSentence(const Standing& record) const;
    QString recordQuitSentence(const Standing& record) const;
    // What the record left behind leads the next start to do.
    QString leftSentence(Remedy remedy) const;
    // What to do about the record's lock that cannot be had.
    QString lockRemedy(const Standing& record, Remedy remedy) const;
    // Whether `asked` is in the record this copy could not rewrite and left as it was: kept there
    // all the same.
    bool keptAsLeft(const Asked& asked) const;
    // What a scheduled run whose clean waited in vain for the settings' lock says: the file, the
    // changes not saved to it, and that the clean runs once the file is free.
    QString busyHeldBackSentence() const;
    // What a reader hears beside a control whose change stands: that it is not saved, and which
    // setting holds meanwhile.
    static QString markFor(const Standing& change);

Q_SIGNALS:
    // The standing changes changed, one is written again, or was written again in vain.
    void standingChanged();
    // A change that stood was stored at last.
    void storedLater(const SettingsChanges::Asked& asked);
    // A change of the schedule (switched on or off, its cadence) that stood was stored at last:
    // the scheduler starts again as the file now has it.
    void scheduleStoredLater();
    // The watch for a lock ended, or the record was written: the quit road may now finish.
    void ended();
    // The lock a scheduled run's automatic clean waited for in vain is free.
    void scheduledCleanMayRun();

private:
    struct Pending {
        QPointer<QObject> context;
        // None for a place in line only (settle()): nothing is written, and nothing waits.
        Write write;
        std::function<void(bool)> done;
        Asked asked;
        quint64 serial = 0;
        // A standing change written again (its serial is the change's own).
        bool retry = false;
        // The changes written again together: once one of them found the lock kept, the rest try
        // it once, so that a removal waits for it no longer than one write does.
        std::shared_ptr<std::atomic<bool>> together = nullptr;
        // Set once the user drops the change: its wait for the lock ends, and it writes nothing.
        std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
    };
    // Puts the standing change `change` in line to be written again, with the others of
    // `together`; false when it is not (on its way already, no longer standing, the record).
    bool queueRetry(const Standing& change, const std::shared_ptr<std::atomic<bool>>& together);
    // Writes again, in one write, every standing change `which` takes that is not on its way.
    void retryTogether(const std::function<bool(const Standing&)>& which);
    // The next change asked for, when there is one.
    void nextWrite();
    void writeEnded(const Pending& write, bool stored, int error, const ChangeWrites::Prior& prior,
                    const std::optional<Preferences::Snapshot>& reading);
    void endDeferring();
    // Puts in line what undoes `asked` (serial `serial`), which the file took although the user
    // dropped it.
    void undo(const Asked& asked, quint64 serial, const ChangeWrites::Prior& prior);
    // The record, as the copy of the program that goes on running takes it: its lock at once,
    // else once the copy that keeps it lets it go (standing meanwhile as a record that cannot be
    // read yet: RecordTrouble says why).
    void claimRecord();
    // This copy holds the record's lock now (or none can be had): the changes of a record the user
    // dropped are set aside, else it is read.
    void recordTaken();
    // Another copy or program keeps the record's lock, or it cannot be had (`error`): the record
    // stands as an entry that binds every removal meanwhile.
    void standRecordNotTaken(RecordTrouble trouble, int error);
    void recordLockCameFree();
    // As the program quits, without the record: waits for its lock as a write waits for the
    // settings', to set aside what the user dropped and keep what stands.
    void claimRecordAtQuit();
    // The record left behind, told as an entry of its own while it says more than the user's
    // last word; true when the entries changed.
    bool updateRecordLeft();
    bool recordLeftSaysMore() const;
    // The changes asked for or standing changed: what they protect and switch off, the record,
    // the watch.
    void standingUpdated();
    // The record of changes not saved: read at start (or again), written as they change.
    void loadRecord();
    void keepRecord(const QList<Asked>& changes);
    void recordWritten(bool kept, int error, RecordLeft left, const QList<Asked>& written);
    // Whether this copy may write the record: it holds its lock (or nobody can have one).
    bool ownsRecord() const { return m_recordHeld || m_recordUnlockable; }
    void watchLock();
    void lockCameFree();
    // A scheduled run waits: `then` hears its answer.
    struct Waits;
    // Watches the lock of `path` for a scheduled run's automatic clean.
    void waitForScheduledClean(const QString& path);
    void settleForScheduledRun(const std::shared_ptr<Waits>& waits,
                               const std::shared_ptr<std::optional<std::optional<QString>>>& answer);

    QObject& m_owner;
    BackgroundThreads& m_threads;
    ScreenWorkOperation& m_work;
    Preferences m_preferences;
    QString m_home;

    std::list<Pending> m_writes;
    // The writes on their way (one, or standing changes written again together), while any is.
    std::vector<std::shared_ptr<Pending>> m_inFlight;
    // While the writes of a group are told ended, the standing changes are updated, and written
    // again, once after them all.
    int m_deferring = 0;
    bool m_updateDeferred = false;
    bool m_retryDeferred = false;
    // Meanwhile: how often each setting stands, and the standing changes the file took, which
    // leave together at the end.
    std::optional<QHash<QString, int>> m_groupSubjects;
    // Where each standing change is, by serial, while no change leaves its place.
    std::optional<QHash<quint64, qsizetype>> m_groupIndex;
    QSet<quint64> m_leaving;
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

    // A wait, on a thread of its own, until nobody keeps a lock: whether it runs, and its stop.
    struct LockWatch {
        bool running = false;
        std::shared_ptr<std::atomic<bool>> stop;
        void stopNow() const
        {
            if (stop)
                stop->store(true);
        }
    };
    // Starts `lockWatch` on the lock of `path` unless it runs already or the program quits;
    // `cameFree` runs here once nobody keeps the lock, `stopped` (may be empty) once the watch was
    // stopped, neither once the program quits.
    void startWatch(LockWatch& lockWatch, const QString& path, std::function<void()> cameFree,
                    std::function<void()> stopped = {});
    // The settings file's lock, while changes wait on it; the lock a scheduled clean waits on.
    LockWatch m_lockWatch;
    LockWatch m_cleanWatch;
    const std::shared_ptr<Waits> m_waits;
    Preferences::Snapshot m_fileReading;
    // The standing changes the file took at last, with what they replaced: a drop pressed on a
    // row a moment after writes that back. One a subject (the key: SettingsChanges.cpp's
    // subjectOf), forgotten once the user changes that setting again.
    struct StoredLately {
        quint64 serial = 0;
        Asked asked;
        std::shared_ptr<const ChangeWrites::Prior> prior;
    };
    QHash<QString, StoredLately> m_storedLately;

    QString m_recordPath;
    // takeRecord() was called: this copy goes on running.
    bool m_recordTaken = false;
    std::optional<LockedFile::Lock> m_recordHeld;
    // Its lock cannot be had at all (a read-only volume): nobody can write it, so it is read as
    // it stands and written as it can be.
    bool m_recordUnlockable = false;
    // Another copy of the program keeps it: watched until it lets it go.
    LockWatch m_recordWatch;
    // The user dropped the changes of a record another copy still kept (or whose lock could not be
    // had, why in m_recordDropReason): it is set aside once taken, not read.
    bool m_recordDropWhenTaken = false;
    QString m_recordDropReason;
    // Room for the next rewrite of the record, kept aside after each one (used by one record
    // write at a time, on the worker that makes it).
    std::shared_ptr<std::optional<LockedFile::Prepared>> m_recordRoom =
        std::make_shared<std::optional<LockedFile::Prepared>>();
    RecordLeft m_recordLeft = RecordLeft::nothing;
    // The record's changes as last handed to be written, and those to write after the write on
    // its way.
    std::optional<QList<Asked>> m_recordKept;
    std::optional<QList<Asked>> m_recordNext;
    bool m_recordWriting = false;
    // Why the record could not be written, or is not written (one that cannot be read stays as
    // it is until the user sets it aside).
    std::optional<QString> m_recordNotKept;
    // What the record holds on the disk as far as this copy knows (read at the start, or written
    // since); none where that cannot be told.
    std::optional<QList<Asked>> m_recordOnDisk;
    // The quit waits for the record's lock.
    bool m_recordClaimAtQuit = false;
};

} // namespace plenwick
