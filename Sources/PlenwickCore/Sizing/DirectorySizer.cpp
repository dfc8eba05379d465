#include "Sizing/DirectorySizer.h"

#include "Platform/DirectoryListing.h"
#include "Platform/ThreadPriority.h"
#include "Support/UniqueFd.h"
#include "Support/PathCodec.h"
#include "Support/TaskGroup.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

namespace {

// The walks work on raw byte paths and open directory descriptors (one status call per entry,
// every directory opened relative to its parent) and build texts only for the few paths they
// report.

constexpr qint64 kTestInterval = 1024;
constexpr int kMaxSplitPasses = 6;
// Directories one walk keeps open at once. Deeper than this a walk lets go of the directories
// nearest its start (never the start itself) and climbs back to them through "..", checking that
// it arrives where it left: a very deep tree walked by many tasks at once cannot run the process
// out of descriptors, and no directory is ever looked up by a path the kernel must resolve.
constexpr size_t kMaxOpenPerWalk = 32;

quint64 blockBytes(const struct stat& st)
{
    return st.st_blocks > 0 ? quint64(st.st_blocks) * 512 : 0;
}

void appendName(std::string& path, const char* name)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
}

std::string childPath(const std::string& parent, const char* name)
{
    std::string child;
    child.reserve(parent.size() + 1 + std::strlen(name));
    child = parent;
    appendName(child, name);
    return child;
}

// What one walk (or the split) counted, kept in plain numbers and byte paths until the end.
struct Tally {
    quint64 allocated = 0;
    quint64 logical = 0;
    quint64 deduplicated = 0;
    qint64 files = 0;
    qint64 directories = 0;
    bool dated = false;
    qint64 newest = 0;
    qint64 oldest = 0;
    std::vector<std::string> unreadable;
    std::vector<std::string> otherVolume;

    void addDirectory(const struct stat& st)
    {
        ++directories;
        allocated += blockBytes(st);
    }

    void addFile(const struct stat& st, HardlinkTracker* tracker, HardlinkTracker::Claimant claimant)
    {
        const quint64 bytes = blockBytes(st);
        const quint64 size = st.st_size > 0 ? quint64(st.st_size) : 0;
        const bool counted = st.st_nlink < 2 || !tracker
            || (claimant == HardlinkTracker::unranked
                    ? tracker->claim(quint64(st.st_dev), quint64(st.st_ino))
                    : tracker->claim(quint64(st.st_dev), quint64(st.st_ino), claimant, bytes, size));
        if (!counted) {
            deduplicated += bytes;
            return;
        }
        ++files;
        allocated += bytes;
        logical += size;
        const qint64 modified = qint64(st.st_mtim.tv_sec);
        if (!dated) {
            newest = oldest = modified;
            dated = true;
        } else {
            newest = std::max(newest, modified);
            oldest = std::min(oldest, modified);
        }
    }

    void add(Tally&& other)
    {
        allocated += other.allocated;
        logical += other.logical;
        deduplicated += other.deduplicated;
        files += other.files;
        directories += other.directories;
        if (other.dated) {
            newest = dated ? std::max(newest, other.newest) : other.newest;
            oldest = dated ? std::min(oldest, other.oldest) : other.oldest;
            dated = true;
        }
        for (auto& p : other.unreadable)
            unreadable.push_back(std::move(p));
        for (auto& p : other.otherVolume)
            otherVolume.push_back(std::move(p));
    }

    DirectoryMeasurement measurement() const
    {
        DirectoryMeasurement m;
        m.allocatedBytes = allocated;
        m.logicalBytes = logical;
        m.fileCount = files;
        m.directoryCount = directories;
        if (dated) {
            m.newestModified = QDateTime::fromSecsSinceEpoch(newest, Qt::UTC);
            m.oldestModified = QDateTime::fromSecsSinceEpoch(oldest, Qt::UTC);
        }
        m.unreadablePaths.reserve(qsizetype(unreadable.size()));
        for (const auto& p : unreadable)
            m.unreadablePaths.append(PathCodec::decode(QByteArrayView(p.data(), qsizetype(p.size()))));
        m.otherVolumePaths.reserve(qsizetype(otherVolume.size()));
        for (const auto& p : otherVolume)
            m.otherVolumePaths.append(PathCodec::decode(QByteArrayView(p.data(), qsizetype(p.size()))));
        m.deduplicatedBytes = deduplicated;
        return m;
    }
};

