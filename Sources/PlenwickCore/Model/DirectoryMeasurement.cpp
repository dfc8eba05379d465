/*
 * Describes how a measurement was obtained, tests whether its files look sparse, and merges
 * measurements into totals. Byte totals add with saturation, while counts add plainly. A reported
 * source dominates any merge, and the raw source texts convert both ways, with only the exact
 * texts accepted.
 */
#include "Model/DirectoryMeasurement.h"

#include "Support/CoreStrings.h"
#include "Support/Saturating.h"

namespace plenwick {

QString DirectoryMeasurement::provenance() const
{
    // A reported figure is described as reported even when nothing was skipped; completeness is
    // considered only for measured ones.
    if (source == Source::reported)
        return CoreStrings::localized(QStringLiteral("reported by the tool; Plenwick did not measure it"));
    if (isComplete())
        return CoreStrings::localized(QStringLiteral("measured on disk"));
    return CoreStrings::localized(QStringLiteral("measured on disk, with locations skipped — treat it as a floor"));
}

// Sparse means the logical size is more than twice the allocated size and exceeds it by at least
// 64,000,001 bytes. Example: 200,000,000 logical against 50,000,000 allocated passes both tests,
// while 101 against 50 passes only the first.
bool DirectoryMeasurement::isSparse() const
{
    if (logicalBytes <= allocatedBytes)
        return false;
    // 2 × allocated < logical, written so that it cannot overflow.
    if (allocatedBytes > logicalBytes / 2 || (allocatedBytes == logicalBytes / 2 && logicalBytes % 2 == 0))
        return false;
    return logicalBytes - allocatedBytes >= 64'000'001ULL;
}

DirectoryMeasurement& DirectoryMeasurement::operator+=(const DirectoryMeasurement& other)
{
    // One reported part makes the whole total reported.
    if (other.source == Source::reported)
        source = Source::reported;
    allocatedBytes = addSaturating(allocatedBytes, other.allocatedBytes);
    logicalBytes = addSaturating(logicalBytes, other.logicalBytes);
    fileCount += other.fileCount;
    directoryCount += other.directoryCount;
    deduplicatedBytes = addSaturating(deduplicatedBytes, other.deduplicatedBytes);
    unreadablePaths += other.unreadablePaths;
    otherVolumePaths += other.otherVolumePaths;
    // An absent date on either side never replaces a present one; the sum keeps the newest and
    // oldest dates of both.
    if (other.newestModified && (!newestModified || *other.newestModified > *newestModified))
        newestModified = other.newestModified;
    if (other.oldestModified && (!oldestModified || *other.oldestModified < *oldestModified))
        oldestModified = other.oldestModified;
    hardlinkClaims += other.hardlinkClaims;
    return *this;
}

bool DirectoryMeasurement::operator==(const DirectoryMeasurement& other) const
{
    return source == other.source && allocatedBytes == other.allocatedBytes && logicalBytes == other.logicalBytes
        && fileCount == other.fileCount && directoryCount == other.directoryCount
        && newestModified == other.newestModified && oldestModified == other.oldestModified
        && unreadablePaths == other.unreadablePaths && otherVolumePaths == other.otherVolumePaths
        && deduplicatedBytes == other.deduplicatedBytes;
}

QString rawValue(DirectoryMeasurement::Source source)
{
    return source == DirectoryMeasurement::Source::reported ? QStringLiteral("reported") : QStringLiteral("measured");
}

template <>
std::optional<DirectoryMeasurement::Source> fromRaw<DirectoryMeasurement::Source>(const QString& raw)
{
    // Only these two exact lowercase texts are read back.
    if (raw == QLatin1String("measured"))
        return DirectoryMeasurement::Source::measured;
    if (raw == QLatin1String("reported"))
        return DirectoryMeasurement::Source::reported;
    return std::nullopt;
}

template <>
QList<DirectoryMeasurement::Source> allCases<DirectoryMeasurement::Source>()
{
    return {DirectoryMeasurement::Source::measured, DirectoryMeasurement::Source::reported};
}

} // namespace plenwick
