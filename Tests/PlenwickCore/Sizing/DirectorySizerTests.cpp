#include "Sizing/DirectorySizer.h"

#include "Platform/ThreadPriority.h"

#include "Support/TaskGroup.h"
#include "Tools/ProcessRunner.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {
namespace {

using testkit::TempHome;
using testkit::TmpfsMount;

struct Stat {
    struct stat st {};
    bool ok = false;
};

Stat status(const QString& path)
{
    Stat s;
    s.ok = ::lstat(QFile::encodeName(path).constData(), &s.st) == 0;
    return s;
}

quint64 allocated(const QString& path)
{
    const Stat s = status(path);
    return s.ok && s.st.st_blocks > 0 ? quint64(s.st.st_blocks) * 512 : 0;
}

// Path lists come back in whatever order the walks finished: compare them as sets.
DirectoryMeasurement sorted(DirectoryMeasurement m)
{
    m.unreadablePaths.sort();
    m.otherVolumePaths.sort();
    return m;
}

void expectSame(const DirectoryMeasurement& serial, const DirectoryMeasurement& concurrent)
{
    EXPECT_EQ(sorted(serial), sorted(concurrent))
        << "serial " << serial.allocatedBytes << " B, " << serial.fileCount << " files, " << serial.directoryCount
        << " dirs; concurrent " << concurrent.allocatedBytes << " B, " << concurrent.fileCount << " files, "
        << concurrent.directoryCount << " dirs";
}

// du's figure in bytes for one tree, staying on its device.
std::optional<quint64> duBytes(const QString& path)
{
    const ProcessResult du =
        ProcessRunner().run(QStringLiteral("/usr/bin/du"), {QStringLiteral("-sk"), QStringLiteral("-x"), path}, 20.0);
    if (!du.succeeded())
        return std::nullopt;
    bool ok = false;
    const quint64 k = du.stdout_.split(u'\t').value(0).toULongLong(&ok);
    return ok ? std::optional<quint64>(k * 1024) : std::nullopt;
}

// A tree of a few thousand entries with every kind the walks meet: files at all depths, empty
// folders, hard links inside and across folders, symbolic links, a chain deeper than any split.
void buildMixedTree(const TempHome& home, const QString& top)
{
    for (int a = 0; a < 12; ++a) {
        for (int b = 0; b < 8; ++b) {
            const QString folder = QStringLiteral("%1/a%2/b%3").arg(top).arg(a).arg(b);
            for (int f = 0; f < 24; ++f)
                home.file(QStringLiteral("%1/f%2").arg(folder).arg(f), (a * 131 + b * 17 + f * 977) % 20000);
            if (b % 3 == 0)
                home.dir(folder + QStringLiteral("/empty"));
            if (b % 2 == 0)
                home.symlink(QStringLiteral("f0"), folder + QStringLiteral("/link"));
        }
        home.file(QStringLiteral("%1/a%2/top").arg(top).arg(a), 5000);
    }
    home.file(top + QStringLiteral("/shared"), 70000);
    for (int a = 0; a < 12; a += 3)
        home.hardlink(top + QStringLiteral("/shared"), QStringLiteral("%1/a%2/b5/shared-link").arg(top).arg(a));
    QString chain = top + QStringLiteral("/deep");
    for (int level = 0; level < 45; ++level) {
        chain += QStringLiteral("/d%1").arg(level);
        home.file(chain + QStringLiteral("/leaf"), 100 + level);
    }
}

TEST(DirectorySizer, SerialAndConcurrentAgreeWithEachOtherAndWithDu)
{
    TempHome home;
    buildMixedTree(home, QStringLiteral("tree"));
    const QString root = home.abs(QStringLiteral("tree"));
    const DirectorySizer sizer;

    HardlinkTracker serialTracker;
    const DirectoryMeasurement serial = sizer.measure(root, &serialTracker);
    HardlinkTracker concurrentTracker;
    const DirectoryMeasurement concurrent = sizer.measureConcurrently(root, &concurrentTracker);

    expectSame(serial, concurrent);
    EXPECT_EQ(serial.fileCount, 12 * 8 * 24 + 12 * 4 + 12 + 1 + 45);
    EXPECT_EQ(serial.directoryCount, 1 + 12 + 12 * 8 + 12 * 3 + 1 + 45);
    EXPECT_EQ(serial.deduplicatedBytes, 4 * allocated(home.abs(QStringLiteral("tree/shared"))));
    EXPECT_TRUE(serial.isComplete());
    const auto du = duBytes(root);
    ASSERT_TRUE(du.has_value());
    EXPECT_EQ(*du, (serial.allocatedBytes + 1023) / 1024 * 1024);
    // Without a tracker every link counts.
    const DirectoryMeasurement untracked = sizer.measureConcurrently(root);
    EXPECT_EQ(untracked.fileCount, serial.fileCount + 4);
    EXPECT_EQ(untracked.deduplicatedBytes, 0u);
}

// The descriptors the process holds now, each with what it is open on.
QStringList openDescriptors()
{
    QStringList targets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096] = {};
        if (::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1) > 0)
            targets.append(QFile::decodeName(target));
    }
    return targets;
}

