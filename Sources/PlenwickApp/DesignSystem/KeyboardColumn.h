#pragma once
// A column of buttons walked with the arrow keys as a menu is walked (the sidebar's rows, the
// tray panel's controls): Qt's buttons take Up and Down as Tab and Shift+Tab, round and round,
// where a column stops at either end.

#include <QtGlobal>
#include <optional>

namespace plenwick::KeyboardColumn {

// The stop the keyboard moves to from stop `here` of `count` on `key`: Up and Down one stop,
// staying at either end, Home the first, End the last. None for any other key, or when `here` is
// no stop of the column.
std::optional<qsizetype> target(int key, qsizetype here, qsizetype count);

} // namespace plenwick::KeyboardColumn
