// The wait for a file's lock ends: someone who keeps the lock (here a thread with an opening of
// its own, which flock treats as another process) is waited for as long as the bound, and not at
// all once the waiting thread is told to stop; a lock let go meanwhile is taken.
#include "Platform/LockedFile.h"

#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace plenwick {
namespace {

using namespace std::chrono_literals;
using testkit::s;

// An exclusive lock on `path` through an opening of its own, kept until let go.
class Holder {
public:
    explicit Holder(const QString& path)
        : m_fd(::open(PathCodec::encode(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~Holder() { letGo(); }
    void letGo()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(LockedFile, ALockKeptBySomeoneElseIsWaitedForOnlyAsLongAsTheBound)
{
    testkit::TempHome home;
    const LockedFile file(home.abs(s("preferences.json")));
    Holder holder(file.lockPath());

    const auto start = std::chrono::steady_clock::now();
    const LockedFile::Lock lock = file.lock(300ms);
    const double waited = secondsSince(start);
    EXPECT_FALSE(lock.ok());
    EXPECT_EQ(lock.error(), EWOULDBLOCK);
    EXPECT_TRUE(lock.isBusy());
    EXPECT_GE(waited, 0.3);
    EXPECT_LT(waited, 3.0);

    // Let go during the wait: taken then, long before the bound.
    std::thread later([&] {
        std::this_thread::sleep_for(100ms);
        holder.letGo();
    });
    const auto again = std::chrono::steady_clock::now();
    const LockedFile::Lock taken = file.lock(20s);
    later.join();
    EXPECT_TRUE(taken.ok());
    EXPECT_LT(secondsSince(again), 10.0);
}

TEST(LockedFile, AWaitEndsOnceItsThreadIsToldToStop)
{
    testkit::TempHome home;
    const LockedFile file(home.abs(s("history.json")));
    Holder holder(file.lockPath());
    std::atomic<bool> stop = false;
    std::thread quit([&] {
        std::this_thread::sleep_for(100ms);
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    std::optional<LockedFile::Lock> lock;
    {
        const LockedFile::EndWaitsWhen waits([&] { return stop.load(); });
        lock.emplace(file.lock(60s));
    }
    quit.join();
    EXPECT_FALSE(lock->ok());
    EXPECT_EQ(lock->error(), ECANCELED);
    EXPECT_LT(secondsSince(start), 10.0);

    // Outside the scope the thread waits again.
    const LockedFile::Lock bounded = file.lock(50ms);
    EXPECT_EQ(bounded.error(), EWOULDBLOCK);
}

// A writer of ours holds the lock while it reads and rewrites the whole file, so the wait for it
// grows with the file: the least wait for a missing file (or anything but a plain one), and a
// millisecond more for every bytesPerMillisecond of one, up to the largest file its store reads.
TEST(LockedFile, TheWaitForAWriterGrowsWithTheFile)
{
    testkit::TempHome home;
    const qint64 limit = qint64(4) << 20;
    const qint64 size = 8 * LockedFile::bytesPerMillisecond + 5;
    home.write(s("large.json"), QByteArray(size, ' '));
    home.dir(s("folder.json"));
    EXPECT_EQ(LockedFile(home.abs(s("missing.json"))).writerWait(limit), LockedFile::lockWait);
    EXPECT_EQ(LockedFile(home.abs(s("folder.json"))).writerWait(limit), LockedFile::lockWait);
    EXPECT_EQ(LockedFile(home.abs(s("large.json"))).writerWait(limit), LockedFile::lockWait + 8ms);
    // A settings file at its largest is waited for a few seconds more than the least.
    EXPECT_LE(LockedFile::lockWait + std::chrono::milliseconds(limit / LockedFile::bytesPerMillisecond), 10s);
}

// Whatever stands at the path, the wait is no longer than a writer of the largest file its store
// reads takes; and a file past that size, which would be refused unread after the wait, is
// refused before it, whoever keeps the lock. A sparse file of 10 GB made the settings' writer
// wait 87 minutes, one of a terabyte (or a history of one) days.
TEST(LockedFile, AFilePastItsStoresLimitIsRefusedBeforeAnyWait)
{
    struct Case {
        const char* store;
        qint64 limit;
        qint64 size;
    };
    const Case cases[] = {
        {"settings of 10 GB", qint64(4) << 20, qint64(10) << 30},
        {"settings of a terabyte", qint64(4) << 20, qint64(1) << 40},
        {"a history of a terabyte", qint64(1) << 30, qint64(1) << 40},
        {"a history one byte past its limit", qint64(1) << 30, (qint64(1) << 30) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        testkit::TempHome home;
        const QString path = home.write(s("store.json"), "{}");
        ASSERT_EQ(::truncate(PathCodec::encode(path).constData(), off_t(c.size)), 0) << "no sparse files here";
        const LockedFile file(path);
        const auto bound = LockedFile::lockWait + std::chrono::milliseconds(c.limit / LockedFile::bytesPerMillisecond);
        EXPECT_EQ(file.writerWait(c.limit), bound);

        // Someone keeps the lock for three seconds (or until the writer has its answer): the
        // writer does not sit them out.
        Holder holder(file.lockPath());
        std::atomic<bool> answered = false;
        std::thread later([&] {
            const auto held = std::chrono::steady_clock::now();
            while (!answered && std::chrono::steady_clock::now() - held < 3s)
                std::this_thread::sleep_for(10ms);
            holder.letGo();
        });
        const auto start = std::chrono::steady_clock::now();
        const LockedFile::Lock lock = file.lock(c.limit);
        const double waited = secondsSince(start);
        answered = true;
        later.join();
        EXPECT_FALSE(lock.ok());
        EXPECT_EQ(lock.error(), EFBIG);
        EXPECT_FALSE(lock.isBusy());
        EXPECT_LT(waited, 1.0);
    }
    // At its limit a file is the store's: its lock is taken.
    testkit::TempHome home;
    const QString path = home.write(s("store.json"), "{}");
    ASSERT_EQ(::truncate(PathCodec::encode(path).constData(), off_t(4) << 20), 0);
    EXPECT_TRUE(LockedFile(path).lock(qint64(4) << 20).ok());
}

} // namespace
} // namespace plenwick
