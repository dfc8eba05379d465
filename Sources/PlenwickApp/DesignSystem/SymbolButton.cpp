/*
 * Paints one symbol of the table centred in a square button and turns Return into a press when the
 * button is a keyboard stop. The button's size comes from the glyph size given to the constructor.
 * setSymbol and setColor only redraw. The focus ring is painted inside the bounds unless a ring is
 * attached around the button.
 */
#include "DesignSystem/SymbolButton.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/Symbols.h"

#include <QKeyEvent>
#include <cmath>

namespace plenwick {

SymbolButton::SymbolButton(const QString& symbol, qreal glyphSize, const DynamicColor& colour, QWidget* parent)
    : PaintedButton(parent), m_symbol(symbol), m_glyphSize(glyphSize), m_colour(colour)
{
    setFocusPolicy(Qt::NoFocus);
    // The button is fixed to the rounded-up glyph square (a glyph size of 12.4 gives 13 × 13), and
    // a later setSymbol does not resize it.
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
}

void SymbolButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    invalidate();
}

void SymbolButton::setColor(const DynamicColor& colour)
{
    m_colour = colour;
    invalidate();
}

void SymbolButton::setKeyboardStop(bool stop)
{
    setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
    invalidate();
}

void SymbolButton::keyPressEvent(QKeyEvent* event)
{
    // Return as well as Space, as every push button of the program; a fresh press only.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusPolicy() != Qt::NoFocus) {
        event->accept();
        // A repeated key is still accepted and returned from, so holding Return neither clicks
        // again nor passes the key on to the parent.
        if (HeldKeys::isFresh(*event))
            click();
        return;
    }
    PaintedButton::keyPressEvent(event);
}

QSize SymbolButton::sizeHint() const
{
    const int side = int(std::ceil(m_glyphSize));
    return QSize(side, side);
}

void SymbolButton::draw(QPainter& painter, Appearance appearance)
{
    // Centring uses the view's actual size rather than the hint, so a button resized larger keeps
    // its glyph in the middle with room for the ring.
    const QRectF box((width() - m_glyphSize) / 2, (height() - m_glyphSize) / 2, m_glyphSize, m_glyphSize);
    Symbols::paint(painter, m_symbol, box, m_colour.resolved(appearance));
    // One that wears the ring around it (FocusRing::attach) draws none of its own.
    if (FocusRing::shows(this) && !FocusRing::isAttached(this))
        FocusRing::paint(painter, QRectF(rect()).adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset),
                         kRingRadius, appearance);
}

} // namespace plenwick
