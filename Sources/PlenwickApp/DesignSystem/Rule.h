#pragma once
// A one-pixel rule in the hairline colour, as wide as its layout makes it: the line between the
// parts of a card or a panel. GUI thread only.

#include "DesignSystem/PaintedView.h"

namespace plenwick {

class Rule : public PaintedView {
public:
    explicit Rule(QWidget* parent = nullptr);

protected:
    void draw(QPainter& painter, Appearance appearance) override;
};

} // namespace plenwick
