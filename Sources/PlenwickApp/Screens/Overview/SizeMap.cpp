/*
 * The geometry behind the size map. It picks which findings become tiles, splits a rectangle into
 * one tile per finding in proportion to its bytes, decides whether each tile's name fits and what
 * each tile's face shows, and flows the key beneath the map in greedy rows. SizeMapLayout::arrange
 * ties these together: it splits the map, collects the tiles whose names do not fit, and lays out
 * a key of a header plus one entry for each of those tiles. When that key needs more than
 * maxKeyLines rows, it keeps a prefix of the key and ends it with a footer. Text widths come from
 * a Measure callback, so the caller chooses the font.
 */
#include "Screens/Overview/SizeMap.h"

#include "DesignSystem/Type.h"
#include "Model/ScanReport.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace plenwick::SizeMap {

namespace {

// Greedy row breaking, one item at a time, so that a caller can stop as soon as the rows it
// allows are exceeded.
struct RowBreaker {
    qreal width;
    qreal spacing;
    // rows counts the rows opened so far; x is the width taken on the current row, and is 0 before
    // the first item.
    int rows = 0;
    qreal x = 0;

    // Whether an item `itemWidth` wide opens a new row after the items so far.
    bool opensRow(qreal itemWidth) const { return rows == 0 || (x > 0 && spacing + x + itemWidth > width); }
    // Returns the row count once the item is placed. For example, with width 100 and spacing 8,
    // two items 40 wide share a row (40 + 8 + 40 = 88), and a third opens row 2 because 8 + 88 +
    // 40 = 136 > 100.
    int add(qreal itemWidth)
    {
        if (opensRow(itemWidth)) {
            ++rows;
            x = itemWidth;
        } else if (x > 0) {
            x += spacing + itemWidth;
        } else {
            // After items of no width, the next item starts the row's width without a spacing
            // before it.
            x = itemWidth;
        }
        return rows;
    }
};

constexpr qreal kTileChrome = kTileGap + 2 * kTilePadding; // the gap and the name's padding

} // namespace

QList<Scope> allScopes()
{
    return {Scope::removable, Scope::everything};
}

QList<AgeStep> allAgeSteps()
{
    return {AgeStep::recent, AgeStep::months, AgeStep::old, AgeStep::unknown};
}

// Only findings with a positive byte count. In the removable scope, only selectable ones. Largest
// first, with equal sizes ordered by identifier.
QList<CleanupItem> items(const QList<CleanupItem>& findings, Scope scope)
{
    return ScanReport::largestFirst(
        findings,
        [scope](const CleanupItem& item) {
            return item.bytes() > 0 && (scope != Scope::removable || item.isSelectable());
        },
        ScanReport::Ties::byIdentifier);
}

QList<QRectF> split(const QList<quint64>& weights, const QRectF& rect)
{
    const qsizetype n = weights.size();
    QList<QRectF> rects(n);
    // No weights give no rectangles; a single weight takes the whole rectangle.
    if (n == 0)
        return rects;
    // Exact running sums: a group's total is one subtraction, and the half is found by
    // bisection, so long-tailed weights (one huge group after another) stay O(n log n).
    std::vector<unsigned __int128> prefix(size_t(n) + 1, 0);
    for (qsizetype i = 0; i < n; ++i)
        prefix[size_t(i) + 1] = prefix[size_t(i)] + weights[i];

    struct Range {
        qsizetype lo, hi;
        QRectF rect;
    };
    // An explicit stack: a long tail nests one level per weight.
    std::vector<Range> pending{{0, n, rect}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        const qsizetype count = range.hi - range.lo;
        if (count == 1) {
            rects[range.lo] = range.rect;
            continue;
        }
        const unsigned __int128 base = prefix[size_t(range.lo)];
        const unsigned __int128 total = prefix[size_t(range.hi)] - base;
        // The first k whose sum reaches half the total (2 × sum ≥ total), at most count − 1.
        qsizetype low = 1, high = count - 1;
        while (low < high) {
            const qsizetype mid = low + (high - low) / 2;
            if (2 * (prefix[size_t(range.lo + mid)] - base) >= total)
                high = mid;
            else
                low = mid + 1;
        }
        const qsizetype k = low;
        const double first = double(prefix[size_t(range.lo + k)] - base);
        // When every weight is zero, the total is 0 and k is 1, so the fraction is 0 and the first
        // part gets no width or height.
        const double fraction = first / std::max(double(total), 1.0);
        const QRectF& r = range.rect;
        QRectF a, b;
        if (r.width() >= r.height()) {
            const qreal w = r.width() * fraction;
            a = QRectF(r.x(), r.y(), w, r.height());
            b = QRectF(r.x() + w, r.y(), r.width() - w, r.height());
        } else {
            const qreal h = r.height() * fraction;
            a = QRectF(r.x(), r.y(), r.width(), h);
            b = QRectF(r.x(), r.y() + h, r.width(), r.height() - h);
        }
        // Since 1 ≤ k ≤ count − 1, both halves are nonempty and each range shrinks. Every index is
        // written exactly once, so the order in which ranges are popped does not change the
        // result.
        pending.push_back({range.lo + k, range.hi, b});
        pending.push_back({range.lo, range.lo + k, a});
    }
    return rects;
}

