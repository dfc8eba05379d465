#pragma once
// A plain button that shows one symbol of the table, with no chrome and no pressed look of its
// own: the search field's clear button, small actions in rows. It takes no keyboard focus, so
// clicking it leaves the focus where the user was typing. Give it an accessible name.
// GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"

namespace plenwick {

class SymbolButton : public PaintedButton {
    Q_OBJECT
public:
    explicit SymbolButton(const QString& symbol = {}, qreal glyphSize = 12, const DynamicColor& colour = Palette::primary,
                          QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setColor(const DynamicColor& colour);

    QSize sizeHint() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QString m_symbol;
    qreal m_glyphSize;
    DynamicColor m_colour;
};

} // namespace plenwick
