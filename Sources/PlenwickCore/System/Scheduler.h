#pragma once
// The background scheduler of periodic scans. For now it only names its cadence, which the
// preferences store; the cadence itself is defined in System/SchedulerCadence.h so that the
// preferences need not include this header.

#include "System/SchedulerCadence.h"

namespace plenwick {

class Scheduler {
public:
    using Cadence = SchedulerCadence;
};

} // namespace plenwick
