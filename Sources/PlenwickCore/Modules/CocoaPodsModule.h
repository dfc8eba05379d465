#pragma once
// Finds what CocoaPods keeps in the home folder: its download cache (safe to delete) and its
// spec repositories, which may hold private repositories and Git history and are therefore only
// measured and shown. Reports under the Xcode group. One instance lives in the scanner's module
// list; it holds nothing, so a scan may run on any thread and several at once.

#include "Modules/ScanModule.h"

namespace plenwick {

class CocoaPodsModule : public ScanModule {
public:
    CocoaPodsModule() = default;

    ModuleID id() const override { return ModuleID::xcode; }
    bool isPresent(const ScanContext& context) const override;
    ModuleResult scan(const ScanContext& context) const override;
};

} // namespace plenwick
