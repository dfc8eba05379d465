/*
 * Sums a module's findings' allocated bytes under different filters. Each sum goes through
 * addSaturating rather than plain addition.
 */
#include "Model/ModuleResult.h"

#include "Support/Saturating.h"

namespace plenwick {

quint64 ModuleResult::totalBytes() const
{
    quint64 total = 0;
    for (const CleanupItem& item : items)
        total = addSaturating(total, item.bytes());
    return total;
}

quint64 ModuleResult::bytes(Classification classification) const
{
    quint64 total = 0;
    for (const CleanupItem& item : items) {
        if (item.classification == classification)
            total = addSaturating(total, item.bytes());
    }
    return total;
}

quint64 ModuleResult::reclaimableBytes() const
{
    quint64 total = 0;
    for (const CleanupItem& item : items) {
        // The same removable findings are split by toolUnavailable: those without it count here,
        // and those with it are left out.
        if (isRemovable(item.classification) && !item.toolUnavailable)
            total = addSaturating(total, item.bytes());
    }
    return total;
}

quint64 ModuleResult::reclaimableBytes(Classification classification) const
{
    quint64 total = 0;
    for (const CleanupItem& item : items) {
        // Checks the argument's class as well as matching the item's class, so a class that
        // isRemovable rejects (e.g. protected) always sums to 0.
        if (item.classification == classification && isRemovable(classification) && !item.toolUnavailable)
            total = addSaturating(total, item.bytes());
    }
    return total;
}

quint64 ModuleResult::heldBackBytes() const
{
    quint64 total = 0;
    for (const CleanupItem& item : items) {
        if (item.isHeldBack())
            total = addSaturating(total, item.bytes());
    }
    return total;
}

} // namespace plenwick
