#pragma once
// What readers are told of the keyboard's moves. Qt tells them a control took the keyboard both
// when it does and when it loses it to nothing (clearFocus(), a control switched off, hidden or
// deleted while it holds it, with nowhere for the keyboard to go), so a reader would hear the
// control once more, or hear of one that vanishes; and a control that tells readers itself what
// took the keyboard (a row of a list, told as a click on it ends) would be told twice, the list
// and then the row. What Qt tells readers goes through here first, once follow() was called. GUI
// thread only.

class QAccessibleEvent;
class QObject;
class QWidget;

namespace plenwick::FocusTelling {

// Starts passing what Qt tells readers through here (once for the application; later calls do
// nothing).
void follow();
// Whether a reader is told of `event` as Qt sends it, while `holder` holds the keyboard (or
// nothing does) and `popup` is open or not: not of a control said to take the keyboard that does
// not hold it.
bool tellsReaders(const QAccessibleEvent& event, const QObject* holder, bool popup);
// Keeps from readers the next telling that `widget` itself took the keyboard, as Qt tells it right
// after the widget's FocusIn: the widget tells them itself what took it (a row of a list clicked,
// told as the click ends, so that a reader hears the row alone, not the list and then the row).
// nullptr forgets an earlier wish that Qt did not meet.
void quietFocusOf(const QWidget* widget);

} // namespace plenwick::FocusTelling
