// Large files read while the walk goes on: read only once another of their size was met, only
// when the open-file test clears them and does not count this process's own reads, and given up
// to the comparison as soon as it asks, or stopped when it does not need them.

#include "DuplicateFixture.h"
#include "Support/HeldOpen.h"

#include "Discovery/EarlyDigests.h"
#include "Support/PathCodec.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenwick;
using namespace plenwick::testkit;

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QString sha256sum(const QString& path)
{
    return QString::fromLatin1(runProgram(QStringLiteral("sha256sum"), {path}).out.left(64));
}

struct stat statusOf(const QString& path)
{
    struct stat status {};
    ::lstat(PathCodec::encode(path).constData(), &status);
    return status;
}

// The process table's answers, optionally counting this process's reads as lsof does, and
// optionally held at the door until the test lets the asking go on.
class DoorProbe final : public OpenFileProbe {
public:
    explicit DoorProbe(bool countsOwn = false, bool shut = false) : m_countsOwn(countsOwn), m_shut(shut) {}

    bool countsOwnReads() const override { return m_countsOwn; }
    QList<bool> closed(const QStringList& paths, const CancellationTest& isCancelled) const override
    {
        std::unique_lock<std::mutex> locker(m_lock);
        m_asked.append(paths);
        m_changed.notify_all();
        m_changed.wait(locker, [this] { return !m_shut; });
        locker.unlock();
        if (onAsk)
            onAsk(paths);
        return OpenFileProbe::processTable()->closed(paths, isCancelled);
    }

    void open()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_shut = false;
        m_changed.notify_all();
    }
    // Waits until `path` has been asked about (at most 10 s).
    bool waitAsked(const QString& path) const
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_changed.wait_for(locker, std::chrono::seconds(10), [&] { return m_asked.contains(path); });
    }
    QStringList asked() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_asked;
    }

    std::function<void(const QStringList&)> onAsk;

private:
    const bool m_countsOwn;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    mutable QStringList m_asked;
    bool m_shut;
};

} // namespace

TEST(EarlyDigests, ALargeFileIsReadOnceAnotherOfItsSizeIsMetAndOnlyWhenNobodyHoldsIt)
{
    DuplicateFixture f;
    const QByteArray content = randomBytes(20000, 1);
    const QString a = f.write(QStringLiteral("a"), content);
    const QString b = f.write(QStringLiteral("b"), content);
    const QString held = f.write(QStringLiteral("held"), randomBytes(20000, 2));
    const QString alone = f.write(QStringLiteral("alone"), randomBytes(30000, 3));
    const QString small = f.write(QStringLiteral("small"), randomBytes(500, 4));
    const QString smallTwin = f.write(QStringLiteral("smallTwin"), randomBytes(500, 5));
    HeldOpen holder(held, HeldOpen::How::descriptor);
    ASSERT_TRUE(holder.ok());

    const auto probe = std::make_shared<DoorProbe>();
    EarlyDigests early(probe, neverCancelled(), 1000, 2);
    for (const QString& path : {a, alone, small, held, b, smallTwin})
        early.found(path, statusOf(path));
    // Once asked about, a file is being read: the comparison waits for what it gives.
    for (const QString& path : {a, held, b})
        ASSERT_TRUE(probe->waitAsked(path)) << path.toStdString();

    const std::optional<EarlyDigests::Early> first = early.take(DuplicateFixture::record(a));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->digest, sha256sum(a));
    EXPECT_EQ(first->status.st_ino, statusOf(a).st_ino);
    EXPECT_EQ(early.take(DuplicateFixture::record(b)).value_or(EarlyDigests::Early{}).digest, sha256sum(b));
    // Held open by another process: asked about, never read.
    EXPECT_FALSE(early.take(DuplicateFixture::record(held)));
    EXPECT_TRUE(probe->asked().contains(held));
    // Alone of its size, or below the size worth reading early: never read, never asked about.
    EXPECT_FALSE(early.take(DuplicateFixture::record(alone)));
    EXPECT_FALSE(early.holds(DuplicateFixture::record(small)));
    for (const QString& path : {alone, small, smallTwin})
        EXPECT_FALSE(probe->asked().contains(path)) << path.toStdString();
    // A record of another file at that path (replaced since) gets nothing.
    DuplicateFile other = DuplicateFixture::record(a);
    other.identity.inode += 1;
    EXPECT_FALSE(early.holds(other));
    EXPECT_FALSE(early.take(other));
}

