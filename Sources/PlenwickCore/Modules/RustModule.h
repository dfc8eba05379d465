#pragma once
// The Cargo registry, from a one-row location table: downloaded and unpacked crate sources that
// a build fetches again. Present when the registry, Cargo's own tools folder or rustup's folder
// exists; its scan is the plain table scan. Built with no arguments into the scanner's module
// list; an immutable value whose scan runs on the scanner's module task. Safe from any thread.

#include "Modules/TableModule.h"

namespace plenwick {

class RustModule : public TableModule {
public:
    RustModule();

    // A row's location exists; else ".cargo/bin"; else ".rustup".
    bool isPresent(const ScanContext& context) const override;
};

} // namespace plenwick
