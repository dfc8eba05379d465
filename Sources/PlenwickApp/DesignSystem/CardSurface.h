#pragma once
// A card: the surface colour clipped to continuous corners of `radius`, the caller's content
// (its own layout and padding: the card adds none) cut off at the rounded outline, and a
// one-pixel hairline border laid inside the outline above the content. Radius 13 on most
// screens, 14 on the landing overview, 12 for the duplicates results. For cards drawn inside a
// painted view, use the cardSurface() painter function instead. GUI thread only.

#include "DesignSystem/PaintedView.h"

namespace plenwick {

class CardBorder;

class CardSurface : public PaintedView {
    Q_OBJECT
public:
    explicit CardSurface(qreal radius = 13, QWidget* parent = nullptr);

    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateOutline();

    qreal m_radius;
    CardBorder* m_border = nullptr;
};

} // namespace plenwick
