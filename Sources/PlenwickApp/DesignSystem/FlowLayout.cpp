/*
 * Lays children out left to right and starts a new row when the next child would pass the width.
 * Each row can be centred. The static rows, rowWidth, fittingSize and positions work on plain size
 * lists. The layout methods measure the size hints of visible items and pass them in.
 * heightForWidth keeps a small cache keyed by width, and invalidate empties it whenever the
 * children change.
 */
#include "DesignSystem/FlowLayout.h"

#include <QWidget>
#include <cmath>
#include <limits>

namespace plenwick {

FlowLayout::FlowLayout(qreal spacing, qreal lineSpacing, Qt::Alignment alignment, QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing), m_alignment(alignment)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, so each one is taken out and deleted.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QList<QList<int>> FlowLayout::rows(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing)
{
    // Starts with one empty row, so an empty size list gives one empty row: height 0 and width 0.
    QList<QList<int>> result{{}};
    qreal x = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        const qreal w = sizes.at(i).width();
        qreal gap = 0;
        // The first child of a row is always placed, even when it is wider than maxWidth, so no
        // empty row is ever started. With maxWidth 100, spacing 8 and widths 60 and 40: 60 + 8 +
        // 40 = 108 > 100, so 40 starts a second row.
        if (x > 0) {
            if (x + spacing + w > maxWidth) {
                result.append(QList<int>());
                x = 0;
            } else {
                gap = spacing;
            }
        }
        result.last().append(i);
        x += w + gap;
    }
    return result;
}

qreal FlowLayout::rowWidth(const QList<QSizeF>& sizes, const QList<int>& row, qreal spacing)
{
    if (row.isEmpty())
        return 0;
    // A row has one gap fewer than it has children.
    qreal total = spacing * qreal(row.size() - 1);
    for (int index : row)
        total += sizes.at(index).width();
    return total;
}

namespace {

qreal rowHeight(const QList<QSizeF>& sizes, const QList<int>& row)
{
    qreal tallest = 0;
    for (int index : row)
        tallest = std::max(tallest, sizes.at(index).height());
    return tallest;
}

} // namespace

QSizeF FlowLayout::fittingSize(const QList<QSizeF>& sizes, std::optional<qreal> proposedWidth, qreal spacing,
                               qreal lineSpacing)
{
    // With no width given, the limit is infinite, so every child stays on one row.
    const qreal maxWidth = proposedWidth ? *proposedWidth : std::numeric_limits<qreal>::infinity();
    const QList<QList<int>> formed = rows(sizes, maxWidth, spacing);
    qreal widest = 0;
    qreal height = 0;
    for (const QList<int>& row : formed) {
        widest = std::max(widest, rowWidth(sizes, row, spacing));
        height += rowHeight(sizes, row);
    }
    // formed always holds at least one row, so the line-spacing count is never negative.
    height += lineSpacing * qreal(formed.size() - 1);
    // Width is capped at maxWidth, so a lone child wider than the proposed width reports maxWidth
    // rather than its own width.
    return QSizeF(std::min(maxWidth, widest), height);
}

QList<QPointF> FlowLayout::positions(const QList<QSizeF>& sizes, qreal width, qreal spacing, qreal lineSpacing,
                                     bool centred)
{
    QList<QPointF> result(sizes.size());
    qreal y = 0;
    for (const QList<int>& row : rows(sizes, width, spacing)) {
        // Centring starts the row at half the free space. For a row wider than the width, this
        // offset is negative.
        qreal x = centred ? (width - rowWidth(sizes, row, spacing)) * 0.5 : 0;
        for (int index : row) {
            result[index] = QPointF(x, y);
            // The spacing added after a row's last child is never used, because x restarts on the
            // next row.
            x += sizes.at(index).width() + spacing;
        }
        y += rowHeight(sizes, row) + lineSpacing;
    }
    return result;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem*> FlowLayout::visibleItems() const
{
    QList<QLayoutItem*> items;
    for (QLayoutItem* item : m_items) {
        // Hidden items (isEmpty) are skipped, so they take neither space nor spacing. itemAt still
        // returns them.
        if (!item->isEmpty())
            items.append(item);
    }
    return items;
}

QList<QSizeF> FlowLayout::sizes(const QList<QLayoutItem*>& items) const
{
    QList<QSizeF> result;
    result.reserve(items.size());
    // Clamping to 0 × 0 turns an invalid size hint such as (-1, -1) into no space rather than a
    // negative width.
    for (QLayoutItem* item : items)
        result.append(QSizeF(item->sizeHint().expandedTo(QSize(0, 0))));
    return result;
}

int FlowLayout::heightForWidth(int width) const
{
    // A cached height for this exact width is returned without measuring the children again.
    const auto known = m_heights.constFind(width);
    if (known != m_heights.cend())
        return *known;
    const QMargins m = contentsMargins();
    const QSizeF size =
        fittingSize(sizes(visibleItems()), qreal(width - m.left() - m.right()), m_spacing, m_lineSpacing);
    const int height = int(std::ceil(size.height())) + m.top() + m.bottom();
    // The cache holds at most 8 widths. When full, it is emptied outright rather than losing a
    // single entry.
    if (m_heights.size() >= 8)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

void FlowLayout::invalidate()
{
    // A child added, taken away, shown, hidden or resized: every height goes.
    m_heights.clear();
    QLayout::invalidate();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF size = fittingSize(sizes(visibleItems()), std::nullopt, m_spacing, m_lineSpacing);
    return QSize(int(std::ceil(size.width())) + m.left() + m.right(),
                 int(std::ceil(size.height())) + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // Narrow enough to wrap down to one child a row; a child is never squeezed below its ideal
    // width, so the widest one sets the floor.
    const QMargins m = contentsMargins();
    qreal widest = 0;
    for (const QSizeF& size : sizes(visibleItems()))
        widest = std::max(widest, size.width());
    // The minimum height is only the margins. The real height for a given width comes from
    // heightForWidth.
    return QSize(int(std::ceil(widest)) + m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const QList<QLayoutItem*> items = visibleItems();
    const QList<QSizeF> measured = sizes(items);
    const QList<QPointF> placed =
        positions(measured, area.width(), m_spacing, m_lineSpacing, m_alignment.testFlag(Qt::AlignHCenter));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QPointF at = area.topLeft() + placed.at(i);
        // Positions are rounded to the nearest pixel. Each child gets exactly its size hint, never
        // more or less than it.
        items.at(i)->setGeometry(
            QRect(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))), measured.at(i).toSize()));
    }
}

} // namespace plenwick
