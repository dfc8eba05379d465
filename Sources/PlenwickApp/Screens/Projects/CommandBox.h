#pragma once
// A command line or a path the user may want to copy exactly, on a tinted rounded rectangle
// (radius 6, 4 pixels of inset above and below, 7 at the sides) that stretches to the full width
// on offer, in a SelectablePathText. GUI thread only.
//
// Children by objectName: "commandText" (the SelectablePathText inside a box).

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"
#include "Screens/SelectableText.h"

namespace plenwick {

class CommandBox : public PaintedView {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 6;
    static constexpr int kVerticalInset = 4;
    static constexpr int kHorizontalInset = 7;

    // `fill`: Palette::sunken for a command that brings something back, Palette::accentSoft for
    // a recovery step's commands.
    CommandBox(const QString& text, const DynamicColor& fill, QWidget* parent = nullptr);

    QString text() const;
    SelectablePathText* textView() const { return m_text; }
    DynamicColor fill() const { return m_fill; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    SelectablePathText* m_text;
    DynamicColor m_fill;
};

} // namespace plenwick