qreal labelWidth(const QString& text)
{
    // Rounded up, so that a label given this width does not cut its text.
    return std::ceil(Type::width(Type::label, text));
}

// Greedy word wrap within width − 1. It gives nullopt when there are no words, when the width is
// not positive, or when any single word is wider than the limit. A name is never broken inside a
// word.
std::optional<QStringList> wrapped(const QString& name, qreal width, const Measure& measure)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList words = name.split(whitespace, Qt::SkipEmptyParts);
    if (words.isEmpty() || width <= 0)
        return std::nullopt;
    const qreal limit = width - 1;
    QStringList result;
    QString line;
    for (const QString& word : words) {
        if (measure(word) > limit)
            return std::nullopt;
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (measure(candidate) <= limit) {
            line = candidate;
        } else {
            // Never an empty line: the first word of a line always fits on its own, because it
            // passed the check above.
            result.append(line);
            line = word;
        }
    }
    result.append(line);
    return result;
}

std::optional<int> lines(const QString& name, qreal width, const Measure& measure)
{
    const std::optional<QStringList> wrappedName = wrapped(name, width, measure);
    return wrappedName ? std::optional<int>(int(wrappedName->size())) : std::nullopt;
}

// Indices of the tiles whose names cannot be drawn within both their height (capped at
// kTileMaxLines lines) and their width. tolerance is taken off both sides before measuring. Only
// as many pairs as the shorter list are checked.
QList<int> unnamed(const QStringList& names, const QList<QRectF>& rects, qreal tolerance, const Measure& measure)
{
    QList<int> result;
    const qsizetype n = std::min(names.size(), rects.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QRectF& rect = rects[i];
        const int rows = int(std::floor((rect.height() - tolerance - kTileChrome) / kTileLineHeight));
        // A tile lower than one name line is decided without measuring anything.
        if (rows <= 0) {
            result.append(int(i));
            continue;
        }
        const int allowed = std::min(rows, kTileMaxLines);
        const std::optional<int> needed = lines(names[i], rect.width() - tolerance - kTileChrome, measure);
        if (!needed || *needed > allowed)
            result.append(int(i));
    }
    return result;
}

int lineCount(const QList<QSizeF>& sizes, qreal width, qreal spacing)
{
    RowBreaker rows{width, spacing};
    for (const QSizeF& size : sizes)
        rows.add(size.width());
    return rows.rows;
}

// Origins put each item after the earlier items of its row and centre it vertically within that
// row. The height is the sum of the row heights, plus lineSpacing between rows. For sizes 40×10
// and 40×20 at width 100 and spacing 8, both items share one row 20 high, with origins (0,5) and
// (48,0).
Flow flow(const QList<QSizeF>& sizes, qreal width, qreal spacing, qreal lineSpacing)
{
    Flow result;
    if (sizes.isEmpty())
        return result;
    QList<int> rowOf(sizes.size());
    QList<qreal> xs(sizes.size());
    QList<qreal> rowHeights;
    RowBreaker rows{width, spacing};
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const qreal w = sizes[i].width();
        const bool opens = rows.opensRow(w);
        rows.add(w);
        if (opens) {
            // The first item always opens a row (rows is 0), so rowHeights.last() below always has
            // an entry.
            rowHeights.append(0);
            xs[i] = 0;
        } else {
            // Placed after every earlier item of the row and one spacing each, even where the
            // row's breaking width ignored a spacing after items of no width.
            xs[i] = xs[i - 1] + sizes[i - 1].width() + spacing;
        }
        rowOf[i] = int(rowHeights.size()) - 1;
        rowHeights.last() = std::max(rowHeights.last(), sizes[i].height());
    }
    QList<qreal> tops(rowHeights.size());
    qreal y = 0;
    for (qsizetype r = 0; r < rowHeights.size(); ++r) {
        tops[r] = y;
        y += rowHeights[r] + (r + 1 < rowHeights.size() ? lineSpacing : 0);
    }
    result.height = y;
    result.origins.reserve(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const int r = rowOf[i];
        result.origins.append(QPointF(xs[i], tops[r] + (rowHeights[r] - sizes[i].height()) / 2));
    }
    return result;
}

// Days from the newest modification to the scan's end: under 30 is recent, under 90 is months, and
// anything else is old. A modification after the end gives negative days, so it counts as recent.
AgeStep ageStep(const std::optional<QDateTime>& newestModified, const QDateTime& finishedAt)
{
    if (!newestModified)
        return AgeStep::unknown;
    const double days = double(newestModified->msecsTo(finishedAt)) / 1000.0 / 86400.0;
    if (days < 30)
        return AgeStep::recent;
    if (days < 90)
        return AgeStep::months;
    return AgeStep::old;
}

