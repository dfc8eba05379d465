#pragma once
// What a finished tool run gave back: its termination status and both outputs as text.
// A plain value, safe to copy between threads. A non-zero status is an ordinary result.

#include "Platform/ControlGroupLimit.h"

#include <QString>

#include <optional>

namespace plenwick {

struct ProcessResult {
    qint32 status = 0;
    // The tool's standard output and standard error, decoded as UTF-8 with invalid sequences
    // replaced. (Named with a trailing underscore: the C library defines stdout/stderr as macros.)
    QString stdout_;
    QString stderr_;
    // Where a tool that failed (a status other than 0) ran while this program's control group
    // refused it or its processes a start for want of room (a shell then says only "Cannot
    // fork"): the group whose limit that was. Nothing otherwise.
    std::optional<ControlGroupLimit::Reached> roomRanOut;

    bool succeeded() const { return status == 0; }

    friend bool operator==(const ProcessResult&, const ProcessResult&) = default;
};

} // namespace plenwick
