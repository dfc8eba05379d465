#pragma once
// Findings the user's protected paths keep in place are shown as protected, never as something
// that can go: a finding that the clean-up's guard would refuse because of those paths (and
// would let through without them) is classified protected once the scan is over, with the
// guard's reason among its facts, so it is never selected, never counted in what can go and
// never refused only after the user confirmed it. A finding the guard refuses for any other
// reason keeps its class: the clean-up says why it stayed.
//
// Pure apart from the file system reads of the guard's verdicts (link resolution, lstat); any
// thread, never the GUI thread.

#include "Cleaning/SafetyGuard.h"
#include "Model/ScanReport.h"

namespace plenwick::ProtectedFindings {

// `report` with every finding kept in place by `guard`'s protected paths classified protected.
// A guard without protected paths changes nothing.
ScanReport apply(ScanReport report, const SafetyGuard& guard);

} // namespace plenwick::ProtectedFindings
