#include "Platform/InstanceLock.h"

#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {
namespace {

using testkit::s;

constexpr uid_t kOtherUser = 65534;

// Another copy of the program: the test driver taking the instance lock in an environment of
// its own, holding it until it is let go.
class Copy {
public:
    // `runtime`: XDG_RUNTIME_DIR as given; none leaves it unset.
    Copy(const QString& home, const std::optional<QString>& runtime)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(s("HOME"), home);
        environment.remove(s("XDG_RUNTIME_DIR"));
        if (runtime)
            environment.insert(s("XDG_RUNTIME_DIR"), *runtime);
        // XDG_CONFIG_HOME moved elsewhere too: it must not decide anything either.
        environment.insert(s("XDG_CONFIG_HOME"), home + s("/elsewhere"));
        m_process.setProcessEnvironment(environment);
        m_process.start(testkit::driverPath(), {s("hold-instance-lock")});
        m_process.waitForStarted(5000);
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {}
        m_answer = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~Copy() { quit(); }

    bool holds() const { return m_answer == s("held"); }
    QString answer() const { return m_answer; }
    void quit()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_answer;
};

// A process that holds an flock on `path` until it is killed (a copy of an earlier version of
// the program, or another user taking the lock first).
class FileHolder {
public:
    explicit FileHolder(const QString& path)
    {
        m_process.start(s("sh"), {s("-c"), s("exec 9>>\"$0\" && flock -n 9 && echo held && exec sleep 30"), path});
        m_holds = m_process.waitForReadyRead(5000);
    }
    ~FileHolder()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool holds() const { return m_holds; }

private:
    QProcess m_process;
    bool m_holds = false;
};

class InstanceLockTest : public ::testing::Test {
protected:
    void TearDown() override { InstanceLock::release(); }

    // A folder of the home only its owner may enter, as a session's runtime folder is made.
    QString privateFolder(const QString& relative) const
    {
        const QString path = home.dir(relative);
        home.chmod(relative, 0700);
        return path;
    }
    static bool ownedBy(const QString& path, uid_t owner)
    {
        return ::chown(PathCodec::encode(path).constData(), owner, owner) == 0;
    }
    static mode_t modeOf(const QString& path)
    {
        struct stat info {};
        ::lstat(PathCodec::encode(path).constData(), &info);
        return info.st_mode & 07777;
    }

