#pragma once
// The contract of every place the program looks for reclaimable data. The scanner asks every
// enabled module whether it is present and runs the present ones side by side, each on its own
// thread with the scan's shared context; onboarding asks `isPresent` to show which tools are
// installed. Modules hold no mutable state, so one instance may serve several scans at once.

#include "Model/ModuleID.h"
#include "Model/ModuleResult.h"
#include "Modules/ScanContext.h"

namespace plenwick {

class ScanModule {
public:
    virtual ~ScanModule() = default;

    // The group the module reports under; several modules may share one.
    virtual ModuleID id() const = 0;
    // Whether the module's tool or data exists on this machine.
    virtual bool isPresent(const ScanContext& context) const = 0;
    // The module's findings; blocks until done and never throws. A module that defines no scan
    // of its own reports nothing and a tool that is not installed.
    virtual ModuleResult scan(const ScanContext& context) const
    {
        Q_UNUSED(context);
        return ModuleResult(id(), {}, {}, false);
    }
};

} // namespace plenwick
