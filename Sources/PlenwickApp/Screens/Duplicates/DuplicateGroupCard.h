#pragma once
// One group of identical files as DuplicateGroupList draws it: a card (radius 12, inset 14,
// lines 8 apart) with the header ("3 identical files · 1.2 MB each") over one line per file, in
// the group's order. The card itself is painted; the file lines are DuplicateFileRow widgets
// the list places over it while the card is in view. The geometry is fixed by the number of
// files (nothing in a card wraps), so thousands of cards are placed by arithmetic. GUI thread.

#include "Discovery/DuplicateReport.h"
#include "Desktop/Appearance.h"

#include <QRectF>

class QPainter;

namespace plenwick {

struct DuplicateGroupCard {
    static constexpr int kRadius = 12;
    static constexpr int kInset = 14;
    static constexpr int kSpacing = 8;

    // The header line's height.
    static int headerHeight();
    // A card of `files` lines, each `rowHeight` high.
    static int height(qsizetype files, int rowHeight);
    // The top of file line `file`, from the card's top.
    static int rowTop(qsizetype file, int rowHeight);
    // Draws the card's surface and `header` over `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QString& header, Appearance appearance);
};

} // namespace plenwick
