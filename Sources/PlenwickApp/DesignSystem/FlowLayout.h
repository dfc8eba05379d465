#pragma once
// A layout that places its children left to right in rows and starts a new row when the next
// child would not fit, like words filling the lines of a paragraph: the module chips of the
// scanning panel (spacing 7, line spacing 7, centred rows), the summary texts of a history entry
// (spacing 8, line spacing 2, leading rows). Each child keeps its ideal size (sizeHint): it is
// never compressed or wrapped, so a child wider than the row sits alone on its row and
// overhangs. Rows are filled greedily in order and never rebalanced. Only centre alignment moves
// a row; every other value, trailing included, keeps rows at the leading edge. The row rule is
// a set of pure functions, tested without widgets. GUI thread only (the layout).

#include <QHash>
#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <optional>

namespace plenwick {

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    FlowLayout(qreal spacing = 8, qreal lineSpacing = 8, Qt::Alignment alignment = Qt::AlignLeft,
               QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The row rule: the indices of `sizes` in each row for a width limit. Without children the
    // result is one empty row.
    static QList<QList<int>> rows(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing);
    // The children's widths plus the gaps between them; 0 for an empty row.
    static qreal rowWidth(const QList<QSizeF>& sizes, const QList<int>& row, qreal spacing);
    // The size the layout reports for a proposed width (none: open, all in one row).
    static QSizeF fittingSize(const QList<QSizeF>& sizes, std::optional<qreal> proposedWidth, qreal spacing,
                              qreal lineSpacing);
    // Each child's top-left corner in bounds `width` wide starting at (0, 0).
    static QList<QPointF> positions(const QList<QSizeF>& sizes, qreal width, qreal spacing, qreal lineSpacing,
                                    bool centred);

    qreal horizontalSpacing() const { return m_spacing; }
    qreal lineSpacing() const { return m_lineSpacing; }
    Qt::Alignment rowAlignment() const { return m_alignment; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    QList<QLayoutItem*> visibleItems() const;
    QList<QSizeF> sizes(const QList<QLayoutItem*>& items) const;

    // The heights for the widths asked since the children last changed: a layout above asks
    // for the same width several times a pass, and a flow of a thousand chips is worth keeping.
    mutable QHash<int, int> m_heights;

    QList<QLayoutItem*> m_items;
    qreal m_spacing;
    qreal m_lineSpacing;
    Qt::Alignment m_alignment;
};

} // namespace plenwick
