#pragma once
// The caches of code editors and IDEs, from a location table: present when one of its folders
// exists, and its scan is the plain table scan. Built with no arguments into the scanner's
// module list; an immutable value whose scan runs on the scanner's module task and blocks it
// while the folders are measured. Safe from any thread.

#include <QList>

#include "Modules/CacheSpec.h"
#include "Modules/ScanModule.h"

namespace plenwick {

class EditorModule : public ScanModule {
public:
    EditorModule();

    ModuleID id() const override { return ModuleID::ide; }
    bool isPresent(const ScanContext& context) const override;
    ModuleResult scan(const ScanContext& context) const override;

    QList<CacheSpec> specs;
};

} // namespace plenwick
