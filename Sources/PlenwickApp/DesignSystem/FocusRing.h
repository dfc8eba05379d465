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
// marked by paint() from the control's own drawing, at the outline the control gives, while
// shows() says so.
//
// The ring marks the keyboard's place as desktops do: it shows once the keyboard is used (Tab,
// Shift+Tab, a shortcut, the arrows, typing), also where the program then moves it, and not
// after a press of the pointer, until the next key. So a click on a sidebar row, or a program
// that starts with the keyboard somewhere, frames nothing, and a window never shows a ring but
// on what holds the keyboard. Whatever takes the keyboard other than by the pointer is scrolled
// into view in every scroll area it stands in (FocusReveal). GUI thread only.
//
//     auto* clear = new AccentButton(text("Clear trend"));     // attaches its own ring
//     FocusRing::attach(page, 0, FocusRing::Placement::within);
//     if (row == focused) FocusRing::paint(painter, frame.adjusted(3, 3, -3, -3), 6, appearance);

#include "DesignSystem/Palette.h"
#include "Desktop/Appearance.h"

#include <QRectF>

class QEvent;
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

// What may change whether the keyboard's place shows.
enum class Cue {
    key,         // a key that does something of its own (Tab, an arrow, a letter, a shortcut)
    modifierKey, // Shift, Control, Alt and the like, alone
    pointer,     // a press of the mouse, a touch or a pen, or the keyboard moved by a click
    other,       // anything else: the program or the window moving the keyboard, a wheel
};
// The rule: whether the keyboard's place shows after `cue`, when it showed (`shown`) before.
bool shownAfter(bool shown, Cue cue);
// What `event` (as the application sees it, for any receiver) is for that rule.
Cue cueOf(const QEvent& event);
// Starts watching the application's input (once; attach() and the questions below start it too).
// Whoever asks pointerCameLast() calls it before that input comes.
void followInput();
// Whether the input that came last was the pointer's (a press or release of a button, a touch), not
// a key's; false before any input (a reader's action comes as none).
bool pointerCameLast();
// Tells pointerCameLast() that the input being handled now came from the pointer (a window
// manager's close button, whose click Qt never sees).
void notePointerInput();
// Whether the keyboard's place shows now. It starts hidden: nothing was pressed yet.
bool keyboardShown();
// Sets it as a key (true) or the pointer (false) would: the rings follow (for tests).
void setKeyboardShown(bool shown);
// Whether `control` wears its ring now: it holds the keyboard (itself, or through its focus
// proxy) while the keyboard's place shows. What paints its own ring asks this, not hasFocus().
bool shows(const QWidget* control);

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
