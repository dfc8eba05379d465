#pragma once
// One group of identical files as DuplicateGroupList draws it: a card (radius 12, inset 14,
// lines 8 apart) with the header ("3 identical files · 1.2 MB each") over one line per file, in
// the group's order. The card itself is painted; the file lines are DuplicateFileRow widgets
// the list places over it while the card is in view. The geometry follows from the number of
// files and their lines' heights, so thousands of cards are placed by arithmetic. GUI thread.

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
    // A card of `files` lines, together `linesHeight` high.
    static int height(qsizetype files, int linesHeight);
    // The top of file line `file`, from the card's top, the lines above it together `linesAbove`
    // high.
    static int rowTop(qsizetype file, int linesAbove);
    // Draws the card's surface and `header` over `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QString& header, Appearance appearance);
};

} // namespace plenwick