    testkit::TempHome home;
    testkit::VariableScope homeVariable{"HOME", PathCodec::encode(home.path())};
};

TEST_F(InstanceLockTest, TheFixedLockLivesUnderTheHomeFolderWhateverTheEnvironmentSays)
{
    const QString fixed = home.abs(s(".local/state/Plenwick/instance.lock"));
    const struct {
        const char* name;
        std::optional<const char*> runtime;
        std::optional<QString> runtimeLock;
    } cases[] = {
        {"runtime folder set", "/run/user/7/", s("/run/user/7/Plenwick/instance.lock")},
        {"set elsewhere", "/tmp/other", s("/tmp/other/Plenwick/instance.lock")},
        {"relative", "relative/run", std::nullopt},
        {"unset", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::VariableScope runtime("XDG_RUNTIME_DIR", c.runtime ? QByteArray(*c.runtime) : QByteArray());
        testkit::VariableScope config("XDG_CONFIG_HOME", PathCodec::encode(home.abs(s("conf"))));
        EXPECT_EQ(InstanceLock::standardPath(), fixed);
        EXPECT_EQ(InstanceLock::runtimePath(), c.runtimeLock);
    }
    // A home given through a link shares the lock of the folder it points to.
    home.dir(s("real"));
    home.symlink(home.abs(s("real")), s("linked"));
    testkit::VariableScope linked("HOME", PathCodec::encode(home.abs(s("linked"))));
    EXPECT_EQ(InstanceLock::standardPath(), home.abs(s("real/.local/state/Plenwick/instance.lock")));
}

TEST_F(InstanceLockTest, OneHolderPerProcessAndAcquiringAgainSharesIt)
{
    const QString path = home.abs(s("run/Plenwick/instance.lock"));
    EXPECT_FALSE(InstanceLock::isHeld());
    EXPECT_TRUE(InstanceLock::acquire(path));
    EXPECT_TRUE(InstanceLock::acquire(path));
    EXPECT_TRUE(InstanceLock::isHeld());
    EXPECT_EQ(modeOf(home.abs(s("run/Plenwick"))), 0700u);
    InstanceLock::release();
    EXPECT_FALSE(InstanceLock::isHeld());
    InstanceLock::release(); // harmless
}

TEST_F(InstanceLockTest, AnotherProcessHoldingItKeepsUsOutUntilItLetsGo)
{
    const QString path = home.abs(s("run/Plenwick/instance.lock"));
    home.dir(s("run/Plenwick"));
    auto holder = std::make_unique<FileHolder>(path);
    ASSERT_TRUE(holder->holds());
    EXPECT_FALSE(InstanceLock::acquire(path));
    EXPECT_FALSE(InstanceLock::isHeld());
    holder.reset();
    EXPECT_TRUE(InstanceLock::acquire(path));
}

TEST_F(InstanceLockTest, ALinkOrFolderInTheLockFilesPlaceIsRefused)
{
    home.dir(s("a/Plenwick/instance.lock"));
    EXPECT_FALSE(InstanceLock::acquire(home.abs(s("a/Plenwick/instance.lock"))));
    home.file(s("target"));
    home.dir(s("b/Plenwick"));
    home.symlink(home.abs(s("target")), s("b/Plenwick/instance.lock"));
    EXPECT_FALSE(InstanceLock::acquire(home.abs(s("b/Plenwick/instance.lock"))));
    EXPECT_FALSE(InstanceLock::isHeld());
}

// Copies started with the runtime folder set, unset and set elsewhere all compete for one lock.
TEST_F(InstanceLockTest, OneCopyPerUserHoldsItWhateverItsRuntimeFolder)
{
    const QString runtime = privateFolder(s("run/a"));
    const QString elsewhere = privateFolder(s("run/b"));
    const QList<std::optional<QString>> environments{runtime, std::nullopt, elsewhere, s("relative/run")};
    for (qsizetype first = 0; first < environments.size(); ++first) {
        SCOPED_TRACE(first);
        Copy holder(home.path(), environments.at(first));
        ASSERT_TRUE(holder.holds()) << holder.answer().toStdString();
        for (qsizetype other = 0; other < environments.size(); ++other) {
            SCOPED_TRACE(other);
            EXPECT_EQ(Copy(home.path(), environments.at(other)).answer(), s("refused"));
        }
        EXPECT_FALSE(InstanceLock::acquire());
    }
    // Let go, the next copy holds it, whatever its environment.
    EXPECT_TRUE(Copy(home.path(), std::nullopt).holds());
}

// A copy of an earlier version took the lock in the runtime folder only: it still keeps a new
// copy out, and the new copy then holds nothing at the fixed place either.
TEST_F(InstanceLockTest, ALockHeldInThePrivateRuntimeFolderKeepsUsOutAndLeavesTheFixedOneFree)
{
    const QString runtime = privateFolder(s("run"));
    const QString inRuntime = runtime + s("/Plenwick/instance.lock");
    ASSERT_TRUE(QDir().mkpath(runtime + s("/Plenwick")));
    home.chmod(s("run/Plenwick"), 0700);
    FileHolder earlier(inRuntime);
    ASSERT_TRUE(earlier.holds());

    EXPECT_FALSE(InstanceLock::acquire(InstanceLock::standardPath(), inRuntime));
    EXPECT_FALSE(InstanceLock::isHeld());
    FileHolder fixed(InstanceLock::standardPath());
    EXPECT_TRUE(fixed.holds());
}

// Another user's runtime folder left in the environment, or a folder in it that others can
// change, is passed over: nothing of ours goes there, nobody holding a lock there keeps us out,
// and the fixed lock alone decides.
TEST_F(InstanceLockTest, ARuntimeFolderOthersCanChangeIsPassedOverForTheFixedLock)
{
    const struct {
        const char* name;
        uid_t runtimeOwner;
        mode_t runtimeMode;
        std::optional<uid_t> ourFolderOwner; // none: no folder of ours made in advance
        mode_t ourFolderMode;
    } cases[] = {
        {"another user's runtime folder", kOtherUser, 0700, std::nullopt, 0},
        {"a runtime folder others may enter", 0, 0755, std::nullopt, 0},
        {"our folder in it belongs to another user", 0, 0700, kOtherUser, 0700},
        {"our folder in it is open to all", 0, 0700, 0, 0777},
        {"our folder in it is writable by the group", 0, 0700, 0, 0770},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString relative = s("runtime") + QString::number(n++);
        const QString runtime = home.dir(relative);
        const QString ours = runtime + s("/Plenwick");
        const QString inRuntime = ours + s("/instance.lock");
        std::unique_ptr<FileHolder> other;
        if (c.ourFolderOwner) {
            ASSERT_TRUE(QDir().mkpath(ours));
            ASSERT_TRUE(ownedBy(ours, *c.ourFolderOwner));
            ASSERT_EQ(::chmod(PathCodec::encode(ours).constData(), c.ourFolderMode), 0);
            // Whoever could change the folder has taken the lock in it first.
            other = std::make_unique<FileHolder>(inRuntime);
            ASSERT_TRUE(other->holds());
        }
        home.chmod(relative, c.runtimeMode);
        ASSERT_TRUE(ownedBy(runtime, c.runtimeOwner));
        testkit::VariableScope variable("XDG_RUNTIME_DIR", PathCodec::encode(runtime));

        EXPECT_TRUE(InstanceLock::acquire());
        EXPECT_TRUE(InstanceLock::isHeld());
        if (!c.ourFolderOwner) {
            EXPECT_FALSE(testkit::exists(ours));
        } else {
            EXPECT_EQ(modeOf(ours), c.ourFolderMode);
        }
        // The fixed lock is the one held: another copy cannot take it.
        EXPECT_EQ(Copy(home.path(), std::nullopt).answer(), s("refused"));
        InstanceLock::release();
        ASSERT_TRUE(ownedBy(runtime, 0));
    }
}

TEST_F(InstanceLockTest, AFixedFolderOthersCanChangeMeansNoLockAndOneOnlyOthersCanReadIsClosed)
{
    const QString folder = home.dir(s(".local/state/Plenwick"));
    ASSERT_TRUE(ownedBy(folder, kOtherUser));
    home.chmod(s(".local/state/Plenwick"), 0700);
    EXPECT_FALSE(InstanceLock::acquire());
    ASSERT_TRUE(ownedBy(folder, 0));
    home.chmod(s(".local/state/Plenwick"), 0777);
    EXPECT_FALSE(InstanceLock::acquire());
    EXPECT_FALSE(InstanceLock::isHeld());

    home.chmod(s(".local/state/Plenwick"), 0755);
    EXPECT_TRUE(InstanceLock::acquire());
    EXPECT_EQ(modeOf(folder), 0700u);
}

} // namespace
} // namespace plenwick