// The face is drawn inside the rectangle less kTileGap, clamped at zero, with a corner radius of
// at most 6 and of a third of the shorter side. A title that fits gives a named face. The size
// shows only if its text, plus the padlock for a protected tile, fits in w − 17, and 17 more
// points of height fit below the name.
TileFace tileFace(const QSizeF& rect, const QString& title, const QString& sizeText, bool isProtected,
                  const Measure& measure)
{
    TileFace face;
    const qreal w = rect.width() - kTileGap;
    const qreal h = rect.height() - kTileGap;
    face.drawn = QSizeF(std::max<qreal>(0, w), std::max<qreal>(0, h));
    face.radius = std::min<qreal>(6, std::min(face.drawn.width(), face.drawn.height()) / 3);
    const int rows = int(std::floor((h - 2 * kTilePadding) / kTileLineHeight));
    if (rows > 0) {
        const int allowed = std::min(rows, kTileMaxLines);
        const std::optional<int> needed = lines(title, w - 2 * kTilePadding, measure);
        if (needed && *needed <= allowed) {
            face.kind = TileFace::Kind::named;
            face.nameLines = *needed;
            face.showsSize = measure(sizeText) + (isProtected ? kPadlockWidth : 0) <= w - 17
                && kTileLineHeight * *needed + 17 <= h - 2 * kTilePadding;
            return face;
        }
    }
    // A tile too small for its name gets the number face only when it is at least 18 wide and 16
    // high.
    if (w >= 18 && h >= 16)
        face.kind = TileFace::Kind::number;
    return face;
}

} // namespace plenwick::SizeMap

namespace plenwick {

SizeMapLayout::Plan SizeMapLayout::arrange(qreal width, const IdealSize& idealSize,
                                           const SizeMap::Measure& measure) const
{
    Plan plan;
    plan.tileRects = SizeMap::split(sizes, QRectF(0, 0, width, height));
    const QList<int> unnamedTiles = SizeMap::unnamed(names, plan.tileRects, 1, measure);
    if (unnamedTiles.isEmpty())
        return plan;

    const auto capped = [width](QSizeF size) { return QSizeF(std::min(size.width(), width), size.height()); };
    const qsizetype total = 1 + unnamedTiles.size(); // the header and every entry
    const auto keyIndex = [&](qsizetype j) { return j == 0 ? headerIndex() : entryIndex(unnamedTiles[j - 1]); };

    QList<int> indices;
    QList<QSizeF> measured;
    SizeMap::RowBreaker rows{width, spacing};
    bool overflows = false;
    for (qsizetype j = 0; j < total; ++j) {
        const QSizeF size = capped(idealSize(keyIndex(j)));
        indices.append(keyIndex(j));
        measured.append(size);
        // Measuring stops at the first item that would push the key past maxKeyLines rows, so
        // measured can be shorter than total. Its last item is the one that overflowed.
        if (rows.add(size.width()) > maxKeyLines) {
            overflows = true;
            break;
        }
    }

    if (!overflows) {
        plan.keyIndices = indices;
        plan.keySizes = measured;
    } else {
        const QSizeF footer = capped(idealSize(footerIndex()));
        // The rows that the first k items and the footer take never shrink as k grows, so the
        // entries kept are the longest prefix that still fits; beyond the measured ones none does.
        qsizetype kept = 1;
        if (total >= 3) {
            SizeMap::RowBreaker prefix{width, spacing};
            prefix.add(measured[0].width());
            for (qsizetype k = 2; k <= std::min(total - 1, measured.size() - 1); ++k) {
                prefix.add(measured[k - 1].width());
                const int withFooter = prefix.rows + (prefix.opensRow(footer.width()) ? 1 : 0);
                if (withFooter > maxKeyLines)
                    break;
                kept = k;
            }
        }
        plan.keyIndices = indices.mid(0, kept);
        plan.keyIndices.append(footerIndex());
        plan.keySizes = measured.mid(0, kept);
        plan.keySizes.append(footer);
    }
    const SizeMap::Flow placed = SizeMap::flow(plan.keySizes, width, spacing, lineSpacing);
    plan.keyOrigins = placed.origins;
    plan.keyHeight = placed.height;
    return plan;
}

qreal SizeMapLayout::heightOf(const Plan& plan) const
{
    // keySpacing is added only when there is a key below the map.
    return plan.keyIndices.isEmpty() ? height : height + keySpacing + plan.keyHeight;
}

QSizeF SizeMapLayout::sizeThatFits(std::optional<qreal> width, const IdealSize& idealSize,
                                   const SizeMap::Measure& measure) const
{
    // With no width proposed, the layout is worked out at 10 points.
    const qreal w = width.value_or(10);
    return QSizeF(w, heightOf(arrange(w, idealSize, measure)));
}

} // namespace plenwick
