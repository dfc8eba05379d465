#include "Model/ModuleResult.h"

namespace plenwick {

quint64 ModuleResult::totalBytes() const
{
    quint64 total = 0;
    for (const CleanupItem& item : items)
        total += item.bytes();
    return total;
}

quint64 ModuleResult::bytes(Classification classification) const
{
    quint64 total = 0;
    for (const CleanupItem& item : items) {
        if (item.classification == classification)
            total += item.bytes();
    }
    return total;
}

quint64 ModuleResult::reclaimableBytes() const
{
    quint64 total = 0;
    for (const CleanupItem& item : items) {
        if (isRemovable(item.classification))
            total += item.bytes();
    }
    return total;
}

} // namespace plenwick
