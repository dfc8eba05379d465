#pragma once
// The keyboard never lands out of sight: whatever takes it other than by a click of the pointer
// (Tab from anywhere, a shortcut, the program putting it somewhere) is scrolled into view in every
// scroll area it stands in, innermost first, with the room its focus ring needs around it; one
// taller than the view shows its top, and a painted list shows its keyboard's row. Qt alone
// scrolls only when Tab moves between two children of the same scroll area. A window that comes
// back, or a popup that closes, leaves its pages where the user scrolled them, unless the page's
// layout moved what holds the keyboard meanwhile (a dialog of the program's added a row above
// it); and what holds the keyboard stays wholly in view when the page's layout moves it, or its
// view is made smaller over it (the window shrinking), where it stood in view. The focus ring's
// watch of the application (FocusRing) calls revealSoon() for every such arrival, and follow()
// with the events that may move it. GUI thread only.

#include <QRect>

class QEvent;
class QObject;
class QWidget;

namespace plenwick::FocusReveal {

// Room kept between what is revealed and the edges of the view: the ring's reach and a little.
inline constexpr int kMargin = 8;

// The value a scroll bar at `value`, over a view `view` long, takes to show the span from `start`
// to `end` (content coordinates) with `margin` around it: unchanged when it shows already; the
// span's start when it is longer than the view; else the least move that shows it whole.
int scrolledTo(int value, int view, int start, int end, int margin);

// Scrolls every scroll area `widget` stands in so that it (its outermost holder that hands it the
// keyboard, or a painted list's keyboard row) shows; within a unit marked by revealWhole(), all
// of the unit, where it fits the view.
void reveal(QWidget* widget);
// What takes the keyboard inside `unit` shows with all of `unit` wherever the view is tall enough
// for it: a row whose controls stand beside a text that runs onto several lines, whose check box
// alone in view would leave the text it ticks below the window's edge.
void revealWhole(QWidget* unit);
// Reveals `widget` now and once more after the layouts it may have set off have run, while it
// still holds the keyboard.
void revealSoon(QWidget* widget);
// Follows where what holds the keyboard stands in its pages, from `event` as the application
// sees it for `watched` (the keyboard's arrivals and departures, and the moves and resizes of
// widgets): a layout's move of what holds it, or a view it stands in made smaller, seen as the
// layouts have run, reveals it where its place was in view; so does its window coming back, or a
// popup closing, when a layout moved it meanwhile.
void follow(QObject* watched, const QEvent& event);

} // namespace plenwick::FocusReveal
