/*
 * Checks PathIdentity::read, which gives the device, inode and mode of an entry as lstat sees it,
 * or nothing when the entry cannot be read. Tests build entries under a temporary home and compare
 * identities before and after a change. Replacement, a change of type or permission bits, and a
 * mount over the path must each give a different identity; content changes must not.
 */
#include "Support/PathIdentity.h"

#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

using testkit::TempHome;

namespace {

// Records a failure when read gives nothing, then returns a default identity so that the caller's
// comparisons still run.
PathIdentity identityOf(const QString& path)
{
    const std::optional<PathIdentity> identity = PathIdentity::read(path);
    EXPECT_TRUE(identity.has_value()) << path.toStdString();
    return identity.value_or(PathIdentity{});
}

} // namespace

TEST(PathIdentity, NothingToReadGivesNothing)
{
    TempHome home;
    EXPECT_EQ(PathIdentity::read(home.abs(QStringLiteral("absent"))), std::nullopt);
    EXPECT_EQ(PathIdentity::read(QString()), std::nullopt);
    EXPECT_EQ(PathIdentity::read(home.abs(QStringLiteral("absent/below"))), std::nullopt);
    // A text with a NUL inside must not be cut short into the name of an existing entry.
    const QString existing = home.dir(QStringLiteral("real"));
    EXPECT_EQ(PathIdentity::read(existing + QChar(u'\0') + QStringLiteral("/ignored")), std::nullopt);
}

TEST(PathIdentity, HoldsTheEntrysOwnDeviceInodeAndMode)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("data.bin"), 10);
    struct stat info;
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0);
    // Compared against lstat, so the mode keeps both the type bits and the permission bits, cut to
    // 16 bits.
    EXPECT_EQ(identityOf(file), (PathIdentity{quint64(info.st_dev), quint64(info.st_ino), quint16(info.st_mode)}));
    EXPECT_TRUE(S_ISREG(identityOf(file).mode));
}

TEST(PathIdentity, ASymbolicLinkHasItsOwnIdentityThatOutlivesItsTarget)
{
    TempHome home;
    const QString target = home.dir(QStringLiteral("target"));
    const QString link = home.symlink(target, QStringLiteral("link"));
    const PathIdentity before = identityOf(link);
    EXPECT_TRUE(S_ISLNK(before.mode));
    EXPECT_NE(before, identityOf(target));
    ASSERT_TRUE(QDir(target).removeRecursively());
    // The link's identity is unchanged after its target is removed, so read does not depend on the
    // target.
    EXPECT_EQ(identityOf(link), before);
}

TEST(PathIdentity, AReplacedEntryWithTheSameNameAndContentsDiffers)
{
    TempHome home;
    const QString path = home.write(QStringLiteral("cache/file"), "same contents");
    home.chmod(QStringLiteral("cache/file"), 0644);
    const PathIdentity before = identityOf(path);
    // Keep the old entry alive elsewhere so its inode number cannot be handed straight back.
    ASSERT_EQ(::rename(QFile::encodeName(path).constData(),
                       QFile::encodeName(home.abs(QStringLiteral("moved"))).constData()),
              0);
    home.write(QStringLiteral("cache/file"), "same contents");
    home.chmod(QStringLiteral("cache/file"), 0644);
    const PathIdentity after = identityOf(path);
    // Name, contents and mode all match, so only the device or inode can tell the two entries
    // apart.
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_NE(after, before);
}

TEST(PathIdentity, ChangesOfTypeOrPermissionBitsDiffer)
{
    TempHome home;
    const QString folder = home.dir(QStringLiteral("folder"));
    home.chmod(QStringLiteral("folder"), 0755);
    const PathIdentity open = identityOf(folder);
    home.chmod(QStringLiteral("folder"), 0700);
    EXPECT_NE(identityOf(folder), open);
    home.chmod(QStringLiteral("folder"), 0755);
    // Restoring 0755 gives back an equal identity, so it holds no timestamp that the chmod calls
    // changed.
    EXPECT_EQ(identityOf(folder), open);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    home.symlink(home.dir(QStringLiteral("elsewhere")), QStringLiteral("folder"));
    EXPECT_TRUE(S_ISLNK(identityOf(folder).mode));
    EXPECT_NE(identityOf(folder), open);
}

TEST(PathIdentity, ContentChangesKeepTheIdentity)
{
    TempHome home;
    const QString file = home.write(QStringLiteral("log"), "first line\n");
    const QString folder = home.dir(QStringLiteral("folder"));
    const PathIdentity fileBefore = identityOf(file);
    const PathIdentity folderBefore = identityOf(folder);

    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write("second line\n");
    log.close();
    home.write(QStringLiteral("folder/new"), "inside");

    EXPECT_EQ(identityOf(file), fileBefore);
    // Appending to the file and adding an entry inside the folder change sizes and times but not
    // device, inode or mode.
    EXPECT_EQ(identityOf(folder), folderBefore);
}

TEST(PathIdentity, AVolumeMountedOverThePathDiffers)
{
    TempHome home;
    const QString point = home.dir(QStringLiteral("point"));
    const PathIdentity before = identityOf(point);
    testkit::TmpfsMount mount(point);
    // Mounting may need privileges the process lacks; the test is skipped in that case rather than
    // failed.
    if (!mount.ok())
        GTEST_SKIP() << mount.reason().toStdString();
    const PathIdentity after = identityOf(point);
    EXPECT_NE(after.device, before.device);
    EXPECT_NE(after, before);
}

TEST(PathIdentity, AnEntryTheCallerMayNotReachGivesNothing)
{
    TempHome home;
    home.dir(QStringLiteral("closed/inside"));
    home.chmod(QStringLiteral("closed"), 0700);
    testkit::openUpFolders(home.path());
    const QByteArray inside = QFile::encodeName(home.abs(QStringLiteral("closed/inside")));
    const QString insidePath = home.abs(QStringLiteral("closed/inside"));
    // The lambda's return value becomes the status: 2 means the folder was still reachable, 1 that
    // read found an identity, and 0 that it gave nothing.
    const int status = testkit::runUnprivileged([&] {
        struct stat info;
        if (::lstat(inside.constData(), &info) == 0)
            return 2; // the setup failed: the folder is reachable
        return PathIdentity::read(insidePath).has_value() ? 1 : 0;
    });
    // A negative status or 125 is treated like 2, as a setup that could not run, so the test skips
    // instead of failing.
    if (status == 2 || status < 0 || status == 125)
        GTEST_SKIP() << "could not set up a folder an unprivileged user is refused";
    EXPECT_EQ(status, 0);
}

} // namespace plenwick
