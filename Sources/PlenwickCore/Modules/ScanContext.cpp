/*
 * Builds the per-scan context and the operations modules share: turning a relative location into
 * existing, non-overlapping places, measuring trees through the shared hard-link tracker, and
 * listing folders with their dates. Paths go through PathCodec to get the bytes handed to the
 * POSIX calls, and an empty encoding is treated as nothing being there. `now` is read once at
 * construction, so every age and day count in one scan uses the same moment. Unreadable,
 * other-volume and unlistable locations are filed in the shared diagnostics instead of failing the
 * call.
 */
#include "Modules/ScanContext.h"

#include "Support/UniqueFd.h"
#include "Platform/DirectoryListing.h"
#include "Support/PathBelow.h"
#include "Support/PathCodec.h"

#include <QTimeZone>

#include "Support/CalendarDays.h"
#include "Support/RelativeAge.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace plenwick {

// `now` is declared after `clock`, so it is initialised from the stored copy. An empty
// cancellation test is replaced, so `isCancelled()` can always be called.
ScanContext::ScanContext(const QString& home, std::shared_ptr<ScanDiagnostics> diagnostics, const DirectorySizer& sizer,
                         std::shared_ptr<HardlinkTracker> hardlinks, const CalendarClock& clock,
                         const QSet<QString>& activeProjectPaths, const CancellationTest& isCancelled)
    : diagnostics(std::move(diagnostics)), home(home), sizer(sizer), hardlinks(std::move(hardlinks)), clock(clock),
      now(clock.now()), isCancelled(isCancelled ? isCancelled : neverCancelled()),
      activeProjectPaths(activeProjectPaths), locations(HomeLocations::forProcess(home))
{
}

// Each fresh context gets its own diagnostics and hard-link tracker, so two fresh scans never
// share counts; `claimRank` stays unset.
ScanContext ScanContext::fresh(const QString& home, const CancellationTest& isCancelled, const CalendarClock& clock)
{
    return ScanContext(home, std::make_shared<ScanDiagnostics>(), DirectorySizer(), std::make_shared<HardlinkTracker>(),
                       clock, {}, isCancelled);
}

ScanContext ScanContext::fresh(const HomeLocations& locations, const CancellationTest& isCancelled,
                               const CalendarClock& clock)
{
    ScanContext context = fresh(locations.home(), isCancelled, clock);
    // The constructor built the locations from the process environment; they are then overwritten
    // with the caller's, and `home` comes from the same object.
    context.locations = locations;
    return context;
}

