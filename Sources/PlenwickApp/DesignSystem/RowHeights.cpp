/*
 * Keeps row heights and a lazily rebuilt table of tops. measure() and estimate() change a height
 * and mark the table stale; top(), rowAt() and the anchor functions rebuild the table through
 * sum() on first use. The row index passed to measure(), estimate(), height() and isMeasured()
 * must be in range; only top() and viewTopFor() clamp theirs.
 */
#include "DesignSystem/RowHeights.h"

#include <algorithm>

namespace plenwick {

RowHeights::RowHeights(std::vector<int> heights, int spacing)
    : m_heights(std::move(heights)), m_measured(m_heights.size(), false), m_spacing(spacing)
{
}

int RowHeights::measure(int row, int height)
{
    // The row counts as measured even when its height did not change.
    m_measured[size_t(row)] = true;
    const int change = height - m_heights[size_t(row)];
    if (change != 0) {
        m_heights[size_t(row)] = height;
        // The tops go stale only on a real change, so repeated equal measures cost nothing.
        m_summed = false;
    }
    return change;
}

int RowHeights::estimate(int row, int height)
{
    m_measured[size_t(row)] = false;
    const int change = height - m_heights[size_t(row)];
    if (change != 0) {
        m_heights[size_t(row)] = height;
        m_summed = false;
    }
    return change;
}

void RowHeights::sum() const
{
    if (m_summed)
        return;
    // There are n+1 tops, and spacing comes only between rows. For example, heights {20,30} with
    // spacing 4 give tops {0,24,54}.
    m_tops.resize(m_heights.size() + 1);
    int top = 0;
    for (size_t row = 0; row < m_heights.size(); ++row) {
        m_tops[row] = top;
        top += m_heights[row] + (row + 1 < m_heights.size() ? m_spacing : 0);
    }
    m_tops[m_heights.size()] = top;
    m_summed = true;
}

int RowHeights::top(int row) const
{
    sum();
    // The clamp admits count(), whose top is the total height.
    return m_tops[size_t(std::clamp(row, 0, count()))];
}

int RowHeights::rowAt(int y) const
{
    if (m_heights.empty())
        return -1;
    sum();
    // The last row whose top is at or above `y`.
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, y);
    // A `y` above the first top gives −1, which is raised to row 0.
    return std::max(0, int(after - m_tops.cbegin()) - 1);
}

RowHeights::Anchor RowHeights::anchorAt(int viewTop) const
{
    if (m_heights.empty())
        return {};
    const int row = rowAt(viewTop);
    // Example: viewTop 130 over a row whose top is 100 gives offset −30. If rows above then grow
    // by 50, viewTopFor() returns 150+30=180. A negative viewTop yields a positive offset on row
    // 0.
    return Anchor{row, top(row) - viewTop};
}

int RowHeights::viewTopFor(const Anchor& anchor) const
{
    // With no rows, every top is taken as 0.
    if (m_heights.empty())
        return -anchor.offset;
    // The row is clamped, so an anchor taken before the list shrank still resolves, to its last
    // row.
    return top(std::clamp(anchor.row, 0, count() - 1)) - anchor.offset;
}

} // namespace plenwick
