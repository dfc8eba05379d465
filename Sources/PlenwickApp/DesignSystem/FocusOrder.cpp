/*
 * Builds the Tab chain of a widget tree. collect() walks the children, keeping the stops and one
 * hidden anchor, and orders each widget's parts by readingOrder() over the children's geometries.
 * Reading splits those boxes recursively into bands whose heights overlap, then into columns whose
 * widths overlap. next() builds the chain around the keyboard's place and steps round it. Reading
 * holds a reference to the boxes, so it must not outlive the list it is given.
 */
#include "DesignSystem/FocusOrder.h"

#include <QWidget>
#include <algorithm>
#include <numeric>

namespace plenwick::FocusOrder {

namespace {

class Reading {
public:
    Reading(const QList<QRect>& boxes, bool rightToLeft) : m_boxes(boxes), m_rightToLeft(rightToLeft) {}

    void order(QList<qsizetype> items, QList<qsizetype>& out) const
    {
        // Fewer than two boxes have only one order, and this also ends the recursion.
        if (items.size() < 2) {
            out += items;
            return;
        }
        const auto byTop = [this](qsizetype a, qsizetype b) {
            return std::pair(top(a), lead(a)) < std::pair(top(b), lead(b));
        };
        std::stable_sort(items.begin(), items.end(), byTop);
        // Example: A (0,0,100×20), B (120,0,100×20) and C (0,30,100×20) give the bands [A,B] and
        // [C]; [A,B] then splits into the columns [A] and [B], so the result is A, B, C. Each part
        // is smaller than its input, so the recursion ends.
        if (const auto bands = split(items, &Reading::top, &Reading::bottom); bands.size() > 1) {
            for (const QList<qsizetype>& band : bands)
                order(band, out);
            return;
        }
        QList<qsizetype> across = items;
        std::stable_sort(across.begin(), across.end(), [this](qsizetype a, qsizetype b) {
            return std::pair(lead(a), top(a)) < std::pair(lead(b), top(b));
        });
        if (const auto columns = split(across, &Reading::lead, &Reading::trail); columns.size() > 1) {
            for (const QList<qsizetype>& column : columns)
                order(column, out);
            return;
        }
        // One band and one column: the boxes overlap both ways and keep their top-then-leading
        // order.
        out += items;
    }

private:
    int top(qsizetype i) const { return m_boxes.at(i).y(); }
    int bottom(qsizetype i) const { return m_boxes.at(i).y() + m_boxes.at(i).height(); }
    // Along the line, from the leading side: negated for right-to-left.
    int lead(qsizetype i) const
    {
        const QRect& box = m_boxes.at(i);
        // A box at x 10 with width 20 gives lead -30 and trail -10, so an ascending sort reads
        // from the right.
        return m_rightToLeft ? -(box.x() + box.width()) : box.x();
    }
    int trail(qsizetype i) const
    {
        const QRect& box = m_boxes.at(i);
        return m_rightToLeft ? -box.x() : box.x() + box.width();
    }

    // `items`, sorted by their start, in runs that overlap one another along that axis.
    QList<QList<qsizetype>> split(const QList<qsizetype>& items, int (Reading::*start)(qsizetype) const,
                                  int (Reading::*end)(qsizetype) const) const
    {
        QList<QList<qsizetype>> runs;
        int reach = 0;
        for (const qsizetype i : items) {
            // A box that starts exactly at the reach, with touching edges, opens a new run. The
            // reach is the furthest end seen so far, so one long box keeps the later ones in its
            // run.
            if (runs.isEmpty() || (this->*start)(i) >= reach) {
                runs.append(QList<qsizetype>{i});
                reach = (this->*end)(i);
            } else {
                runs.last().append(i);
                reach = std::max(reach, (this->*end)(i));
            }
        }
        return runs;
    }

    // A reference: the caller's list must outlive this object.
    const QList<QRect>& m_boxes;
    bool m_rightToLeft;
};

// The stops under `widget` in reading order, `widget` first when it is one; `anchor`, a part
// gone out of sight that holds the keyboard's place, stands among them as if it were one.
QList<QWidget*> collect(QWidget* widget, const QWidget* anchor)
{
    QList<QWidget*> out;
    if (widget == anchor || isStop(widget))
        out.append(widget);
    // A hidden anchor stands alone, and its subtree adds nothing to the chain.
    if (widget == anchor && widget->isHidden())
        return out; // gone out of sight: nothing in it is a stop
    QList<QList<QWidget*>> parts;
    QList<QRect> boxes;
    for (QObject* object : widget->children()) {
        if (!object->isWidgetType())
            continue;
        auto* child = static_cast<QWidget*>(object);
        // A hidden child is kept only when it is the anchor, so that the keyboard's place keeps
        // its slot.
        if (child->isWindow() || (child->isHidden() && child != anchor))
            continue;
        QList<QWidget*> part = collect(child, anchor);
        if (part.isEmpty())
            continue;
        parts.append(std::move(part));
        // Geometry is in this widget's coordinates, so siblings compare in one frame. Index i of
        // boxes matches index i of parts.
        boxes.append(child->geometry());
    }
    for (const qsizetype i : readingOrder(boxes, widget->layoutDirection() == Qt::RightToLeft))
        out += parts.at(i);
    return out;
}

} // namespace

QList<qsizetype> readingOrder(const QList<QRect>& boxes, bool rightToLeft)
{
    QList<qsizetype> items(boxes.size());
    std::iota(items.begin(), items.end(), qsizetype(0));
    QList<qsizetype> out;
    out.reserve(boxes.size());
    Reading(boxes, rightToLeft).order(items, out);
    return out;
}

bool isStop(const QWidget* widget)
{
    // Every bit of TabFocus must be set: StrongFocus passes, and ClickFocus alone does not.
    return widget && !widget->isWindow() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
        && !widget->focusProxy() && widget->isEnabled();
}

QList<QWidget*> stops(QWidget* root)
{
    return root ? collect(root, nullptr) : QList<QWidget*>();
}

QWidget* next(QWidget* root, QWidget* from, bool forward)
{
    if (!root)
        return nullptr;
    // The keyboard's place: `from`, or the outermost part around it that was hidden with it.
    QWidget* anchor = nullptr;
    if (from && (from == root || root->isAncestorOf(from))) {
        anchor = from;
        // The walk stops below root, so the last hidden widget it meets is the outermost one.
        for (QWidget* w = from; w && w != root; w = w->parentWidget())
            if (w->isHidden())
                anchor = w;
    }
    const QList<QWidget*> chain = collect(root, anchor);
    // indexOf gives -1 when the anchor is not in the chain, which is handled the same as no
    // anchor.
    const qsizetype here = anchor ? chain.indexOf(anchor) : -1;
    const qsizetype count = chain.size();
    for (qsizetype step = 1; step <= count; ++step) {
        // With no place, forward starts at the first stop and backward at the last. The double
        // modulo wraps negative steps: with count 5, here 1 and backward step 3, (-2 % 5 + 5) % 5
        // gives 3.
        const qsizetype at = here < 0 ? (forward ? step - 1 : count - step)
                                      : ((here + (forward ? step : -step)) % count + count) % count;
        QWidget* candidate = chain.at(at);
        // The step equal to count lands back on the anchor and is rejected here, so a chain with
        // no other stop yields nullptr.
        if (candidate != anchor && isStop(candidate))
            return candidate;
    }
    return nullptr;
}

} // namespace plenwick::FocusOrder
