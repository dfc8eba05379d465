#pragma once
// The interface's symbol images: one table of glyphs we draw ourselves, under the names the
// screens use ("checkmark", "magnifyingglass", "xmark.circle.fill", …). Every glyph is a single
// filled shape, painted in whatever colour the caller gives, scaled to fit its box with its
// own proportions kept. An unknown name has no shape and draws nothing. The table of names and
// sizes never changes; each glyph's outline is built the first time it is asked for and kept.
// GUI thread (painting), though the shapes are plain values and safe to build from any thread.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class QPainter;

namespace plenwick::Symbols {

// Every name in the table, in a stable order.
QStringList names();
bool contains(const QString& name);
// The glyph's own proportions (its design box); empty for an unknown name.
QSizeF naturalSize(const QString& name);
// The glyph's shape scaled to fit `box` (centred, proportions kept); empty for an unknown name.
QPainterPath shape(const QString& name, const QRectF& box);
// Fills the glyph in `colour`; false (and nothing drawn) for an unknown name.
bool paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour);
// Builds every glyph's outline now, from any thread; a glyph asked for meanwhile on another
// thread waits for its own outline only.
void prepare();

} // namespace plenwick::Symbols