// Trees deeper than any path the kernel resolves in one go: every level is opened relative to the
// one above, the walks keep their own stacks, and a walk holds a bounded number of descriptors.
struct DeepCase {
    const char* what;
    int levels;
    int nameLength;
};

class DeepTree : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepTree, IsMeasuredToItsBottomByBothWalksAndAgreesWithDu)
{
    const DeepCase c = GetParam();
    TempHome home;
    // On a tmpfs of its own the tree is made and dropped in memory; a disk takes seconds to remove
    // 20,000 folders. Where no mount can be made, the disk serves.
    const TmpfsMount volume(home.abs(QStringLiteral("volume")), 64 << 20);
    const QString root = volume.ok() ? volume.path() : home.dir(QStringLiteral("deep"));
    std::optional<testkit::DeepTreeRemoval> removal;
    if (!volume.ok())
        removal.emplace(root);
    const int files = testkit::makeDeepChain(root, c.levels, QByteArray(c.nameLength, 'n'), 3000, 97);
    ASSERT_GT(files, 0);

    // Far fewer descriptors than levels: a walk that kept one per level would fail here.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const qsizetype descriptorsBefore = openDescriptors().size();
    HardlinkTracker serialTracker;
    const DirectoryMeasurement serial = DirectorySizer().measure(root, &serialTracker);
    HardlinkTracker concurrentTracker;
    const DirectoryMeasurement concurrent = DirectorySizer().measureConcurrently(root, &concurrentTracker);
    EXPECT_EQ(openDescriptors().size(), descriptorsBefore);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(serial.unreadablePaths.isEmpty()) << serial.unreadablePaths.size() << " unreadable";
    EXPECT_EQ(serial.directoryCount, c.levels + 1);
    EXPECT_EQ(serial.fileCount, files); // the bottom level holds one
    expectSame(serial, concurrent);
    const ProcessResult du =
        ProcessRunner().run(QStringLiteral("/usr/bin/du"),
                            {QStringLiteral("-s"), QStringLiteral("-B1"), QStringLiteral("-x"), root}, 60.0);
    ASSERT_TRUE(du.succeeded()) << du.stderr_.toStdString();
    EXPECT_EQ(du.stdout_.split(u'\t').value(0).toULongLong(), serial.allocatedBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeepTree,
                         ::testing::Values(DeepCase{"20,000 levels of one-letter names", 20000, 1},
                                           DeepCase{"17 levels of 250-byte names", 17, 250}),
                         [](const ::testing::TestParamInfo<DeepCase>& info) {
                             return info.param.levels > 100 ? "TwentyThousandLevels" : "LongNames";
                         });

// Modules measure from their own tasks while plain threads measure too: every nested fan-out must
// finish and give the serial figure.
TEST(DirectorySizer, ConcurrentMeasurementsFromInsideTasksAndFromThreads)
{
    TempHome home;
    buildMixedTree(home, QStringLiteral("tree"));
    const QString root = home.abs(QStringLiteral("tree"));
    const DirectorySizer sizer;
    const DirectoryMeasurement serial = sizer.measure(root);

    QList<int> jobs;
    for (int i = 0; i < 2 * TaskGroup::concurrency() + 1; ++i)
        jobs.append(i);
    std::vector<std::thread> threads;
    std::vector<DirectoryMeasurement> fromThreads(3);
    for (size_t t = 0; t < fromThreads.size(); ++t)
        threads.emplace_back([&, t] { fromThreads[t] = sizer.measureConcurrently(root); });
    const QList<DirectoryMeasurement> fromTasks =
        TaskGroup::map(jobs, [&](int) { return sizer.measureConcurrently(root); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& m : fromTasks)
        expectSame(serial, m);
    for (const auto& m : fromThreads)
        expectSame(serial, m);
}

// oneTBB's workers may have been started by any thread, the interface's included: each one that
// walks takes the engine's priority, whoever asked for the measurement, and the caller keeps its own.
TEST(DirectorySizer, TheWalksWorkersRunAtTheEnginesPriority)
{
    TempHome home;
    buildMixedTree(home, QStringLiteral("tree"));
    const std::thread::id caller = std::this_thread::get_id();
    const int callerNice = ThreadPriority::currentNice();
    std::mutex lock;
    std::condition_variable workerCame;
    QList<int> workerNices;
    // Until a worker has come, the caller holds back at each of its checks, so that the queued walks
    // are left to the workers even on a machine too loaded to wake them before the caller alone has
    // walked everything. The holds are short, since the first checks come before anything is
    // queued, and ten seconds at most in all.
    int callerHoldsLeft = 2000;
    const DirectoryMeasurement m = DirectorySizer().measureConcurrently(home.abs(QStringLiteral("tree")), nullptr, [&] {
        std::unique_lock guard(lock);
        if (std::this_thread::get_id() != caller) {
            workerNices.append(ThreadPriority::currentNice());
            workerCame.notify_all();
        } else if (workerNices.isEmpty() && callerHoldsLeft-- > 0) {
            workerCame.wait_for(guard, std::chrono::milliseconds(5), [&] { return !workerNices.isEmpty(); });
        }
        return false;
    });
    EXPECT_EQ(m.fileCount, DirectorySizer().measure(home.abs(QStringLiteral("tree"))).fileCount);
    EXPECT_EQ(ThreadPriority::currentNice(), callerNice);
    ASSERT_FALSE(workerNices.isEmpty()) << "no walk ran on a worker";
    for (int nice : workerNices)
        EXPECT_GE(nice, ThreadPriority::engineNice()) << "a worker walked at the nice value " << nice;
}

TEST(DirectorySizer, FolderOfOnlyFilesIsMeasuredBySplitAlone)
{
    TempHome home;
    qint64 logical = 0;
    for (int i = 0; i < 300; ++i) {
        home.file(QStringLiteral("flat/f%1").arg(i), i * 37);
        logical += i * 37;
    }
    const QString root = home.abs(QStringLiteral("flat"));
    const DirectoryMeasurement concurrent = DirectorySizer().measureConcurrently(root);
    EXPECT_EQ(concurrent.directoryCount, 1);
    EXPECT_EQ(concurrent.fileCount, 300);
    EXPECT_EQ(concurrent.logicalBytes, quint64(logical));
    expectSame(DirectorySizer().measure(root), concurrent);
}

TEST(DirectorySizer, MoreSubfoldersThanTheSplitTarget)
{
    TempHome home;
    const int folders = DirectorySizer::splitTarget() + 5;
    for (int i = 0; i < folders; ++i)
        home.file(QStringLiteral("wide/%1/nested/data").arg(i), 1000 + i);
    const QString root = home.abs(QStringLiteral("wide"));
    const DirectoryMeasurement concurrent = DirectorySizer().measureConcurrently(root);
    EXPECT_EQ(concurrent.directoryCount, 1 + 2 * folders);
    EXPECT_EQ(concurrent.fileCount, folders);
    expectSame(DirectorySizer().measure(root), concurrent);
}

// A mount point at the first level (met by the split) and one deep inside a unit (met by a walk).
TEST(DirectorySizer, MountPointsAreListedOnceAndNotEntered)
{
    TempHome home;
    home.file(QStringLiteral("tree/kept"), 4096);
    home.file(QStringLiteral("tree/a/b/c/kept"), 4096);
    TmpfsMount shallow(home.abs(QStringLiteral("tree/mnt")));
    if (!shallow.ok())
        GTEST_SKIP() << shallow.reason().toStdString();
    TmpfsMount deep(home.abs(QStringLiteral("tree/a/b/c/mnt")));
    ASSERT_TRUE(deep.ok()) << deep.reason().toStdString();
    home.file(QStringLiteral("tree/mnt/hidden"), 100000);
    home.file(QStringLiteral("tree/a/b/c/mnt/sub/hidden"), 100000);
    const QString root = home.abs(QStringLiteral("tree"));
    const DirectorySizer sizer;

    for (const auto& m : {sizer.measure(root), sizer.measureConcurrently(root)}) {
        EXPECT_EQ(sorted(m).otherVolumePaths, QStringList({deep.path(), shallow.path()}));
        EXPECT_EQ(m.fileCount, 2);
        EXPECT_EQ(m.directoryCount, 4);
        EXPECT_TRUE(m.unreadablePaths.isEmpty());
    }
    // Measured from the mount point itself, its own volume is the one measured.
    EXPECT_EQ(sizer.measureConcurrently(deep.path()).fileCount, 1);
}

// A folder bind-mounted below itself stays on the same device: met again, it is counted as one
// entry and not entered, at the split's level and deep inside a walk.
TEST(DirectorySizer, BindMountLoopIsNotEnteredAgain)
{
    TempHome home;
    home.file(QStringLiteral("tree/f1"), 100);
    home.file(QStringLiteral("tree/a/b/f2"), 100);
    home.dir(QStringLiteral("tree/loop"));
    home.dir(QStringLiteral("tree/a/b/loop"));
    struct BindMount {
        QByteArray target;
        bool ok;
        BindMount(const QString& source, const QString& where)
            : target(QFile::encodeName(where)),
              ok(::mount(QFile::encodeName(source).constData(), target.constData(), nullptr, MS_BIND, nullptr) == 0)
        {
        }
        ~BindMount()
        {
            if (ok)
                ::umount2(target.constData(), MNT_DETACH);
        }
    };
    const BindMount top(home.abs(QStringLiteral("tree")), home.abs(QStringLiteral("tree/loop")));
    if (!top.ok)
        GTEST_SKIP() << "this machine refuses a bind mount";
    const BindMount deep(home.abs(QStringLiteral("tree/a")), home.abs(QStringLiteral("tree/a/b/loop")));
    ASSERT_TRUE(deep.ok);

    const QString root = home.abs(QStringLiteral("tree"));
    const DirectorySizer sizer;
    const DirectoryMeasurement serial = sizer.measure(root);
    EXPECT_EQ(serial.directoryCount, 3);
    EXPECT_EQ(serial.fileCount, 4);
    EXPECT_TRUE(serial.isComplete());
    expectSame(serial, sizer.measureConcurrently(root));
}

TEST(DirectorySizer, SymbolicLinkToLargeFolderCountsAsOneSmallFile)
{
    TempHome home;
    home.file(QStringLiteral("big/blob"), 1 << 20);
    const QString target = home.abs(QStringLiteral("big"));
    home.symlink(target, QStringLiteral("tree/link"));
    const DirectorySizer sizer;
    for (const auto& m : {sizer.measure(home.abs(QStringLiteral("tree"))),
                          sizer.measureConcurrently(home.abs(QStringLiteral("tree")))}) {
        EXPECT_EQ(m.fileCount, 1);
        EXPECT_EQ(m.directoryCount, 1);
        EXPECT_EQ(m.logicalBytes, quint64(QFile::encodeName(target).size()));
        EXPECT_LT(m.allocatedBytes, 1u << 16);
    }
    // A root that is itself a link is the link, never followed.
    const DirectoryMeasurement linkRoot = sizer.measureConcurrently(home.abs(QStringLiteral("tree/link")));
    EXPECT_EQ(linkRoot.fileCount, 1);
    EXPECT_EQ(linkRoot.directoryCount, 0);
    EXPECT_EQ(linkRoot.logicalBytes, quint64(QFile::encodeName(target).size()));
}

TEST(DirectorySizer, HardLinksCountOnceUnderATrackerAndAcrossWalks)
{
    TempHome home;
    home.file(QStringLiteral("tree/one/data"), 50000);
    home.hardlink(QStringLiteral("tree/one/data"), QStringLiteral("tree/two/data"));
    home.file(QStringLiteral("other/x"), 10);
    home.hardlink(QStringLiteral("tree/one/data"), QStringLiteral("other/data"));
    const QString root = home.abs(QStringLiteral("tree"));
    const quint64 bytes = allocated(home.abs(QStringLiteral("tree/one/data")));
    ASSERT_GT(bytes, 0u);
    const DirectorySizer sizer;

    for (bool concurrent : {false, true}) {
        SCOPED_TRACE(concurrent ? "concurrent" : "serial");
        auto measure = [&](const QString& path, HardlinkTracker* tracker) {
            return concurrent ? sizer.measureConcurrently(path, tracker) : sizer.measure(path, tracker);
        };
        HardlinkTracker tracker;
        const DirectoryMeasurement tracked = measure(root, &tracker);
        EXPECT_EQ(tracked.fileCount, 1);
        EXPECT_EQ(tracked.deduplicatedBytes, bytes);
        // A second walk under the same tracker finds the file already claimed.
        const DirectoryMeasurement again = measure(home.abs(QStringLiteral("other")), &tracker);
        EXPECT_EQ(again.fileCount, 1);
        EXPECT_EQ(again.deduplicatedBytes, bytes);

        const DirectoryMeasurement untracked = measure(root, nullptr);
        EXPECT_EQ(untracked.fileCount, 2);
        EXPECT_EQ(untracked.deduplicatedBytes, 0u);
        EXPECT_EQ(untracked.allocatedBytes, tracked.allocatedBytes + bytes);
    }
}

TEST(DirectorySizer, ModificationDatesAreWholeSeconds)
{
    TempHome home;
    home.file(QStringLiteral("tree/old"), 10);
    home.file(QStringLiteral("tree/sub/new"), 10);
    home.touch(QStringLiteral("tree/old"), QDateTime::fromMSecsSinceEpoch(1'600'000'000'250LL, Qt::UTC));
    home.touch(QStringLiteral("tree/sub/new"), QDateTime::fromMSecsSinceEpoch(1'700'000'000'999LL, Qt::UTC));
    // The folders' own times never count.
    home.touch(QStringLiteral("tree/sub"), QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL, Qt::UTC));
    const DirectorySizer sizer;
    for (const auto& m : {sizer.measure(home.abs(QStringLiteral("tree"))),
                          sizer.measureConcurrently(home.abs(QStringLiteral("tree")))}) {
        ASSERT_TRUE(m.newestModified && m.oldestModified);
        EXPECT_EQ(*m.newestModified, QDateTime::fromSecsSinceEpoch(1'700'000'000LL, Qt::UTC));
        EXPECT_EQ(*m.oldestModified, QDateTime::fromSecsSinceEpoch(1'600'000'000LL, Qt::UTC));
    }
    EXPECT_FALSE(sizer.measure(home.dir(QStringLiteral("empty"))).newestModified.has_value());
}

TEST(DirectorySizer, FolderSwappedForALinkDuringTheWalkIsNotFollowedOutOfTheTree)
{
    // A chain deeper than the walks keep open, with a wide folder at its bottom. While that folder
    // is being listed, a folder near the top is replaced by a link to a copy of the chain outside
    // the tree whose bottom holds a large file: what is opened after that must stay inside. The
    // walk goes on below through the descriptors it holds (the directories it entered before the
    // swap), never through the link, and climbs back to the top checking each directory it
    // reopens, so a sibling near the top is still found where it was.
    for (bool concurrent : {false, true}) {
        SCOPED_TRACE(concurrent ? "concurrent" : "serial");
        TempHome home;
        QString chain;
        for (int level = 0; level < 40; ++level)
            chain += QStringLiteral("/d%1").arg(level);
        const QString wide = QStringLiteral("tree") + chain + QStringLiteral("/wide");
        for (int i = 0; i < 1100; ++i)
            home.file(QStringLiteral("%1/f%2").arg(wide).arg(i));
        home.file(wide + QStringLiteral("/sub/inside"), 10);
        home.file(QStringLiteral("tree/d0/sibling/near-the-top"), 10);
        // "tree/d0/d1" becomes the link: below it the copy holds d2 and on.
        home.file(QStringLiteral("outside/") + chain.section(u'/', 3) + QStringLiteral("/wide/sub/escaped"), 5'000'000);
        const QString swapped = home.abs(QStringLiteral("tree/d0/d1"));
        const QString wideAbs = home.abs(wide);
        std::atomic<bool> done{false};
        const CancellationTest swapWhileListing = [&] {
            if (!done && openDescriptors().contains(wideAbs)) {
                done = true;
                EXPECT_EQ(::rename(QFile::encodeName(swapped).constData(),
                                   QFile::encodeName(home.abs(QStringLiteral("moved-away"))).constData()),
                          0);
                EXPECT_EQ(::symlink(QFile::encodeName(home.abs(QStringLiteral("outside"))).constData(),
                                    QFile::encodeName(swapped).constData()),
                          0);
            }
            return false;
        };
        const qsizetype descriptorsBefore = openDescriptors().size();
        const QString root = home.abs(QStringLiteral("tree"));
        const DirectoryMeasurement m = concurrent
            ? DirectorySizer().measureConcurrently(root, nullptr, swapWhileListing)
            : DirectorySizer().measure(root, nullptr, swapWhileListing);
        ASSERT_TRUE(done.load()) << "the swap never happened";
        EXPECT_LT(m.logicalBytes, 5'000'000u);
        EXPECT_EQ(m.fileCount, 1102); // the wide folder, its "sub/inside", and the sibling
        EXPECT_TRUE(m.unreadablePaths.isEmpty()) << m.unreadablePaths.join(u' ').toStdString();
        EXPECT_EQ(openDescriptors().size(), descriptorsBefore);
    }
}

TEST(DirectorySizer, TheWalksSlotsAreAllowedBeforeAnythingStartsThePool)
{
    // Nothing has measured yet in this process; whatever starts oneTBB's pool first (a task group
    // of any kind), the pool may already grow by the walks' slots. Allowed only on the walks'
    // first use, the walks' arena was capped at the processors whenever another task group had
    // started the pool at the same moment, and oneTBB warned on standard error.
    EXPECT_GE(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
              size_t(DirectorySizer::walksInFlight()));
    TaskGroup group;
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i)
        group.run([&] { ++ran; });
    group.wait();
    TempHome home;
    buildMixedTree(home, QStringLiteral("tree"));
    const DirectoryMeasurement concurrent = DirectorySizer().measureConcurrently(home.abs(QStringLiteral("tree")));
    const DirectoryMeasurement serial = DirectorySizer().measure(home.abs(QStringLiteral("tree")));
    EXPECT_EQ(concurrent.allocatedBytes, serial.allocatedBytes);
    EXPECT_EQ(concurrent.fileCount, serial.fileCount);
    EXPECT_EQ(ran.load(), 4);
}

TEST(DirectorySizer, StopBeforeTheStartGivesTheEmptyMeasurement)
{
    TempHome home;
    buildMixedTree(home, QStringLiteral("tree"));
    const CancellationTest stop = [] { return true; };
    const DirectorySizer sizer;
    HardlinkTracker tracker;
    EXPECT_EQ(sizer.measure(home.abs(QStringLiteral("tree")), &tracker, stop), DirectoryMeasurement());
    EXPECT_EQ(sizer.measureConcurrently(home.abs(QStringLiteral("tree")), &tracker, stop), DirectoryMeasurement());
    EXPECT_EQ(tracker.count(), 0);
}

TEST(DirectorySizer, TestIsAskedAtEvery1024thEntryAndAStopKeepsWhatWasCounted)
{
    TempHome home;
    for (int i = 0; i < 3000; ++i)
        home.file(QStringLiteral("flat/f%1").arg(i));
    const QString root = home.abs(QStringLiteral("flat"));
    std::atomic<int> calls{0};
    const DirectoryMeasurement full = DirectorySizer().measure(root, nullptr, [&] { return ++calls > 1000; });
    // Before the walk, then before entries 1,024 and 2,048 (the root is entry 1).
    EXPECT_EQ(calls.load(), 3);
    EXPECT_EQ(full.fileCount, 3000);

    calls = 0;
    const DirectoryMeasurement stopped = DirectorySizer().measure(root, nullptr, [&] { return ++calls > 2; });
    EXPECT_EQ(stopped.fileCount, 2046);
    EXPECT_EQ(stopped.directoryCount, 1);
}

TEST(DirectorySizer, StopDuringConcurrentWalksReturnsPartialFigure)
{
    TempHome home;
    buildMixedTree(home, QStringLiteral("tree"));
    std::atomic<int> calls{0};
    const DirectoryMeasurement partial =
        DirectorySizer().measureConcurrently(home.abs(QStringLiteral("tree")), nullptr, [&] { return ++calls > 40; });
    const DirectoryMeasurement full = DirectorySizer().measureConcurrently(home.abs(QStringLiteral("tree")));
    EXPECT_LT(partial.fileCount, full.fileCount);
    EXPECT_GE(partial.directoryCount, 1);
}

TEST(DirectorySizer, MissingPathIsListedAsUnreadable)
{
    TempHome home;
    const QString missing = home.abs(QStringLiteral("nothing-here"));
    const DirectorySizer sizer;
    for (const auto& m : {sizer.measure(missing), sizer.measureConcurrently(missing)}) {
        DirectoryMeasurement expected;
        expected.unreadablePaths = {missing};
        EXPECT_EQ(m, expected);
        EXPECT_FALSE(m.isComplete());
    }
    DirectoryMeasurement empty;
    empty.unreadablePaths = {QString()};
    EXPECT_EQ(sizer.measure(QString()), empty);
}

TEST(DirectorySizer, RootThatIsAFileIsOneFile)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("data"), 12345);
    for (const auto& m : {DirectorySizer().measure(file), DirectorySizer().measureConcurrently(file)}) {
        EXPECT_EQ(m.fileCount, 1);
        EXPECT_EQ(m.directoryCount, 0);
        EXPECT_EQ(m.logicalBytes, 12345u);
        EXPECT_EQ(m.allocatedBytes, allocated(file));
    }
}

TEST(DirectorySizer, MeasurePathsSharesTheTrackerAndKeysByPath)
{
    TempHome home;
    home.file(QStringLiteral("a/data"), 40000);
    home.hardlink(QStringLiteral("a/data"), QStringLiteral("b/data"));
    home.file(QStringLiteral("b/own"), 100);
    const QString a = home.abs(QStringLiteral("a"));
    const QString b = home.abs(QStringLiteral("b"));
    const quint64 bytes = allocated(home.abs(QStringLiteral("a/data")));
    HardlinkTracker tracker;
    const auto results = DirectorySizer().measurePaths({a, b}, tracker);
    ASSERT_EQ(results.size(), 2);
    // The shared file is counted by exactly one of the two walks.
    EXPECT_EQ(results[a].fileCount + results[b].fileCount, 2);
    EXPECT_EQ(results[a].deduplicatedBytes + results[b].deduplicatedBytes, bytes);

    HardlinkTracker second;
    const auto twice = DirectorySizer().measurePaths({a, a}, second);
    ASSERT_EQ(twice.size(), 1);
    // Whichever walk finished last is kept: it either counted the file or found it claimed.
    EXPECT_EQ(twice[a].fileCount == 1 ? 0u : bytes, twice[a].deduplicatedBytes);
}

// The unreadable-folder case needs a process without root's power to read anything: the test
// program runs itself again as an unprivileged user with this helper selected, and the helper
// writes its measurements into a file the parent reads.
const char* const kHelperRoot = "PLENWICK_SIZER_HELPER_ROOT";
const char* const kHelperOut = "PLENWICK_SIZER_HELPER_OUT";

void writeMeasurement(QTextStream& out, const char* name, const DirectoryMeasurement& m)
{
    out << name << ' ' << m.allocatedBytes << ' ' << m.fileCount << ' ' << m.directoryCount << '\n';
    for (const QString& p : m.unreadablePaths)
        out << "unreadable " << p << '\n';
    for (const QString& p : m.otherVolumePaths)
        out << "other " << p << '\n';
}

TEST(DirectorySizerHelper, DISABLED_MeasureForParent)
{
    const char* root = std::getenv(kHelperRoot);
    const char* outPath = std::getenv(kHelperOut);
    if (!root || !outPath)
        GTEST_SKIP() << "runs only as the unprivileged helper of UnreadableFolderIsCountedAndListed";
    QFile file(QFile::decodeName(outPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&file);
    const DirectorySizer sizer;
    writeMeasurement(out, "serial", sizer.measure(QFile::decodeName(root)));
    writeMeasurement(out, "concurrent", sizer.measureConcurrently(QFile::decodeName(root)));
    const QString lockedRoot = QFile::decodeName(root) + QStringLiteral("/locked");
    writeMeasurement(out, "locked-serial", sizer.measure(lockedRoot));
    writeMeasurement(out, "locked-concurrent", sizer.measureConcurrently(lockedRoot));
}

TEST(DirectorySizer, UnreadableFolderIsCountedAndListed)
{
    TempHome home;
    home.file(QStringLiteral("tree/ok/data"), 3000);
    home.file(QStringLiteral("tree/deep/x/y/locked/secret"), 90000);
    home.file(QStringLiteral("tree/locked/secret"), 90000);
    home.chmod(QStringLiteral("tree/locked"), 0);
    home.chmod(QStringLiteral("tree/deep/x/y/locked"), 0);
    testkit::openUpFolders(home.path());
    const QString outFile = home.write(QStringLiteral("result.txt"), {});
    ::chmod(QFile::encodeName(outFile).constData(), 0666);

    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string rootVar =
        std::string(kHelperRoot) + "=" + QFile::encodeName(home.abs(QStringLiteral("tree"))).toStdString();
    const std::string outVar = std::string(kHelperOut) + "=" + QFile::encodeName(outFile).toStdString();
    const std::string filter = "--gtest_filter=DirectorySizerHelper.DISABLED_MeasureForParent";
    std::vector<char*> argv{self, const_cast<char*>(filter.c_str()),
                            const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    std::vector<char*> envp{const_cast<char*>(rootVar.c_str()), const_cast<char*>(outVar.c_str()), nullptr};
    const int exit = testkit::runUnprivileged([&] {
        ::execve(self, argv.data(), envp.data());
        return 126;
    });
    if (exit == 125 || exit == 126)
        GTEST_SKIP() << "this machine cannot run the test program as an unprivileged user";
    ASSERT_EQ(exit, 0);

    QFile file(outFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QString locked = home.abs(QStringLiteral("tree/locked"));
    const QString deepLocked = home.abs(QStringLiteral("tree/deep/x/y/locked"));
    QStringList serial;
    QStringList concurrent;
    QStringList lockedSerial;
    QStringList lockedConcurrent;
    QStringList* current = nullptr;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("serial ")))
            current = &serial;
        else if (line.startsWith(QLatin1String("concurrent ")))
            current = &concurrent;
        else if (line.startsWith(QLatin1String("locked-serial ")))
            current = &lockedSerial;
        else if (line.startsWith(QLatin1String("locked-concurrent ")))
            current = &lockedConcurrent;
        if (current)
            current->append(line);
    }
    ASSERT_FALSE(serial.isEmpty());
    ASSERT_FALSE(concurrent.isEmpty());
    // Same figures and the same places, in any order.
    EXPECT_EQ(serial.first().section(u' ', 1), concurrent.first().section(u' ', 1));
    QStringList serialPlaces = serial.mid(1);
    QStringList concurrentPlaces = concurrent.mid(1);
    serialPlaces.sort();
    concurrentPlaces.sort();
    EXPECT_EQ(serialPlaces, concurrentPlaces);
    EXPECT_EQ(serialPlaces,
              QStringList({QStringLiteral("unreadable ") + deepLocked, QStringLiteral("unreadable ") + locked}));
    // Both locked folders count as folders with their own blocks; nothing inside them counts.
    const QStringList figures = serial.first().split(u' ');
    EXPECT_EQ(figures.value(2), QStringLiteral("1"));
    EXPECT_EQ(figures.value(3), QStringLiteral("7"));

    // Measured as the root, the locked folder is one folder with its own blocks, listed.
    const QString lockedBlocks = QString::number(allocated(locked));
    for (const QStringList* lockedRoot : {&lockedSerial, &lockedConcurrent}) {
        EXPECT_EQ(lockedRoot->value(0).section(u' ', 1), lockedBlocks + QStringLiteral(" 0 1"));
        EXPECT_EQ(lockedRoot->mid(1), QStringList({QStringLiteral("unreadable ") + locked}));
    }
}

} // namespace
} // namespace plenwick
