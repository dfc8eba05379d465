#include "DesignSystem/AccentButton.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"

#include <QPainter>
#include <cmath>

namespace plenwick {

QSize AccentButtonStyle::sizeFor(const QString& text) const
{
    return QSize(int(std::ceil(Type::width(kTextStyle, text) + 2 * kHorizontalPadding)),
                 int(std::ceil(Type::lineHeight(kTextStyle) + 2 * kVerticalPadding)));
}

void AccentButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& text, Appearance appearance) const
{
    const QPainterPath shape = continuousRoundedRect(rect, kRadius);
    painter.fillPath(shape, (prominent ? Palette::accentFill : Palette::hover).resolved(appearance));
    if (!prominent)
        strokeInside(painter, rect, kRadius, Palette::hairline.resolved(appearance));
    painter.setPen((prominent ? Palette::onAccent : Palette::secondary).resolved(appearance));
    const QString shown = Type::elided(kTextStyle, text, rect.width() - 2 * kHorizontalPadding);
    const qreal x = rect.left() + (rect.width() - Type::width(kTextStyle, shown)) / 2;
    const qreal top = rect.top() + (rect.height() - Type::lineHeight(kTextStyle)) / 2;
    Type::draw(painter, kTextStyle, QPointF(x, top + Type::metrics(kTextStyle).ascent()), shown);
}

AccentButton::AccentButton(const QString& text, AccentButtonStyle style, QWidget* parent)
    : PaintedButton(parent), m_style(style)
{
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void AccentButton::setButtonStyle(AccentButtonStyle style)
{
    m_style = style;
    invalidate();
}

QSize AccentButton::sizeHint() const
{
    return m_style.sizeFor(text());
}

void AccentButton::draw(QPainter& painter, Appearance appearance)
{
    m_style.paint(painter, QRectF(rect()), text(), appearance);
}

} // namespace plenwick
