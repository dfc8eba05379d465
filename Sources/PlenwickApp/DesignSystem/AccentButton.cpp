/*
 * Measures, paints and handles the keys of the program's push buttons. AccentButtonStyle works out
 * size and drawing from its constants and the text and symbol it is given, so a face can be
 * painted without a widget. AccentButton holds one style and an optional symbol and passes both to
 * sizeFor for its size hints and to paint from draw. Changing the symbol changes the width asked
 * for, so it updates geometry as well as repainting. Changing the style changes only colours and
 * border, so it only repaints.
 */
#include "DesignSystem/AccentButton.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plenwick {

QSize AccentButtonStyle::sizeFor(const QString& text, const QString& symbol, qreal padding) const
{
    // The symbol box and its gap count only when a symbol is named. ceil rounds fractional text
    // widths up so the size asked for is never narrower than what paint lays out.
    const qreal symbolWidth = symbol.isEmpty() ? 0 : kSymbolSize + kSymbolSpacing;
    return QSize(int(std::ceil(Type::width(kTextStyle, text) + symbolWidth + 2 * padding)),
                 int(std::ceil(Type::lineHeight(kTextStyle) + 2 * kVerticalPadding)));
}

void AccentButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& text, Appearance appearance,
                              const QString& symbol) const
{
    const QPainterPath shape = continuousRoundedRect(rect, kRadius);
    painter.fillPath(shape, (prominent ? Palette::accentFill : Palette::hover).resolved(appearance));
    // Only the quiet style gets a border, stroked inside rect so it stays within the button's own
    // rectangle.
    if (!prominent)
        strokeInside(painter, rect, kRadius, Palette::hairline.resolved(appearance));
    const QColor ink = (prominent ? Palette::onAccent : Palette::secondary).resolved(appearance);
    painter.setPen(ink);
    const qreal symbolWidth = symbol.isEmpty() ? 0 : kSymbolSize + kSymbolSpacing;
    // Narrower than it asks for, the padding gives way before the words do.
    const qreal padding = std::clamp((rect.width() - Type::width(kTextStyle, text) - symbolWidth) / 2,
                                     kMinimumHorizontalPadding, kHorizontalPadding);
    // Example: a 100-pixel rect with 90 pixels of text and no symbol gives padding (100 − 90) / 2
    // = 5, raised to 8, so the text is elided to 84 pixels.
    const QString shown = Type::elided(kTextStyle, text, rect.width() - 2 * padding - symbolWidth);
    // The symbol and text are centred together as one run, and x then steps past the symbol box to
    // where the text starts.
    qreal x = rect.left() + (rect.width() - Type::width(kTextStyle, shown) - symbolWidth) / 2;
    if (!symbol.isEmpty()) {
        Symbols::paint(painter, symbol,
                       QRectF(x, rect.top() + (rect.height() - kSymbolSize) / 2, kSymbolSize, kSymbolSize), ink);
        x += symbolWidth;
    }
    Type::draw(painter, kTextStyle, QPointF(x, Type::centredBaseline(kTextStyle, rect.top(), rect.height())), shown);
}

AccentButton::AccentButton(const QString& text, AccentButtonStyle style, QWidget* parent)
    : PaintedButton(parent), m_style(style)
{
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, AccentButtonStyle::kRadius);
}

void AccentButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        PaintedButton::keyPressEvent(event);
        return;
    }
    // Return presses the button the keyboard is on, not a default of the window around it; only
    // a fresh press: a key held down since before the button took the keyboard presses nothing.
    event->accept();
    if (HeldKeys::isFresh(*event))
        click();
}

void AccentButton::setButtonStyle(AccentButtonStyle style)
{
    // prominent changes only colours and border, not the size, so the layout is not asked to
    // measure again.
    m_style = style;
    invalidate();
}

void AccentButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    // The symbol adds its box and gap to the width the button asks for, so layouts must ask again
    // before it repaints.
    updateGeometry();
    invalidate();
}

QSize AccentButton::sizeHint() const
{
    return m_style.sizeFor(text(), m_symbol);
}

QSize AccentButton::minimumSizeHint() const
{
    // The same size at the least padding, so a layout can squeeze the button that far before its
    // words are elided.
    return m_style.sizeFor(text(), m_symbol, AccentButtonStyle::kMinimumHorizontalPadding);
}

void AccentButton::draw(QPainter& painter, Appearance appearance)
{
    m_style.paint(painter, QRectF(rect()), text(), appearance, m_symbol);
}

} // namespace plenwick
