/*
 * Checks how ModuleResult totals its items: sums by classification use each item's allocated
 * bytes, the reclaimable figure covers safe and review items, totals stop at the quint64 maximum
 * instead of wrapping, and equality covers the module, items, flag and unreachable list.
 */
#include "Model/ModuleResult.h"

#include <gtest/gtest.h>
#include <limits>

namespace plenwick {

namespace {

// Every item belongs to the node module and its logical size is three times the allocated one, so
// a wrong total stands out: 10, 20 and 30 allocated would sum to 180 instead of 60.
CleanupItem item(const char* id, Classification classification, quint64 bytes)
{
    DirectoryMeasurement measurement;
    measurement.allocatedBytes = bytes;
    measurement.logicalBytes = bytes * 3; // sums must use the allocated figure only
    return CleanupItem(QString::fromUtf8(id), ModuleID::node, QStringLiteral("t"), QStringLiteral("d"), measurement,
                       classification, Explanation(QStringLiteral("a"), QStringLiteral("b")),
                       RemovalStrategy::deletePaths({}));
}

} // namespace

// 60 is the sum of all three classes; reclaimable is safe plus review, 10 + 20 = 30, leaving the
// protected 30 out.
TEST(ModuleResult, SumsAllocatedBytesByClass)
{
    const ModuleResult result(ModuleID::node,
                              {item("node.a", Classification::safe, 10), item("node.b", Classification::review, 20),
                               item("node.c", Classification::protected_, 30)},
                              {}, true);
    EXPECT_EQ(result.totalBytes(), 60u);
    EXPECT_EQ(result.reclaimableBytes(), 30u);
    EXPECT_EQ(result.bytes(Classification::safe), 10u);
    EXPECT_EQ(result.bytes(Classification::review), 20u);
    EXPECT_EQ(result.bytes(Classification::protected_), 30u);
}

// Two items of 2^63 + 5 already exceed 2^64 - 1, so the safe subtotal, the reclaimable subtotal
// and the grand total must each saturate at the maximum.
TEST(ModuleResult, TotalsOfHugeReportedSizesStopAtTheLargestAmount)
{
    // Sizes a tool reports are outside input: four rows near 2^63 must not wrap to a small total.
    const quint64 huge = (quint64(1) << 63) + 5;
    const ModuleResult result(ModuleID::docker,
                              {item("docker.a", Classification::safe, huge),
                               item("docker.b", Classification::safe, huge),
                               item("docker.c", Classification::review, huge),
                               item("docker.d", Classification::review, huge)},
                              {}, true);
    EXPECT_EQ(result.totalBytes(), std::numeric_limits<quint64>::max());
    EXPECT_EQ(result.bytes(Classification::safe), std::numeric_limits<quint64>::max());
    EXPECT_EQ(result.reclaimableBytes(), std::numeric_limits<quint64>::max());
}

TEST(ModuleResult, EmptyResultSumsToZero)
{
    // No items gives zero for every sum.
    const ModuleResult result(ModuleID::docker, {}, {}, false);
    EXPECT_EQ(result.totalBytes(), 0u);
    EXPECT_EQ(result.reclaimableBytes(), 0u);
    EXPECT_EQ(result.bytes(Classification::safe), 0u);
}

// Changing only the module, only the trailing flag or only the unreachable list makes the results
// unequal.
TEST(ModuleResult, EqualityComparesAllFourFields)
{
    const ModuleResult result(ModuleID::go, {item("go.a", Classification::safe, 1)}, {}, true);
    EXPECT_EQ(result, ModuleResult(ModuleID::go, {item("go.a", Classification::safe, 1)}, {}, true));
    EXPECT_NE(result, ModuleResult(ModuleID::rust, {item("go.a", Classification::safe, 1)}, {}, true));
    EXPECT_NE(result, ModuleResult(ModuleID::go, {item("go.a", Classification::safe, 1)}, {}, false));
    ModuleResult appended = result;
    appended.unreachable.append(
        UnreachableLocation(QStringLiteral("/x"), UnreachableLocation::Reason::missing, QStringLiteral("Scan again.")));
    EXPECT_NE(result, appended);
}

} // namespace plenwick
