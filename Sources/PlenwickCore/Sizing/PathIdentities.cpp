#include "Sizing/PathIdentities.h"

namespace plenwick {

QHash<QString, PathIdentity> readPathIdentities(const RemovalStrategy& removal)
{
    // A command finding has nothing of its own to compare before removal, even with `clears`.
    QHash<QString, PathIdentity> identities;
    for (const QString& path : removal.affectedPaths()) {
        if (identities.contains(path))
            continue;
        if (const auto identity = PathIdentity::read(path))
            identities.insert(path, *identity);
    }
    return identities;
}

CleanupItem withPathIdentities(CleanupItem item)
{
    item.pathIdentities = readPathIdentities(item.removal);
    return item;
}

} // namespace plenwick
