#pragma once
// Crash reports and the crash logs the development environment copies off connected devices,
// from a location table: present when one of its folders exists, and its scan is the plain
// table scan. The scanner files the scan's own unreachable locations under the same group.
// Built with no arguments into the scanner's module list; an immutable value whose scan runs on
// the scanner's module task. Safe from any thread.

#include "Modules/TableModule.h"

namespace plenwick {

class SystemNoiseModule : public TableModule {
public:
    SystemNoiseModule();
};

} // namespace plenwick
