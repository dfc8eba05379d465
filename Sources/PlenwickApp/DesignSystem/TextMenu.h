#pragma once
// The menu a text the user can select opens under the pointer, for the texts that copy what they
// hold themselves (a path drawn by the program, a text laid out with characters of its own):
// "Copy" the selection and "Select All", in the words of Qt's own text menus. GUI thread only.

#include <QPoint>
#include <functional>

class QWidget;

namespace plenwick::TextMenu {

// Opens the menu over `owner` at `globalPos` and waits for the user's choice; each entry is
// offered only where it can do something.
void exec(QWidget* owner, const QPoint& globalPos, bool canCopy, const std::function<void()>& copy, bool canSelectAll,
          const std::function<void()>& selectAll);

} // namespace plenwick::TextMenu
