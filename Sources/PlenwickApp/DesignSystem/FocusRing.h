#pragma once
// The one mark of the keyboard's place, the same on every control that takes it: a ring two
// pixels wide in the accent fill colour, which stands at 3:1 or more on every ground of the
// palette in both appearances, and says nothing in words, so it reads the same in every language.
//
// Around a control that stands free (a button, a switch, a chip, a disclosure's title, a field),
// attach() draws it two pixels outside the control's outline, over what lies around it: neither
// the control's face nor its layout changes when the keyboard arrives, and the gap keeps the ring
// apart from a face of its own colour (a prominent button). The ring is a decorative view of its
// own, a child of the nearest window or scroll area's viewport (which is what may clip it), that
// follows the control while it moves or scrolls and goes when the keyboard leaves. A control that
// fills its place to the edge (a page) wears it inside its outline instead.
//
// What lies within one control (a list's row, a tile of a map, a tab of a segmented picker) is
// marked by paint() from the control's own drawing, at the outline the control gives.
// GUI thread only.
//
//     auto* clear = new AccentButton(text("Clear trend"));     // attaches its own ring
//     FocusRing::attach(page, 0, FocusRing::Placement::within);
//     if (row == focused) FocusRing::paint(painter, frame.adjusted(3, 3, -3, -3), 6, appearance);

#include "DesignSystem/Palette.h"
#include "Desktop/Appearance.h"

#include <QRectF>

class QPainter;
class QWidget;

namespace plenwick::FocusRing {

inline constexpr qreal kWidth = 2;
// Between a control's outline and the ring drawn around it.
inline constexpr qreal kGap = 2;
// How far the ring around a control reaches beyond its bounds.
inline constexpr qreal kReach = kGap + kWidth;
inline constexpr DynamicColor kColour = Palette::accentFill;
// A corner radius that rounds any control into a capsule (radii are clamped to half the shorter side).
inline constexpr qreal kCapsule = 1e4;

enum class Placement {
    around, // outside the control's outline, kGap away
    within, // along the inside of the control's outline
};

// Strokes the ring along the inside of the continuous rounded rectangle `outline` of `radius`.
void paint(QPainter& painter, const QRectF& outline, qreal radius, Appearance appearance);

// The outline of the ring that marks a control of `bounds` whose outline has `radius`: in its own
// coordinates, and the radius that keeps the ring concentric with the control's corners.
QRectF ringOutline(const QRectF& bounds, Placement placement);
qreal ringRadius(qreal radius, Placement placement);

// Gives `control` the ring while it holds the keyboard (itself, or through the focus proxy it had
// when this was called), `radius` being the corner radius of its outline (kCapsule for a capsule).
// The outline is the control's bounds, or those of `outline`, a box the control stands in that
// reads as the control (a command's tinted box). Calling it again changes the shape.
void attach(QWidget* control, qreal radius, Placement placement = Placement::around, QWidget* outline = nullptr);
// Whether `control` wears the ring that attach() gives.
bool isAttached(const QWidget* control);
// The view that draws `control`'s ring while it shows, else nullptr (for tests).
QWidget* ringOf(const QWidget* control);

} // namespace plenwick::FocusRing
