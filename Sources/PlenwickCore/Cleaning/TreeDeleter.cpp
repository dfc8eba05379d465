#include "Cleaning/TreeDeleter.h"

#include "Cleaning/TreeCensus.h"

#include "Platform/BeneathHome.h"
#include "Platform/MountId.h"
#include "Platform/RemovalError.h"
#include "Platform/DirectoryListing.h"
#include "Sizing/DirectorySizer.h"
#include "Sizing/HardlinkTracker.h"
#include "Support/PathCodec.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

namespace {

// Directories kept open at once, from the deepest up; those above are let go and opened again
// through ".." (checked against the device and inode they had) on the way back up.
constexpr size_t kMaxOpenLevels = 48;
// Entries removed between two looks at the clock for the watcher's report.
constexpr quint64 kEntriesPerClockLook = 16;

quint64 blockBytes(const struct stat& st)
{
    return st.st_blocks > 0 ? quint64(st.st_blocks) * 512 : 0;
}

// What the removal knows of a file that went: from its status, read just before, or from what
// the guard's walk saw of it. Only a file whose last link the removal took is freed: one the
// guard saw with several links has its status read again right before it goes, so `links` is
// what it had then (the guard's walk only lends a file it saw with a single link).
struct FileSeen {
    quint64 bytes = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint64 links = 1;
    bool fromCensus = false;
};

FileSeen seenIn(const struct stat& st)
{
    return FileSeen{blockBytes(st), quint64(st.st_dev), quint64(st.st_ino), quint64(st.st_nlink), false};
}

// What a watched removal counts and asks as it goes; an unwatched one has none and stats nothing
// it does not need.
class Counter {
public:
    Counter(const TreeDeleter::Watch* watch, TreeDeleter::Tally* tally)
        : m_watch(watch), m_tally(tally), m_lastReport(std::chrono::steady_clock::now())
    {
        HardlinkTracker* tracker = m_watch ? m_watch->hardlinks : nullptr;
        // An earlier path of the finding freed files the guard saw singly linked; one linked
        // here since (the guard looked at this path after that) must not count again.
        m_checkEarlier = tracker && tracker->count() > 0;
    }

    bool counts() const { return m_tally != nullptr; }
    // What the guard's walk saw of the tree, when the watcher has it.
    const TreeCensus* census() const { return m_watch ? m_watch->census : nullptr; }

    // True once the watcher asked to stop; asked before every entry.
    bool stopRequested()
    {
        if (!m_stopped && m_watch && m_watch->isCancelled && m_watch->isCancelled()) {
            m_stopped = true;
            m_tally->stopped = true;
        }
        return m_stopped;
    }
    bool stopped() const { return m_stopped; }

    // An entry that is not a folder went; `seen` is what was known of it before, when anything.
    // It freed its space only when it was the file's last link: a file linked from outside what
    // goes, or from a path of the finding that stays, keeps its space, and one linked twice
    // inside counts when its second link goes.
    void fileWent(const FileSeen* seen)
    {
        if (!m_tally)
            return;
        if (seen && seen->links <= 1) {
            quint64 bytes = seen->bytes;
            HardlinkTracker* tracker = m_watch->hardlinks;
            if (seen->fromCensus) {
                if (m_checkEarlier && tracker && !tracker->claim(seen->device, seen->inode))
                    bytes = 0;
                else if (tracker) {
                    m_censusDevice = seen->device;
                    m_countedUnclaimed.push_back(seen->inode);
                }
            } else if (tracker) {
                // Read afresh: its folder changed since the guard looked, and the file may be one
                // the guard saw singly linked elsewhere in the tree (and counted already), linked
                // again here since. Whatever was counted so far is claimed first.
                claimWhatWentUnclaimed(*tracker);
                if (tracker->count() > 0 && !tracker->claim(seen->device, seen->inode))
                    bytes = 0;
            }
            m_tally->bytes += bytes;
        }
        ++m_tally->files;
        looked();
    }

    void directoryWent(quint64 bytes)
    {
        if (!m_tally)
            return;
        m_tally->bytes += bytes;
        ++m_tally->directories;
        looked();
    }

    // The removal is over (or stopped). When later paths of the finding follow, what went
    // unclaimed is claimed now: a file linked into one of them meanwhile reads as singly linked
    // there, and must not count again.
    void finish()
    {
        if (m_watch && m_watch->laterPathsFollow && m_watch->hardlinks)
            claimWhatWentUnclaimed(*m_watch->hardlinks);
    }

private:
    void claimWhatWentUnclaimed(HardlinkTracker& tracker)
    {
        for (const quint64 inode : m_countedUnclaimed)
            tracker.claim(m_censusDevice, inode);
        m_countedUnclaimed.clear();
        m_countedUnclaimed.shrink_to_fit();
    }

