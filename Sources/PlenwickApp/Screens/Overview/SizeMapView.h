#pragma once
// The size map of the storage discovery panel: one painted widget for the whole treemap band
// and its key (tiles, key header, entries and footer), laid out by SizeMapLayout and drawn into
// an image that paintEvent only copies. The image is drawn again when the width, the findings,
// the colouring (size or age) or the appearance change; switching the colouring keeps the plan.
// While the width keeps changing (a window drag) the last image is scaled and the plan is made
// once the width has settled. Tiles and shown key entries are picked where they are drawn (the
// 3-point gap between tiles takes no click), by mouse or with the arrow keys in map order
// (tiles, then the key), Return or Space choosing. Tooltips, and one accessible element per
// tile (a button named by the finding's title, size and class; the key's entries are not
// repeated) and one for the key's footer, are made only when asked for. GUI thread only.
//
// objectName: "sizeMap".

#include "DesignSystem/AccessibleList.h"
#include "Model/CleanupItem.h"
#include "Screens/Overview/SizeMap.h"

#include <QDateTime>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace plenwick {

class SizeMapView : public QWidget, public AccessibleList {
    Q_OBJECT
public:
    // How long the width must stay unchanged before the map lays out again.
    static constexpr int kSettleMilliseconds = 120;

    explicit SizeMapView(QWidget* parent = nullptr);

    // The findings in map order (SizeMap::items) and the scan's finish, which ages are
    // counted back from.
    void setItems(const QList<CleanupItem>& items, const QDateTime& finishedAt);
    const QList<CleanupItem>& items() const { return m_items; }
    // Colouring by age band instead of by class.
    void setAgeMode(bool ageMode);
    bool ageMode() const { return m_ageMode; }

    // The layout over the findings, with the map's own sizes, and the plan for `width`.
    const SizeMapLayout& layout() const { return m_layout; }
    const SizeMapLayout::Plan& planFor(qreal width) const;
    // The ideal size of a key subview, and the tile names' measure.
    QSizeF idealSize(int index) const;

    // Where things are drawn at the current width, in widget coordinates.
    QRectF tileRect(int tile) const;   // the drawn tile, without its gap
    QRectF keyRect(int subview) const; // a shown key subview; empty when not shown
    struct Hit {
        enum class Kind { none, tile, entry, footer };
        Kind kind = Kind::none;
        int tile = -1;
        bool operator==(const Hit&) const = default;
    };
    Hit hitTest(const QPointF& point) const;
    // What the keyboard steps through: visible tiles in map order, then the key's entries and
    // its footer. The current one, -1 when none.
    QList<Hit> focusOrder() const;
    int focusPosition() const { return m_focus; }
    // The outline of the ring that marks the keyboard's tile or entry, inside the map's bounds (a
    // tile along its edge has no room beyond it); empty when no tile or entry has the keyboard.
    QRectF keyboardRing() const;

    int renderCount() const { return m_renders; }
    bool isSettling() const { return m_settle.isActive(); }
    // Lays out for the current width at once (a drag's end without waiting).
    void settle();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The tiles, in map order, then the key's footer (invisible while the key is not cut).
    int accessibleRowCount() const override;
    QString accessibleRowKey(int row) const override;
    AccessibleElement accessibleRow(int row) const override;
    void doAccessibleAction(int row, int part, const QString& action) override;
    int accessibleFocusRow() const override;
    int accessibleRowAt(const QPoint& point) const override;

Q_SIGNALS:
    // A tile or key entry was chosen.
    void inspect(const CleanupItem& item);
    // The key's footer was chosen.
    void showRest();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void dataChanged();
    void renderImage(const QSize& size, qreal ratio);
    void choose(const Hit& hit);
    QRectF focusRect(const Hit& hit) const;
    // The keyboard moved to `position` of focusOrder().
    void moveFocus(int position);
    // The accessible row that reads out `hit`, or -1.
    int accessibleRowOf(const Hit& hit) const;

    // The drawn tiles by the cells of a coarse grid over the band, for picking among 100,000.
    struct TileGrid {
        static constexpr qreal kCell = 16;
        int columns = 1;
        int rows = 1;
        QList<QList<int>> cells;
        int cellOf(const QPointF& point) const;
    };
    const TileGrid& tileGrid() const;

    QList<CleanupItem> m_items;
    QDateTime m_finishedAt;
    bool m_ageMode = false;
    SizeMapLayout m_layout;
    QStringList m_sizeTexts;

    mutable SizeMapLayout::Plan m_plan;
    mutable qreal m_planWidth = -1;
    mutable TileGrid m_grid;
    mutable qreal m_gridWidth = -2;
    qreal m_settledHeight = 300;

    QImage m_image;
    bool m_imageValid = false;
    int m_renders = 0;
    QTimer m_settle;

    Hit m_pressed;
    int m_focus = -1;
};

} // namespace plenwick
