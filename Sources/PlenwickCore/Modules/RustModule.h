#pragma once
// The Cargo registry, from a one-row location table: downloaded and unpacked crate sources that
// a build fetches again. Present when the registry, Cargo's own tools folder or rustup's folder
// exists; its scan is the plain table scan. Built with no arguments into the scanner's module
// list; an immutable value whose scan runs on the scanner's module task. Safe from any thread.

#include <QList>

#include "Modules/CacheSpec.h"
#include "Modules/ScanModule.h"

namespace plenwick {

class RustModule : public ScanModule {
public:
    RustModule();

    ModuleID id() const override { return ModuleID::rust; }
    // A row's location exists; else ".cargo/bin"; else ".rustup".
    bool isPresent(const ScanContext& context) const override;
    ModuleResult scan(const ScanContext& context) const override;

    QList<CacheSpec> specs;
};

} // namespace plenwick
