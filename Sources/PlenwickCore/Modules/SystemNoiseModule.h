#pragma once
// Crash reports and the crash logs the development environment copies off connected devices,
// from a location table: present when one of its folders exists, and its scan is the plain
// table scan. The scanner files the scan's own unreachable locations under the same group.
// Built with no arguments into the scanner's module list; an immutable value whose scan runs on
// the scanner's module task. Safe from any thread.

#include <QList>

#include "Modules/CacheSpec.h"
#include "Modules/ScanModule.h"

namespace plenwick {

class SystemNoiseModule : public ScanModule {
public:
    SystemNoiseModule();

    ModuleID id() const override { return ModuleID::system; }
    bool isPresent(const ScanContext& context) const override;
    ModuleResult scan(const ScanContext& context) const override;

    QList<CacheSpec> specs;
};

} // namespace plenwick
