#pragma once
// The size map's geometry without widgets: which findings the map shows and in what order, the
// weight bisection that turns their sizes into tiles of a band, the greedy wrap that decides
// whether a tile can carry its name, the rows of the key below the band, and what a tile of a
// given size shows. `SizeMapLayout` puts these together into one plan for a width: the tile
// rectangles, and the key of the tiles too small to name, cut to `maxKeyLines` rows ending in
// the footer. Everything here is a pure function of its arguments; text is measured only
// through the function handed in (the view passes `labelWidth` and the key's own text widths),
// and only where the answer depends on it, so a plan over 100,000 findings measures a few
// dozen texts. Any thread, except `labelWidth` (fonts need the GUI thread).

#include "Model/CleanupItem.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <optional>

namespace plenwick::SizeMap {

// Which findings the map shows: what can go from here (neither protected nor held back, its
// tool unable to run here), or all of them.
enum class Scope { removable, everything };
// The age band of a finding's newest modification.
enum class AgeStep { recent, months, old, unknown };

QList<Scope> allScopes();
QList<AgeStep> allAgeSteps();

// A text's drawn width in points.
using Measure = std::function<qreal(const QString&)>;

// The findings of `scope` above 0 bytes, largest first, equal sizes by identifier.
QList<CleanupItem> items(const QList<CleanupItem>& findings, Scope scope);

// One rectangle per weight, in input order, covering `rect` exactly: the weights are cut in two
// where their running sum first reaches half the whole (never after the last weight), the
// rectangle across its longer side (vertically when square) in that proportion, and both halves
// again. Weights of 0 get empty rectangles.
QList<QRectF> split(const QList<quint64>& weights, const QRectF& rect);

// The width of `text` in the tile names' face (12 px medium), rounded up to a whole point.
qreal labelWidth(const QString& text);

// How many lines `name` wraps to, greedily by words, within `width` less one point; none for a
// name without words, a width of 0 or less, or a word wider than the limit.
std::optional<int> lines(const QString& name, qreal width, const Measure& measure);
// The lines themselves, as `lines` counts them.
std::optional<QStringList> wrapped(const QString& name, qreal width, const Measure& measure);

// The indices of the tiles whose name does not fit (fewer than one line of height, a word too
// wide, or more than three lines), judged in a rectangle `tolerance` smaller each way.
QList<int> unnamed(const QStringList& names, const QList<QRectF>& rects, qreal tolerance, const Measure& measure);

// Rows of items laid left to right within `width`, `spacing` apart; an item wider than the
// width sits alone on its row.
int lineCount(const QList<QSizeF>& sizes, qreal width, qreal spacing);

struct Flow {
    QList<QPointF> origins; // one per size, in input order; items centred in their row's height
    qreal height = 0;
    bool operator==(const Flow&) const = default;
};
Flow flow(const QList<QSizeF>& sizes, qreal width, qreal spacing, qreal lineSpacing);

// The band of a modification `newestModified` before a scan that finished at `finishedAt`:
// fractional days under 30 recent (the future too), under 90 months, else old; none unknown.
AgeStep ageStep(const std::optional<QDateTime>& newestModified, const QDateTime& finishedAt);

// What a tile shows in its rectangle: 3 points on its right and bottom are the gap, the rest is
// drawn with corners of a third of its shorter side (at most 6); it carries its name (and the
// size row below when that fits too), or else its number when the drawn tile is at least
// 18 × 16, or nothing.
struct TileFace {
    enum class Kind { named, number, empty };
    Kind kind = Kind::empty;
    QSizeF drawn;
    qreal radius = 0;
    int nameLines = 0;      // named only
    bool showsSize = false; // named only: the size row fits below the name
    bool operator==(const TileFace&) const = default;
};
inline constexpr qreal kTileGap = 3;
inline constexpr qreal kTilePadding = 8;
inline constexpr qreal kTileLineHeight = 15;
inline constexpr int kTileMaxLines = 3;
inline constexpr qreal kPadlockWidth = 14;
TileFace tileFace(const QSizeF& rect, const QString& title, const QString& sizeText, bool isProtected,
                  const Measure& measure);

} // namespace plenwick::SizeMap

namespace plenwick {

// The arrangement of the size map: a band of tiles `height` high and, below it, the key of the
// tiles the band cannot name. Subviews are numbered as the map draws them: 0 … n − 1 the tiles,
// n the key header, n + 1 + i the key entry of tile i, 2n + 1 the key footer.
struct SizeMapLayout {
    QList<quint64> sizes;
    QStringList names;
    qreal height = 300;
    int maxKeyLines = 3;
    qreal keySpacing = 12;
    qreal spacing = 14;
    qreal lineSpacing = 6;

    struct Plan {
        QList<QRectF> tileRects;   // relative to the band's top-left corner
        QList<int> keyIndices;     // subviews the key shows, in key order
        QList<QPointF> keyOrigins; // relative to the key's top-left corner
        QList<QSizeF> keySizes;
        qreal keyHeight = 0;
        bool operator==(const Plan&) const = default;
    };

    // The ideal size of subview `index` (header, entry or footer).
    using IdealSize = std::function<QSizeF(int index)>;

    int count() const { return int(sizes.size()); }
    int headerIndex() const { return count(); }
    int entryIndex(int tile) const { return count() + 1 + tile; }
    int footerIndex() const { return 2 * count() + 1; }

    // The plan for `width`. Key subviews are measured in key order only until the key is known
    // to need more than `maxKeyLines` rows; then the largest number of entries that still fits
    // with the footer is kept (the rows of a prefix only grow, so it is the last that fits).
    Plan arrange(qreal width, const IdealSize& idealSize, const SizeMap::Measure& measure) const;
    // The band's height, and the key's below it when it shows.
    qreal heightOf(const Plan& plan) const;
    // The layout's size for a proposed width (none: 10).
    QSizeF sizeThatFits(std::optional<qreal> width, const IdealSize& idealSize, const SizeMap::Measure& measure) const;
};

} // namespace plenwick
