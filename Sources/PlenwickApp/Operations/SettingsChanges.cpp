#include "Operations/SettingsChanges.h"

#include "AppClock.h"
#include "AppState.h"
#include "InterfaceText.h"
#include "Notifier.h"
#include "Operations/ChangeWrites.h"
#include "Operations/NotSavedRecord.h"
#include "Operations/ScreenWorkOperation.h"
#include "Platform/FileOwner.h"
#include "Platform/LockedFile.h"
#include "Storage/StorageTrend.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"

#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

void SettingsChanges::startWatch(LockWatch& lockWatch, const QString& path, std::function<void()> cameFree,
                                 std::function<void()> stopped)
{
    if (lockWatch.running || m_quitting)
        return;
    lockWatch.running = true;
    lockWatch.stop = std::make_shared<std::atomic<bool>>(false);
    watch(m_threads, path, lockWatch.stop,
          [this, &lockWatch, cameFree = std::move(cameFree), stopped = std::move(stopped)](WatchEnd end) {
              lockWatch.running = false;
              Q_EMIT ended();
              if (m_quitting)
                  return;
              if (end == WatchEnd::free)
                  cameFree();
              else if (end == WatchEnd::stopped && stopped)
                  stopped();
          });
}

namespace {

// What makes two changes of the same setting, or of the same entry of a list, one subject.
QString subjectOf(const SettingsChanges::Asked& asked)
{
    return asked.key + QChar(0) + asked.entry;
}

// `changes` in order, each subject's last in place of its earlier ones: linear in the changes.
QList<SettingsChanges::Asked> lastWords(const QList<SettingsChanges::Asked>& changes)
{
    QHash<QString, qsizetype> latest;
    latest.reserve(changes.size());
    for (qsizetype i = 0; i < changes.size(); ++i)
        latest.insert(subjectOf(changes.at(i)), i);
    QList<SettingsChanges::Asked> last;
    last.reserve(latest.size());
    for (qsizetype i = 0; i < changes.size(); ++i) {
        if (latest.value(subjectOf(changes.at(i))) == i)
            last.append(changes.at(i));
    }
    return last;
}

} // namespace

// --- Life --------------------------------------------------------------------------------------

SettingsChanges::SettingsChanges(QObject& owner, BackgroundThreads& threads, ScreenWorkOperation& work,
                                 Preferences preferences, QString home, bool takesRecord)
    : m_owner(owner), m_threads(threads), m_work(work), m_preferences(std::move(preferences)), m_home(std::move(home)),
      m_waits(std::make_shared<Waits>()), m_fileReading(m_preferences.read()),
      // Settings in memory last no longer than the program, and their location only names them.
      m_recordPath(dynamic_cast<const FileDefaultsStore*>(m_preferences.defaults.get())
                       ? NotSavedRecord::beside(m_preferences.defaults->location()).path()
                       : QString())
{
    if (takesRecord)
        takeRecord();
}

