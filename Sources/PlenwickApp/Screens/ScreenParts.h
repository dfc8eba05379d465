#pragma once
// What the screens and their sheets build alike: a label that wraps onto as many lines as it
// needs, and a bare column of parts, as a widget of its own or as the layout of a widget. GUI
// thread only.

#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"

#include <QList>
#include <QMargins>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace plenwick {

class StyledLabel;

namespace ScreenParts {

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
