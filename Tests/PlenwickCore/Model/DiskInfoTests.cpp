/*
 * Checks the defaults DiskInfo::make applies to missing or out-of-range input, and how
 * StorageCategory derives its id and compares.
 */
#include "Model/DiskInfo.h"

#include "Model/StorageCategory.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(DiskInfo, MissingNamesAndNegativeFiguresTakeTheirDefaults)
{
    // A missing name becomes "Macintosh HD", the negative total becomes 0, and usedBytes gives 0
    // rather than wrapping when free (10) exceeds total (0).
    const DiskInfo info = DiskInfo::make(std::nullopt, -5, 10);
    EXPECT_EQ(info.volumeName, QStringLiteral("Macintosh HD"));
    EXPECT_EQ(info.totalBytes, 0U);
    EXPECT_EQ(info.freeBytes, 10U);
    EXPECT_EQ(info.usedBytes(), 0U); // free above total
}

// The id is the raw kind string; the optional blocked reason takes part in equality, and kind
// parsing is case-sensitive.
TEST(StorageCategory, IsIdentifiedByItsKindAndComparedByEveryField)
{
    const StorageCategory documents(StorageCategory::Kind::documents, 0, false,
                                    QStringLiteral("Needs Full Disk Access to measure"));
    EXPECT_EQ(documents.id(), QStringLiteral("documents"));
    EXPECT_EQ(documents.blockedReason(), QStringLiteral("Needs Full Disk Access to measure"));
    EXPECT_NE(documents, StorageCategory(StorageCategory::Kind::documents, 0, false));
    EXPECT_EQ(StorageCategory(StorageCategory::Kind::free, 1, true).blockedReason(), std::nullopt);
    EXPECT_EQ(fromRaw<StorageCategory::Kind>(QStringLiteral("other")), StorageCategory::Kind::other);
    EXPECT_EQ(fromRaw<StorageCategory::Kind>(QStringLiteral("Other")), std::nullopt);
}

} // namespace
} // namespace plenwick
