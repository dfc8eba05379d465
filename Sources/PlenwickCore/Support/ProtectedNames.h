#pragma once
// The two lists of names that keep a removal away from what the user cannot rebuild: the safety
// guard judges every path by them, and the home folder's location map refuses a base-folder
// variable that leads through one. They sit down here so that both can read them. Built once, on
// first use; any thread.

#include <QStringList>

namespace plenwick::ProtectedNames {

// Names that may not appear as any component of an ordinary deletion path.
const QStringList& forbiddenComponents();
// Names never removed anywhere (shown on the settings screen), in order.
const QStringList& neverRemovable();

} // namespace plenwick::ProtectedNames
