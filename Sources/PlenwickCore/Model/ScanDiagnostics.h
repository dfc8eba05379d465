#pragma once
// Collects, during one scan, the locations the scan failed to cover or passed over, one reason
// per path; the scanner turns them into unreachable locations of the report. One per scan
// context, shared by reference with every task of the scan; safe from any thread. Its lock is
// held for one operation and never while another lock is taken.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>

#include "Model/UnreachableLocation.h"

namespace plenwick {

class ScanDiagnostics {
public:
    struct Entry {
        QString path;
        UnreachableLocation::Reason reason;
        bool operator==(const Entry&) const = default;
    };

    ScanDiagnostics() = default;
    ScanDiagnostics(const ScanDiagnostics&) = delete;
    ScanDiagnostics& operator=(const ScanDiagnostics&) = delete;

    // Keeps a failure reason once recorded (it outranks everything); any other reason replaces a
    // skip reason (another volume, beyond the search depth), the last one recorded winning.
    void record(const QString& path, UnreachableLocation::Reason reason);
    // Every recorded path with its reason, in code-point order of the paths.
    QList<Entry> entries() const;
    // The recorded paths in code-point order.
    QStringList paths() const;

private:
    QStringList sortedPathsLocked() const;

    mutable std::mutex m_lock;
    QHash<QString, UnreachableLocation::Reason> m_locations;
};

} // namespace plenwick
