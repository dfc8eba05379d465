#pragma once
// A small filled circle that marks a category or a state next to a label. Decorative: hidden
// from assistive technologies. GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"

namespace plenwick {

class Dot : public PaintedView {
    Q_OBJECT
public:
    // `size`: the diameter in pixels; the view is exactly that square.
    explicit Dot(const DynamicColor& colour = Palette::accent, qreal size = 8, QWidget* parent = nullptr);

    void setColor(const DynamicColor& colour);
    DynamicColor color() const { return m_colour; }
    void setDiameter(qreal size);
    qreal diameter() const { return m_size; }

    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {true, {}}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    DynamicColor m_colour;
    qreal m_size;
};

} // namespace plenwick
