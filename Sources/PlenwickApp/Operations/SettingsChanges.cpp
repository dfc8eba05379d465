#include "Operations/SettingsChanges.h"

#include "InterfaceText.h"
#include "Operations/ScreenWorkOperation.h"
#include "Platform/LockedFile.h"
#include "Storage/StorageTrend.h"
#include "Support/HomePath.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>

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
      m_waits(std::make_shared<Waits>())
{
}

SettingsChanges::~SettingsChanges()
{
    stopAll();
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

// --- Writing -----------------------------------------------------------------------------------

void SettingsChanges::write(QObject* context, Write write, std::function<void(bool)> done, const Asked& asked)
{
    m_writes.push_back({QPointer<QObject>(context), std::move(write), std::move(done), asked, ++m_lastSerial});
    if (!m_writing)
        nextWrite();
}

void SettingsChanges::nextWrite()
{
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
    // One at a time, in the order asked: a later change of a list is made on what the earlier one
    // left. The answer comes back through this object, which then starts the next.
    m_work.run(this, nullptr, [this, preferences = m_preferences, next, quit = m_quit, inVain = m_quitWaitedInVain] {
        const bool usersChange = !next->asked.name.isEmpty();
        const auto together = next->together;
        // A change the user made is stored at a quit too, as long as a write waits for
        // the lock; a note of the program's own is not worth a wait then.
        const LockedFile::EndWaitsWhen waits([quit, inVain, usersChange, together] {
            return (quit->load() && (!usersChange || inVain->load())) || (together && together->load());
        });
        bool stored = false;
        int error = 0;
        try {
            errno = 0;
            stored = next->write(preferences);
            error = errno;
        } catch (...) {
            stored = false;
        }
        const bool busy = !stored && (error == EWOULDBLOCK || error == ECANCELED);
        if (!stored && usersChange && quit->load())
            inVain->store(true);
        if (busy && together)
            together->store(true);
        return std::function<void()>([this, next, stored, busy] {
            writeEnded(*next, stored, busy);
            nextWrite();
        });
    });
}

void SettingsChanges::writeEnded(const Pending& write, bool stored, bool busy)
{
    if (write.context && write.done)
        write.done(stored);
    if (write.asked.name.isEmpty())
        return;
    const quint64 serial = write.serial;
    if (write.retry)
        m_retrying.remove(serial);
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
    const bool storedLater = stored && write.retry && at != m_standing.end();
    if (stored || overtaken) {
        if (at != m_standing.end()) {
            m_rewrites.erase(serial);
            m_standing.erase(at);
            changed = true;
        }
    } else if (at != m_standing.end()) {
        if (at->busy != busy) {
            at->busy = busy;
            changed = true;
        }
    } else if (!write.retry) {
        // A change written again that is no longer standing was dropped meanwhile.
        Standing standing{serial, write.asked, busy, binds(write.asked)};
        const auto place = std::find_if(m_standing.begin(), m_standing.end(),
                                        [serial](const Standing& s) { return s.serial > serial; });
        m_standing.insert(place, standing);
        m_rewrites[serial] = write.write;
        changed = true;
    }
    // Written again in vain, it is told so all the same.
    if (changed || write.retry)
        standingUpdated();
    if (storedLater
        && (write.asked.key == Preferences::scheduledScansKey || write.asked.key == Preferences::cadenceKey))
        Q_EMIT scheduleStoredLater();
    // The file took a change the user made: its lock is free now, whatever the watch has seen, and
    // a list the user just mended (resuming clean-ups) takes what it refused before.
    if (stored && !m_quitting && !m_standing.isEmpty())
        retryAll();
}

void SettingsChanges::clearStorageTrend()
{
    write(nullptr,
          [](const Preferences& preferences) {
              StorageTrend(preferences.defaults).clear();
              return true;
          },
          {}, {text("Clear trend"), StorageTrend::storageKey});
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
    m_retrying.insert(serial);
    Pending again{QPointer<QObject>(), m_rewrites.at(serial), {}, at->asked, serial};
    again.retry = true;
    again.together = together;
    m_writes.push_back(std::move(again));
    if (!m_writing)
        nextWrite();
}

void SettingsChanges::retryAll()
{
    const auto together = std::make_shared<std::atomic<bool>>(false);
    for (const Standing& change : QList<Standing>(m_standing))
        retry(change.serial, together);
}

void SettingsChanges::drop(quint64 serial)
{
    const auto at =
        std::find_if(m_standing.begin(), m_standing.end(), [serial](const Standing& s) { return s.serial == serial; });
    if (at == m_standing.end())
        return;
    m_standing.erase(at);
    m_rewrites.erase(serial);
    standingUpdated();
}

void SettingsChanges::standingUpdated()
{
    QSet<QString> protects;
    QSet<ModuleID> switchedOff;
    for (const Standing& change : m_standing) {
        if (!change.asked.adds)
            continue;
        if (change.asked.key == Preferences::protectedPathsKey)
            protects.insert(change.asked.entry);
        else if (change.asked.key == Preferences::disabledModulesKey) {
            if (const auto module = fromRaw<ModuleID>(change.asked.entry))
                switchedOff.insert(*module);
        }
    }
    {
        const std::lock_guard<std::mutex> locker(m_inForce->m_lock);
        m_inForce->m_protectedPaths = protects;
        m_inForce->m_switchedOff = switchedOff;
    }
    const bool busy = std::any_of(m_standing.cbegin(), m_standing.cend(), [](const Standing& s) { return s.busy; });
    if (busy)
        watchLock();
    else if (m_watchStop)
        m_watchStop->store(true);
    Q_EMIT standingChanged();
}

// --- The watch for the lock ----------------------------------------------------------------------

namespace {
enum class WatchEnd { free, stopped, untried };
}

void SettingsChanges::watchLock()
{
    const QString path = m_preferences.defaults->location();
    if (m_watching || m_quitting || path.isEmpty())
        return;
    m_watching = true;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_watchStop = stop;
    m_threads.start([link = m_threads.link(), self = this, path, stop] {
        WatchEnd end = WatchEnd::stopped;
        while (!stop->load()) {
            // Waits as a writer does, in long stretches, taking the lock only for a moment once it
            // is free: the writes of the standing changes then take it in turn.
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
        link->post<QObject>([self, end](QObject&) {
            self->m_watching = false;
            Q_EMIT self->ended();
            if (self->m_quitting)
                return;
            if (end == WatchEnd::free)
                self->lockCameFree();
            else if (end == WatchEnd::stopped)
                self->standingUpdated();
        });
    });
}

void SettingsChanges::lockCameFree()
{
    const auto together = std::make_shared<std::atomic<bool>>(false);
    for (const Standing& change : QList<Standing>(m_standing)) {
        if (change.busy)
            retry(change.serial, together);
    }
}

void SettingsChanges::stopAll()
{
    if (m_watchStop)
        m_watchStop->store(true);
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

QString SettingsChanges::stopSentence(const QStringList& names) const
{
    if (names.size() == 1)
        return text("Not saved to %@: %@. Nothing is removed until the change is saved or you drop it in Settings; "
                    "Plenwick tries to save it again before each removal and as soon as the file is free.",
                    {file(), joined(names)});
    return text("Not saved to %@: %@. Nothing is removed until the changes are saved or you drop them in Settings; "
                "Plenwick tries to save them again before each removal and as soon as the file is free.",
                {file(), joined(names)});
}

QString SettingsChanges::heldBackSentence(const QStringList& names) const
{
    return stopped(names.size()) + u' ' + stopSentence(names);
}

QString SettingsChanges::quitSentence(const QStringList& names) const
{
    if (names.size() == 1)
        return text("Not saved to %@: %@. The file keeps the setting it held before; make the change again in "
                    "Settings once no other program keeps the file busy.",
                    {file(), joined(names)});
    return text("Not saved to %@: %@. The file keeps the settings it held before; make the changes again in "
                "Settings once no other program keeps the file busy.",
                {file(), joined(names)});
}

QString SettingsChanges::cardSentence(const Standing& change) const
{
    const QString why = change.busy
        ? text("%@ was not saved: another program keeps %@ busy.", {change.asked.name, fullFile()})
        : text("%@ was not saved: %@ did not take it.", {change.asked.name, fullFile()});
    QString holds;
    if (change.binds & removals)
        holds = text("Nothing is removed until it is saved or you drop it.");
    else if (change.binds & automaticClean)
        holds = text("The automatic clean-up waits until it is saved or you drop it.");
    else
        holds = text("Until it is saved, the setting the file holds stays in force.");
    return why + u' ' + holds;
}

} // namespace plenwick
