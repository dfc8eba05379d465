#pragma once
// What the clean-up screen's files and its sheets' files build alike: their texts' two lookups
// (the interface table, and the engine's table that follows the language override at once), a
// label that wraps onto as many lines as it needs, and a bare column of parts. GUI thread only.

#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"

#include <QList>
#include <QString>

class QWidget;

namespace plenwick {

class StyledLabel;

namespace CleanupParts {

// `key`, English, looked up in the application's interface table.
QString ui(const char* key);
// `key`, English, looked up through the engine's texts (the interface-language override holds).
QString core(const char* key);

// A label of `text` fixed to its height for the width it gets, so it is never cut.
StyledLabel* wrapping(const QString& text, const TextStyle& style, const DynamicColor& colour, const QString& name = {});
// A widget stacking `parts` top to bottom, `spacing` apart, without margins.
QWidget* column(int spacing, const QList<QWidget*>& parts = {}, const QString& name = {});

} // namespace CleanupParts
} // namespace plenwick
