#pragma once
// The program's own push buttons on its screens and sheets. `AccentButtonStyle` is the look:
// prominent (accent fill, on-accent text, no border) or quiet (hover fill, secondary text,
// hairline border), label text in Type.label, 16 × 9 pixels of padding, continuous corners of
// radius 9. A pressed button shows at 75 % opacity at once, a disabled one at 45 %, so a button
// that cannot act never looks as if it could. `AccentButton` is a QAbstractButton
// painted with it: its whole rectangle is clickable, rounded corners included, and it is pressed
// with Space or Return (a fresh press) while it has the keyboard. GUI thread only.
//
//     auto* clean = new AccentButton(text("Clean"), AccentButtonStyle{true});
//     connect(clean, &QAbstractButton::clicked, model, &AppModel::requestClean);

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Type.h"

namespace plenwick {

struct AccentButtonStyle {
    bool prominent = false;

    static constexpr qreal kHorizontalPadding = 16;
    // A button given less room than it asks for closes in on its words, down to this much on
    // each side, before its words are cut.
    static constexpr qreal kMinimumHorizontalPadding = 8;
    static constexpr qreal kVerticalPadding = 9;
    static constexpr qreal kRadius = 9;
    static constexpr qreal kPressedOpacity = 0.75;
    static constexpr qreal kDisabledOpacity = 0.45;
    static constexpr TextStyle kTextStyle = Type::label;

    // A symbol before the text: its box and the space after it.
    static constexpr qreal kSymbolSize = 11;
    static constexpr qreal kSymbolSpacing = 6;

    // The size a button with `text` (and `symbol`, a name of the symbol table) asks for, at
    // `padding` on each side.
    QSize sizeFor(const QString& text, const QString& symbol = {}, qreal padding = kHorizontalPadding) const;
    // Draws the button face over `rect` (opacity is applied by the caller).
    void paint(QPainter& painter, const QRectF& rect, const QString& text, Appearance appearance,
               const QString& symbol = {}) const;
    // The opacity of the whole button: kPressedOpacity while pressed.
    static qreal opacity(bool pressed) { return pressed ? kPressedOpacity : 1.0; }
};

class AccentButton : public PaintedButton {
    Q_OBJECT
public:
    // `text` is shown as given: localise it first.
    explicit AccentButton(const QString& text = {}, AccentButtonStyle style = {}, QWidget* parent = nullptr);

    void setButtonStyle(AccentButtonStyle style);
    AccentButtonStyle buttonStyle() const { return m_style; }
    // A symbol drawn before the text, in the text's colour; empty for none.
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    // Its words whole, at the least padding.
    QSize minimumSizeHint() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void keyPressEvent(QKeyEvent* event) override;
    qreal paintOpacity() const override
    {
        return isEnabled() ? AccentButtonStyle::opacity(isDown()) : AccentButtonStyle::kDisabledOpacity;
    }

private:
    AccentButtonStyle m_style;
    QString m_symbol;
};

} // namespace plenwick
