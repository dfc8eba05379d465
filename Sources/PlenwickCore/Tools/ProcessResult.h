#pragma once
// What a finished tool run gave back: its termination status and both outputs as text.
// A plain value, safe to copy between threads. A non-zero status is an ordinary result.

#include <QString>

namespace plenwick {

struct ProcessResult {
    qint32 status = 0;
    // The tool's standard output and standard error, decoded as UTF-8 with invalid sequences
    // replaced. (Named with a trailing underscore: the C library defines stdout/stderr as macros.)
    QString stdout_;
    QString stderr_;

    bool succeeded() const { return status == 0; }

    friend bool operator==(const ProcessResult&, const ProcessResult&) = default;
};

} // namespace plenwick
