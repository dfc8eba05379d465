/*
 * A painted button that shows its title as link-coloured text and is sized to exactly that text.
 */
#include "Screens/History/TextLinkButton.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"

#include <QPainter>
#include <cmath>

namespace plenwick {

TextLinkButton::TextLinkButton(const QString& text, QWidget* parent) : PaintedButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::attach(this, kRingRadius);
}

QSize TextLinkButton::sizeHint() const
{
    // Exactly one label line of the title, rounded up; with the fixed size policy, the clickable
    // area is the text and no more.
    return QSize(int(std::ceil(Type::width(Type::label, text()))), int(std::ceil(Type::lineHeight(Type::label))));
}

void TextLinkButton::draw(QPainter& painter, Appearance appearance)
{
    painter.setPen(Palette::info.resolved(appearance));
    // The baseline sits one ascent below the top, so the text fills the height sizeHint gives.
    Type::draw(painter, Type::label, QPointF(0, Type::metrics(Type::label).ascent()), text());
}

} // namespace plenwick
