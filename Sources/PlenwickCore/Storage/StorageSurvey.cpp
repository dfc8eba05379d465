/*
 * Sizes the non-developer parts of a disk and builds the category list of a storage breakdown.
 * `survey` calls `measureNonDeveloper`, which measures applications and, only with full disk
 * access granted, documents, desktop and downloads as parallel tasks. Each category goes through
 * `measure` with a hardlink tracker of its own, so the categories stay independent. `compose` then
 * derives "other" as whatever the disk total leaves after developer, applications, documents and
 * free bytes.
 */
#include "Storage/StorageSurvey.h"

#include "Modules/ScanContext.h"
#include "Sizing/HardlinkTracker.h"
#include "Support/HomePath.h"
#include "Support/Saturating.h"
#include "Support/TaskGroup.h"

namespace plenwick {

quint64 StorageSurvey::measure(const QStringList& paths, const CancellationTest& isCancelled) const
{
    // One tracker per category: a file linked into two of its folders counts once there, while
    // the scan's own tracker and the other category stay untouched.
    HardlinkTracker hardlinks;
    // Paths that do not exist are skipped, and totals saturate at the top of the range instead of
    // wrapping.
    quint64 total = 0;
    for (const QString& path : paths) {
        if (ScanContext::exists(path))
            total = addSaturating(total, sizer.measureConcurrently(path, &hardlinks, isCancelled).allocatedBytes);
    }
    return total;
}

StorageSurvey::NonDeveloperBytes StorageSurvey::measureNonDeveloper(const QString& home,
                                                                    const CancellationTest& isCancelled) const
{
    NonDeveloperBytes result;
    TaskGroup group;
    // Each task writes its own field of `result` by reference; waiting on the group before
    // returning keeps `result` and the captures alive.
    group.run([&] {
        result.applications =
            measure({systemApplicationsFolder, HomePath::location(home, QStringLiteral("Applications"))}, isCancelled);
    });
    // Without access, `documents` stays empty, and `compose` turns that into a blocked category.
    if (fullDiskAccess.isGranted()) {
        group.run([&] {
            result.documents = measure({HomePath::location(home, QStringLiteral("Documents")),
                                        HomePath::location(home, QStringLiteral("Desktop")),
                                        HomePath::location(home, QStringLiteral("Downloads"))},
                                       isCancelled);
        });
    }
    group.wait();
    return result;
}

QList<StorageCategory> StorageSurvey::compose(const DiskInfo& disk, quint64 developerBytes,
                                              const NonDeveloperBytes& nonDeveloper)
{
    using Kind = StorageCategory::Kind;
    // A blocked documents figure counts as zero in the sum.
    const quint64 documents = nonDeveloper.documents.value_or(0);
    // Sizes a tool reports are outside input: an absurd one must not wrap the sum round to a
    // small figure and leave "Everything else" a large one.
    const quint64 accounted = addSaturating(addSaturating(developerBytes, nonDeveloper.applications),
                                            addSaturating(documents, disk.freeBytes));
    // Example: with a 500-byte total and 520 bytes accounted, other is 0; with 300 bytes
    // accounted, other is 200.
    const quint64 other = accounted > disk.totalBytes ? 0 : disk.totalBytes - accounted;
    return {
        StorageCategory(Kind::developer, developerBytes, true),
        StorageCategory(Kind::applications, nonDeveloper.applications, true),
        nonDeveloper.documents ? StorageCategory(Kind::documents, documents, true)
                               : StorageCategory(Kind::documents, 0, false, documentsBlockedReason),
        StorageCategory(Kind::other, other, false),
        StorageCategory(Kind::free, disk.freeBytes, true),
    };
}

QList<StorageCategory> StorageSurvey::survey(const DiskInfo& disk, quint64 developerBytes, const QString& home,
                                             const CancellationTest& isCancelled) const
{
    return compose(disk, developerBytes, measureNonDeveloper(home, isCancelled));
}

} // namespace plenwick