// Everything the walks of one measurement share.
struct WalkState {
    WalkState(HardlinkTracker* hardlinks, HardlinkTracker::Claimant claimant, const CancellationTest& isCancelled)
        : tracker(hardlinks), claimant(claimant), test(isCancelled ? &isCancelled : nullptr)
    {
    }

    void addFile(Tally& tally, const struct stat& st) const { tally.addFile(st, tracker, claimant); }

    HardlinkTracker* tracker;
    HardlinkTracker::Claimant claimant;
    const CancellationTest* test;
    quint64 rootDevice = 0;
    // Concurrent measurements: the measured root held open, and the length of the root's path
    // with its separator, so that every place below it is opened relative to it.
    int rootFd = -1;
    size_t rootPrefix = 0;
    std::atomic<bool> stopped{false};

    // Concurrent measurements only: the group walks are queued on, how many queued walks have
    // not started yet, and the running total the finished walks add to.
    TaskGroup* group = nullptr;
    std::atomic<int> queued{0};
    int spawnWhileQueuedBelow = 0;
    std::mutex totalLock;
    Tally total;

    // Asks the caller's test; once it said stop, every walk of this measurement stops.
    bool askStop()
    {
        if (stopped.load(std::memory_order_relaxed))
            return true;
        if (test && (*test)()) {
            stopped.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    }

    void addToTotal(Tally&& tally)
    {
        std::lock_guard<std::mutex> locker(totalLock);
        total.add(std::move(tally));
    }

    bool isBelowRoot(const std::string& path) const { return rootFd >= 0 && path.size() > rootPrefix; }

    // Opens a directory of this measurement by path: below the root relative to it, without
    // following links; the root itself as a copy of the descriptor held for it (so the split and
    // the walks below it work on one and the same directory), or as its caller named it.
    int openPlace(const std::string& path) const
    {
        if (isBelowRoot(path))
            return openBeneath(rootFd, path.c_str() + rootPrefix);
        if (rootFd >= 0)
            return ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
        return ::openat(AT_FDCWD, path.c_str(), kOpenDirectoryFlags);
    }

    // The status of a place that openPlace could not open: read through its parent, opened the
    // same way, so that it too is never looked up through a link.
    bool statPlace(const std::string& path, struct stat& st) const
    {
        if (!isBelowRoot(path))
            return ::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash < rootPrefix)
            return ::fstatat(rootFd, path.c_str() + rootPrefix, &st, AT_SYMLINK_NOFOLLOW) == 0;
        const UniqueFd parent(openBeneath(rootFd, path.substr(rootPrefix, slash - rootPrefix).c_str()));
        return parent.get() >= 0 && ::fstatat(parent.get(), path.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    // Opens a place and reads its status: the open directory, or -1 with the status read anyway
    // where it can be (false when it cannot).
    bool openAndStat(const std::string& path, struct stat& st, UniqueFd& fd) const
    {
        fd.reset(openPlace(path));
        if (fd.get() >= 0)
            return ::fstat(fd.get(), &st) == 0;
        return statPlace(path, st);
    }
};

size_t prefixLength(const std::string& root)
{
    return root.empty() || root.back() == '/' ? root.size() : root.size() + 1;
}

// A directory still to walk, with the inodes of the directories above it on the walk's branch
// (all on the root's device). A bind mount can show a directory again inside itself on the same
// device: met again below itself, it is counted as one entry and not entered, as the system's
// tree walkers do, so the tree is not counted a second time inside itself.
struct Place {
    std::string path;
    std::vector<quint64> ancestors;
};

bool isAncestor(const std::vector<quint64>& ancestors, quint64 inode)
{
    return std::find(ancestors.begin(), ancestors.end(), inode) != ancestors.end();
}

// A subdirectory that a walk gives to another task, already open: the task never looks it up by
// path, however deep it lies. Shared so that a task dropped unrun still closes the descriptor.
struct Handoff {
    UniqueFd fd;
    std::string path;
    std::vector<quint64> ancestors; // down to the directory itself
};

void walkUnitTask(WalkState& state, const Place& place);
void walkHandoffTask(WalkState& state, const std::shared_ptr<Handoff>& handoff);

// One depth-first walk that keeps its own stack, so no depth of tree can overflow a thread's
// stack. In a concurrent measurement it hands subdirectories to the group while the group runs
// short of queued work, so one huge unit cannot leave the other workers idle.
class Walker {
public:
    Walker(WalkState& state, Tally& tally) : m_state(state), m_tally(tally), m_rootDevice(state.rootDevice) {}

    // Walks `path` as a root: examined itself (a link never followed) and entered when it is a
    // directory on the root device. Without `deviceKnown` the root's own device becomes it.
    void walkRoot(std::string path, bool deviceKnown, std::vector<quint64> ancestors = {})
    {
        m_path = std::move(path);
        m_ancestors = std::move(ancestors);
        if (!tick())
            return;
        struct stat st {};
        UniqueFd fd;
        const bool examined = deviceKnown ? m_state.openAndStat(m_path, st, fd)
                                          : ::fstatat(AT_FDCWD, m_path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!examined) {
            m_tally.unreadable.push_back(m_path);
            return;
        }
        if (!deviceKnown) {
            m_rootDevice = quint64(st.st_dev);
        } else if (quint64(st.st_dev) != m_rootDevice) {
            m_tally.otherVolume.push_back(m_path);
            return;
        }
        if (!S_ISDIR(st.st_mode) || isAncestor(m_ancestors, quint64(st.st_ino))) {
            m_state.addFile(m_tally, st);
            return;
        }
        m_tally.addDirectory(st);
        if (!deviceKnown)
            fd.reset(::openat(AT_FDCWD, m_path.c_str(), kOpenDirectoryFlags));
        if (!fd.isOpen()) {
            m_tally.unreadable.push_back(m_path);
            return;
        }
        m_ancestors.push_back(quint64(st.st_ino));
        walk(std::move(fd));
    }

    // Walks the contents of a directory that another walk already counted and opened.
    void walkHandoff(Handoff& handoff)
    {
        m_path = std::move(handoff.path);
        m_ancestors = std::move(handoff.ancestors);
        walk(std::move(handoff.fd));
    }

private:
    // One directory on the walk's stack.
    struct Frame {
        int fd;                  // -1 while let go of
        size_t pathLength;       // of m_path while this directory is the deepest
        size_t nameOffset;       // its name in m_names (unused for the walk's start)
        size_t nextSubdirectory; // into m_subdirectories
        size_t subdirectoriesBegin;
        size_t subdirectoriesEnd;
        size_t namesMark;
    };
    struct Subdirectory {
        size_t nameOffset;
        quint64 inode;
    };

    // Counts one entry; at every 1,024th asks the caller's test. False once the walk must stop.
    bool tick()
    {
        if (++m_entries % kTestInterval == 0)
            return !m_state.askStop();
        return !stopped();
    }

    bool stopped() const { return m_state.stopped.load(std::memory_order_relaxed); }

    bool shouldHandOff() const
    {
        return m_state.group && m_state.queued.load(std::memory_order_relaxed) < m_state.spawnWhileQueuedBelow;
    }

    const char* nameAt(size_t offset) const { return m_names.data() + offset; }

    // Walks everything below the directory open on `start`, whose path is m_path and whose inode
    // ends m_ancestors.
    void walk(UniqueFd start)
    {
        m_firstOpen = 1;
        m_openFrames = 0;
        m_startAncestor = m_ancestors.size() - 1;
        pushFrame(start.release(), 0);
        while (!m_frames.empty()) {
            Frame& top = m_frames.back();
            if (top.nextSubdirectory == top.subdirectoriesEnd || stopped()) {
                popFrame();
                continue;
            }
            const Subdirectory sub = m_subdirectories[top.nextSubdirectory++];
            if (!reopen(m_frames.size() - 1)) {
                // The tree changed above this directory: what is left of it cannot be reached safely.
                m_tally.unreadable.push_back(m_path);
                top.nextSubdirectory = top.subdirectoriesEnd;
                continue;
            }
            const char* name = nameAt(sub.nameOffset);
            const int child = openDirectoryAt(top.fd, name);
            // Keep one subdirectory for this walk; the others may go to idle workers.
            if (child >= 0 && top.nextSubdirectory < top.subdirectoriesEnd && shouldHandOff()) {
                auto handoff = std::make_shared<Handoff>();
                handoff->fd.reset(child);
                handoff->path = childPath(m_path, name);
                handoff->ancestors = m_ancestors;
                handoff->ancestors.push_back(sub.inode);
                WalkState* state = &m_state;
                state->queued.fetch_add(1, std::memory_order_relaxed);
                state->group->run([state, handoff] { walkHandoffTask(*state, handoff); });
                continue;
            }
            appendName(m_path, name);
            if (child < 0) {
                m_tally.unreadable.push_back(m_path);
                m_path.resize(top.pathLength);
                continue;
            }
            m_ancestors.push_back(sub.inode);
            pushFrame(child, sub.nameOffset);
        }
    }

    // Makes `fd` (the directory m_path names) the deepest frame and lists it: its entries are
    // counted, its subdirectories queued on the frame.
    void pushFrame(int fd, size_t nameOffset)
    {
        const size_t begin = m_subdirectories.size();
        m_frames.push_back(Frame{fd, m_path.size(), nameOffset, begin, begin, begin, m_names.size()});
        ++m_openFrames;
        if (!list(fd))
            m_tally.unreadable.push_back(m_path);
        Frame& frame = m_frames.back();
        frame.subdirectoriesEnd = m_subdirectories.size();
        // Let go of the directory nearest the start once too many are open (the start stays).
        if (m_openFrames > kMaxOpenPerWalk && m_firstOpen < m_frames.size() - 1) {
            Frame& shallow = m_frames[m_firstOpen++];
            ::close(shallow.fd);
            shallow.fd = -1;
            --m_openFrames;
        }
    }

    void popFrame()
    {
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        m_subdirectories.resize(frame.subdirectoriesBegin);
        m_names.resize(frame.namesMark);
        m_ancestors.pop_back();
        if (!m_frames.empty()) {
            m_path.resize(m_frames.back().pathLength);
            // Climbing back to a directory let go of: through "..", while this one is still open.
            const size_t parent = m_frames.size() - 1;
            if (m_frames[parent].fd < 0 && frame.fd >= 0 && !stopped())
                reopenThroughParentLink(parent, frame.fd);
        }
        if (frame.fd >= 0) {
            ::close(frame.fd);
            --m_openFrames;
        }
    }

    bool isExpected(int fd, size_t index) const
    {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && quint64(st.st_dev) == m_rootDevice
            && quint64(st.st_ino) == m_ancestors[m_startAncestor + index];
    }

    void adopt(size_t index, int fd)
    {
        m_frames[index].fd = fd;
        ++m_openFrames;
        m_firstOpen = std::min(m_firstOpen, std::max<size_t>(index, 1));
    }

    void reopenThroughParentLink(size_t index, int childFd)
    {
        const int fd = openDirectoryAt(childFd, "..");
        if (fd < 0)
            return;
        if (!isExpected(fd, index)) {
            ::close(fd); // moved meanwhile: reopen() finds it by name from the start, or gives up
            return;
        }
        adopt(index, fd);
    }

    // Makes sure frame `index` is open: through the names from the walk's start, each level
    // checked to be the directory that was listed. False when the tree no longer leads there.
    bool reopen(size_t index)
    {
        if (m_frames[index].fd >= 0)
            return true;
        UniqueFd current;
        for (size_t i = 1; i <= index; ++i) {
            const int next =
                openDirectoryAt(current.isOpen() ? current.get() : m_frames[0].fd, nameAt(m_frames[i].nameOffset));
            if (next < 0 || !isExpected(next, i)) {
                if (next >= 0)
                    ::close(next);
                return false;
            }
            current.reset(next);
        }
        adopt(index, current.release());
        return true;
    }

    // Lists the directory open on `fd` (whose path is m_path): counts its entries and queues its
    // subdirectories. False when the listing failed.
    bool list(int fd)
    {
        return listDirectory(fd, m_buffer, [&](const char* name, unsigned char) {
            if (!tick())
                return false;
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                m_tally.unreadable.push_back(childPath(m_path, name));
                return true;
            }
            if (quint64(st.st_dev) != m_rootDevice) {
                m_tally.otherVolume.push_back(childPath(m_path, name));
                return true;
            }
            if (S_ISDIR(st.st_mode) && !isAncestor(m_ancestors, quint64(st.st_ino))) {
                m_tally.addDirectory(st);
                m_subdirectories.push_back({m_names.size(), quint64(st.st_ino)});
                m_names.append(name);
                m_names.push_back('\0');
            } else {
                m_state.addFile(m_tally, st);
            }
            return true;
        });
    }

    WalkState& m_state;
    Tally& m_tally;
    ListingBuffer m_buffer;
    quint64 m_rootDevice;
    std::string m_path;
    std::vector<Frame> m_frames;
    // Frames from this index down are open, and the walk's start (frame 0).
    size_t m_firstOpen = 1;
    size_t m_openFrames = 0;
    // The subdirectories still to walk, of every directory on the stack: their names (one after
    // the other in m_names) and inodes.
    std::string m_names;
    std::vector<Subdirectory> m_subdirectories;
    // Inodes of the directories above the walk's start (as the split found them), then from its
    // start (at m_startAncestor) down to the deepest frame.
    std::vector<quint64> m_ancestors;
    size_t m_startAncestor = 0;
    qint64 m_entries = 0;
};

void walkUnitTask(WalkState& state, const Place& place)
{
    state.queued.fetch_sub(1, std::memory_order_relaxed);
    if (state.askStop())
        return;
    Tally tally;
    Walker(state, tally).walkRoot(place.path, true, place.ancestors);
    state.addToTotal(std::move(tally));
}

void walkHandoffTask(WalkState& state, const std::shared_ptr<Handoff>& handoff)
{
    state.queued.fetch_sub(1, std::memory_order_relaxed);
    if (state.askStop())
        return;
    Tally tally;
    Walker(state, tally).walkHandoff(*handoff);
    state.addToTotal(std::move(tally));
}

// Opens one unit during the split and accounts its direct contents. True when the split handled
// the unit (its subdirectories, possibly none, are in `subdirectories`), false when it must be
// walked as a unit.
bool expand(const Place& place, std::vector<Place>& subdirectories, Tally& accounting, WalkState& state,
            const ListingBuffer& buffer)
{
    const std::string& unit = place.path;
    // Opened first and examined through the open descriptor: whatever cannot be opened as a
    // directory (missing, not a directory, no access) is left to the unit's own walk, which lists
    // it; a directory on another device is listed the same way by the open or by that walk.
    const UniqueFd directory(state.openPlace(unit));
    const int fd = directory.get();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    if (quint64(st.st_dev) != state.rootDevice) {
        accounting.otherVolume.push_back(unit);
        return true;
    }
    accounting.addDirectory(st);
    std::vector<quint64> ancestors = place.ancestors;
    ancestors.push_back(quint64(st.st_ino));
    const bool listed = listDirectory(fd, buffer, [&](const char* name, unsigned char) {
        if (state.askStop())
            return false;
        struct stat child {};
        if (::fstatat(fd, name, &child, AT_SYMLINK_NOFOLLOW) != 0)
            accounting.unreadable.push_back(childPath(unit, name));
        else if (quint64(child.st_dev) != state.rootDevice)
            accounting.otherVolume.push_back(childPath(unit, name));
        else if (!S_ISDIR(child.st_mode) || isAncestor(ancestors, quint64(child.st_ino)))
            state.addFile(accounting, child);
        else
            subdirectories.push_back(Place{childPath(unit, name), ancestors});
        return true;
    });
    if (!listed)
        accounting.unreadable.push_back(unit);
    return true;
}

} // namespace

