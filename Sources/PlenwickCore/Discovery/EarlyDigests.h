#pragma once
// Large files read while the walk goes on. The digest of one large file takes longer than the
// whole walk, so as soon as the walk's read-ahead meets a second large candidate of one size,
// those files start being read, on threads of their own, and the comparison later finds their
// digests ready.
//
// Each file is read exactly as the comparison reads it: the open-file test clears it right
// before, it is opened as the recorded file, read under a shared lock and must not change while
// it is read. The comparison then takes a digest only after its own open-file test cleared the
// file and the file, opened again, still has the size, modification and status-change times it
// was read with; otherwise it reads the file itself. So the report is what reading it then
// would give. A file whose reading had not started when the comparison asks for it is read by
// the comparison alone.
//
// Only with an open-file test that does not count this process's own reads (the process table):
// lsof would find these very reads. Internal to the duplicate finder.

#include "Discovery/DuplicateFile.h"
#include "Discovery/OpenFileProbe.h"
#include "Support/CancellationFlag.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace plenwick {

class EarlyDigests {
public:
    // A digest read early, with the status the file had when it was opened for it.
    struct Early {
        QString digest;
        struct stat status {};
    };

    // Files of at least `atLeast` bytes are read early, at most `threads` at once.
    EarlyDigests(std::shared_ptr<const OpenFileProbe> probe, CancellationTest isCancelled, quint64 atLeast,
                 int threads);
    // Stops every reading under way and waits for the threads.
    ~EarlyDigests();
    EarlyDigests(const EarlyDigests&) = delete;
    EarlyDigests& operator=(const EarlyDigests&) = delete;

    // A candidate the walk's read-ahead met (any thread, several at once). A large file is read
    // once another of its size has been met; each is read on its own, side by side.
    void found(const QString& path, const struct stat& status);

    // Whether `file` (the record the walk made of it) is being or was read early, or waits to be.
    bool holds(const DuplicateFile& file) const;
    // What was read early of `file`, waiting for a reading under way to end; none when nothing
    // was, or the reading failed. A file whose reading has not started is not read early any more.
    std::optional<Early> take(const DuplicateFile& file);
    // `file` is not needed: a reading under way stops, one not started never starts.
    void drop(const DuplicateFile& file);
    // Only the files at `paths` are needed (the walk is over): the others are dropped.
    void keepOnly(const QSet<QString>& paths);

private:
    enum class State { waiting, reading, done, withdrawn };
    struct Entry {
        DuplicateFile file;
        State state = State::waiting;
        std::optional<Early> early;
        std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    };

    struct Size {
        int count = 0;
        QString first; // the path of the first file of this size met
    };

    void work();
    // Reads the file of `entry` (a copy, taken when its reading started).
    std::optional<Early> read(const Entry& entry) const;
    // The entry of `file` as the walk recorded it, or none.
    Entry* entryOf(const DuplicateFile& file);
    static void dropEntry(Entry& entry);

    const std::shared_ptr<const OpenFileProbe> m_probe;
    const CancellationTest m_isCancelled;
    const quint64 m_atLeast;
    const int m_threadLimit;

    mutable std::mutex m_lock;
    std::condition_variable m_work;  // a file waits to be read, or everything stops
    std::condition_variable m_ended; // a reading ended
    QHash<QString, Entry> m_entries;
    std::unordered_map<quint64, Size> m_sizes;
    std::deque<QString> m_waiting; // paths, in the order they are to be read
    std::vector<std::thread> m_threads;
    int m_free = 0; // threads not reading
    std::atomic<bool> m_stopping = false;
};

} // namespace plenwick
