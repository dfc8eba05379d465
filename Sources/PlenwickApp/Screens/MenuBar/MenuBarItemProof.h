#pragma once
// A picture-only view: the menu bar item as a menu bar would show it, in two strips of 420 × 22
// (no space between them). The first imitates a dark menu bar (black at 0.82 opacity) with a
// battery figure, the label and a clock; the second puts the label alone on the accent colour.
// The label is the real MenuBarLabel, so both strips show what the item shows for the model's
// report. Drawn only by snapshot mode. GUI thread only.
//
// Children by objectName: "darkStrip" with "battery", "MenuBarLabel", "clock"; "accentStrip"
// with "MenuBarLabel".

#include <QWidget>

namespace plenwick {

class AppState;

class MenuBarItemProof : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kStripHeight = 22;
    static constexpr int kInset = 10;
    static constexpr int kSpacing = 14;

    explicit MenuBarItemProof(AppState& model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
};

} // namespace plenwick