    void looked()
    {
        if (++m_sinceLook < kEntriesPerClockLook || !m_watch->onProgress)
            return;
        m_sinceLook = 0;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastReport < m_watch->interval)
            return;
        m_lastReport = now;
        m_watch->onProgress(*m_tally);
    }

    const TreeDeleter::Watch* m_watch;
    TreeDeleter::Tally* m_tally;
    bool m_checkEarlier = false;
    std::vector<quint64> m_countedUnclaimed; // files counted from the guard's walk, not claimed
    quint64 m_censusDevice = 0;
    bool m_stopped = false;
    quint64 m_sinceLook = 0;
    std::chrono::steady_clock::time_point m_lastReport;
};

class Walk {
public:
    Walk(std::string rootPath, quint64 device, std::optional<quint64> mount, Counter& counter)
        : m_path(std::move(rootPath)), m_device(device), m_mount(mount), m_counter(counter)
    {
    }

    // Empties the directory open on `root` (whose status is `rootStatus`), then removes it from
    // `parent` by `name`. Returns early, leaving what is left, once the counter says stop.
    void run(int parent, const std::string& name, UniqueFd root, const struct stat& rootStatus)
    {
        m_stack.push_back(Frame{std::move(root),
                                quint64(rootStatus.st_ino),
                                name,
                                {},
                                false,
                                blockBytes(rootStatus),
                                censusOf(rootStatus)});
        list(m_stack.back());
        while (!m_stack.empty()) {
            if (m_counter.stopped())
                return;
            Frame& top = m_stack.back();
            if (!top.subdirectories.empty()) {
                std::string child = std::move(top.subdirectories.back());
                top.subdirectories.pop_back();
                descend(top, child);
                continue;
            }
            if (!ascend(parent))
                return;
        }
    }

    std::optional<std::pair<int, std::string>> firstError() const { return m_error; }

private:
    struct Frame {
        UniqueFd fd; // -1 while let go (far above the deepest level)
        quint64 inode;
        std::string name; // in its parent
        std::vector<std::string> subdirectories;
        bool listedAgain;
        quint64 bytes;           // its own, counted when it goes
        TreeCensus::Cursor seen; // what the guard saw listed in it, while it is unchanged since
    };

    TreeCensus::Cursor censusOf(const struct stat& folder) const
    {
        const TreeCensus* census = m_counter.census();
        return census ? census->folder(folder) : TreeCensus::Cursor();
    }

    void fail(int error, const std::string& where)
    {
        if (!m_error)
            m_error = std::make_pair(error, where);
    }

    std::string pathOf(const std::string& name) const { return m_path + '/' + name; }

