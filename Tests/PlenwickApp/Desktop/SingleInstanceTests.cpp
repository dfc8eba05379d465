#include "Desktop/SingleInstance.h"

#include "Platform/InstanceLock.h"
#include "Support/PathCodec.h"
#include "Support/TestKit.h"
#include "Support/WidgetTestKit.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {
namespace {

class SingleInstanceTest : public testkit::WidgetTest {
protected:
    QString lockPath() const { return m_dir.filePath(QStringLiteral("instance.lock")); }
    QString socketPath() const { return m_dir.filePath(QStringLiteral("instance.socket")); }

    // The program's lock on this test's file.
    SingleInstance::Lock realLock() const
    {
        const QString path = lockPath();
        return {[path] { return InstanceLock::acquire(path); }, [] { InstanceLock::release(); }};
    }
    // What a second process sees: its own descriptor on the same file, refused while the first holds it.
    SingleInstance::Lock otherProcessLock() const
    {
        const QString path = lockPath();
        return {[path] {
                    const int fd = ::open(PathCodec::encode(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                    if (fd < 0)
                        return false;
                    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                    ::close(fd);
                    return taken;
                },
                [] {}};
    }
    void TearDown() override { InstanceLock::release(); }

    // Claims `first` with the program's lock and has a second start hand over to it; the count
    // of window requests it received is kept in `activations`.
    void handOver(SingleInstance& first, int& activations)
    {
        ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
        QObject::connect(&first, &SingleInstance::activationRequested, [&activations] { ++activations; });
        SingleInstance second(otherProcessLock(), socketPath());
        EXPECT_EQ(second.claim(), SingleInstance::Claim::handedOver);
        EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, 5000));
    }

    QTemporaryDir m_dir;
};

TEST_F(SingleInstanceTest, ASecondStartAsksTheFirstToOpenItsWindow)
{
    SingleInstance first(realLock(), socketPath());
    int activations = 0;
    handOver(first, activations);
    ASSERT_EQ(activations, 1);

    // Anything else on the socket does nothing.
    QLocalSocket stranger;
    stranger.connectToServer(socketPath());
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("delete everything\n");
    stranger.waitForBytesWritten(2000);
    QTest::qWait(50);
    EXPECT_EQ(activations, 1);

    // Released, the next start is the first again.
    first.release();
    SingleInstance next(otherProcessLock(), socketPath());
    EXPECT_EQ(next.claim(), SingleInstance::Claim::primary);
}

TEST_F(SingleInstanceTest, AStaleSocketOfACopyThatDiedIsReplaced)
{
    QFile stale(socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance first(realLock(), socketPath());
    int activations = 0;
    handOver(first, activations);
}

TEST_F(SingleInstanceTest, NoOneListeningMeansRunningAlone)
{
    SingleInstance second(otherProcessLock(), socketPath());
    const int fd = ::open(PathCodec::encode(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::unshared);
    ::close(fd);
}

// A socket in a folder another user owns or may write to may be theirs: a second start does
// not hand over to it (and so does not exit for them), it runs alone.
TEST_F(SingleInstanceTest, NoHandOverToASocketInAFolderOthersCanChange)
{
    SingleInstance first(realLock(), socketPath());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&activations] { ++activations; });
    const QByteArray folder = PathCodec::encode(m_dir.path());
    for (const auto& [owner, mode] : {std::pair<uid_t, mode_t>{65534, 0700}, std::pair<uid_t, mode_t>{0, 0777}}) {
        ASSERT_EQ(::chown(folder.constData(), owner, owner), 0);
        ASSERT_EQ(::chmod(folder.constData(), mode), 0);
        SingleInstance second(otherProcessLock(), socketPath());
        EXPECT_EQ(second.claim(), SingleInstance::Claim::unshared);
    }
    ASSERT_EQ(::chown(folder.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    QTest::qWait(50);
    EXPECT_EQ(activations, 0);
}

// The program's claim listens beside the fixed per-user lock, never in a runtime folder that
// another user could have put a socket of theirs in.
TEST_F(SingleInstanceTest, TheProgramsSocketLivesBesideTheFixedLockWhateverTheRuntimeFolder)
{
    testkit::VariableScope home("HOME", PathCodec::encode(m_dir.path()));
    testkit::VariableScope runtime("XDG_RUNTIME_DIR", PathCodec::encode(m_dir.filePath(QStringLiteral("run"))));
    const SingleInstance program;
    EXPECT_EQ(program.socketPath(),
              QFileInfo(InstanceLock::standardPath()).absolutePath() + QStringLiteral("/instance.socket"));
    EXPECT_TRUE(program.socketPath().startsWith(m_dir.path() + QStringLiteral("/.local/state/Plenwick/")));
}

} // namespace
} // namespace plenwick
