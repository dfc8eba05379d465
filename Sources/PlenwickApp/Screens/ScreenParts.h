#pragma once
// What the screens and their sheets build alike: a label that wraps onto as many lines as it
// needs, a line that tells a reader what it says, and a bare column of parts, as a widget of its
// own or as the layout of a widget. GUI thread only.

#include "DesignSystem/Palette.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Type.h"

#include <QList>
#include <QMargins>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace plenwick {

class StyledLabel;

namespace ScreenParts {

// A wrapping line whose words a reader is told as it shows them, as a desktop's own notification
// is read (its role is a notification's): why something the user asked for did not happen, or
// what was not saved. A screen's refresh sets its words and shows it quietly; tell() shows it
// anew, so that words told again (a second refusal) are heard again.
class ToldLine : public StyledLabel {
public:
    ToldLine(const TextStyle& style, const DynamicColor& colour, const QString& name = {},
             Type::Wrap wrap = Type::Wrap::words);
    // Tells readers what the line says now, when it shows.
    void tell();
    AccessibleDescription accessibleDescription() const override { return {false, text(), QAccessible::Notification}; }
};

// A label of `text` fixed to its height for the width it gets, so it is never cut; its lines
// break between words, or anywhere for a text that carries paths or commands.
StyledLabel* wrapping(const QString& text, const TextStyle& style, const DynamicColor& colour, const QString& name = {},
                      Type::Wrap wrap = Type::Wrap::words);
// A widget stacking `parts` top to bottom, `spacing` apart, without margins.
QWidget* column(int spacing, const QList<QWidget*>& parts = {}, const QString& name = {});
// `owner`'s layout stacking its children top to bottom, `spacing` apart, `margins` inside its
// edges (or `inset` inside each of them).
QVBoxLayout* column(QWidget* owner, int spacing, const QMargins& margins = {});
QVBoxLayout* column(QWidget* owner, int spacing, int inset);

} // namespace ScreenParts
} // namespace plenwick
