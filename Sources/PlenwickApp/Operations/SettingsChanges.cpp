#include "Operations/SettingsChanges.h"

#include "AppClock.h"
#include "InterfaceText.h"
#include "Operations/ChangeWrites.h"
#include "Operations/NotSavedRecord.h"
#include "Operations/ScreenWorkOperation.h"
#include "Platform/LockedFile.h"
#include "Storage/StorageTrend.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <sys/stat.h>

namespace plenwick {

// What a scheduled run waiting for its answer shares with the GUI thread.
struct SettingsChanges::Waits {
    std::mutex lock;
    std::condition_variable changed;
    // Counts the nudges: a wait looks at its run's cancellation again after each.
    quint64 nudges = 0;
    // The changes went with the model: nobody answers any more.
    bool gone = false;
};

// --- InForce -----------------------------------------------------------------------------------

QSet<QString> SettingsChanges::InForce::protectedPaths() const
{
    const std::lock_guard<std::mutex> locker(m_lock);
    return m_protectedPaths;
}

QSet<ModuleID> SettingsChanges::InForce::switchedOff() const
{
    const std::lock_guard<std::mutex> locker(m_lock);
    return m_switchedOff;
}

Preferences::Soundness SettingsChanges::InForce::withStanding(Preferences::Soundness reading) const
{
    reading.protectedPaths.unite(protectedPaths());
    return reading;
}

// --- Life --------------------------------------------------------------------------------------

SettingsChanges::SettingsChanges(QObject& owner, BackgroundThreads& threads, ScreenWorkOperation& work,
                                 Preferences preferences, QString home)
    : m_owner(owner), m_threads(threads), m_work(work), m_preferences(std::move(preferences)), m_home(std::move(home)),
      m_waits(std::make_shared<Waits>()),
      // Settings in memory last no longer than the program, and their location only names them.
      m_recordPath(dynamic_cast<const FileDefaultsStore*>(m_preferences.defaults.get())
                       ? NotSavedRecord::beside(m_preferences.defaults->location()).path()
                       : QString())
{
    loadRecord();
}

SettingsChanges::~SettingsChanges()
{
    stopAll();
    // The model has joined its threads: a change of the record that had not reached the file yet
    // is written now, so that the next start finds what stood, not what stood a moment before.
    if (!m_recordPath.isEmpty()
        && std::none_of(m_standing.cbegin(), m_standing.cend(),
                        [](const Standing& s) { return s.cause == Cause::record; })
        && (m_recordWriting || m_recordKept != outstanding()))
        NotSavedRecord(m_recordPath).write(outstanding());
    {
        const std::lock_guard<std::mutex> locker(m_waits->lock);
        m_waits->gone = true;
    }
    m_waits->changed.notify_all();
}

int SettingsChanges::binds(const Asked& asked)
{
    if (asked.name.isEmpty())
        return 0;
    // Nothing the record kept can be told from a record that cannot be read: it may hold anything.
    if (asked.key == recordKey)
        return removals | automaticClean;
    // What it protects or leaves out, unsaved, must not go meanwhile; what it would let go changes
    // nothing until the file has it.
    if ((asked.key == Preferences::protectedPathsKey || asked.key == Preferences::disabledModulesKey) && asked.adds)
        return removals | automaticClean;
    if (asked.key == Preferences::autoCleanKey && !asked.adds)
        return automaticClean;
    if (asked.key == Preferences::scheduledScansKey && !asked.adds)
        return automaticClean | scheduledRuns;
    return 0;
}

SettingsChanges::Write SettingsChanges::writeOf(const Asked& asked)
{
    return ChangeWrites::writeOf(asked);
}

SettingsChanges::Cause SettingsChanges::causeOf(int error, const Preferences& preferences)
{
    // The store refuses to write over another account's file with the errno a read of it gives.
    if (error == LockedFile::ownedByAnother && preferences.defaults
        && preferences.defaults->read().state == DefaultsStore::Reading::State::ownedByAnother)
        return Cause::ofAnother;
    switch (error) {
    case EWOULDBLOCK:
    case ECANCELED:
        return Cause::busy;
    case ENOSPC:
    case EDQUOT:
        return Cause::noRoom;
    case EROFS:
        return Cause::readOnly;
    case EACCES:
    case EPERM:
        return Cause::noPermission;
    case EISDIR:
    case ENOTDIR:
    case EINVAL:
    case ELOOP:
    case EEXIST:
        return Cause::inTheWay;
    case EFBIG:
        return Cause::unsound;
    default:
        break;
    }
    // A store that refuses a change of a list it cannot read as intended says no errno of its own.
    return preferences.soundness().isSound() ? Cause::other : Cause::unsound;
}

// --- Writing -----------------------------------------------------------------------------------

void SettingsChanges::write(QObject* context, Write write, std::function<void(bool)> done, const Asked& asked)
{
    m_writes.push_back({QPointer<QObject>(context), std::move(write), std::move(done), asked, ++m_lastSerial});
    // A change the user asks for counts from now on: what it protects protects while its write
    // waits, and it is kept for the next start until it has ended.
    if (!asked.name.isEmpty())
        standingUpdated();
    if (!m_writing)
        nextWrite();
}

void SettingsChanges::nextWrite()
{
    m_inFlight.reset();
    for (;;) {
        m_writing = !m_writes.empty();
        if (!m_writing)
            return;
        // A standing change dropped or overtaken since it was put in line is not written again.
        const Pending& front = m_writes.front();
        if (front.retry && std::none_of(m_standing.cbegin(), m_standing.cend(), [&front](const Standing& s) {
                return s.serial == front.serial;
            })) {
            m_retrying.remove(front.serial);
            m_writes.pop_front();
            continue;
        }
        break;
    }
    auto next = std::make_shared<Pending>(std::move(m_writes.front()));
    m_writes.pop_front();
    m_inFlight = next;
    // One at a time, in the order asked: a later change of a list is made on what the earlier one
    // left. The answer comes back through this object, which then starts the next.
    m_work.run(this, nullptr, [this, preferences = m_preferences, next, quit = m_quit, inVain = m_quitWaitedInVain] {
        const bool usersChange = !next->asked.name.isEmpty();
        const auto together = next->together;
        const auto dropped = next->dropped;
        // A change the user made is stored at a quit too, as long as a write waits for
        // the lock; a note of the program's own is not worth a wait then. One the user dropped
        // waits no longer.
        const LockedFile::EndWaitsWhen waits([quit, inVain, usersChange, together, dropped] {
            return dropped->load() || (quit->load() && (!usersChange || inVain->load()))
                || (together && together->load());
        });
        // Made through a store that writes nothing once the change is dropped, even with the lock
        // in hand, and keeps what it replaced, for the undo of a drop that came too late.
        auto prior = std::make_shared<ChangeWrites::Prior>();
        Preferences through = preferences;
        if (usersChange)
            through.defaults = ChangeWrites::guarded(
                preferences.defaults, [dropped] { return !dropped->load(); }, prior);
        bool stored = false;
        int error = 0;
        try {
            errno = 0;
            stored = next->write(through);
            // Why the store refused, as it said it: a setter may read the settings again after.
            error = !stored && prior->failure != 0 ? prior->failure : errno;
        } catch (...) {
            stored = false;
        }
        const bool wasDropped = !stored && dropped->load();
        const bool busy = !stored && (error == EWOULDBLOCK || error == ECANCELED);
        // A drop is no sign of a kept lock: the others go on waiting for it.
        if (!stored && usersChange && quit->load() && !wasDropped)
            inVain->store(true);
        if (busy && together && !wasDropped)
            together->store(true);
        return std::function<void()>([this, next, stored, error, prior] {
            // It has ended: from here on it stands, or is the file's.
            m_inFlight.reset();
            writeEnded(*next, stored, error, *prior);
            nextWrite();
        });
    });
}

void SettingsChanges::writeEnded(const Pending& write, bool stored, int error, const ChangeWrites::Prior& prior)
{
    if (write.asked.name.isEmpty()) {
        if (write.context && write.done)
            write.done(stored);
        return;
    }
    const quint64 serial = write.serial;
    const bool dropped = write.dropped->load();
    if (write.retry)
        m_retrying.remove(serial);
    // The file that already says what the change says (another writer stored it) has it.
    if (!stored && !dropped && ChangeWrites::holds(write.asked, m_preferences.read()))
        stored = true;
    if (write.context && write.done)
        write.done(stored);
    if (dropped) {
        // The user dropped it while its write was out: what the file took of it goes back.
        if (stored)
            undo(write, prior);
        standingUpdated();
        return;
    }
    bool changed = false;
    // An earlier change of the same setting is overtaken by this one, whether the file took it or
    // not: the user's last word on it is what counts.
    for (qsizetype i = m_standing.size() - 1; i >= 0; --i) {
        if (m_standing.at(i).serial < serial && m_standing.at(i).asked.sameSubject(write.asked)) {
            m_rewrites.erase(m_standing.at(i).serial);
            m_standing.removeAt(i);
            changed = true;
        }
    }
    const auto at =
        std::find_if(m_standing.begin(), m_standing.end(), [serial](const Standing& s) { return s.serial == serial; });
    const bool overtaken = std::any_of(m_writes.cbegin(), m_writes.cend(), [&write](const Pending& later) {
        return !later.retry && later.serial > write.serial && !later.asked.name.isEmpty()
            && later.asked.sameSubject(write.asked);
    });
    const bool storedAtLast = stored && write.retry && at != m_standing.end();
    const Cause cause = stored ? Cause::other : causeOf(error, m_preferences);
    if (stored || overtaken) {
        if (at != m_standing.end()) {
            m_rewrites.erase(serial);
            m_standing.erase(at);
        }
        // A change that has ended is kept no longer, whether or not it stood.
        changed = true;
    } else if (at != m_standing.end()) {
        at->cause = cause;
        at->error = error;
        if (write.retry)
            at->triedAgainAt = AppClock::now();
        changed = true;
    } else if (!write.retry) {
        Standing standing{serial, write.asked, binds(write.asked), cause, error};
        const auto place = std::find_if(m_standing.begin(), m_standing.end(),
                                        [serial](const Standing& s) { return s.serial > serial; });
        m_standing.insert(place, standing);
        m_rewrites[serial] = write.write;
        changed = true;
    }
    // Written again in vain, it is told so all the same.
    if (changed || write.retry)
        standingUpdated();
    if (storedAtLast) {
        Q_EMIT storedLater(write.asked);
        if (write.asked.key == Preferences::scheduledScansKey || write.asked.key == Preferences::cadenceKey)
            Q_EMIT scheduleStoredLater();
    }
    // The file took a change the user made: its lock is free now, whatever the watch has seen, and
    // a list the user just mended (resuming clean-ups) takes what it refused before.
    if (stored && !m_quitting && !m_standing.isEmpty())
        retryAll();
}

void SettingsChanges::undo(const Pending& write, const ChangeWrites::Prior& prior)
{
    // A later change of the same setting, asked for since, writes the user's last word itself.
    const bool overtaken = std::any_of(m_writes.cbegin(), m_writes.cend(), [&write](const Pending& later) {
        return !later.retry && later.serial > write.serial && !later.asked.name.isEmpty()
            && later.asked.sameSubject(write.asked);
    });
    if (overtaken)
        return;
    for (const Asked& back : ChangeWrites::undoOf(write.asked, prior))
        m_writes.push_back({QPointer<QObject>(), writeOf(back), {}, back, ++m_lastSerial});
}

void SettingsChanges::clearStorageTrend()
{
    ask(nullptr, {text("Clear trend"), StorageTrend::storageKey});
}

void SettingsChanges::settle(QObject* context, Road road, std::function<void(const QList<Standing>&)> then)
{
    const QList<Standing> binds = binding(road);
    if (!writesPending() && binds.isEmpty()) {
        then({});
        return;
    }
    // Written again before the removal reads anything: a lock let go since is no reason to stop.
    const auto together = std::make_shared<std::atomic<bool>>(false);
    for (const Standing& change : binds)
        retry(change.serial, together);
    // In line behind every change asked for: it answers once they have ended.
    m_writes.push_back({QPointer<QObject>(context),
                        [](const Preferences&) { return true; },
                        [this, road, then = std::move(then)](bool) { then(binding(road)); },
                        {},
                        ++m_lastSerial});
    if (!m_writing)
        nextWrite();
}

QList<SettingsChanges::Standing> SettingsChanges::binding(Road road) const
{
    QList<Standing> found;
    for (const Standing& change : m_standing) {
        if (change.binds & road)
            found.append(change);
    }
    return found;
}

QList<SettingsChanges::Asked> SettingsChanges::outstanding() const
{
    std::map<quint64, Asked> bySerial;
    for (const Standing& change : m_standing) {
        if (change.asked.key != recordKey)
            bySerial.emplace(change.serial, change.asked);
    }
    const auto add = [&bySerial](const Pending& pending) {
        if (!pending.retry && !pending.asked.name.isEmpty() && !pending.dropped->load())
            bySerial.emplace(pending.serial, pending.asked);
    };
    if (m_inFlight)
        add(*m_inFlight);
    for (const Pending& pending : m_writes)
        add(pending);
    QList<Asked> last;
    for (const auto& [serial, asked] : bySerial) {
        last.removeIf([&asked](const Asked& earlier) { return earlier.sameSubject(asked); });
        last.append(asked);
    }
    return last;
}

void SettingsChanges::retry(quint64 serial)
{
    retry(serial, std::make_shared<std::atomic<bool>>(false));
}

void SettingsChanges::retry(quint64 serial, const std::shared_ptr<std::atomic<bool>>& together)
{
    const auto at = std::find_if(m_standing.cbegin(), m_standing.cend(),
                                 [serial](const Standing& s) { return s.serial == serial; });
    if (at == m_standing.cend() || m_retrying.contains(serial))
        return;
    if (at->asked.key == recordKey) {
        // The record is read again, here: the user may have mended it.
        m_standing.erase(at);
        loadRecord();
        return;
    }
    m_retrying.insert(serial);
    Pending again{QPointer<QObject>(), m_rewrites.at(serial), {}, at->asked, serial};
    again.retry = true;
    again.together = together;
    m_writes.push_back(std::move(again));
    // Settings says that it is trying.
    Q_EMIT standingChanged();
    if (!m_writing)
        nextWrite();
}

void SettingsChanges::retryAll()
{
    const auto together = std::make_shared<std::atomic<bool>>(false);
    for (const Standing& change : QList<Standing>(m_standing)) {
        if (change.asked.key != recordKey)
            retry(change.serial, together);
    }
}

void SettingsChanges::drop(quint64 serial)
{
    const auto at =
        std::find_if(m_standing.begin(), m_standing.end(), [serial](const Standing& s) { return s.serial == serial; });
    if (at == m_standing.end())
        return;
    if (at->asked.key == recordKey) {
        // Kept aside for whoever wants to look at it; the changes of this run are recorded anew.
        m_standing.erase(at);
        if (!NotSavedRecord(m_recordPath).setAside())
            qWarning("The record of changes not saved cannot be set aside: %s", std::strerror(errno));
        m_recordNotKept.reset();
        m_recordKept.reset();
        standingUpdated();
        return;
    }
    m_standing.erase(at);
    m_rewrites.erase(serial);
    // A write of it on its way stops waiting for the lock, and writes nothing once it has it.
    for (Pending& pending : m_writes) {
        if (pending.serial == serial)
            pending.dropped->store(true);
    }
    if (m_inFlight && m_inFlight->serial == serial)
        m_inFlight->dropped->store(true);
    standingUpdated();
}

void SettingsChanges::settleHeld()
{
    const Preferences::Snapshot settings = m_preferences.read();
    bool settled = false;
    for (qsizetype i = m_standing.size() - 1; i >= 0; --i) {
        if (ChangeWrites::holds(m_standing.at(i).asked, settings)) {
            m_rewrites.erase(m_standing.at(i).serial);
            m_standing.removeAt(i);
            settled = true;
        }
    }
    if (settled)
        standingUpdated();
}

void SettingsChanges::standingUpdated()
{
    QSet<QString> protects;
    QSet<ModuleID> switchedOff;
    // The user's last word on each setting, standing or on its way: what it protects protects.
    for (const Asked& asked : outstanding()) {
        if (!asked.adds)
            continue;
        if (asked.key == Preferences::protectedPathsKey)
            protects.insert(asked.entry);
        else if (asked.key == Preferences::disabledModulesKey) {
            if (const auto module = fromRaw<ModuleID>(asked.entry))
                switchedOff.insert(*module);
        }
    }
    {
        const std::lock_guard<std::mutex> locker(m_inForce->m_lock);
        m_inForce->m_protectedPaths = protects;
        m_inForce->m_switchedOff = switchedOff;
    }
    keepRecord();
    const bool busy = std::any_of(m_standing.cbegin(), m_standing.cend(), [](const Standing& s) { return s.busy(); });
    if (busy)
        watchLock();
    else if (m_watchStop)
        m_watchStop->store(true);
    Q_EMIT standingChanged();
}

// --- The record of changes not saved -------------------------------------------------------------

QString SettingsChanges::recordFile() const
{
    return m_recordPath;
}

void SettingsChanges::loadRecord()
{
    const NotSavedRecord record(m_recordPath);
    const NotSavedRecord::Reading reading = record.read();
    if (reading.problem) {
        // Left as it is, and nothing goes until it can be read or the user sets it aside.
        Standing unreadable;
        unreadable.serial = ++m_lastSerial;
        unreadable.asked = {text("Changes kept in %@", {HomePath::display(m_recordPath, m_home)}), recordKey};
        unreadable.binds = binds(unreadable.asked);
        unreadable.cause = Cause::record;
        unreadable.reason = *reading.problem;
        m_standing.prepend(unreadable);
        m_recordNotKept = *reading.problem;
        standingUpdated();
        return;
    }
    m_recordNotKept.reset();
    // What the record holds is what it should hold: no need to write it again as it stands.
    m_recordKept = reading.changes;
    // The settings are read only where the record holds a change: most starts find none.
    const std::optional<Preferences::Snapshot> settings =
        reading.changes.isEmpty() ? std::nullopt : std::optional<Preferences::Snapshot>(m_preferences.read());
    const QList<Asked> known = outstanding();
    bool added = false;
    for (const Asked& asked : reading.changes) {
        // A change of this run of the same setting, or one the file already holds, says more.
        if (ChangeWrites::holds(asked, *settings)
            || std::any_of(known.cbegin(), known.cend(), [&asked](const Asked& now) { return now.sameSubject(asked); }))
            continue;
        Standing kept;
        kept.serial = ++m_lastSerial;
        kept.asked = asked;
        kept.binds = binds(asked);
        kept.cause = Cause::kept;
        m_standing.removeIf([&asked](const Standing& earlier) { return earlier.asked.sameSubject(asked); });
        m_standing.append(kept);
        m_rewrites[kept.serial] = writeOf(asked);
        added = true;
    }
    standingUpdated();
    // Tried again at once, once the program runs: a copy that only hands over to the one running
    // (or answers a probe) writes nothing.
    if (added)
        QTimer::singleShot(0, this, [this] {
            if (!m_quitting)
                retryAll();
        });
}

void SettingsChanges::keepRecord()
{
    if (m_recordPath.isEmpty())
        return;
    // A record that cannot be read is not written over: it may hold what the user said.
    if (std::any_of(m_standing.cbegin(), m_standing.cend(), [](const Standing& s) { return s.cause == Cause::record; }))
        return;
    const QList<Asked> changes = outstanding();
    if (m_recordWriting) {
        m_recordNext = changes;
        return;
    }
    if (m_recordKept == changes)
        return;
    m_recordKept = changes;
    m_recordWriting = true;
    m_work.run(this, nullptr, [this, path = m_recordPath, changes] {
        errno = 0;
        const bool kept = NotSavedRecord(path).write(changes);
        const int error = errno;
        return std::function<void()>([this, kept, error] { recordWritten(kept, error); });
    });
}

void SettingsChanges::recordWritten(bool kept, int error)
{
    m_recordWriting = false;
    const std::optional<QString> notKept =
        kept ? std::nullopt : std::optional<QString>(QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
    if (!kept)
        // Written again with the next change; the quit says it was not kept.
        m_recordKept.reset();
    const bool told = notKept != m_recordNotKept;
    m_recordNotKept = notKept;
    // What changed meanwhile is written now, as it stands now.
    if (std::exchange(m_recordNext, std::nullopt))
        keepRecord();
    if (told)
        Q_EMIT standingChanged();
    // The quit road may be waiting for it.
    if (!m_recordWriting)
        Q_EMIT ended();
}

// --- The watch for the lock ----------------------------------------------------------------------

namespace {

enum class WatchEnd { free, stopped, untried };

// Waits on a thread of `threads` until nobody keeps the lock of `path` (or `stop` is set, or the
// lock cannot be tried), then hands how it ended to `ended` on the owner's thread.
void watch(BackgroundThreads& threads, const QString& path, const std::shared_ptr<std::atomic<bool>>& stop,
           std::function<void(WatchEnd)> ended)
{
    threads.start([link = threads.link(), path, stop, ended = std::move(ended)] {
        WatchEnd end = WatchEnd::stopped;
        while (!stop->load()) {
            // Waits as a writer does, in long stretches, taking the lock only for a moment once it
            // is free: the writes waiting for it then take it in turn.
            const LockedFile::EndWaitsWhen waits([stop] { return stop->load(); });
            const LockedFile::Lock lock = LockedFile(path).lock(std::chrono::seconds(30));
            if (lock.ok()) {
                end = WatchEnd::free;
                break;
            }
            if (!lock.isBusy()) {
                end = WatchEnd::untried;
                break;
            }
        }
        link->post<QObject>([ended, end](QObject&) { ended(end); });
    });
}

} // namespace

void SettingsChanges::watchLock()
{
    const QString path = m_preferences.defaults->location();
    if (m_watching || m_quitting || path.isEmpty())
        return;
    m_watching = true;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_watchStop = stop;
    watch(m_threads, path, stop, [this](WatchEnd end) {
        m_watching = false;
        Q_EMIT ended();
        if (m_quitting)
            return;
        if (end == WatchEnd::free)
            lockCameFree();
        else if (end == WatchEnd::stopped)
            standingUpdated();
    });
}

void SettingsChanges::waitForScheduledClean(const QString& path)
{
    if (m_cleanWatching || m_quitting || path.isEmpty())
        return;
    m_cleanWatching = true;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_cleanWatchStop = stop;
    watch(m_threads, path, stop, [this](WatchEnd end) {
        m_cleanWatching = false;
        Q_EMIT ended();
        if (!m_quitting && end == WatchEnd::free)
            Q_EMIT scheduledCleanMayRun();
    });
}

void SettingsChanges::lockCameFree()
{
    const auto together = std::make_shared<std::atomic<bool>>(false);
    for (const Standing& change : QList<Standing>(m_standing)) {
        if (change.busy())
            retry(change.serial, together);
    }
}

void SettingsChanges::stopAll()
{
    if (m_watchStop)
        m_watchStop->store(true);
    if (m_cleanWatchStop)
        m_cleanWatchStop->store(true);
}

void SettingsChanges::quit()
{
    m_quitting = true;
    m_quit->store(true);
    stopAll();
    retryAll();
}

// --- The scheduled runs' wait ------------------------------------------------------------------

Scheduler::SettingsSettled SettingsChanges::scheduledRunSettled(const std::weak_ptr<BackgroundThreads::Link>& link)
{
    return [link, self = this, waits = m_waits](const CancellationTest& isCancelled) -> std::optional<QString> {
        auto answer = std::make_shared<std::optional<std::optional<QString>>>();
        {
            const auto strong = link.lock();
            if (!strong || !strong->post<QObject>([self, waits, answer](QObject&) {
                    self->settleForScheduledRun(waits, answer);
                }))
                return QString();
        }
        std::unique_lock<std::mutex> locker(waits->lock);
        for (;;) {
            if (answer->has_value())
                return **answer;
            // Nobody can say what the window asked for any more.
            if (waits->gone)
                return QString();
            if (isCancelled && isCancelled())
                return std::nullopt;
            const quint64 seen = waits->nudges;
            waits->changed.wait(locker, [&] { return answer->has_value() || waits->gone || waits->nudges != seen; });
        }
    };
}

void SettingsChanges::settleForScheduledRun(const std::shared_ptr<Waits>& waits,
                                            const std::shared_ptr<std::optional<std::optional<QString>>>& answer)
{
    settle(this, automaticClean, [this, waits, answer](const QList<Standing>& binds) {
        const std::optional<QString> held =
            binds.isEmpty() ? std::nullopt : std::optional<QString>(heldBackSentence(names(binds)));
        {
            const std::lock_guard<std::mutex> locker(waits->lock);
            *answer = held;
        }
        waits->changed.notify_all();
    });
}

void SettingsChanges::nudge()
{
    {
        const std::lock_guard<std::mutex> locker(m_waits->lock);
        ++m_waits->nudges;
    }
    m_waits->changed.notify_all();
}

// --- What the user reads -----------------------------------------------------------------------

QString SettingsChanges::fullFile() const
{
    const QString location = m_preferences.defaults->location();
    return location.isEmpty() ? FileDefaultsStore::standardPath() : location;
}

QString SettingsChanges::file() const
{
    return HomePath::display(fullFile(), m_home);
}

QStringList SettingsChanges::names(const QList<Standing>& changes)
{
    QStringList found;
    for (const Standing& change : changes)
        found.append(change.asked.name);
    return found;
}

QString SettingsChanges::joined(const QStringList& names)
{
    QString list;
    for (const QString& name : names)
        list = list.isEmpty() ? name : text("%@; %@", {list, name});
    return list;
}

QString SettingsChanges::title(qsizetype count)
{
    if (count == 1)
        return text("A change to your settings was not saved");
    return text("%lld changes to your settings were not saved", count, {qint64(count)});
}

QString SettingsChanges::stopped(qsizetype count, bool moved)
{
    if (count == 1)
        return moved ? text("The copies were not moved: a change to your settings was not saved.")
                     : text("No items were removed: a change to your settings was not saved.");
    return moved
        ? text("The copies were not moved: %lld changes to your settings were not saved.", count, {qint64(count)})
        : text("No items were removed: %lld changes to your settings were not saved.", count, {qint64(count)});
}

namespace {

// The standing changes named `names`, in the order named; a name no longer standing is left out.
QList<SettingsChanges::Standing> named(const QList<SettingsChanges::Standing>& standing, const QStringList& names)
{
    QList<SettingsChanges::Standing> found;
    for (const QString& name : names) {
        const auto at = std::find_if(standing.cbegin(), standing.cend(),
                                     [&name](const SettingsChanges::Standing& s) { return s.asked.name == name; });
        if (at != standing.cend())
            found.append(*at);
    }
    return found;
}

// The first of `changes` that the file refused for another reason than a busy lock: that is what
// the user can do something about.
std::optional<SettingsChanges::Standing> refusedOtherwise(const QList<SettingsChanges::Standing>& changes)
{
    const auto at = std::find_if(changes.cbegin(), changes.cend(), [](const SettingsChanges::Standing& s) {
        return s.cause != SettingsChanges::Cause::busy && s.cause != SettingsChanges::Cause::kept;
    });
    return at == changes.cend() ? std::nullopt : std::optional<SettingsChanges::Standing>(*at);
}

} // namespace

QString SettingsChanges::stopSentence(const QStringList& names) const
{
    const std::optional<Standing> refused = refusedOtherwise(named(m_standing, names));
    if (!refused) {
        if (names.size() == 1)
            return text("Not saved to %@: %@. Nothing is removed until the change is saved or you drop it in Settings; "
                        "Plenwick tries to save it again before each removal and as soon as the file is free.",
                        {file(), joined(names)});
        return text("Not saved to %@: %@. Nothing is removed until the changes are saved or you drop them in Settings; "
                    "Plenwick tries to save them again before each removal and as soon as the file is free.",
                    {file(), joined(names)});
    }
    const QString holds = names.size() == 1
        ? text("Not saved to %@: %@. Nothing is removed until the change is saved or you drop it in Settings.",
               {file(), joined(names)})
        : text("Not saved to %@: %@. Nothing is removed until the changes are saved or you drop them in Settings.",
               {file(), joined(names)});
    return holds + u' ' + causeSentence(*refused);
}

QString SettingsChanges::heldBackSentence(const QStringList& names) const
{
    return stopped(names.size()) + u' ' + stopSentence(names);
}

QString SettingsChanges::quitSentence(const QStringList& names) const
{
    const QList<Standing> changes = named(m_standing, names);
    QString sentence = text("Not saved to %@: %@.", {file(), joined(names)});
    // The program ends: what the user can do is for before it starts again, not a Try again.
    if (const std::optional<Standing> refused = refusedOtherwise(changes))
        sentence += u' ' + causeSentence(*refused, Remedy::nextStart);
    else if (std::any_of(changes.cbegin(), changes.cend(), [](const Standing& s) { return s.busy(); }))
        sentence += u' ' + causeSentence(Standing{0, {}, 0, Cause::busy});
    const bool one = names.size() == 1;
    // Settings in memory keep nothing for the next start, nor do they say they would.
    if (m_recordPath.isEmpty())
        return sentence;
    if (m_recordNotKept) {
        const QString record = HomePath::display(m_recordPath, m_home);
        const QString why = *m_recordNotKept;
        sentence += u' '
            + (one ? text("Plenwick could not keep it for its next start either (%@: %@): make the change again in "
                          "Settings then.",
                          {record, why})
                   : text("Plenwick could not keep them for its next start either (%@: %@): make the changes again "
                          "in Settings then.",
                          {record, why}));
    } else {
        sentence += u' '
            + (one ? text("Plenwick keeps the change and tries to save it again at its next start.")
                   : text("Plenwick keeps the changes and tries to save them again at its next start."));
    }
    return sentence;
}

namespace {

// What stands where `file` should be written, as it is now: the first name that is there on the
// way up from the file's folder when it is no folder (a plain file where ~/.config/Plenwick should
// be), else the file or its lock file where either is there and no plain file. Each name is looked
// at as the write meets it: a folder through a link to one is a folder, a link where the file
// should be is in the way.
struct Obstacle {
    QString path;
    // It stands where a folder should be (else where a plain file should be).
    bool forAFolder = false;
};

std::optional<Obstacle> obstacleTo(const QString& file)
{
    const LockedFile locked(file);
    struct stat info {};
    for (QString folder = locked.folder(); folder.size() > 1; folder = LockedFile(folder).folder()) {
        if (::lstat(PathCodec::encode(folder).constData(), &info) != 0)
            continue;
        if (::stat(PathCodec::encode(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            // Whatever is missing below it is made as the file is written: nothing stands there.
            if (folder != locked.folder())
                return std::nullopt;
            break;
        }
        return Obstacle{folder, true};
    }
    for (const QString& path : {file, locked.lockPath()}) {
        if (::lstat(PathCodec::encode(path).constData(), &info) == 0 && !S_ISREG(info.st_mode))
            return Obstacle{path, false};
    }
    return std::nullopt;
}

} // namespace

QString SettingsChanges::causeSentence(const Standing& change, Remedy remedy) const
{
    const bool now = remedy == Remedy::tryAgain;
    switch (change.cause) {
    case Cause::busy:
        return text("Another program keeps the file busy.");
    case Cause::kept:
        // Tried again at once: what it meets then says more.
        return QString();
    case Cause::noRoom:
        return now ? text("The volume the file is on is full: free some space, then press Try again.")
                   : text("The volume the file is on is full: free some space before you start Plenwick again.");
    case Cause::readOnly:
        return now ? text("The volume the file is on is read-only: make it writable, then press Try again.")
                   : text("The volume the file is on is read-only: make it writable before you start Plenwick again.");
    case Cause::noPermission:
        return now ? text("Plenwick may not write the file or its folder: let your account write them, then press Try "
                          "again.")
                   : text("Plenwick may not write the file or its folder: let your account write them before you "
                          "start Plenwick again.");
    case Cause::inTheWay:
        if (const std::optional<Obstacle> obstacle = obstacleTo(fullFile())) {
            const QString path = HomePath::display(obstacle->path, m_home);
            if (obstacle->forAFolder)
                return now ? text("%@ stands where a folder should be: move it aside, then press Try again.", {path})
                           : text("%@ stands where a folder should be: move it aside before you start Plenwick again.",
                                  {path});
            return now ? text("%@ stands where a plain file should be: move it aside, then press Try again.", {path})
                       : text("%@ stands where a plain file should be: move it aside before you start Plenwick again.",
                              {path});
        }
        // Gone by now: what stood there cannot be named.
        return now ? text("Something other than a file stands where the file, its folder or its lock file should be: "
                          "move it aside, then press Try again.")
                   : text("Something other than a file stands where the file, its folder or its lock file should be: "
                          "move it aside before you start Plenwick again.");
    case Cause::unsound:
        return now ? text("The file cannot be read as intended: correct it, or resume clean-ups in Settings.")
                   : text("The file cannot be read as intended: correct it before you start Plenwick again, or "
                          "resume clean-ups in Settings then.");
    case Cause::ofAnother:
        return now ? text("The file belongs to another account: move it away or make it yours, then press Try again.")
                   : text("The file belongs to another account: move it away or make your account its owner before "
                          "you start Plenwick again.");
    case Cause::record:
        return text("Plenwick cannot read %@, where it keeps the changes not saved (%@): correct it, or drop them in "
                    "Settings.",
                    {HomePath::display(m_recordPath, m_home), change.reason});
    case Cause::other:
        break;
    }
    if (change.error != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(change.error));
        return now ? text("The file could not be written (%@): press Try again once it can be.", {why})
                   : text("The file could not be written (%@).", {why});
    }
    return now ? text("The file did not take it: press Try again.") : text("The file did not take the change.");
}

QString SettingsChanges::cardSentence(const Standing& change) const
{
    QString why;
    if (change.cause == Cause::busy)
        why = text("%@ was not saved: another program keeps %@ busy.", {change.asked.name, fullFile()});
    else if (change.cause == Cause::kept)
        why = text("%@ was not saved when Plenwick last ended.", {change.asked.name});
    else if (change.cause == Cause::record)
        why = text("Plenwick cannot read %@, where it keeps the changes to your settings that were not saved: %@.",
                   {m_recordPath, change.reason});
    else
        why = text("%@ was not saved to %@.", {change.asked.name, fullFile()}) + u' ' + causeSentence(change);
    if (change.asked.undoes)
        why += u' '
            + text("The file took the change you dropped before the drop could stop it: Plenwick writes back the "
                   "setting it held.");
    QString holds;
    if (change.cause == Cause::record)
        holds = text("Nothing is removed until it can be read or you drop the changes it keeps.");
    else if (change.binds & removals)
        holds = text("Nothing is removed until it is saved or you drop it.");
    else if (change.binds & automaticClean)
        holds = text("The automatic clean-up waits until the change is saved or you drop it.");
    else
        holds = text("Until it is saved, the setting the file holds stays in force.");
    QString sentence = why + u' ' + holds;
    if (m_recordNotKept && change.cause != Cause::record)
        sentence += u' '
            + text("It is not kept for the next start either: %@ cannot be written (%@).",
                   {HomePath::display(m_recordPath, m_home), *m_recordNotKept});
    return sentence;
}

QString SettingsChanges::busyHeldBackSentence() const
{
    QString sentence = text("Nothing was removed: another program keeps %@ locked.", {file()});
    const QStringList notSaved = names(m_standing);
    if (!notSaved.isEmpty())
        sentence += u' ' + text("Not saved to it: %@.", {joined(notSaved)});
    return sentence + u' ' + text("The automatic clean-up runs once the file is free.");
}

QString SettingsChanges::markFor(const Standing& change)
{
    // What binds holds already; what would let more go waits for the file.
    if (change.asked.key == Preferences::protectedPathsKey)
        return change.asked.adds ? text("not saved, protected all the same") : text("not saved, still protected");
    if (change.asked.key == Preferences::projectRootsKey)
        return change.asked.adds ? text("not saved, not scanned until it is") : text("not saved, still scanned");
    return change.binds ? text("not saved, in force all the same") : text("not saved, the file's setting holds");
}

} // namespace plenwick