int DirectorySizer::splitTarget()
{
    // Sized by the processors, not the walks' slots: a split finer than the machine can use
    // only costs passes (each a pause of the whole measurement) before the walks begin.
    return std::max(4 * std::max(int(std::thread::hardware_concurrency()), 1), 8);
}

namespace {

// A measurement that took part in ranked claims names its claimant, so the scan can settle it.
DirectoryMeasurement claimedBy(DirectoryMeasurement measurement, HardlinkTracker* hardlinks,
                               HardlinkTracker::Claimant claimant)
{
    if (hardlinks && claimant != HardlinkTracker::unranked)
        measurement.hardlinkClaims = {claimant};
    return measurement;
}

} // namespace

DirectoryMeasurement DirectorySizer::measure(const QString& path, HardlinkTracker* hardlinks,
                                             const CancellationTest& isCancelled,
                                             HardlinkTracker::Claimant claimant) const
{
    if (isCancelled && isCancelled())
        return {};
    try {
        WalkState state(hardlinks, claimant, isCancelled);
        Tally tally;
        Walker(state, tally).walkRoot(PathCodec::encode(path).toStdString(), false);
        return claimedBy(tally.measurement(), hardlinks, claimant);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

int DirectorySizer::walksInFlight()
{
    return std::max(4 * std::max(int(std::thread::hardware_concurrency()), 1), 16);
}

namespace {

// The pool may grow past the processors by the walks' slots; work elsewhere keeps its own arenas
// and so its own share. The allowance is made as the program loads, before any thread can start
// oneTBB's pool: made on the walks' first use, it raced with the pool's first start elsewhere (a
// task group of the storage survey, say), and when it lost the pool stayed at the processors'
// count, the walks' arena got no more than that, and oneTBB said so on standard error.
const tbb::global_control walkAllowance(tbb::global_control::max_allowed_parallelism,
                                        size_t(std::max(int(std::thread::hardware_concurrency()), 1)
                                               + DirectorySizer::walksInFlight()));

// oneTBB's workers are started by whichever thread first asked for them, the interface's
// included, and so may run at its priority: each one that comes to walk takes the engine's.
class EngineWorkers final : public tbb::task_scheduler_observer {
public:
    explicit EngineWorkers(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) { observe(true); }
    ~EngineWorkers() override { observe(false); }
    void on_scheduler_entry(bool isWorker) override
    {
        if (isWorker)
            ThreadPriority::lowerCurrentThreadForEngineWork();
    }
};

// A walk waits on the disk far more than it computes: a cold tree is listed fastest with more
// listings in flight than there are processors. The walks run in an arena of their own with that
// many slots (as many as oneTBB allows), so work that computes keeps the processors it had.
tbb::task_arena& walkArena()
{
    static tbb::task_arena arena(
        std::max(1,
                 std::min(DirectorySizer::walksInFlight(),
                          int(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)))));
    static EngineWorkers workers(arena);
    return arena;
}

} // namespace

DirectoryMeasurement DirectorySizer::measureConcurrently(const QString& path, HardlinkTracker* hardlinks,
                                                         const CancellationTest& isCancelled,
                                                         HardlinkTracker::Claimant claimant) const
{
    if (isCancelled && isCancelled())
        return {};
    try {
        DirectoryMeasurement measurement;
        walkArena().execute([&] { measurement = splitAndWalk(path, hardlinks, claimant, isCancelled); });
        return claimedBy(std::move(measurement), hardlinks, claimant);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

DirectoryMeasurement DirectorySizer::splitAndWalk(const QString& path, HardlinkTracker* hardlinks,
                                                  HardlinkTracker::Claimant claimant,
                                                  const CancellationTest& isCancelled) const
{
    const std::string root = PathCodec::encode(path).toStdString();
    struct stat rootStatus {};
    if (::fstatat(AT_FDCWD, root.c_str(), &rootStatus, AT_SYMLINK_NOFOLLOW) != 0)
        return measure(path, hardlinks, isCancelled, claimant);

    WalkState state(hardlinks, claimant, isCancelled);
    state.rootDevice = quint64(rootStatus.st_dev);
    UniqueFd rootDirectory;
    if (S_ISDIR(rootStatus.st_mode)) {
        rootDirectory.reset(::openat(AT_FDCWD, root.c_str(), kOpenDirectoryFlags));
        state.rootFd = rootDirectory.get();
        state.rootPrefix = prefixLength(root);
    }
    Tally accounting;
    std::vector<Place> units{Place{root, {}}};
    const size_t target = size_t(splitTarget());
    int passes = 0;

    // One unit opened by the split: whether it was handled, its subdirectories, what it counted.
    struct Expansion {
        bool handled = false;
        std::vector<Place> subdirectories;
        Tally tally;
    };

    for (;;) {
        if (state.askStop())
            return accounting.measurement();
        if (units.size() >= target || units.empty())
            break;
        ++passes;
        // The units of one level are opened side by side; their figures and subdirectories are
        // then taken in unit order, as if they had been opened one after the other.
        std::vector<Expansion> expansions(units.size());
        auto expandOne = [&](size_t i) {
            if (state.askStop())
                return;
            const ListingBuffer buffer;
            expansions[i].handled = expand(units[i], expansions[i].subdirectories, expansions[i].tally, state, buffer);
        };
        if (units.size() == 1) {
            expandOne(0);
        } else {
            TaskGroup group;
            for (size_t i = 0; i < units.size(); ++i)
                group.run([&expandOne, i] { expandOne(i); });
            group.wait();
        }
        bool grew = false;
        std::vector<Place> next;
        for (size_t i = 0; i < units.size(); ++i) {
            Expansion& expansion = expansions[i];
            accounting.add(std::move(expansion.tally));
            if (!expansion.handled) {
                next.push_back(std::move(units[i]));
                continue;
            }
            grew = grew || !expansion.subdirectories.empty();
            for (auto& sub : expansion.subdirectories)
                next.push_back(std::move(sub));
        }
        if (state.stopped.load(std::memory_order_relaxed))
            return accounting.measurement();
        units = std::move(next);
        if (!grew || passes >= kMaxSplitPasses)
            break;
    }

    // A unit on another device is listed by its own walk, which examines it first and enters
    // nothing then: no separate look at every unit here.
    std::vector<Place>& walks = units;
    if (walks.empty())
        return accounting.measurement();

    {
        TaskGroup group;
        state.group = &group;
        // Enough queued work to keep every worker busy and to steal from; below that, walks hand
        // off the subdirectories they meet.
        state.spawnWhileQueuedBelow = 2 * TaskGroup::concurrency();
        state.queued.store(int(walks.size()), std::memory_order_relaxed);
        for (const auto& unit : walks)
            group.run([&state, unit] { walkUnitTask(state, unit); });
        group.wait();
    }
    accounting.add(std::move(state.total));
    return accounting.measurement();
}

QHash<QString, DirectoryMeasurement> DirectorySizer::measurePaths(const QStringList& paths, HardlinkTracker& hardlinks,
                                                                  const CancellationTest& isCancelled) const
{
    QHash<QString, DirectoryMeasurement> results;
    std::mutex lock;
    try {
        TaskGroup group;
        for (const QString& path : paths) {
            group.run([this, &results, &lock, &hardlinks, &isCancelled, path] {
                DirectoryMeasurement measurement = measure(path, &hardlinks, isCancelled);
                std::lock_guard<std::mutex> locker(lock);
                results.insert(path, std::move(measurement));
            });
        }
        group.wait();
    } catch (const std::bad_alloc&) {
        // Out of memory: the walks that finished are still worth returning.
    }
    return results;
}

} // namespace plenwick