TEST(EarlyDigests, NothingIsReadEarlyWhereTheTestCountsThisProcessReading)
{
    DuplicateFixture f;
    const QString a = f.write(QStringLiteral("a"), randomBytes(5000, 1));
    const QString b = f.write(QStringLiteral("b"), randomBytes(5000, 1));
    const auto probe = std::make_shared<DoorProbe>(true);
    EarlyDigests early(probe, neverCancelled(), 1000, 2);
    early.found(a, statusOf(a));
    early.found(b, statusOf(b));
    EXPECT_FALSE(early.holds(DuplicateFixture::record(a)));
    EXPECT_FALSE(early.take(DuplicateFixture::record(b)));
    EXPECT_TRUE(probe->asked().isEmpty());
    EXPECT_FALSE(OpenFileProbe::processTable()->countsOwnReads());
    EXPECT_TRUE(OpenFileProbe::lsof()->countsOwnReads());
}

TEST(EarlyDigests, TheComparisonTakesOverWhatHasNotStartedAndStopsWhatItDoesNotNeed)
{
    DuplicateFixture f;
    const QByteArray content = randomBytes(5000, 1);
    const QString a = f.write(QStringLiteral("a"), content);
    const QString b = f.write(QStringLiteral("b"), content);
    const QString c = f.write(QStringLiteral("c"), content);
    // One reading at a time, held at the open-file test.
    const auto probe = std::make_shared<DoorProbe>(false, true);
    EarlyDigests early(probe, neverCancelled(), 1000, 1);
    for (const QString& path : {a, b, c})
        early.found(path, statusOf(path));
    ASSERT_TRUE(probe->waitAsked(a));
    // b and c wait their turn: the comparison reads them itself, at once.
    EXPECT_FALSE(early.take(DuplicateFixture::record(b)));
    EXPECT_FALSE(early.holds(DuplicateFixture::record(b)));
    early.drop(DuplicateFixture::record(c));
    EXPECT_FALSE(early.holds(DuplicateFixture::record(c)));
    // a's reading is under way: dropped, it stops without a digest.
    early.drop(DuplicateFixture::record(a));
    probe->open();
    EXPECT_FALSE(early.take(DuplicateFixture::record(a)));
    EXPECT_EQ(probe->asked(), QStringList{a});
}

TEST(EarlyDigests, ACancelledComparisonStopsTheReadings)
{
    DuplicateFixture f;
    const QByteArray content = randomBytes(5000, 1);
    const QString a = f.write(QStringLiteral("a"), content);
    const QString b = f.write(QStringLiteral("b"), content);
    std::atomic<bool> cancelled = false;
    const auto probe = std::make_shared<DoorProbe>(false, true);
    EarlyDigests early(
        probe, [&cancelled] { return cancelled.load(); }, 1000, 2);
    early.found(a, statusOf(a));
    early.found(b, statusOf(b));
    ASSERT_TRUE(probe->waitAsked(a));
    ASSERT_TRUE(probe->waitAsked(b));
    cancelled = true;
    probe->open();
    EXPECT_FALSE(early.take(DuplicateFixture::record(a)));
    EXPECT_FALSE(early.take(DuplicateFixture::record(b)));
}

// The comparison keeps a digest read early only for the file as it was read: one written to
// after its early reading is read again, so the groups follow what it holds now.
TEST(DuplicateComparison, AFileWrittenAfterItsEarlyReadingIsReadAgain)
{
    DuplicateFixture f;
    const qsizetype size = 64 * 1024;
    const QByteArray content = randomBytes(size, 1);
    QByteArray other = content; // same ends, another middle
    other[size / 2] = char(other[size / 2] ^ 1);
    const QString a = f.write(QStringLiteral("r/a.bin"), content);
    const QString b = f.write(QStringLiteral("r/b.bin"), content);
    const QString c = f.write(QStringLiteral("r/c.bin"), other);

    const auto probe = std::make_shared<DoorProbe>();
    std::atomic<bool> rewritten = false;
    probe->onAsk = [&](const QStringList& paths) {
        // The comparison's own test of the whole bucket, after the walk. By then a's early
        // reading has been asked for (waited for here, with one reading thread on a small
        // machine) and soon after opens the file under a shared lock, which the exclusive lock
        // below waits out.
        if (paths.size() < 3 || rewritten)
            return;
        ASSERT_TRUE(probe->waitAsked(a));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int fd = ::open(PathCodec::encode(a).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        ASSERT_EQ(::pwrite(fd, other.constData(), size_t(size), 0), ssize_t(size));
        ::close(fd);
        rewritten = true;
    };
    f.scanner.openFiles = probe;
    f.scanner.earlyDigestAtLeast = 1000;
    const DuplicateReport report = f.scan(f.abs(QStringLiteral("r")));
    ASSERT_TRUE(rewritten);
    ASSERT_EQ(report.groups.size(), 1);
    EXPECT_EQ(pathsOf(report.groups.first()), (QStringList{a, c}));
    EXPECT_EQ(report.groups.first().hash, sha256sum(c));
    EXPECT_TRUE(report.skipped.isEmpty());
}
