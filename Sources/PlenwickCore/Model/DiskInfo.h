#pragma once
// Name, capacity and free space of the volume that holds a path: what a scan reports about the
// volume of the user's home folder. A plain value, safe on any thread; the figures are read from
// the file system by `DiskFigures::current` (Platform/DiskFigures.h).

#include <QString>
#include <optional>

namespace plenwick {

struct DiskInfo {
    QString volumeName;
    quint64 totalBytes = 0;
    quint64 freeBytes = 0; // what an unprivileged user may still write

    // Total minus free, or 0 when free exceeds total.
    quint64 usedBytes() const { return freeBytes > totalBytes ? 0 : totalBytes - freeBytes; }

    // The name as shown: the default name given to a volume without one reads in the user's
    // language; a volume's own name reads as itself.
    QString displayName() const;

    // The record from the platform's raw figures: a missing name becomes the default volume
    // name and negative figures become 0.
    static DiskInfo make(const std::optional<QString>& name, qint64 total, qint64 free);

    bool operator==(const DiskInfo&) const = default;
};

} // namespace plenwick