    // Unlinks every entry of the directory that is not a directory, and keeps the names of its
    // subdirectories for later.
    void list(Frame& frame)
    {
        const int fd = frame.fd.get();
        const bool listed = listDirectory(fd, m_buffer, [&](const char* name, unsigned char type, quint64 inode) {
            if (m_counter.stopRequested())
                return false;
            // What the guard saw of this very entry, so that its status need not be read again.
            std::optional<FileSeen> seen;
            if (const TreeCensus::Entry* known = frame.seen.next(name, inode);
                known && (type == DT_UNKNOWN || (type == DT_DIR) == known->isFolder())) {
                if (type == DT_UNKNOWN)
                    type = known->isFolder() ? DT_DIR : DT_REG;
                // A file with several links is read again: how many it has left decides
                // whether this link is its last.
                if (!known->isFolder() && known->bytes() && !known->hasSeveralLinks())
                    seen = FileSeen{*known->bytes(), m_device, inode, 1, true};
            }
            // A counted removal needs each file's size; an uncounted one only an unknown type.
            const bool examined = type == DT_UNKNOWN || (m_counter.counts() && type != DT_DIR && !seen);
            if (examined) {
                struct stat st {};
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno != ENOENT)
                        fail(errno, pathOf(name));
                    return true;
                }
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
                seen = seenIn(st);
            }
            if (type == DT_DIR) {
                frame.subdirectories.emplace_back(name);
                return true;
            }
            if (::unlinkat(fd, name, 0) != 0) {
                // Swapped for a directory since it was listed: walked like any other.
                if (errno == EISDIR)
                    frame.subdirectories.emplace_back(name);
                else if (errno != ENOENT)
                    fail(errno, pathOf(name));
                return true;
            }
            m_counter.fileWent(seen ? &*seen : nullptr);
            return true;
        });
        if (!listed && !m_counter.stopped())
            fail(errno, m_path);
    }

    void descend(Frame& top, const std::string& name)
    {
        if (m_counter.stopRequested())
            return;
        const int fd = top.fd.get();
        UniqueFd child(::openat(fd, name.c_str(), kOpenDirectoryFlags));
        if (child.get() < 0) {
            const int error = errno;
            if (error == ENOENT)
                return;
            // No longer a directory: it goes as itself. A directory that cannot be listed may
            // still be empty, and then it goes too.
            if ((error == ENOTDIR || error == ELOOP) && ::unlinkat(fd, name.c_str(), 0) == 0) {
                m_counter.fileWent(nullptr);
                return;
            }
            if (error != ENOTDIR && error != ELOOP && ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0) {
                m_counter.directoryWent(0);
                return;
            }
            fail(error, pathOf(name));
            return;
        }
        struct stat st {};
        if (::fstat(child.get(), &st) != 0) {
            fail(errno, pathOf(name));
            return;
        }
        // Another volume, or this one mounted again elsewhere: not ours to empty.
        bool unreadable = false;
        const std::optional<quint64> mount =
            m_mount ? mountIdAt(child.get(), "", AT_EMPTY_PATH, &unreadable) : std::nullopt;
        if (quint64(st.st_dev) != m_device || unreadable || (mount && *mount != *m_mount)) {
            fail(unreadable ? errno : EXDEV, pathOf(name));
            return;
        }
        m_path += '/';
        m_path += name;
        m_stack.push_back(Frame{std::move(child), quint64(st.st_ino), name, {}, false, blockBytes(st), censusOf(st)});
        if (m_stack.size() > kMaxOpenLevels)
            m_stack[m_stack.size() - 1 - kMaxOpenLevels].fd.reset();
        list(m_stack.back());
    }

    // Removes the finished top directory from its parent. False when the walk cannot go on.
    bool ascend(int rootParent)
    {
        Frame& done = m_stack.back();
        int parentFd = rootParent;
        if (m_stack.size() > 1) {
            Frame& parent = m_stack[m_stack.size() - 2];
            if (parent.fd.get() < 0 && !reopenParent(done, parent))
                return false;
            parentFd = parent.fd.get();
        }
        done.fd.reset();
        if (::unlinkat(parentFd, done.name.c_str(), AT_REMOVEDIR) != 0) {
            const int error = errno;
            // Something appeared inside meanwhile (or the listing missed it): one more look.
            if (error == ENOTEMPTY && !done.listedAgain) {
                UniqueFd again(::openat(parentFd, done.name.c_str(), kOpenDirectoryFlags));
                struct stat st {};
                if (again.get() >= 0 && ::fstat(again.get(), &st) == 0 && quint64(st.st_ino) == done.inode
                    && quint64(st.st_dev) == m_device) {
                    done.fd = std::move(again);
                    done.listedAgain = true;
                    // What came since the guard looked is read afresh.
                    done.seen = TreeCensus::Cursor();
                    list(done);
                    return true;
                }
            }
            if (error != ENOENT)
                fail(error, m_path);
        } else {
            m_counter.directoryWent(done.bytes);
        }
        const size_t cut = m_path.size() - done.name.size() - 1;
        m_stack.pop_back();
        if (!m_stack.empty())
            m_path.resize(cut);
        return true;
    }

    // Opens the let-go parent of `done` again through "..", and only if it is the same directory.
    bool reopenParent(const Frame& done, Frame& parent)
    {
        UniqueFd up(::openat(done.fd.get(), "..", kOpenDirectoryFlags));
        struct stat st {};
        if (up.get() < 0 || ::fstat(up.get(), &st) != 0 || quint64(st.st_ino) != parent.inode
            || quint64(st.st_dev) != m_device) {
            // Moved away while it was walked: where it went is not ours to follow.
            fail(up.get() < 0 ? errno : ESTALE, m_path);
            return false;
        }
        parent.fd = std::move(up);
        return true;
    }

    ListingBuffer m_buffer;
    std::vector<Frame> m_stack;
    std::string m_path; // of the top frame, for error reports
    quint64 m_device;
    std::optional<quint64> m_mount;
    std::optional<std::pair<int, std::string>> m_error;
    Counter& m_counter;
};

