/*
 * Checks the mount table reader on mountinfo-style text: each line becomes an entry whose mount
 * point has its octal escapes undone and whose read-only flag comes from the mount's options or
 * the file system's. Lines that cannot be read are dropped while the rest keep their order.
 * `containing` then picks, for a path, the deepest mount point holding it as a whole folder, the
 * later entry winning a tie. `read` loads such a file, or the process's own table, and gives
 * nothing when the file is missing.
 */
#include "Platform/MountTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

struct LineCase {
    const char* name;
    QByteArray line;
    QByteArray mountPoint;
    bool readOnly;
};

TEST(MountTable, EachLineGivesItsUnescapedFolderAndWhetherItIsReadOnly)
{
    // Fields run id, parent, device, root, mount point, mount options, optional fields, "-", type,
    // source, file system options; "\\040" is octal 040, a space, so "Plenwick\\0401.4" reads as
    // "Plenwick 1.4".
    const LineCase cases[] = {
        {"plain, writable", "36 35 98:0 / /home rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro", "/home",
         false},
        {"no optional fields", "37 35 0:31 / /run/user/0 rw,nosuid - tmpfs tmpfs rw,size=811k", "/run/user/0", false},
        {"several optional fields",
         "38 35 0:32 / /mnt/shared rw shared:4 master:2 propagate_from:1 unbindable - nfs host:/x rw,vers=4",
         "/mnt/shared", false},
        {"escaped spaces", "40 35 7:0 / /media/root/Plenwick\\0401.4 ro,nodev - squashfs /dev/loop0 ro",
         "/media/root/Plenwick 1.4", true},
        {"writable mount and file system", "41 35 8:17 / /media/stick rw,nosuid shared:9 - vfat /dev/sdb1 rw,uid=0",
         "/media/stick", false},
        {"read-only by the mount's options", "42 35 8:18 / /media/bound ro,relatime - ext4 /dev/sdb2 rw",
         "/media/bound", true},
        {"read-only by the file system's options", "43 35 8:19 / /media/disc rw,relatime - iso9660 /dev/sr0 ro,norock",
         "/media/disc", true},
        {"a newline, a tab and a backslash in the folder",
         "44 35 7:1 / /tmp/odd\\012name\\011x\\134y ro - squashfs /dev/loop1 ro", "/tmp/odd\nname\tx\\y", true},
        {"an escape cut short stays as written", "45 35 7:2 / /tmp/cut\\04 rw - ext4 /dev/loop2 rw", "/tmp/cut\\04",
         false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The newline is added so that each case is parsed as a complete line.
        const QList<MountEntry> table = MountTable::parse(c.line + '\n');
        ASSERT_EQ(table.size(), 1);
        EXPECT_EQ(table.first().mountPoint, c.mountPoint);
        EXPECT_EQ(table.first().isReadOnly(), c.readOnly);
    }
}

TEST(MountTable, MalformedLinesAreSkippedAndTheRestKept)
{
    // The empty line, "garbage", the non-numeric id and "/short" (no mount options) are dropped;
    // from the mount options on, a line may be cut anywhere and still kept.
    const QByteArray text = "\n"
                            "garbage\n"
                            "x 35 8:1 / /not-a-number rw - ext4 /dev/sda1 rw\n"
                            "46 35 8:1 / /short\n"
                            "47 35 8:1 / /kept ro\n"
                            "48 35 8:1 / /no-separator rw shared:1 ext4 /dev/sda1 ro\n"
                            "49 35 8:1 / /cut-after-separator rw - ext4\n"
                            "50 35 8:1 / /last rw - ext4 /dev/sda1 rw"; // no final newline
    const QList<MountEntry> table = MountTable::parse(text);
    QList<QByteArray> points;
    for (const MountEntry& entry : table)
        points.append(entry.mountPoint);
    EXPECT_EQ(points, (QList<QByteArray>{"/kept", "/no-separator", "/cut-after-separator", "/last"}));
    // Without the file system's options only the mount's own count.
    EXPECT_TRUE(table.at(0).isReadOnly());
    // Without the "-" separator, the trailing "ro" is not read as file system options, so the
    // mount's own "rw" decides.
    EXPECT_FALSE(table.at(1).isReadOnly());
    EXPECT_FALSE(table.at(2).isReadOnly());
    // The last line has no newline and is still read, id included.
    EXPECT_EQ(table.at(3).id, 50u);
}

TEST(MountTable, TheDeepestMountContainingAPathWinsAndTheLastOnAFolder)
{
    // "/media/root/Plen" is a string prefix of "/media/root/Plenwick" but not a folder of it, and
    // entries 2 and 4 share one mount point.
    const QList<MountEntry> table = MountTable::parse("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                      "2 1 7:0 / /media/root/Plenwick ro - squashfs /dev/loop0 ro\n"
                                                      "3 1 7:1 / /media/root/Plen rw - ext4 /dev/loop1 rw\n"
                                                      "4 1 7:2 / /media/root/Plenwick rw - ext4 /dev/loop2 rw\n");
    struct Case {
        QByteArray path;
        quint64 id;
    };
    const Case cases[] = {
        {"/media/root/Plenwick/Plenwick.AppImage", 4},
        {"/media/root/Plenwick", 4},
        {"/media/root/Plenwick2/x", 1},
        {"/media/root/Plen/x", 3},
        {"/etc/passwd", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.constData());
        const auto mount = MountTable::containing(table, c.path);
        ASSERT_TRUE(mount.has_value());
        EXPECT_EQ(mount->id, c.id);
    }
    // With no root entry, a path outside every mount point yields an empty optional.
    EXPECT_FALSE(MountTable::containing(MountTable::parse("2 1 7:0 / /media ro - squashfs /dev/loop0 ro\n"), "/etc")
                     .has_value());
}

TEST(MountTable, ReadsAFileAndSaysWhenThereIsNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mountinfo"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
    file.close();
    const auto table = MountTable::read(QFile::encodeName(path).constData());
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 1);
    EXPECT_EQ(table->first().mountPoint, "/");
    // A missing file gives no table at all, rather than an empty one.
    EXPECT_FALSE(MountTable::read(QFile::encodeName(dir.filePath(QStringLiteral("missing"))).constData()).has_value());
    // The process's own table always has its root.
    const auto own = MountTable::read();
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(MountTable::containing(*own, "/").has_value());
}

} // namespace
} // namespace plenwick