SettingsChanges::~SettingsChanges()
{
    stopAll();
    // The model has joined its threads: a change of the record that had not reached the file yet
    // is written now, so that the next start finds what stood, not what stood a moment before.
    // Only by the copy that holds the record, and not over one that cannot be read.
    if (!m_recordPath.isEmpty() && ownsRecord()
        && std::none_of(m_standing.cbegin(), m_standing.cend(), [](const Standing& s) { return s.keepsRecordAsItIs(); })
        && (m_recordWriting || m_recordKept != outstanding())) {
        const NotSavedRecord record(m_recordPath);
        if (!record.write(outstanding(), m_recordRoom.get()))
            record.takeAway();
    }
    // Let go last: a copy that starts meanwhile reads the record once it is written.
    m_recordHeld.reset();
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

bool SettingsChanges::widens(const Asked& asked, const Preferences::Snapshot& file)
{
    const QString& key = asked.key;
    if (key == Preferences::protectedPathsKey || key == Preferences::disabledModulesKey)
        return !asked.adds;
    // A write-back that switches the schedule back on brings the automatic clean with it where it
    // took it (it adds as well).
    if (key == Preferences::projectRootsKey || key == Preferences::scheduledScansKey
        || key == Preferences::autoCleanKey)
        return asked.adds;
    // Runs made more often clean up sooner than the file has them.
    if (key == Preferences::cadenceKey) {
        const std::optional<SchedulerCadence> cadence = fromRaw<SchedulerCadence>(asked.value);
        // A file that could not be read says only the default: how often it has runs once it reads
        // again is not known, so only the rarest runs are sure to let nothing more go.
        if (file.state() != DefaultsStore::Reading::State::sound)
            return !cadence || *cadence != SchedulerCadence::monthly;
        return !cadence || interval(*cadence) < interval(file.cadence());
    }
    // The language and the low-disk alerts let nothing go; anything else does (clean-ups resumed,
    // the stored samples of the trend cleared).
    return key != Preferences::languageKey && key != Preferences::lowDiskAlertsKey;
}

SettingsChanges::Write SettingsChanges::writeOf(const Asked& asked)
{
    return ChangeWrites::writeOf(asked);
}

SettingsChanges::Cause SettingsChanges::causeOf(int error, const Preferences::Snapshot& reading)
{
    // The store refuses to write over another account's file with the errno a read of it gives.
    if (error == LockedFile::ownedByAnother && reading.state() == DefaultsStore::Reading::State::ownedByAnother)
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
    return reading.soundness().isSound() ? Cause::other : Cause::unsound;
}

// --- Writing -----------------------------------------------------------------------------------

void SettingsChanges::write(QObject* context, Write write, std::function<void(bool)> done, const Asked& asked)
{
    m_writes.push_back({QPointer<QObject>(context), std::move(write), std::move(done), asked, ++m_lastSerial});
    // A change the user asks for counts from now on: what it protects protects while its write
    // waits, and it is kept for the next start until it has ended.
    if (!asked.name.isEmpty()) {
        // The user's word on that setting now: an earlier change of it, stored a moment ago, has
        // nothing left for a drop to write back.
        m_storedLately.remove(subjectOf(asked));
        standingUpdated();
    }
    if (!m_writing)
        nextWrite();
}

void SettingsChanges::nextWrite()
{
    m_inFlight.clear();
    // A standing change dropped or overtaken since it was put in line is not written again.
    const auto stillStands = [this](const Pending& pending) {
        if (!pending.retry || std::any_of(m_standing.cbegin(), m_standing.cend(), [&pending](const Standing& s) {
                return s.serial == pending.serial;
            }))
            return true;
        m_retrying.remove(pending.serial);
        return false;
    };
    for (;;) {
        m_writing = !m_writes.empty();
        if (!m_writing)
            return;
        if (stillStands(m_writes.front()))
            break;
        m_writes.pop_front();
    }
    auto group = std::make_shared<std::vector<std::shared_ptr<Pending>>>();
    group->push_back(std::make_shared<Pending>(std::move(m_writes.front())));
    m_writes.pop_front();
    // Standing changes written again together go in one write: a thousand kept from the last run
    // take the file's lock once, not a thousand times one after another.
    const auto together = group->front()->together;
    while (together && !m_writes.empty() && m_writes.front().retry && m_writes.front().together == together) {
        if (stillStands(m_writes.front()))
            group->push_back(std::make_shared<Pending>(std::move(m_writes.front())));
        m_writes.pop_front();
    }
    m_inFlight = *group;
    // One at a time, in the order asked: a later change of a list is made on what the earlier one
    // left. The answer comes back through this object, which then starts the next.
    m_work.run(this, nullptr, [this, preferences = m_preferences, group, quit = m_quit, inVain = m_quitWaitedInVain] {
        const Pending& first = *group->front();
        // A place in line only: it answers once what was asked before it has ended.
        if (!first.write)
            return std::function<void()>([this, group] {
                m_inFlight.clear();
                writeEnded(*group->front(), true, 0, {}, std::nullopt);
                nextWrite();
            });
        const bool usersChange = !first.asked.name.isEmpty();
        const auto together = first.together;
        const auto allDropped = [group] {
            return std::all_of(group->cbegin(), group->cend(),
                               [](const std::shared_ptr<Pending>& member) { return member->dropped->load(); });
        };
        // A change the user made is stored at a quit too, as long as a write waits for the lock;
        // a note of the program's own is not worth a wait then. What the user dropped waits no
        // longer.
        const LockedFile::EndWaitsWhen waits([quit, inVain, usersChange, together, allDropped] {
            return allDropped() || (quit->load() && (!usersChange || inVain->load())) || (together && together->load());
        });
        // All of it in one write under one holding of the lock, so that each change lands whole
        // or not at all. A change the user made goes through a store that writes nothing once it
        // is dropped, even with the lock in hand, and keeps what it replaced, for the undo of a
        // drop that came too late.
        const size_t count = group->size();
        std::vector<std::shared_ptr<ChangeWrites::Prior>> priors(count);
        std::vector<char> made(count, 0);
        std::vector<int> refusals(count, 0);
        bool tried = false;
        bool stored = false;
        int error = 0;
        std::optional<DefaultsStore::Reading> after;
        try {
            errno = 0;
            stored = preferences.defaults->transact(
                [&](DefaultsStore& within) {
                    tried = true;
                    const std::shared_ptr<DefaultsStore> borrowed(std::shared_ptr<void>(), &within);
                    bool any = false;
                    for (size_t i = 0; i < count; ++i) {
                        const Pending& member = *(*group)[i];
                        priors[i] = std::make_shared<ChangeWrites::Prior>();
                        if (member.dropped->load()) {
                            refusals[i] = ECANCELED;
                            continue;
                        }
                        std::shared_ptr<DefaultsStore> store = borrowed;
                        if (usersChange)
                            store = ChangeWrites::guarded(
                                borrowed, [dropped = member.dropped] { return !dropped->load(); }, priors[i]);
                        errno = 0;
                        made[i] = member.write(preferences.within(*store));
                        // Why the store refused, as it said it: a setter may read the settings again.
                        refusals[i] = made[i] ? 0 : priors[i]->failure != 0 ? priors[i]->failure : errno;
                        any = any || made[i];
                    }
                    return any;
                },
                &after);
            error = errno;
        } catch (...) {
            stored = false;
        }
        // The file as the write left it, read here where a wait harms nobody: the window reads
        // the change back from this, not from the file.
        if (!after)
            after = preferences.defaults->read();
        const Preferences::Snapshot reading = preferences.snapshotOf(*after);
        std::vector<std::pair<bool, int>> ended(count);
        for (size_t i = 0; i < count; ++i) {
            const Pending& member = *(*group)[i];
            if (!priors[i])
                priors[i] = std::make_shared<ChangeWrites::Prior>();
            const bool memberStored = stored && made[i];
            const int memberError = memberStored ? 0 : (tried && !made[i]) ? refusals[i] : error;
            ended[i] = {memberStored, memberError};
            // The engine's texts follow the language the file holds, whatever the write did.
            if (member.asked.key == Preferences::languageKey)
                CoreStrings::setOverrideLanguage(reading.preferredLanguage());
            const bool wasDropped = !memberStored && member.dropped->load();
            const bool busy = !memberStored && (memberError == EWOULDBLOCK || memberError == ECANCELED);
            // A drop is no sign of a kept lock: the others go on waiting for it.
            if (!memberStored && usersChange && quit->load() && !wasDropped)
                inVain->store(true);
            if (busy && together && !wasDropped)
                together->store(true);
        }
        return std::function<void()>([this, group, ended, priors, reading] {
            // They have ended: from here on each stands, or is the file's.
            m_inFlight.clear();
            ++m_deferring;
            if (group->size() > 1) {
                QHash<QString, int> subjects;
                for (const Standing& change : std::as_const(m_standing))
                    ++subjects[subjectOf(change.asked)];
                m_groupSubjects = std::move(subjects);
                QHash<quint64, qsizetype> index;
                index.reserve(m_standing.size());
                for (qsizetype at = 0; at < m_standing.size(); ++at)
                    index.insert(m_standing.at(at).serial, at);
                m_groupIndex = std::move(index);
            }
            for (size_t i = 0; i < group->size(); ++i)
                writeEnded(*(*group)[i], ended[i].first, ended[i].second, *priors[i], reading);
            endDeferring();
            nextWrite();
        });
    });
}

void SettingsChanges::endDeferring()
{
    if (--m_deferring > 0)
        return;
    m_groupSubjects.reset();
    m_groupIndex.reset();
    if (!m_leaving.isEmpty()) {
        m_standing.removeIf([this](const Standing& change) { return m_leaving.contains(change.serial); });
        m_leaving.clear();
    }
    if (std::exchange(m_updateDeferred, false))
        standingUpdated();
    if (std::exchange(m_retryDeferred, false))
        retryAll();
}

void SettingsChanges::writeEnded(const Pending& write, bool stored, int error, const ChangeWrites::Prior& prior,
                                 const std::optional<Preferences::Snapshot>& reading)
{
    if (reading)
        m_fileReading = *reading;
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
    if (!stored && !dropped && ChangeWrites::holds(write.asked, m_fileReading))
        stored = true;
    if (write.context && write.done)
        write.done(stored);
    if (dropped) {
        // The user dropped it while its write was out: what the file took of it goes back.
        if (stored)
            undo(write.asked, serial, prior);
        standingUpdated();
        return;
    }
    bool changed = false;
    // An earlier change of the same setting is overtaken by this one, whether the file took it or
    // not: the user's last word on it is what counts. (In a group, only where its setting stands
    // more than once: a thousand changes written again together are not each compared with all.)
    const bool mayOvertake = !m_groupSubjects || m_groupSubjects->value(subjectOf(write.asked)) > 1;
    for (qsizetype i = mayOvertake ? m_standing.size() - 1 : -1; i >= 0; --i) {
        if (m_standing.at(i).serial < serial && m_standing.at(i).asked.sameSubject(write.asked)) {
            m_rewrites.erase(m_standing.at(i).serial);
            m_standing.removeAt(i);
            // Places have moved: they are looked for from here on.
            m_groupIndex.reset();
            changed = true;
        }
    }
    const auto indexed = m_groupIndex ? m_groupIndex->constFind(serial) : decltype(m_groupIndex->constFind(serial))();
    const auto at = m_groupIndex ? (indexed == m_groupIndex->cend() ? m_standing.end() : m_standing.begin() + *indexed)
                                 : std::find_if(m_standing.begin(), m_standing.end(),
                                                [serial](const Standing& s) { return s.serial == serial; });
    const bool overtaken = std::any_of(m_writes.cbegin(), m_writes.cend(), [&write](const Pending& later) {
        return !later.retry && later.serial > write.serial && !later.asked.name.isEmpty()
            && later.asked.sameSubject(write.asked);
    });
    const bool storedAtLast = stored && write.retry && at != m_standing.end();
    const Cause cause = stored ? Cause::other : causeOf(error, m_fileReading);
    if (stored || overtaken) {
        if (at != m_standing.end()) {
            m_rewrites.erase(serial);
            // In a group, it leaves with the others once all are told ended.
            if (m_deferring > 0)
                m_leaving.insert(serial);
            else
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
        // Its row may still be under the user's pointer: a drop pressed there writes back what
        // the file held.
        m_storedLately.insert(subjectOf(write.asked),
                              {serial, write.asked, std::make_shared<const ChangeWrites::Prior>(prior)});
        Q_EMIT storedLater(write.asked);
        if (write.asked.key == Preferences::scheduledScansKey || write.asked.key == Preferences::cadenceKey)
            Q_EMIT scheduleStoredLater();
    }
    // The file took a change the user made: its lock is free now, whatever the watch has seen, and
    // a list the user just mended (resuming clean-ups) takes what it refused before.
    if (stored && !m_quitting && m_standing.size() > m_leaving.size())
        retryAll();
}

void SettingsChanges::undo(const Asked& asked, quint64 serial, const ChangeWrites::Prior& prior)
{
    // A later change of the same setting, asked for since, writes the user's last word itself.
    const bool overtaken = std::any_of(m_writes.cbegin(), m_writes.cend(), [&](const Pending& later) {
        return !later.retry && later.serial > serial && !later.asked.name.isEmpty() && later.asked.sameSubject(asked);
    });
    if (overtaken)
        return;
    for (const Asked& back : ChangeWrites::undoOf(asked, prior))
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
    retryTogether([road](const Standing& change) { return (change.binds & road) != 0; });
    // In line behind every change asked for: it answers once they have ended.
    m_writes.push_back({QPointer<QObject>(context),
                        {},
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

bool SettingsChanges::holdsBack(Road road) const
{
    if (!binding(road).isEmpty())
        return true;
    const QList<Asked> last = outstanding();
    return std::any_of(last.cbegin(), last.cend(), [road](const Asked& asked) { return binds(asked) & road; });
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
    for (const std::shared_ptr<Pending>& pending : m_inFlight)
        add(*pending);
    for (const Pending& pending : m_writes)
        add(pending);
    QList<Asked> ordered;
    ordered.reserve(qsizetype(bySerial.size()));
    for (const auto& [serial, asked] : bySerial)
        ordered.append(asked);
    return lastWords(ordered);
}

void SettingsChanges::retry(quint64 serial)
{
    const auto at =
        std::find_if(m_standing.begin(), m_standing.end(), [serial](const Standing& s) { return s.serial == serial; });
    if (at == m_standing.end())
        return;
    // The user's press: from now on it is written as any change the user made this run.
    if (!m_retrying.contains(serial))
        at->waitsForUser = false;
    if (!queueRetry(Standing(*at), std::make_shared<std::atomic<bool>>(false)))
        return;
    // Settings says that it is trying.
    Q_EMIT standingChanged();
    if (!m_writing)
        nextWrite();
}

bool SettingsChanges::queueRetry(const Standing& change, const std::shared_ptr<std::atomic<bool>>& together)
{
    if (m_retrying.contains(change.serial))
        return false;
    if (change.record == RecordTrouble::left) {
        // Written again as the changes stand now, once the write on its way has ended.
        if (!ownsRecord())
            return false;
        m_retrying.insert(change.serial);
        m_recordKept.reset();
        if (m_recordWriting)
            m_recordNext = outstanding();
        else
            keepRecord(outstanding());
        return false;
    }
    if (change.asked.key == recordKey) {
        // The record is read again, here: the user may have mended it, or the copy that kept it
        // has let it go.
        const quint64 serial = change.serial;
        m_standing.removeIf([serial](const Standing& s) { return s.serial == serial; });
        if (ownsRecord())
            loadRecord();
        else
            claimRecord();
        return false;
    }
    m_retrying.insert(change.serial);
    Pending again{QPointer<QObject>(), m_rewrites.at(change.serial), {}, change.asked, change.serial};
    again.retry = true;
    again.together = together;
    m_writes.push_back(std::move(again));
    return true;
}

void SettingsChanges::retryAll()
{
    if (m_deferring > 0) {
        m_retryDeferred = true;
        return;
    }
    retryTogether([](const Standing& change) { return change.asked.key != recordKey; });
}

void SettingsChanges::retryTogether(const std::function<bool(const Standing&)>& which)
{
    const auto together = std::make_shared<std::atomic<bool>>(false);
    bool queued = false;
    // Those on their way already are passed over at once: a stored change that tries the rest
    // again must not cost the square of what stands.
    for (const Standing& change : QList<Standing>(m_standing)) {
        // A change kept from the last run that would let more go is stored by the user's press only.
        if (!m_retrying.contains(change.serial) && !change.waitsForUser && which(change))
            queued = queueRetry(change, together) || queued;
    }
    if (!queued)
        return;
    // Settings says that they are tried.
    Q_EMIT standingChanged();
    if (!m_writing)
        nextWrite();
}

bool SettingsChanges::drop(quint64 serial)
{
    const auto at =
        std::find_if(m_standing.begin(), m_standing.end(), [serial](const Standing& s) { return s.serial == serial; });
    if (at == m_standing.end()) {
        // The file took it a moment ago, its row still in front of the user: what it replaced is
        // written back, as for a drop the file took as it came.
        const auto lately = std::find_if(m_storedLately.cbegin(), m_storedLately.cend(),
                                         [serial](const StoredLately& stored) { return stored.serial == serial; });
        if (lately == m_storedLately.cend())
            return false;
        const StoredLately stored = *lately;
        m_storedLately.erase(lately);
        const Asked& asked = stored.asked;
        const std::shared_ptr<const ChangeWrites::Prior>& prior = stored.prior;
        // What the file held before it cannot be told: nothing is guessed.
        if (!prior->values.contains(asked.key))
            return false;
        undo(asked, serial, *prior);
        standingUpdated();
        if (!m_writing)
            nextWrite();
        return true;
    }
    if (at->asked.key == recordKey) {
        if (!droppable(*at))
            return false;
        const QString reason = at->reason;
        m_standing.erase(at);
        if (!ownsRecord()) {
            // Another copy still writes it, or its lock cannot be had: it is set aside, unread, once
            // this one has it, at the latest as it quits; the quit tells a drop it could not
            // carry out.
            m_recordDropWhenTaken = true;
            m_recordDropReason = reason;
            standingUpdated();
            return true;
        }
        // Kept aside for whoever wants to look at it; the changes of this run are recorded anew
        // (over it, where it could not be set aside).
        if (!NotSavedRecord(m_recordPath).setAside())
            qWarning("The record of changes not saved cannot be set aside: %s", std::strerror(errno));
        m_recordNotKept.reset();
        m_recordKept.reset();
        m_recordOnDisk.reset();
        standingUpdated();
        return true;
    }
    m_standing.erase(at);
    m_rewrites.erase(serial);
    // A write of it on its way stops waiting for the lock, and writes nothing once it has it.
    for (Pending& pending : m_writes) {
        if (pending.serial == serial)
            pending.dropped->store(true);
    }
    for (const std::shared_ptr<Pending>& pending : m_inFlight) {
        if (pending->serial == serial)
            pending->dropped->store(true);
    }
    standingUpdated();
    return true;
}

void SettingsChanges::settleHeld()
{
    const Preferences::Snapshot settings = m_preferences.read();
    m_fileReading = settings;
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
    // Once for a group of writes that ended together.
    if (m_deferring > 0) {
        m_updateDeferred = true;
        return;
    }
    QSet<QString> protects;
    QSet<ModuleID> switchedOff;
    const QList<Asked> last = outstanding();
    // The user's last word on each setting, standing or on its way: what it protects protects.
    for (const Asked& asked : last) {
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
    keepRecord(last);
    const bool busy = std::any_of(m_standing.cbegin(), m_standing.cend(), [](const Standing& s) { return s.busy(); });
    if (busy)
        watchLock();
    else
        m_lockWatch.stopNow();
    Q_EMIT standingChanged();
}

// --- The record of changes not saved -------------------------------------------------------------

QString SettingsChanges::recordFile() const
{
    return m_recordPath;
}

void SettingsChanges::takeRecord()
{
    if (m_recordPath.isEmpty() || m_recordTaken)
        return;
    m_recordTaken = true;
    claimRecord();
}

namespace {

// The program a process runs, as the system names its image (a replaced one is still it).
QByteArray imageOf(const QByteArray& exe)
{
    char target[4096];
    const ssize_t length = ::readlink(exe.constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target)
        return {};
    QByteArray image(target, qsizetype(length));
    if (image.endsWith(" (deleted)"))
        image.chop(10);
    return image;
}

// Whether the process `pid` runs this very program (this process included, where another model
// of it holds the record).
bool runsThisProgram(qint64 pid)
{
    if (pid == qint64(::getpid()))
        return true;
    const QByteArray own = imageOf("/proc/self/exe");
    return !own.isEmpty() && own == imageOf("/proc/" + QByteArray::number(pid) + "/exe");
}

// Who keeps the record's lock: a copy of this program only where it is known to be one.
SettingsChanges::RecordTrouble heldBy(const LockedFile& record)
{
    const QList<qint64> holders = record.lockHolders();
    return std::any_of(holders.cbegin(), holders.cend(), runsThisProgram) ? SettingsChanges::RecordTrouble::heldByCopy
                                                                          : SettingsChanges::RecordTrouble::heldByOther;
}

// Whether the lock of `record`, refused with `error`, can be had by nobody: its volume is
// read-only, its folder cannot be made, or the account may not make a lock file in it where none
// stands yet. Nobody can write the record then either.
bool nobodyCanLock(const LockedFile& record, int error)
{
    if (error == EROFS || error == ENOENT || error == ENOTDIR)
        return true;
    struct stat info {};
    return (error == EACCES || error == EPERM) && ::lstat(PathCodec::encode(record.lockPath()).constData(), &info) != 0
        && errno == ENOENT;
}

// What keeps the record at `path` from this copy, as the sentences that name it end.
QString troubleReason(SettingsChanges::RecordTrouble trouble, int error, const QString& path, const QString& home)
{
    using RecordTrouble = SettingsChanges::RecordTrouble;
    if (trouble == RecordTrouble::heldByCopy)
        return text("another copy of Plenwick still holds it");
    if (trouble == RecordTrouble::heldByOther)
        return text("another program keeps it locked");
    const QString lock = LockedFile(path).lockPath();
    struct stat info {};
    if (::lstat(PathCodec::encode(lock).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return text("%@ stands where a plain file should be", {HomePath::display(lock, home)});
        if (!FileOwner::ownedByUserOrRoot(info))
            return text("%@ belongs to another account", {HomePath::display(lock, home)});
    }
    return QString::fromLocal8Bit(std::strerror(error ? error : EIO));
}

} // namespace

void SettingsChanges::claimRecord()
{
    if (ownsRecord())
        return;
    const LockedFile record(m_recordPath);
    std::optional<LockedFile::Lock> lock;
    lock.emplace(record.lock(std::chrono::milliseconds(0)));
    // Its folder is made as the settings' own would be: nobody else's record can be there then.
    if (!lock->ok() && lock->error() == ENOENT && record.makeFolder(0700))
        lock.emplace(record.lock(std::chrono::milliseconds(0)));
    if (lock->isBusy()) {
        standRecordNotTaken(heldBy(record), lock->error());
        startWatch(m_recordWatch, m_recordPath, [this] { recordLockCameFree(); });
        return;
    }
    if (lock->ok()) {
        m_recordHeld.emplace(std::move(*lock));
    } else if (nobodyCanLock(record, lock->error())) {
        // No lock can be had there by anyone (a read-only volume, a folder that cannot be made or
        // written): nobody can write the record, so it is read as it stands.
        m_recordUnlockable = true;
    } else {
        // Something stands where the lock file should be, or it is another account's: another copy
        // could write the record meanwhile, so it is neither read nor written until mended.
        standRecordNotTaken(RecordTrouble::lockRefused, lock->error());
        return;
    }
    recordTaken();
}

void SettingsChanges::recordTaken()
{
    m_recordNotKept.reset();
    if (std::exchange(m_recordDropWhenTaken, false)) {
        // Kept aside for whoever wants to look at it; written over where it could not be.
        if (!NotSavedRecord(m_recordPath).setAside())
            qWarning("The record of changes not saved cannot be set aside: %s", std::strerror(errno));
        m_recordKept.reset();
        m_recordOnDisk.reset();
        standingUpdated();
        return;
    }
    loadRecord();
}

void SettingsChanges::standRecordNotTaken(RecordTrouble trouble, int error)
{
    // What it keeps is not known meanwhile: it binds as a record that cannot be read does, unless
    // the user dropped it already.
    Standing entry;
    entry.serial = ++m_lastSerial;
    entry.asked = {text("Changes kept in %@", {HomePath::display(m_recordPath, m_home)}), recordKey};
    entry.binds = binds(entry.asked);
    entry.cause = Cause::record;
    entry.error = error;
    entry.record = trouble;
    entry.reason = troubleReason(trouble, error, m_recordPath, m_home);
    if (!m_recordDropWhenTaken)
        m_standing.prepend(entry);
    m_recordNotKept = entry.reason;
    standingUpdated();
}

void SettingsChanges::recordLockCameFree()
{
    m_standing.removeIf([](const Standing& s) {
        return s.record == RecordTrouble::heldByCopy || s.record == RecordTrouble::heldByOther;
    });
    claimRecord();
}

void SettingsChanges::claimRecordAtQuit()
{
    if (m_recordPath.isEmpty() || !m_recordTaken || ownsRecord() || m_recordClaimAtQuit)
        return;
    // Only where there is something to set aside or to keep.
    if (!m_recordDropWhenTaken && outstanding().isEmpty())
        return;
    m_recordClaimAtQuit = true;
    const LockedFile record(m_recordPath);
    const std::chrono::milliseconds wait =
        LockedFile::lockWaitForTests.value_or(record.writerWait(NotSavedRecord::sizeLimit));
    auto taken = std::make_shared<std::optional<LockedFile::Lock>>();
    m_threads.start([link = m_threads.link(), self = this, record, wait, taken] {
        LockedFile::Lock lock = record.lock(wait);
        if (lock.ok())
            taken->emplace(std::move(lock));
        link->post<QObject>([self, taken](QObject&) {
            self->m_recordClaimAtQuit = false;
            if (*taken && !self->ownsRecord()) {
                self->m_recordHeld.emplace(std::move(**taken));
                self->m_standing.removeIf([](const Standing& s) { return s.keepsRecordAsItIs(); });
                self->recordTaken();
            }
            Q_EMIT self->ended();
        });
    });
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
        unreadable.record = reading.kind == NotSavedRecord::Reading::Kind::empty ? RecordTrouble::empty
            : reading.kind == NotSavedRecord::Reading::Kind::ofAnother           ? RecordTrouble::ofAnother
                                                                                 : RecordTrouble::unreadable;
        m_standing.prepend(unreadable);
        m_recordNotKept = *reading.problem;
        m_recordOnDisk.reset();
        standingUpdated();
        return;
    }
    m_recordNotKept.reset();
    // What the record holds is what it should hold: no need to write it again as it stands.
    m_recordKept = reading.changes;
    m_recordOnDisk = reading.changes;
    // The settings are read only where the record holds a change: most starts find none.
    if (!reading.changes.isEmpty())
        m_fileReading = m_preferences.read();
    QSet<QString> known;
    for (const Asked& now : outstanding())
        known.insert(subjectOf(now));
    QHash<QString, quint64> standingBySubject;
    for (const Standing& change : std::as_const(m_standing))
        standingBySubject.insert(subjectOf(change.asked), change.serial);
    bool tryNow = false;
    for (const Asked& asked : lastWords(reading.changes)) {
        const QString subject = subjectOf(asked);
        // A change of this run of the same setting, or one the file already holds, says more.
        if (known.contains(subject) || ChangeWrites::holds(asked, m_fileReading))
            continue;
        Standing kept;
        kept.serial = ++m_lastSerial;
        kept.asked = asked;
        kept.binds = binds(asked);
        kept.cause = Cause::kept;
        // The record may say less than the user's last word (a drop it could not take): what would
        // let more go waits for the user's own press.
        kept.waitsForUser = widens(asked, m_fileReading);
        if (const auto earlier = standingBySubject.find(subject); earlier != standingBySubject.end()) {
            const quint64 replaced = earlier.value();
            m_standing.removeIf([replaced](const Standing& s) { return s.serial == replaced; });
            m_rewrites.erase(replaced);
        }
        m_standing.append(kept);
        standingBySubject.insert(subject, kept.serial);
        m_rewrites[kept.serial] = writeOf(asked);
        tryNow = tryNow || !kept.waitsForUser;
    }
    standingUpdated();
    // Tried again at once, once the program runs.
    if (tryNow)
        QTimer::singleShot(0, this, [this] {
            if (!m_quitting)
                retryAll();
        });
}

void SettingsChanges::keepRecord(const QList<Asked>& changes)
{
    // Only the copy that holds the record writes it, and never over one that cannot be read: it
    // may hold what the user said.
    if (m_recordPath.isEmpty() || !ownsRecord())
        return;
    if (std::any_of(m_standing.cbegin(), m_standing.cend(), [](const Standing& s) { return s.keepsRecordAsItIs(); }))
        return;
    if (m_recordWriting) {
        m_recordNext = changes;
        return;
    }
    if (m_recordKept == changes)
        return;
    m_recordKept = changes;
    m_recordWriting = true;
    m_work.run(this, nullptr, [this, path = m_recordPath, changes, room = m_recordRoom] {
        const NotSavedRecord record(path);
        errno = 0;
        const bool kept = record.write(changes, room.get());
        const int error = errno;
        // What could not be rewritten does not outlive the write: the next start must not find an
        // earlier word of the user's.
        const RecordLeft left = kept ? RecordLeft::nothing : record.takeAway();
        return std::function<void()>([this, kept, error, left, changes] { recordWritten(kept, error, left, changes); });
    });
}

void SettingsChanges::recordWritten(bool kept, int error, RecordLeft left, const QList<Asked>& written)
{
    m_recordWriting = false;
    const std::optional<QString> notKept =
        kept ? std::nullopt : std::optional<QString>(QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
    // What the disk holds now: what was written, nothing, an empty record, or what it held.
    if (kept)
        m_recordOnDisk = written;
    else if (left == RecordLeft::nothing)
        m_recordOnDisk = QList<Asked>();
    else if (left == RecordLeft::unreadable)
        m_recordOnDisk.reset();
    // Written again with the next change, and at the end; taken away, it holds nothing now.
    if (!kept)
        m_recordKept = left == RecordLeft::nothing ? std::optional<QList<Asked>>(QList<Asked>()) : std::nullopt;
    bool told = notKept != m_recordNotKept || left != m_recordLeft;
    m_recordNotKept = notKept;
    m_recordLeft = kept ? RecordLeft::nothing : left;
    // What changed meanwhile is written now, as it stands now.
    if (const std::optional<QList<Asked>> next = std::exchange(m_recordNext, std::nullopt))
        keepRecord(*next);
    told = updateRecordLeft() || told;
    if (told)
        Q_EMIT standingChanged();
    // The quit road may be waiting for it.
    if (!m_recordWriting)
        Q_EMIT ended();
}

bool SettingsChanges::recordLeftSaysMore() const
{
    if (!m_recordNotKept || m_recordLeft == RecordLeft::nothing)
        return false;
    // An empty record stops every removal at the next start; what it held is not known.
    if (m_recordLeft == RecordLeft::unreadable || !m_recordOnDisk)
        return true;
    // What it holds that the user no longer says, and the file does not hold already.
    const QList<Asked> last = outstanding();
    return std::any_of(m_recordOnDisk->cbegin(), m_recordOnDisk->cend(), [&](const Asked& asked) {
        return !last.contains(asked) && !ChangeWrites::holds(asked, m_fileReading);
    });
}

bool SettingsChanges::updateRecordLeft()
{
    const auto at = std::find_if(m_standing.begin(), m_standing.end(),
                                 [](const Standing& s) { return s.record == RecordTrouble::left; });
    // A rewrite on its way tells how it ends.
    if (m_recordWriting)
        return false;
    const bool blocked =
        std::any_of(m_standing.cbegin(), m_standing.cend(), [](const Standing& s) { return s.keepsRecordAsItIs(); });
    const bool stands = !blocked && recordLeftSaysMore();
    if (!stands) {
        if (at == m_standing.end())
            return false;
        m_retrying.remove(at->serial);
        m_standing.erase(at);
        return true;
    }
    Standing entry;
    if (at != m_standing.end())
        entry = *at;
    else {
        entry.serial = ++m_lastSerial;
        entry.asked = {text("Changes kept in %@", {HomePath::display(m_recordPath, m_home)}), recordKey};
        entry.cause = Cause::record;
        entry.record = RecordTrouble::left;
    }
    // Binds nothing in this run: what the user said here holds, as the changes standing say it.
    entry.binds = 0;
    entry.reason = *m_recordNotKept;
    if (m_retrying.remove(entry.serial))
        entry.triedAgainAt = AppClock::now();
    if (at == m_standing.end()) {
        m_standing.prepend(entry);
        return true;
    }
    const bool changed = !(*at == entry);
    *at = entry;
    return changed;
}

// --- The watch for the lock ----------------------------------------------------------------------

void SettingsChanges::watchLock()
{
    const QString path = m_preferences.defaults->location();
    if (!path.isEmpty())
        startWatch(
            m_lockWatch, path, [this] { lockCameFree(); }, [this] { standingUpdated(); });
}

void SettingsChanges::automaticCleanEnded(const Scheduler::Outcome& outcome, AppState& state, const Notifier& notifier)
{
    if (outcome.heldBack) {
        Scheduler::HeldBack heldBack = *outcome.heldBack;
        if (heldBack.cause == Scheduler::HeldBack::Cause::busy) {
            // It runs once the file is free; the settings kept locked name what is not saved to them.
            if (heldBack.detail == m_preferences.defaults->location())
                heldBack.sentence = busyHeldBackSentence();
            waitForScheduledClean(heldBack.detail);
        }
        state.setAutomaticCleanHeldBack(heldBack);
        notifier.automaticCleanHeldBack(heldBack);
    } else if (outcome.receipt || m_preferences.autoCleanEnabled()) {
        state.setAutomaticCleanHeldBack(std::nullopt);
        notifier.automaticCleanRuns();
    }
}

void SettingsChanges::waitForScheduledClean(const QString& path)
{
    if (!path.isEmpty())
        startWatch(m_cleanWatch, path, [this] { Q_EMIT scheduledCleanMayRun(); });
}

void SettingsChanges::lockCameFree()
{
    retryTogether([](const Standing& change) { return change.busy(); });
}

void SettingsChanges::stopAll()
{
    m_lockWatch.stopNow();
    m_recordWatch.stopNow();
    m_cleanWatch.stopNow();
}

void SettingsChanges::quit()
{
    m_quitting = true;
    m_quit->store(true);
    stopAll();
    retryAll();
    // What another copy still holds is kept or set aside once it lets it go, if that comes within
    // a writer's wait; the quit says so where it does not.
    claimRecordAtQuit();
    // A record this copy left behind is written once more: the volume may take it by now.
    if (ownsRecord() && m_recordNotKept && std::none_of(m_standing.cbegin(), m_standing.cend(), [](const Standing& s) {
            return s.keepsRecordAsItIs();
        })) {
        m_recordKept.reset();
        keepRecord(outstanding());
    }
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
    // A sentence that named thousands would run far past the screen (the quit's alert its button
    // too); Settings lists every one. Where only a few would be left over, they are named too.
    const qsizetype named = names.size() > kNamedAtMost + 2 ? kNamedAtMost : names.size();
    QString list;
    for (qsizetype i = 0; i < named; ++i)
        list = list.isEmpty() ? names.at(i) : text("%@; %@", {list, names.at(i)});
    if (const qsizetype more = names.size() - named; more > 0)
        list = text("%@; and %@ more", more, {list, ByteFormat::count(more)});
    return list;
}

QString SettingsChanges::title(qsizetype count)
{
    if (count == 1)
        return text("A change to your settings was not saved");
    return text("%@ changes to your settings were not saved", count, {ByteFormat::count(count)});
}

qsizetype SettingsChanges::changeCount(const QList<Standing>& changes)
{
    return std::count_if(changes.cbegin(), changes.cend(), [](const Standing& s) { return !s.ofRecord(); });
}

QString SettingsChanges::stopped(qsizetype count, bool moved)
{
    if (count == 1)
        return moved ? text("The copies were not moved: a change to your settings was not saved.")
                     : text("No items were removed: a change to your settings was not saved.");
    return moved
        ? text("The copies were not moved: %@ changes to your settings were not saved.", count,
               {ByteFormat::count(count)})
        : text("No items were removed: %@ changes to your settings were not saved.", count, {ByteFormat::count(count)});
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

// `names` parted into the record of changes not saved (an entry of its own: one that cannot be
// read or taken, or one this copy left behind), and the changes themselves.
struct Parted {
    std::optional<SettingsChanges::Standing> record;
    QStringList changes;
};

Parted parted(const QList<SettingsChanges::Standing>& standing, const QStringList& names)
{
    Parted found;
    for (const QString& name : names) {
        const auto at = std::find_if(standing.cbegin(), standing.cend(), [&name](const SettingsChanges::Standing& s) {
            return s.asked.name == name && s.ofRecord();
        });
        if (at != standing.cend())
            found.record = *at;
        else
            found.changes.append(name);
    }
    return found;
}

} // namespace

QString SettingsChanges::stoppedFor(const QStringList& names, bool moved) const
{
    const Parted part = parted(m_standing, names);
    if (!part.changes.isEmpty() || !part.record)
        return stopped(part.changes.size(), moved);
    return moved ? text("The copies were not moved: Plenwick cannot rely on the record of your changes not saved.")
                 : text("No items were removed: Plenwick cannot rely on the record of your changes not saved.");
}

QString SettingsChanges::lockRemedy(const Standing& record, Remedy remedy) const
{
    const bool now = remedy == Remedy::tryAgain;
    const QString lock = HomePath::display(LockedFile(m_recordPath).lockPath(), m_home);
    struct stat info {};
    if (::lstat(PathCodec::encode(LockedFile(m_recordPath).lockPath()).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return now ? text("%@ stands where a plain file should be: move it aside, then press Try again.", {lock})
                       : text("%@ stands where a plain file should be: move it aside before you start Plenwick again.",
                              {lock});
        if (!FileOwner::ownedByUserOrRoot(info))
            return now
                ? text("%@ belongs to another account: move it away or make it yours, then press Try again.", {lock})
                : text("%@ belongs to another account: move it away or make your account its owner before you "
                       "start Plenwick again.",
                       {lock});
    }
    const QString why = QString::fromLocal8Bit(std::strerror(record.error ? record.error : EIO));
    return now ? text("The lock file %@ cannot be used (%@): press Try again once it can be.", {lock, why})
               : text("The lock file %@ cannot be used (%@).", {lock, why});
}

QString SettingsChanges::leftSentence(Remedy remedy) const
{
    const QString record = HomePath::display(m_recordPath, m_home);
    const QString why = m_recordNotKept.value_or(QString());
    if (m_recordLeft == RecordLeft::unreadable) {
        // Something other than a plain file in its place, or the record emptied where it could not
        // be taken away: the next start cannot read it.
        struct stat info {};
        const QString finds = ::lstat(PathCodec::encode(m_recordPath).constData(), &info) == 0 && !S_ISREG(info.st_mode)
            ? text("%@ stands where a plain file should be, and Plenwick could not write the record there (%@): at the "
                   "next start nothing is removed until you move it aside or drop it in Settings.",
                   {record, why})
            : text("Plenwick could not rewrite %@ (%@), only empty it: at the next start nothing is removed until you "
                   "drop it in Settings.",
                   {record, why});
        return remedy == Remedy::tryAgain ? finds + u' ' + text("Press Try again once the file can be written.")
                                          : finds;
    }
    // What it holds that the user no longer says: dropped, or saved since.
    QStringList gone;
    if (m_recordOnDisk) {
        const QList<Asked> last = outstanding();
        for (const Asked& asked : *m_recordOnDisk) {
            if (!last.contains(asked) && !ChangeWrites::holds(asked, m_fileReading))
                gone.append(asked.name);
        }
    }
    const QString finds = gone.isEmpty()
        ? text("Plenwick could neither rewrite nor take away %@ (%@): the next start finds there what it kept before.",
               {record, why})
        : text("Plenwick could neither rewrite nor take away %@ (%@): the next start finds there what it kept before, "
               "among it %@.",
               {record, why, joined(gone)});
    const QString then = remedy == Remedy::tryAgain
        ? text("Of these, the next start saves at once only those that let nothing more go; the rest wait for you in "
               "Settings. Press Try again once the file can be written.")
        : text("Of these, the next start saves at once only those that let nothing more go; the rest wait for you in "
               "Settings, where you can drop what you no longer want.");
    return finds + u' ' + then;
}

QString SettingsChanges::recordStopSentence(const Standing& record) const
{
    const QString where = HomePath::display(m_recordPath, m_home);
    switch (record.record) {
    case RecordTrouble::heldByCopy:
        return text("Another copy of Plenwick still holds %@, where it keeps the changes to your settings that were "
                    "not saved: nothing is removed until Plenwick can read it, or you drop them in Settings.",
                    {where});
    case RecordTrouble::heldByOther:
        return text("Another program keeps %@ locked, where Plenwick keeps the changes to your settings that were not "
                    "saved: nothing is removed until Plenwick can read it, or you drop them in Settings.",
                    {where});
    case RecordTrouble::lockRefused:
        return text("Plenwick cannot get sole use of %@, where it keeps the changes to your settings that were not "
                    "saved: nothing is removed until it can, or you drop them in Settings.",
                    {where})
            + u' ' + lockRemedy(record, Remedy::tryAgain);
    case RecordTrouble::empty:
        return text("%@, where Plenwick keeps the changes to your settings that were not saved, was left empty by a "
                    "save that failed: nothing is removed until you drop it in Settings, which lets removals go on.",
                    {where});
    case RecordTrouble::ofAnother:
        return text("%@, where Plenwick keeps the changes to your settings that were not saved, belongs to another "
                    "account: nothing is removed until you move it away, make it yours or drop it in Settings.",
                    {where});
    case RecordTrouble::left:
        return leftSentence(Remedy::tryAgain);
    case RecordTrouble::none:
    case RecordTrouble::unreadable:
        break;
    }
    return text("Plenwick cannot read %@, where it keeps the changes to your settings that were not saved (%@): "
                "nothing is removed until you correct it or drop it in Settings.",
                {where, record.reason});
}

QString SettingsChanges::stopSentence(const QStringList& names) const
{
    const Parted part = parted(m_standing, names);
    QStringList sentences;
    if (part.record)
        sentences.append(recordStopSentence(*part.record));
    const QStringList& changes = part.changes;
    if (changes.isEmpty())
        return sentences.join(u' ');
    const std::optional<Standing> refused = refusedOtherwise(named(m_standing, changes));
    if (!refused) {
        sentences.append(
            changes.size() == 1
                ? text("Not saved to %@: %@. Nothing is removed until the change is saved or you drop it in Settings; "
                       "Plenwick tries to save it again before each removal and as soon as the file is free.",
                       {file(), joined(changes)})
                : text("Not saved to %@: %@. Nothing is removed until the changes are saved or you drop them in "
                       "Settings; Plenwick tries to save them again before each removal and as soon as the file is "
                       "free.",
                       {file(), joined(changes)}));
        return sentences.join(u' ');
    }
    sentences.append(
        changes.size() == 1
            ? text("Not saved to %@: %@. Nothing is removed until the change is saved or you drop it in Settings.",
                   {file(), joined(changes)})
            : text("Not saved to %@: %@. Nothing is removed until the changes are saved or you drop them in Settings.",
                   {file(), joined(changes)}));
    sentences.append(causeSentence(*refused));
    return sentences.join(u' ');
}

QString SettingsChanges::heldBackSentence(const QStringList& names) const
{
    return stoppedFor(names) + u' ' + stopSentence(names);
}

QString SettingsChanges::recordQuitSentence(const Standing& record) const
{
    const QString where = HomePath::display(m_recordPath, m_home);
    // It stays as it is; what the next start makes of it is what it makes of it now.
    switch (record.record) {
    case RecordTrouble::heldByCopy:
        return text("Another copy of Plenwick still holds %@: the next start reads it.", {where});
    case RecordTrouble::heldByOther:
        return text("Another program keeps %@ locked: the next start reads it once it is free, and removes nothing "
                    "until then.",
                    {where});
    case RecordTrouble::lockRefused:
        return text("Plenwick cannot get sole use of %@: at the next start too nothing is removed until it can, or you "
                    "drop it in Settings.",
                    {where})
            + u' ' + lockRemedy(record, Remedy::nextStart);
    case RecordTrouble::empty:
        return text("%@ was left empty by a save that failed: at the next start too nothing is removed until you drop "
                    "it in Settings, which lets removals go on.",
                    {where});
    case RecordTrouble::ofAnother:
        return text("%@ belongs to another account: it stays as it is, and at the next start too nothing is removed "
                    "until you move it away, make it yours or drop it in Settings.",
                    {where});
    case RecordTrouble::left:
        return leftSentence(Remedy::nextStart);
    case RecordTrouble::none:
    case RecordTrouble::unreadable:
        break;
    }
    return text("Plenwick cannot read %@ (%@): it stays as it is, and at the next start too nothing is removed until "
                "you correct it or drop it in Settings.",
                {where, record.reason});
}

bool SettingsChanges::keptAsLeft(const Asked& asked) const
{
    return m_recordLeft == RecordLeft::earlier && m_recordOnDisk && m_recordOnDisk->contains(asked);
}

QString SettingsChanges::quitSentence(const QStringList& names) const
{
    const Parted part = parted(m_standing, names);
    const QString record = HomePath::display(m_recordPath, m_home);
    QStringList sentences;
    if (part.record)
        sentences.append(recordQuitSentence(*part.record));
    const QStringList& names_ = part.changes;
    if (names_.isEmpty())
        return sentences.join(u' ');
    const QList<Standing> changes = named(m_standing, names_);
    sentences.append(text("Not saved to %@: %@.", {file(), joined(names_)}));
    // The program ends: what the user can do is for before it starts again, not a Try again.
    if (const std::optional<Standing> refused = refusedOtherwise(changes))
        sentences.append(causeSentence(*refused, Remedy::nextStart));
    else if (std::any_of(changes.cbegin(), changes.cend(), [](const Standing& s) { return s.busy(); }))
        sentences.append(causeSentence(Standing{0, {}, 0, Cause::busy}));
    const bool one = names_.size() == 1;
    // Settings in memory keep nothing for the next start, nor do they say they would.
    if (m_recordPath.isEmpty())
        return sentences.join(u' ');
    // Kept: in a record written as they stand, or in the one left behind, which holds them still.
    const bool kept =
        !m_recordNotKept || (!part.record && std::all_of(changes.cbegin(), changes.cend(), [this](const Standing& s) {
            return keptAsLeft(s.asked);
        }));
    if (!kept) {
        sentences.append(one ? text("Plenwick could not keep it for its next start either (%@: %@): make the change "
                                    "again in Settings then.",
                                    {record, *m_recordNotKept})
                             : text("Plenwick could not keep them for its next start either (%@: %@): make the "
                                    "changes again in Settings then.",
                                    {record, *m_recordNotKept}));
        return sentences.join(u' ');
    }
    // What would let more go waits there for the user's press.
    const qsizetype widening = std::count_if(changes.cbegin(), changes.cend(),
                                             [this](const Standing& s) { return widens(s.asked, m_fileReading); });
    if (widening == 0)
        sentences.append(one ? text("Plenwick keeps the change and tries to save it again at its next start.")
                             : text("Plenwick keeps the changes and tries to save them again at its next start."));
    else if (one)
        sentences.append(text("Plenwick keeps the change for its next start, which saves it only once you press Try "
                              "again in Settings, as it would let more go."));
    else if (widening == changes.size())
        sentences.append(text("Plenwick keeps the changes for its next start, which saves them only once you press "
                              "Try again in Settings, as they would let more go."));
    else
        sentences.append(text("Plenwick keeps the changes for its next start, which tries to save again at once those "
                              "that let nothing more go, and the others only once you press Try again in Settings."));
    return sentences.join(u' ');
}

std::optional<SettingsChanges::Telling> SettingsChanges::quitTelling() const
{
    const qsizetype count = changeCount(m_standing);
    QStringList sentences;
    // A drop of a record this copy never had: what the next start finds there.
    if (m_recordDropWhenTaken && !m_recordPath.isEmpty() && !ownsRecord())
        sentences.append(
            text("Plenwick could not set aside the changes you dropped, kept in %@ (%@): the next start finds them, "
                 "and saves none that would let more go unless you press Try again in Settings; drop them there then.",
                 {HomePath::display(m_recordPath, m_home), m_recordDropReason}));
    const QString standing = quitSentence(names(m_standing));
    if (!standing.isEmpty())
        sentences.append(standing);
    if (sentences.isEmpty())
        return std::nullopt;
    return Telling{count > 0 ? title(count) : text("The record of your changes not saved needs attention"),
                   sentences.join(u' ')};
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
        return now ? recordStopSentence(change) : recordQuitSentence(change);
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

QString SettingsChanges::recordCardSentence(const Standing& record) const
{
    switch (record.record) {
    case RecordTrouble::empty:
        return text("%@, where Plenwick keeps the changes to your settings that were not saved, is empty: a save that "
                    "failed left it so, and it holds none of your changes.",
                    {m_recordPath})
            + u' ' + text("Nothing is removed until you drop it, which lets removals go on.");
    case RecordTrouble::ofAnother:
        return text("%@, where Plenwick keeps the changes to your settings that were not saved, belongs to another "
                    "account: Plenwick ignores it.",
                    {m_recordPath})
            + u' '
            + text("Nothing is removed until you drop it, or move it away or make it yours and press Try again.");
    case RecordTrouble::lockRefused:
        return text("Plenwick cannot get sole use of %@, where it keeps the changes to your settings that were not "
                    "saved: nothing is removed until it can, or you drop the changes it keeps.",
                    {m_recordPath})
            + u' ' + lockRemedy(record, Remedy::tryAgain);
    case RecordTrouble::left:
        return leftSentence(Remedy::tryAgain);
    case RecordTrouble::none:
    case RecordTrouble::unreadable:
    case RecordTrouble::heldByCopy:
    case RecordTrouble::heldByOther:
        break;
    }
    return text("Plenwick cannot read %@, where it keeps the changes to your settings that were not saved: %@.",
                {m_recordPath, record.reason})
        + u' ' + text("Nothing is removed until it can be read or you drop the changes it keeps.");
}

QString SettingsChanges::cardSentence(const Standing& change) const
{
    if (change.ofRecord())
        return recordCardSentence(change);
    QString why;
    if (change.cause == Cause::busy)
        why = text("%@ was not saved: another program keeps %@ busy.", {change.asked.name, fullFile()});
    else if (change.cause == Cause::kept && change.waitsForUser)
        why = text("%@ was not saved when Plenwick last ended, and would let more go: Plenwick saves it only once you "
                   "press Try again.",
                   {change.asked.name});
    else if (change.cause == Cause::kept)
        why = text("%@ was not saved when Plenwick last ended.", {change.asked.name});
    else
        why = text("%@ was not saved to %@.", {change.asked.name, fullFile()}) + u' ' + causeSentence(change);
    if (change.asked.undoes)
        why += u' '
            + text("The file took the change you dropped before the drop could stop it: Plenwick writes back the "
                   "setting it held.");
    QString holds;
    if (change.binds & removals)
        holds = text("Nothing is removed until it is saved or you drop it.");
    else if (change.binds & automaticClean)
        holds = text("The automatic clean-up waits until the change is saved or you drop it.");
    else
        holds = text("Until it is saved, the setting the file holds stays in force.");
    QString sentence = why + u' ' + holds;
    // Where the record could not be written, a change it still holds as it was left is kept all
    // the same.
    if (m_recordNotKept && !keptAsLeft(change.asked))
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
