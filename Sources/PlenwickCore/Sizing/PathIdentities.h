#pragma once
// The identity each path a finding deletes has when the scan measures it, recorded on the finding
// so that the cleaner can later refuse a path that has since been replaced. A finding itself is
// a plain value and never looks at the disk: whoever measures the paths (a module, the projects'
// offer) records their identities right there, in the scanning task. Stateless; any thread.

#include <QHash>
#include <QString>

#include "Model/CleanupItem.h"
#include "Support/PathIdentity.h"

namespace plenwick {

// The identity of every path `removal` deletes, keyed by the exact text given (lstat; a path
// named twice keeps its first reading; a path that cannot be examined gets none, and the cleaner
// refuses such a path). A command deletes nothing by path, so it has none.
QHash<QString, PathIdentity> readPathIdentities(const RemovalStrategy& removal);

// `item` with the identities of its removal's paths recorded, as they are now.
CleanupItem withPathIdentities(CleanupItem item);

} // namespace plenwick
