#pragma once
// A plain button that shows one symbol of the table, with no chrome and no pressed look of its
// own: the search field's clear button, small actions in rows. It takes no keyboard focus, so
// clicking it leaves the focus where the user was typing, unless it is made a keyboard stop: then
// Tab reaches it, Space or Return presses it, and it wears the focus ring inside its bounds (give
// it room around the glyph for that). Give it an accessible name. GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"

namespace plenwick {

class SymbolButton : public PaintedButton {
    Q_OBJECT
public:
    explicit SymbolButton(const QString& symbol = {}, qreal glyphSize = 12,
                          const DynamicColor& colour = Palette::primary, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setColor(const DynamicColor& colour);
    // Tab stops on it (not a click) and it shows when it holds the keyboard.
    void setKeyboardStop(bool stop);

    static constexpr qreal kRingInset = 2;
    static constexpr qreal kRingRadius = 5;

    QSize sizeHint() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_symbol;
    qreal m_glyphSize;
    DynamicColor m_colour;
};

} // namespace plenwick
