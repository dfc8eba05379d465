#pragma once
// A rounded box of one palette colour around the caller's content: the detail, class and way-back
// boxes of the inspector, the failure and way-back boxes of the done sheet. Continuous corners of
// `radius`, `padding` inside on every side, an optional one-pixel edge laid inside the outline;
// the content is a column (box->column()) whose height follows its width. GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"

#include <QMargins>
#include <optional>

class QVBoxLayout;

namespace plenwick {

class TintedBox : public PaintedView {
    Q_OBJECT
public:
    TintedBox(const DynamicColor& fill, qreal radius, QMargins padding, int spacing = 0, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    void setFill(const DynamicColor& fill);
    DynamicColor fill() const { return m_fill; }
    // `dashed`: 3 on, 2 off, as the size map edges what is held back.
    void setEdge(const std::optional<DynamicColor>& edge, bool dashed = false);

    // Only when the content wraps: a layout asked for a height for width that it has not answers
    // -1 plus its margins, and the box would collapse.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // Its height at the width it has: a layout holds the box to it (its height is fixed), so
    // once the width changes the box asks its layout again.
    QSize sizeHint() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DynamicColor m_fill;
    std::optional<DynamicColor> m_edge;
    bool m_dashed = false;
    qreal m_radius;
    QVBoxLayout* m_column;
};

} // namespace plenwick
