#pragma once
// Where the rows of a long list stand at one width when only the rows the user sees are
// measured: each row's height is an estimate until it is measured, and the rows' tops are the
// sums of the heights before them (and the spacing between rows), made again once after a batch
// of changes. A list of tens of thousands of rows thus lays out by arithmetic and measures what
// comes into view. An anchor (a row, and where its top stood from the top of the view) keeps
// what the user looks at in place while rows above it are measured: the view's new top follows
// from where the anchored row now stands. Pure.

#include <cstddef>
#include <vector>

namespace plenwick {

class RowHeights {
public:
    // Where the view stood on a row: `offset` from the view's top to the row's top (0 or less).
    struct Anchor {
        int row = 0;
        int offset = 0;
        bool operator==(const Anchor&) const = default;
    };

    RowHeights() = default;
    // Rows estimated `heights` high, none measured yet, `spacing` between two rows.
    explicit RowHeights(std::vector<int> heights, int spacing = 0);

    int count() const { return int(m_heights.size()); }
    int spacing() const { return m_spacing; }
    int height(int row) const { return m_heights[std::size_t(row)]; }
    bool isMeasured(int row) const { return m_measured[std::size_t(row)]; }
    // Row `row` is `height` high, as measured; returns by how much it changed.
    int measure(int row, int height);
    // Row `row` is estimated `height` high again (what it shows changed); returns the change.
    int estimate(int row, int height);

    // The top of row `row`; the whole height for `count()`.
    int top(int row) const;
    int total() const { return top(count()); }
    // The row whose span (with the spacing after it) holds `y`: 0 above the first, the last below
    // the end; -1 without rows.
    int rowAt(int y) const;

    // The anchor of a view whose top is at `viewTop`.
    Anchor anchorAt(int viewTop) const;
    // Where the view's top goes for `anchor` to hold.
    int viewTopFor(const Anchor& anchor) const;

private:
    void sum() const;

    std::vector<int> m_heights;
    std::vector<bool> m_measured;
    int m_spacing = 0;
    mutable std::vector<int> m_tops;
    mutable bool m_summed = false;
};

} // namespace plenwick
