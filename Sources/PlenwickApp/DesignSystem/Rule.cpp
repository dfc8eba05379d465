/*
 * Paints a widget fixed at 1 pixel high entirely in the hairline colour of the current appearance.
 */
#include "DesignSystem/Rule.h"

#include "DesignSystem/Palette.h"

#include <QPainter>

namespace plenwick {

Rule::Rule(QWidget* parent) : PaintedView(parent)
{
    setFixedHeight(1);
}

void Rule::draw(QPainter& painter, Appearance appearance)
{
    painter.fillRect(rect(), Palette::hairline.resolved(appearance));
}

} // namespace plenwick
