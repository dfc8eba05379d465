/*
 * Tests DiskInfo, which reports the volume name and byte figures for the volume holding a path,
 * and the identity and equality rules of StorageCategory. The first test mounts a tmpfs inside a
 * temporary home and skips when the mount cannot be made. The others need no mount.
 */
#include "System/DiskInfo.h"

#include "Model/StorageCategory.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(DiskInfo, ReadsTheFiguresOfTheVolumeHoldingThePath)
{
    testkit::TempHome home;
    // 8 << 20 is 8 MiB. The 1 MiB file written below is why free space can be at most 7 MiB.
    testkit::TmpfsMount mount(home.dir("Volumes/Scratch"), 8 << 20);
    if (!mount.ok())
        GTEST_SKIP() << mount.reason().toStdString();
    home.file("Volumes/Scratch/inside/data.bin", 1 << 20);
    // Asking for a subfolder still reports the mount, named Scratch after the folder it is mounted
    // on.
    const auto info = DiskInfo::current(home.abs("Volumes/Scratch/inside"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->volumeName, QStringLiteral("Scratch"));
    EXPECT_EQ(info->totalBytes, quint64(8 << 20));
    EXPECT_LE(info->freeBytes, quint64(7 << 20));
    EXPECT_GT(info->usedBytes(), 0U);
}

TEST(DiskInfo, AnUnreadablePathGivesNoFigures)
{
    testkit::TempHome home;
    EXPECT_EQ(DiskInfo::current(home.abs("missing")), std::nullopt);
    // An empty path gives no figures rather than those of some default volume.
    EXPECT_EQ(DiskInfo::current(QString()), std::nullopt);
}

TEST(DiskInfo, MissingNamesAndNegativeFiguresTakeTheirDefaults)
{
    // A missing name takes the default name and a negative total becomes zero. With free at 10
    // over a total of 0, usedBytes stays 0 rather than wrapping.
    const DiskInfo info = DiskInfo::make(std::nullopt, -5, 10);
    EXPECT_EQ(info.volumeName, QStringLiteral("Macintosh HD"));
    EXPECT_EQ(info.totalBytes, 0U);
    EXPECT_EQ(info.freeBytes, 10U);
    EXPECT_EQ(info.usedBytes(), 0U); // free above total
}

TEST(StorageCategory, IsIdentifiedByItsKindAndComparedByEveryField)
{
    const StorageCategory documents(StorageCategory::Kind::documents, 0, false,
                                    QStringLiteral("Needs Full Disk Access to measure"));
    EXPECT_EQ(documents.id(), QStringLiteral("documents"));
    EXPECT_EQ(documents.blockedReason(), QStringLiteral("Needs Full Disk Access to measure"));
    // The same kind without a blocked reason is unequal, so equality compares every field, not
    // only the id.
    EXPECT_NE(documents, StorageCategory(StorageCategory::Kind::documents, 0, false));
    EXPECT_EQ(StorageCategory(StorageCategory::Kind::free, 1, true).blockedReason(), std::nullopt);
    EXPECT_EQ(fromRaw<StorageCategory::Kind>(QStringLiteral("other")), StorageCategory::Kind::other);
    // Raw values match case-sensitively.
    EXPECT_EQ(fromRaw<StorageCategory::Kind>(QStringLiteral("Other")), std::nullopt);
}

} // namespace
} // namespace plenwick
