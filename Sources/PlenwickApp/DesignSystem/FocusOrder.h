#pragma once
// The Tab chain in the order a person reads what it stops on, whenever its parts were made. Qt
// chains the widgets of a window in the order they were made, so a part made after the rest (a
// screen's chip, a button that comes with a report, rows made anew) comes after everything else in
// the window, and Tab reaches it only after leaving the screen. Here the chain follows the widget
// tree, a widget before what it holds, and among the parts of one widget those that hold stops in
// reading order by where they stand: in bands from the top, each band's columns from the leading
// side, each column read again the same way. A view that moves the keyboard itself (a window or a
// sheet's content) asks next() in its focusNextPrevChild(). GUI thread only.
//
//     bool RootView::focusNextPrevChild(bool next)
//     {
//         if (QWidget* to = FocusOrder::next(this, window()->focusWidget(), next)) { … }
//     }

#include <QList>
#include <QRect>

class QWidget;

namespace plenwick::FocusOrder {

// The order in which `boxes` are read, as their indices: bands of boxes whose heights overlap, top
// to bottom; in a band, columns of boxes whose widths overlap, from the leading side (the left,
// or the right for right-to-left); each band's column read again the same way; boxes that neither
// split by top to bottom, then from the leading side.
QList<qsizetype> readingOrder(const QList<QRect>& boxes, bool rightToLeft = false);

// Whether Tab stops on `widget`: it takes the keyboard by Tab, is enabled and hands it to no proxy.
bool isStop(const QWidget* widget);
// The stops under `root` (itself included) that show, in reading order.
QList<QWidget*> stops(QWidget* root);
// Where Tab (`forward`) or Shift+Tab takes the keyboard from `from` among the stops under `root`,
// round from the last to the first: the stop after `from`, or after the part of `root` that went
// out of sight with it (being hidden), or the first (the last) when it stands elsewhere; nullptr
// when `root` holds no other stop.
QWidget* next(QWidget* root, QWidget* from, bool forward);

} // namespace plenwick::FocusOrder
