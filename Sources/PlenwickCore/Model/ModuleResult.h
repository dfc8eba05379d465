#pragma once
// One module's answer to a scan: its findings, the locations it failed to cover, and whether its
// tool is on the machine. Built in the module's scan task; the scanner appends to the lists when
// it merges results of the same group. A plain value, copied to the main thread.

#include <QList>

#include "Model/Classification.h"
#include "Model/CleanupItem.h"
#include "Model/ModuleID.h"
#include "Model/UnreachableLocation.h"

namespace plenwick {

struct ModuleResult {
    ModuleID moduleID = ModuleID::xcode; // set at construction; results are merged by it
    QList<CleanupItem> items;
    QList<UnreachableLocation> unreachable;
    bool isToolchainInstalled = false;

    ModuleResult() = default;
    ModuleResult(ModuleID moduleID, const QList<CleanupItem>& items, const QList<UnreachableLocation>& unreachable,
                 bool isToolchainInstalled)
        : moduleID(moduleID), items(items), unreachable(unreachable), isToolchainInstalled(isToolchainInstalled)
    {
    }

    // Allocated bytes of all findings.
    quint64 totalBytes() const;
    // Allocated bytes of the findings of one class.
    quint64 bytes(Classification classification) const;
    // Allocated bytes of everything that may be removed here: safe and review findings, but not
    // a command whose tool cannot run here (it cannot be cleaned from here).
    quint64 reclaimableBytes() const;
    // The same, of one class (0 for protected).
    quint64 reclaimableBytes(Classification classification) const;
    // Allocated bytes of the safe and review findings whose tool cannot run here: with the
    // reclaimable and the protected bytes, every finding's.
    quint64 heldBackBytes() const;

    bool operator==(const ModuleResult&) const = default;
};

} // namespace plenwick
