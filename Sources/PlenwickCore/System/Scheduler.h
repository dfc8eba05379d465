#pragma once
// The background scheduler of periodic scans. For now it only names its cadence, which the
// preferences store, and the outcome of a run, which the application reads; the cadence itself
// is defined in System/SchedulerCadence.h so that the preferences need not include this header.

#include "Cleaning/Receipt.h"
#include "Model/ScanReport.h"
#include "System/SchedulerCadence.h"

#include <optional>

namespace plenwick {

class Scheduler {
public:
    using Cadence = SchedulerCadence;

    // What one scheduled run hands to the application.
    struct Outcome {
        ScanReport report;             // the run's final scan
        std::optional<Receipt> receipt; // its automatic clean, when one ran
        bool wasCancelled = false;
        bool historySaveFailed = false; // the receipt could not be stored in the history
    };
};

} // namespace plenwick
