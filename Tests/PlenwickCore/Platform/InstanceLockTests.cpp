#include "Platform/InstanceLock.h"

#include "Support/TestKit.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace plenwick {

class InstanceLockTest : public ::testing::Test {
protected:
    void TearDown() override { InstanceLock::release(); }
    testkit::TempHome home;
};

TEST_F(InstanceLockTest, LivesInTheRuntimeFolderElseBesideThePreferences)
{
    {
        testkit::VariableScope runtime("XDG_RUNTIME_DIR", "/run/user/7/");
        EXPECT_EQ(InstanceLock::standardPath(), QStringLiteral("/run/user/7/Plenwick/instance.lock"));
    }
    testkit::VariableScope runtime("XDG_RUNTIME_DIR", "relative/run");
    testkit::VariableScope config("XDG_CONFIG_HOME", home.abs(QStringLiteral("conf")).toUtf8());
    EXPECT_EQ(InstanceLock::standardPath(), home.abs(QStringLiteral("conf/Plenwick/instance.lock")));
}

TEST_F(InstanceLockTest, OneHolderPerProcessAndAcquiringAgainSharesIt)
{
    const QString path = home.abs(QStringLiteral("run/Plenwick/instance.lock"));
    EXPECT_FALSE(InstanceLock::isHeld());
    EXPECT_TRUE(InstanceLock::acquire(path));
    EXPECT_TRUE(InstanceLock::acquire(path));
    EXPECT_TRUE(InstanceLock::isHeld());
    InstanceLock::release();
    EXPECT_FALSE(InstanceLock::isHeld());
    InstanceLock::release(); // harmless
}

TEST_F(InstanceLockTest, AnotherProcessHoldingItKeepsUsOutUntilItLetsGo)
{
    const QString path = home.abs(QStringLiteral("run/Plenwick/instance.lock"));
    home.dir(QStringLiteral("run/Plenwick"));
    QProcess holder;
    // One process holds the descriptor, so killing it lets go of the lock.
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("exec 9>>\"$0\" && flock -n 9 && echo held && exec sleep 30"), path});
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    EXPECT_FALSE(InstanceLock::acquire(path));
    EXPECT_FALSE(InstanceLock::isHeld());
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(InstanceLock::acquire(path));
}

TEST_F(InstanceLockTest, ALinkOrFolderInTheLockFilesPlaceIsRefused)
{
    home.dir(QStringLiteral("a/Plenwick/instance.lock"));
    EXPECT_FALSE(InstanceLock::acquire(home.abs(QStringLiteral("a/Plenwick/instance.lock"))));
    home.file(QStringLiteral("target"));
    home.dir(QStringLiteral("b/Plenwick"));
    home.symlink(home.abs(QStringLiteral("target")), QStringLiteral("b/Plenwick/instance.lock"));
    EXPECT_FALSE(InstanceLock::acquire(home.abs(QStringLiteral("b/Plenwick/instance.lock"))));
    EXPECT_FALSE(InstanceLock::isHeld());
}

} // namespace plenwick
