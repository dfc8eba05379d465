// The rows of a long list at one width: estimated until measured, their tops the sums before
// them, and an anchor that keeps what the view shows in place while rows above it are measured.
#include "DesignSystem/RowHeights.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(RowHeights, TopsFollowTheHeightsAndTheSpacing)
{
    RowHeights rows({10, 20, 30}, 5);
    EXPECT_EQ(rows.top(0), 0);
    EXPECT_EQ(rows.top(1), 15);
    EXPECT_EQ(rows.top(2), 40);
    EXPECT_EQ(rows.total(), 70);
    struct Case {
        int y;
        int row;
    };
    for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{14, 0}, Case{15, 1}, Case{39, 1}, Case{40, 2}, Case{100, 2}})
        EXPECT_EQ(rows.rowAt(c.y), c.row) << c.y;
    EXPECT_EQ(RowHeights().rowAt(0), -1);
    EXPECT_EQ(RowHeights().total(), 0);

    EXPECT_FALSE(rows.isMeasured(0));
    EXPECT_EQ(rows.measure(0, 25), 15);
    EXPECT_TRUE(rows.isMeasured(0));
    EXPECT_EQ(rows.top(1), 30);
    EXPECT_EQ(rows.total(), 85);
    EXPECT_EQ(rows.measure(1, 20), 0) << "measured as estimated: nothing moves";
    EXPECT_TRUE(rows.isMeasured(1));
    EXPECT_EQ(rows.estimate(0, 10), -15);
    EXPECT_FALSE(rows.isMeasured(0));
    EXPECT_EQ(rows.total(), 70);
}

// The view on a row keeps it where it stood when the rows above it grow or shrink; a change of
// the anchored row itself or of rows below it moves nothing of what is in view.
TEST(RowHeights, AnAnchorHoldsTheViewOnItsRow)
{
    struct Case {
        const char* name;
        int row;
        int height;
        int viewTop; // where the view goes, from 60 (inside row 2, 10 below its top)
    };
    const Case cases[] = {
        {"a row above grows", 0, 40, 80},
        {"a row above shrinks", 1, 10, 50},
        {"the anchored row grows", 2, 90, 60},
        {"a row below grows", 3, 200, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowHeights rows({20, 20, 20, 20}, 5);
        const RowHeights::Anchor anchor = rows.anchorAt(60);
        EXPECT_EQ(anchor, (RowHeights::Anchor{2, -10}));
        rows.measure(c.row, c.height);
        EXPECT_EQ(rows.viewTopFor(anchor), c.viewTop);
    }
}

} // namespace
} // namespace plenwick
