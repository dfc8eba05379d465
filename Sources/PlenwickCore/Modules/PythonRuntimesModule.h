#pragma once
// Finds the Python installations and environments kept outside any project: the shared
// virtualenvs folder and the versions pyenv has built. Both are offered for review only, since
// nothing says what still uses them. Reports under the Python group. One instance lives in the
// scanner's module list; it holds nothing, so a scan may run on any thread and several at once.

#include "Modules/ScanModule.h"

namespace plenwick {

class PythonRuntimesModule : public ScanModule {
public:
    PythonRuntimesModule() = default;

    ModuleID id() const override { return ModuleID::python; }
    bool isPresent(const ScanContext& context) const override;
    ModuleResult scan(const ScanContext& context) const override;
};

} // namespace plenwick
