/*
 * Checks DiskFigures::current. A path's figures come from the volume that holds it, here a small
 * tmpfs mounted in a temporary home. A missing path or an empty one gives no figures.
 */
#include "Platform/DiskFigures.h"

#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(DiskFigures, ReadsTheFiguresOfTheVolumeHoldingThePath)
{
    testkit::TempHome home;
    testkit::TmpfsMount mount(home.dir("Volumes/Scratch"), 8 << 20);
    if (!mount.ok())
        GTEST_SKIP() << mount.reason().toStdString();
    home.file("Volumes/Scratch/inside/data.bin", 1 << 20);
    const auto info = DiskFigures::current(home.abs("Volumes/Scratch/inside"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->volumeName, QStringLiteral("Scratch"));
    EXPECT_EQ(info->totalBytes, quint64(8 << 20));
    // With 1 MiB written onto the 8 MiB volume, at most 7 MiB can still be free.
    EXPECT_LE(info->freeBytes, quint64(7 << 20));
    EXPECT_GT(info->usedBytes(), 0U);
}

TEST(DiskFigures, AnUnreadablePathGivesNoFigures)
{
    testkit::TempHome home;
    EXPECT_EQ(DiskFigures::current(home.abs("missing")), std::nullopt);
    EXPECT_EQ(DiskFigures::current(QString()), std::nullopt);
}

} // namespace
} // namespace plenwick
