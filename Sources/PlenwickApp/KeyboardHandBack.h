#pragma once
// Handing the keyboard back to a window once a sheet or a dialog over it closes, or moving it
// where the user's next step is after a control that held it went away: to the widget chosen, with
// the focus reason of the input that caused it, so that what marks the keyboard's place can tell a
// move made in answer to a key (Qt::OtherFocusReason: a key, or a reader's action) from one made
// in answer to a click (Qt::MouseFocusReason). Qt would otherwise give the keyboard to the first
// stop of the window's chain as the window manager activates it again (the toolbar's Rescan),
// with the activation's reason. GUI thread only.
//
//     const Qt::FocusReason reason = KeyboardHandBack::reason();
//     sheet->close();
//     KeyboardHandBack::handBack(window, [opener] { return opener.data(); }, reason);

#include <Qt>
#include <functional>

class QWidget;

namespace plenwick::KeyboardHandBack {

// Starts following which kind of input came last, the pointer's or the keyboard's (once for the
// application; later calls do nothing). Whoever asks reason() calls it first, before that input.
// It also keeps readers from being told of a control that loses the keyboard to nothing as if it
// had taken it (FocusTelling).
void follow();
// The reason for a move of the keyboard the program makes in answer to the input that came last:
// Qt::MouseFocusReason after a press or release of a pointer button, else Qt::OtherFocusReason.
Qt::FocusReason reason();
// Tells reason() that the input being handled now came from the pointer (a window manager's
// close button, whose click Qt never sees).
void pointerInput();

// Gives the keyboard in `window` to the widget `choose` names, with `reason`: chosen and given
// once the program is back in its event loop (so that what the closing changed, a button enabled
// again, counts), or, while the window is not the active one, the moment it becomes active again
// (before Qt hands the keyboard to the window's own choice, so the move still carries `reason`).
// A later hand-back in the same window takes the place of one still waiting, and so does the user
// moving the keyboard in that window meanwhile. `choose` naming nothing leaves the window to Qt.
void handBack(QWidget* window, std::function<QWidget*()> choose, Qt::FocusReason reason);
// Gives `target` the keyboard with `reason` now when its window is the active one, else as
// handBack() does. Nothing happens for a target that cannot take it.
void give(QWidget* target, Qt::FocusReason reason);
// Whether `target` can take the keyboard now: shown, enabled and a stop of some kind.
bool canTake(const QWidget* target);

} // namespace plenwick::KeyboardHandBack
