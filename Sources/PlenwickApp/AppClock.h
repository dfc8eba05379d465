#pragma once
// The interface's one clock. Everything the application model, the notifier and the screens
// date (a low-disk alert, a storage sample's day, a relative age) reads `now()`, so that tests
// and the demonstration mode can fix the time in one place. Any thread may read it; it is set
// on the GUI thread, before the work that reads it starts.

#include <QDateTime>
#include <functional>

namespace plenwick::AppClock {

// The current moment in UTC, as the installed clock tells it.
QDateTime now();

// now() cut to whole seconds: the precision receipts keep in the history.
QDateTime nowInWholeSeconds();

// Installs `clock`; an empty function puts the system clock back.
void set(std::function<QDateTime()> clock);

// A clock that always answers `moment`.
std::function<QDateTime()> fixed(const QDateTime& moment);

} // namespace plenwick::AppClock
