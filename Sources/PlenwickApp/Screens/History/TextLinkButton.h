#pragma once
// A button drawn as a text link: its title in Type.label and Palette.info, at 60 % opacity
// while pressed, no background, border or underline; its whole rectangle takes the click. The
// history screen's "Show all" links and the entries' "Show in Trash". GUI thread only.

#include "DesignSystem/PaintedView.h"

namespace plenwick {

class TextLinkButton : public PaintedButton {
    Q_OBJECT
public:
    // `text` is shown as given: localise it first.
    explicit TextLinkButton(const QString& text = {}, QWidget* parent = nullptr);

    static constexpr qreal kPressedOpacity = 0.6;
    static constexpr qreal kRingRadius = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    qreal paintOpacity() const override { return isDown() ? kPressedOpacity : 1.0; }
};

} // namespace plenwick
