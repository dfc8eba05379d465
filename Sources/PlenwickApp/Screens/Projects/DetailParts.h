#pragma once
// The few building blocks the detail pane's sections share: a column without margins, a text
// line (wrapping or one line cut in the middle, as paths are) and the small symbol that leads a
// heading line. Header-only helpers for the files of this folder. GUI thread only.

#include "DesignSystem/StyledLabel.h"
#include "Screens/ScreenParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plenwick::DetailParts {

// A leading column on `owner`, `spacing` apart, no margins.
using ScreenParts::column;

// A text that wraps onto as many lines as it needs: between words, or anywhere for names,
// paths, commands and what tools said.
inline StyledLabel* wrapped(const QString& text, const TextStyle& style, const DynamicColor& colour,
                            const QString& name, QWidget* parent, Type::Wrap wrap = Type::Wrap::words)
{
    auto* label = new StyledLabel(text, style, colour, parent);
    label->setObjectName(name);
    label->setWraps(true);
    label->setWrapMode(wrap);
    return label;
}

// A one-line text, cut at its end when too long.
inline StyledLabel* line(const QString& text, const TextStyle& style, const DynamicColor& colour, const QString& name,
                         QWidget* parent)
{
    auto* label = new StyledLabel(text, style, colour, parent);
    label->setObjectName(name);
    return label;
}

// A shown path on one line, cut in the middle, in the path style and the tertiary colour.
inline StyledLabel* pathLine(const QString& path, const QString& name, QWidget* parent)
{
    auto* label = line(path, Type::path, Palette::tertiary, name, parent);
    label->setElidesMiddle(true);
    return label;
}

// The symbol in front of a heading line: a glyph of the system font at size 11.
inline SymbolView* lineSymbol(const QString& symbol, const DynamicColor& colour, const QString& name, QWidget* parent)
{
    auto* view = new SymbolView(symbol, 11, colour, QSize(13, 13), parent);
    view->setObjectName(name);
    return view;
}

} // namespace plenwick::DetailParts