QDateTime ScanContext::distantPast()
{
    // Year 1 in UTC comes before any real file date, so an entry with this date gets the largest
    // possible age.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

QStringList ScanContext::places(const QString& relative) const
{
    // Device and inode identify the folder after links are followed. `physical` is the resolved
    // path used for the nesting tests, while `place` is the form returned.
    struct Kept {
        QString place;
        dev_t device;
        ino_t inode;
        QString physical;
    };
    QList<Kept> kept;
    // Example: places resolving to /A and /A/b, in that order, keep only /A, because /A/b is found
    // inside it. In the reverse order /A/b is kept first and then removed when /A arrives, so the
    // outer place wins either way.
    for (const QString& place : locations.places(relative)) {
        const QByteArray encoded = PathCodec::encode(place);
        struct stat info {};
        // A place that cannot be encoded or does not exist is dropped here, so the result holds
        // only existing places.
        if (encoded.isEmpty() || ::stat(encoded.constData(), &info) != 0)
            continue;
        // When the path cannot be resolved, the place as given is used as its physical form. The
        // buffer `realpath` allocates is released with `free`.
        char* real = ::realpath(encoded.constData(), nullptr);
        const QString physical = real ? PathCodec::decode(real) : place;
        std::free(real);
        bool duplicate = false;
        // Walks backwards so that `removeAt` does not shift the entries still to be visited.
        for (qsizetype i = kept.size() - 1; i >= 0; --i) {
            const Kept& earlier = kept.at(i);
            if ((earlier.device == info.st_dev && earlier.inode == info.st_ino)
                || isSameOrBelow(physical, earlier.physical))
                duplicate = true;
            else if (isSameOrBelow(earlier.physical, physical))
                kept.removeAt(i);
        }
        if (!duplicate)
            kept.append(Kept{place, info.st_dev, info.st_ino, physical});
    }
    QStringList result;
    for (const Kept& entry : kept)
        result.append(entry.place);
    return result;
}

// If no place exists, the first mapped place is still returned, so callers always get a path to
// test or display.
QString ScanContext::path(const QString& relative) const
{
    const QStringList existing = places(relative);
    if (!existing.isEmpty())
        return existing.first();
    return locations.places(relative).first();
}

std::optional<DirectoryMeasurement> ScanContext::measureAll(const QStringList& absolutePaths) const
{
    // Paths that do not exist or cannot be measured add nothing; the total stays empty only when
    // no path gave a measurement.
    std::optional<DirectoryMeasurement> total;
    for (const QString& path : absolutePaths) {
        if (const std::optional<DirectoryMeasurement> measurement = measure(path))
            total = total ? *total + *measurement : *measurement;
    }
    return total;
}

bool ScanContext::exists(const QString& absolutePath)
{
    const QByteArray encoded = PathCodec::encode(absolutePath);
    struct stat info {};
    return !encoded.isEmpty() && ::stat(encoded.constData(), &info) == 0;
}

std::optional<DirectoryMeasurement> ScanContext::measure(const QString& absolutePath) const
{
    // Checked first so that a cancelled scan starts no new walk.
    if (isCancelled())
        return std::nullopt;
    if (!exists(absolutePath))
        return std::nullopt;
    // Only a context with a rank and a tracker asks for a ranked claimant. Otherwise the walk
    // claims unranked, and the first measurement to meet a shared file counts it.
    const HardlinkTracker::Claimant claimant =
        claimRank && hardlinks ? hardlinks->claimant(*claimRank, absolutePath) : HardlinkTracker::unranked;
    DirectoryMeasurement measurement = sizer.measureConcurrently(absolutePath, hardlinks.get(), isCancelled, claimant);
    // Unreadable and other-volume parts come back inside the measurement; they are filed in the
    // shared diagnostics, and the possibly partial measurement is still returned.
    for (const QString& unreadable : measurement.unreadablePaths)
        diagnostics->record(unreadable, UnreachableLocation::Reason::permissionDenied);
    for (const QString& otherVolume : measurement.otherVolumePaths)
        diagnostics->record(otherVolume, UnreachableLocation::Reason::differentVolume);
    return measurement;
}

QString ScanContext::relativeAge(const std::optional<QDateTime>& date) const
{
    return RelativeAge::phrase(days(date));
}

std::optional<qint64> ScanContext::days(const std::optional<QDateTime>& since) const
{
    return CalendarDays::between(since, now);
}

QList<ScanContext::Entry> ScanContext::children(const QString& absoluteFolder) const
{
    const QByteArray folder = PathCodec::encode(absoluteFolder);
    // An empty encoding gives -1, so no listing is attempted and the folder takes the not-listed
    // path below.
    const UniqueFd fd(folder.isEmpty() ? -1 : ::open(folder.constData(), kOpenDirectoryFlags));
    QList<Entry> entries;
    bool listed = false;
    if (fd.isOpen()) {
        const QString prefix = absoluteFolder.endsWith(u'/') ? absoluteFolder : absoluteFolder + u'/';
        const ListingBuffer buffer;
        listed = listDirectory(fd.get(), buffer, [&](const char* name, unsigned char) {
            // Hidden entries (dot files) are not listed.
            if (name[0] == '.')
                return true;
            struct stat info {};
            QDateTime modified = distantPast();
            // AT_SYMLINK_NOFOLLOW gives a link entry the link's own date, not its target's.
            // Example: 5 s and 250000000 ns give 5000 + 250 = 5250 ms since the epoch.
            if (::fstatat(fd.get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                modified = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000
                                                              + info.st_mtim.tv_nsec / 1'000'000,
                                                          QTimeZone::utc());
            entries.append(Entry{prefix + PathCodec::decode(name), modified});
            return true;
        });
    }
    // A folder listed only in part is treated like one that cannot be listed at all.
    if (!listed) {
        // A missing folder is not recorded, so an absent location just gives an empty list. Any
        // entries gathered before a failure are dropped.
        if (exists(absoluteFolder))
            diagnostics->record(absoluteFolder, UnreachableLocation::Reason::permissionDenied);
        return {};
    }
    return entries;
}

} // namespace plenwick
