#pragma once
// The size record every finding, project and generated folder carries: allocated and logical
// bytes, counts, content ages, the places that could not be measured, and the bytes left out
// because a hard-linked file was already counted. A plain value, copied freely between threads.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "Support/RawValue.h"

namespace plenwick {

struct DirectoryMeasurement {
    enum class Source { measured, reported };

    Source source = Source::measured;
    quint64 allocatedBytes = 0;
    quint64 logicalBytes = 0;
    qint64 fileCount = 0;
    qint64 directoryCount = 0;
    std::optional<QDateTime> newestModified;
    std::optional<QDateTime> oldestModified;
    QStringList unreadablePaths;
    QStringList otherVolumePaths;
    quint64 deduplicatedBytes = 0;
    // Bookkeeping, not a figure: the ranked hard-link claimants (HardlinkTracker) whose counts this
    // measurement holds, so that a scan can settle which finding a shared file is credited to.
    // Left out of the comparison.
    QList<quint32> hardlinkClaims;

    // True when nothing inside was skipped: the figure is exact rather than a floor.
    bool isComplete() const { return unreadablePaths.isEmpty() && otherVolumePaths.isEmpty(); }
    // One localised line saying where the figure comes from.
    QString provenance() const;
    // Logical size far above what the disk holds (sparse disk images and the like).
    bool isSparse() const;

    DirectoryMeasurement& operator+=(const DirectoryMeasurement& other);
    friend DirectoryMeasurement operator+(DirectoryMeasurement left, const DirectoryMeasurement& right)
    {
        left += right;
        return left;
    }
    // The ten figures compared, field by field.
    bool operator==(const DirectoryMeasurement& other) const;
};

QString rawValue(DirectoryMeasurement::Source source);
template <>
std::optional<DirectoryMeasurement::Source> fromRaw<DirectoryMeasurement::Source>(const QString& raw);
template <>
QList<DirectoryMeasurement::Source> allCases<DirectoryMeasurement::Source>();

} // namespace plenwick
