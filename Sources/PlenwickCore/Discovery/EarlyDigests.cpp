/*
 * Lets worker threads digest large files while the walk is still running. The walk calls found for
 * each candidate; once a second file of the same size reaches the threshold, both are queued and
 * idle threads are added up to the limit. A worker takes the front path and marks it reading. It
 * reads the file with the lock released, then stores the result and wakes take. take withdraws a
 * file that has not started and waits for one under way, while drop and keepOnly set a per-entry
 * stop flag. The destructor clears the queue, raises m_stopping and joins every thread.
 */
#include "Discovery/EarlyDigests.h"

#include "Discovery/CandidateReader.h"

#include <QDateTime>

#include <algorithm>
#include <exception>

namespace plenwick {

// Both values are clamped to at least 1: a thread limit of 0 still allows one thread, and a
// threshold of 0 leaves out only empty files.
EarlyDigests::EarlyDigests(std::shared_ptr<const OpenFileProbe> probe, CancellationTest isCancelled, quint64 atLeast,
                           int threads)
    : m_probe(std::move(probe)), m_isCancelled(std::move(isCancelled)), m_atLeast(std::max<quint64>(atLeast, 1)),
      m_threadLimit(std::max(threads, 1))
{
}

EarlyDigests::~EarlyDigests()
{
    {
        // The queue is cleared under the lock so no waiting path can start after this point.
        // m_stopping also ends readings under way through read's cancellation test.
        std::lock_guard<std::mutex> locker(m_lock);
        m_stopping = true;
        m_waiting.clear();
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void EarlyDigests::found(const QString& path, const struct stat& status)
{
    // A negative st_size counts as 0.
    const quint64 size = quint64(std::max<off_t>(status.st_size, 0));
    // A probe that counts this process's own reads would report these very readings as open files,
    // so nothing is read early then.
    if (!m_probe || m_probe->countsOwnReads() || size < m_atLeast)
        return;
    std::lock_guard<std::mutex> locker(m_lock);
    // A path met twice keeps its first record.
    if (m_stopping || m_entries.contains(path))
        return;
    Entry entry;
    // Allocated bytes are st_blocks in 512-byte units, and the modification time is taken in UTC.
    entry.file =
        DuplicateFile{path, PathIdentity{quint64(status.st_dev), quint64(status.st_ino), quint16(status.st_mode)}, size,
                      quint64(std::max<blkcnt_t>(status.st_blocks, 0)) * 512,
                      QDateTime::fromSecsSinceEpoch(qint64(status.st_mtim.tv_sec), Qt::UTC)};
    m_entries.insert(path, entry);
    Size& ofSize = m_sizes[size];
    // The first file of a size is only remembered. The second queues both, and each later one
    // queues only itself.
    if (++ofSize.count == 1) {
        ofSize.first = path;
        return;
    }
    if (ofSize.count == 2)
        m_waiting.push_back(ofSize.first);
    m_waiting.push_back(path);
    // A thread for each file waiting, as far as the limit allows; without one the comparison
    // reads the file itself.
    while (int(m_waiting.size()) > m_free && int(m_threads.size()) < m_threadLimit) {
        try {
            // m_free counts idle threads. For example, with 3 waiting, 1 free and a limit of 4,
            // two threads are started.
            m_threads.emplace_back([this] { work(); });
        } catch (const std::exception&) {
            break;
        }
        ++m_free;
    }
    m_work.notify_all();
}

EarlyDigests::Entry* EarlyDigests::entryOf(const DuplicateFile& file)
{
    const auto it = m_entries.find(file.path);
    // A record whose identity or size differs from the walk's is treated as absent, so a replaced
    // file is never served.
    if (it == m_entries.end() || it->file.identity != file.identity || it->file.logicalBytes != file.logicalBytes)
        return nullptr;
    return &it.value();
}

void EarlyDigests::dropEntry(Entry& entry)
{
    // Withdrawing makes work skip the path. The stop flag ends a reading under way at its next
    // cancellation test.
    if (entry.state == State::waiting)
        entry.state = State::withdrawn;
    *entry.stop = true;
}

bool EarlyDigests::holds(const DuplicateFile& file) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto it = m_entries.constFind(file.path);
    return it != m_entries.cend() && it->file.identity == file.identity && it->file.logicalBytes == file.logicalBytes
        && it->state != State::withdrawn;
}

std::optional<EarlyDigests::Early> EarlyDigests::take(const DuplicateFile& file)
{
    std::unique_lock<std::mutex> locker(m_lock);
    Entry* entry = entryOf(file);
    if (!entry)
        return std::nullopt;
    if (entry->state == State::waiting)
        entry->state = State::withdrawn;
    // Entries are added only while the walk goes on, before the comparison asks: the pointer
    // stays valid while the lock is let go.
    m_ended.wait(locker, [entry] { return entry->state != State::reading; });
    // A withdrawn or failed entry yields none.
    return entry->state == State::done ? entry->early : std::nullopt;
}

void EarlyDigests::drop(const DuplicateFile& file)
{
    std::lock_guard<std::mutex> locker(m_lock);
    if (Entry* entry = entryOf(file))
        dropEntry(*entry);
}

void EarlyDigests::keepOnly(const QSet<QString>& paths)
{
    std::lock_guard<std::mutex> locker(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!paths.contains(it.key()))
            dropEntry(it.value());
    }
}

void EarlyDigests::work()
{
    std::unique_lock<std::mutex> locker(m_lock);
    for (;;) {
        m_work.wait(locker, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        const QString path = m_waiting.front();
        m_waiting.pop_front();
        // The entry exists because found inserted it before queuing the path.
        Entry& entry = m_entries[path];
        // Asked for by the comparison, or dropped, before its turn came.
        if (entry.state != State::waiting)
            continue;
        entry.state = State::reading;
        // The copy is read without the lock, and the entry is looked up again afterwards. found
        // may insert meanwhile, and a QHash insert can move its entries.
        const Entry copy = entry;
        --m_free;
        locker.unlock();
        std::optional<Early> early;
        try {
            early = read(copy);
        } catch (const std::exception&) {
            // Out of memory or threads: the comparison reads the file itself.
        }
        locker.lock();
        ++m_free;
        Entry& done = m_entries[path];
        done.early = std::move(early);
        // The state is done even when early is empty; take then returns none.
        done.state = State::done;
        m_ended.notify_all();
    }
}

std::optional<EarlyDigests::Early> EarlyDigests::read(const Entry& entry) const
{
    const std::shared_ptr<std::atomic<bool>> stop = entry.stop;
    // The test combines the destructor's stop, this entry's stop and the caller's test.
    const CancellationTest cancelled = [this, stop] {
        return m_stopping || *stop || (m_isCancelled && m_isCancelled());
    };
    // A file in use is never read: the test comes right before the reading, as the comparison's.
    const QList<bool> closed =
        m_probe->closedFiles({OpenFileProbe::KnownFile{entry.file.path, entry.file.identity}}, cancelled);
    // An empty answer counts as open.
    if (!closed.value(0, false) || cancelled())
        return std::nullopt;
    std::optional<CandidateReader> reader = CandidateReader::open(entry.file);
    if (!reader)
        return std::nullopt;
    const std::optional<QString> digest = reader->digestWhileReading(cancelled);
    if (!digest)
        return std::nullopt;
    // The status is the one from opening, which the comparison checks against the file as it opens
    // it again.
    return Early{*digest, reader->status()};
}

} // namespace plenwick
