#pragma once
// The download caches of further developer tools (Dart, Terraform, Hugging Face, nvm, mise,
// asdf), all for review, and two places that are measured and shown but never removed: local
// language models and a command-line tool's session cache. Built with no arguments into the
// scanner's module list; an immutable value whose scan runs on the scanner's module task and
// blocks it while the locations are measured. Safe from any thread.

#include <QList>

#include "Modules/ProtectedSpec.h"
#include "Modules/TableModule.h"

namespace plenwick {

class DeveloperToolsModule : public TableModule {
public:
    DeveloperToolsModule();

    // A row's location exists, else one of the measured-only locations does.
    bool isPresent(const ScanContext& context) const override;
    // The table findings, then the measured-only ones.
    ModuleResult scan(const ScanContext& context) const override;

    QList<ProtectedSpec> measuredOnly;
};

} // namespace plenwick
