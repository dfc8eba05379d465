#pragma once

#include <QString>

namespace plenwick {

// Where a clean run stands, handed to its progress callback before each finding and once after
// the last. A plain value; may be handed to another thread.
struct CleanProgress {
    qint64 completed = 0; // findings handled so far (before a finding: its position from 0)
    qint64 total = 0;     // findings in the run
    QString currentTitle; // the finding about to be handled; empty in the closing call
    quint64 bytesFreedSoFar = 0;
    // Files the finding in hand deleted so far, while a long deletion reports as it goes; 0 in
    // the calls before a finding and in the closing call.
    quint64 currentFilesRemoved = 0;

    // completed / total, 0 when there is nothing to do; not clamped.
    double fraction() const { return total < 1 ? 0.0 : double(completed) / double(total); }

    bool operator==(const CleanProgress&) const = default;
};

} // namespace plenwick