class StandardTreeDeleter final : public TreeDeleter {
public:
    explicit StandardTreeDeleter(std::function<void()> betweenLookAndOpen = nullptr)
        : m_betweenLookAndOpen(std::move(betweenLookAndOpen))
    {
    }

    void remove(const QString& home, const QString& path, const PathIdentity& identity) const override
    {
        Counter unwatched(nullptr, nullptr);
        removeWith(home, path, identity, unwatched);
    }

    void removeWatched(const QString& home, const QString& path, const PathIdentity& identity, const Watch& watch,
                       Tally& tally) const override
    {
        Counter counter(&watch, &tally);
        try {
            removeWith(home, path, identity, counter);
        } catch (...) {
            counter.finish();
            throw;
        }
        counter.finish();
    }

private:
    void removeWith(const QString& home, const QString& path, const PathIdentity& identity, Counter& counter) const
    {
        if (counter.stopRequested())
            return;
        struct stat st {};
        const EntryBeneathHome entry = openVerifiedEntry(home, path, identity, &st);
        const int parent = entry.parent.get();
        const char* name = entry.name.c_str();
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(parent, name, 0) != 0)
                throw RemovalError::system(errno, path, path);
            const FileSeen seen = seenIn(st);
            counter.fileWent(&seen);
            return;
        }

        if (m_betweenLookAndOpen)
            m_betweenLookAndOpen();
        UniqueFd root(::openat(parent, name, kOpenDirectoryFlags));
        // Gone, or no longer a folder (a link or a file in its place) since the look.
        if (root.get() < 0 && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP))
            throw RemovalError::replaced(path);
        struct stat opened {};
        if (root.get() < 0 || ::fstat(root.get(), &opened) != 0)
            throw RemovalError::system(errno, path, path);
        // Swapped between the look and the open, or a mount put over it: not the verified tree.
        bool unreadable = false;
        const std::optional<quint64> mount = mountIdAt(root.get(), "", AT_EMPTY_PATH, &unreadable);
        const std::optional<quint64> parentMount = mountIdAt(parent, "", AT_EMPTY_PATH, &unreadable);
        if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino
            || (mount && parentMount && *mount != *parentMount))
            throw RemovalError::replaced(path);

        Walk walk(PathCodec::encode(path).toStdString(), quint64(opened.st_dev), mount, counter);
        walk.run(parent, entry.name, std::move(root), opened);
        if (const auto failure = walk.firstError())
            throw RemovalError::system(failure->first, path,
                                       PathCodec::decode(QByteArray::fromStdString(failure->second)));
    }

private:
    std::function<void()> m_betweenLookAndOpen;
};

} // namespace

void TreeDeleter::removeWatched(const QString& home, const QString& path, const PathIdentity& identity,
                                const Watch& watch, Tally& tally) const
{
    if (watch.isCancelled && watch.isCancelled()) {
        tally.stopped = true;
        return;
    }
    const DirectorySizer sizer;
    const DirectoryMeasurement before = sizer.measure(path, watch.hardlinks);
    const auto count = [&](quint64 bytes, qint64 files, qint64 directories) {
        tally.bytes += bytes;
        tally.files += quint64(std::max<qint64>(files, 0));
        tally.directories += quint64(std::max<qint64>(directories, 0));
    };
    try {
        remove(home, path, identity);
    } catch (const RemovalError& error) {
        // Stopped on an error part-way: what the very same entry lost went.
        if (error.kind() == RemovalError::Kind::system
            && PathIdentity::read(path) == std::optional<PathIdentity>(identity)) {
            const DirectoryMeasurement after = sizer.measure(path);
            count(after.allocatedBytes < before.allocatedBytes ? before.allocatedBytes - after.allocatedBytes : 0,
                  before.fileCount - after.fileCount, before.directoryCount - after.directoryCount);
        }
        throw;
    }
    count(before.allocatedBytes, before.fileCount, before.directoryCount);
}

std::shared_ptr<const TreeDeleter> TreeDeleter::standard()
{
    static const std::shared_ptr<const TreeDeleter> deleter = std::make_shared<StandardTreeDeleter>();
    return deleter;
}

std::shared_ptr<const TreeDeleter> TreeDeleter::standardPausing(std::function<void()> betweenLookAndOpen)
{
    return std::make_shared<StandardTreeDeleter>(std::move(betweenLookAndOpen));
}

} // namespace plenwick
