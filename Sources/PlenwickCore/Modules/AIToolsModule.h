#pragma once
// The storage of AI coding tools: three caches they fill again by themselves, which may be
// removed, and two places that hold the user's own work (session transcripts, undo snapshots),
// which are measured and shown but never removed. Built with no arguments into the scanner's
// module list; an immutable value whose scan runs on the scanner's module task and blocks it
// while the locations are measured. Safe from any thread.

#include <QList>

#include "Modules/ProtectedSpec.h"
#include "Modules/TableModule.h"

namespace plenwick {

class AIToolsModule : public TableModule {
public:
    AIToolsModule();

    // A cache row's location exists, else one of the protected locations does.
    bool isPresent(const ScanContext& context) const override;
    // The cache findings in table order, then the protected ones.
    ModuleResult scan(const ScanContext& context) const override;

    QList<ProtectedSpec> protectedSpecs;
};

} // namespace plenwick
