#include "Modules/ScanContext.h"

#include <QFile>
#include <QTimeZone>

#include "Support/CalendarDays.h"
#include "Support/HomePath.h"
#include "Support/RelativeAge.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace plenwick {

ScanContext::ScanContext(const QString& home, std::shared_ptr<ScanDiagnostics> diagnostics, const DirectorySizer& sizer,
                         std::shared_ptr<HardlinkTracker> hardlinks, const QDateTime& now,
                         const QSet<QString>& activeProjectPaths, const CancellationTest& isCancelled)
    : diagnostics(std::move(diagnostics)), home(home), sizer(sizer), hardlinks(std::move(hardlinks)), now(now),
      isCancelled(isCancelled ? isCancelled : neverCancelled()), activeProjectPaths(activeProjectPaths)
{
}

ScanContext ScanContext::fresh(const QString& home, const CancellationTest& isCancelled)
{
    return ScanContext(home, std::make_shared<ScanDiagnostics>(), DirectorySizer(),
                       std::make_shared<HardlinkTracker>(), QDateTime::currentDateTimeUtc(), {}, isCancelled);
}

QDateTime ScanContext::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

QString ScanContext::path(const QString& relative) const
{
    return HomePath::location(home, relative);
}

bool ScanContext::exists(const QString& absolutePath)
{
    const QByteArray encoded = QFile::encodeName(absolutePath);
    struct stat info {};
    return !encoded.isEmpty() && ::stat(encoded.constData(), &info) == 0;
}

std::optional<DirectoryMeasurement> ScanContext::measure(const QString& absolutePath) const
{
    if (isCancelled())
        return std::nullopt;
    if (!exists(absolutePath))
        return std::nullopt;
    DirectoryMeasurement measurement = sizer.measureConcurrently(absolutePath, hardlinks.get(), isCancelled);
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
    const QByteArray folder = QFile::encodeName(absoluteFolder);
    DIR* dir = folder.isEmpty() ? nullptr : ::opendir(folder.constData());
    QList<Entry> entries;
    bool failed = dir == nullptr;
    if (dir) {
        const QString prefix = absoluteFolder.endsWith(u'/') ? absoluteFolder : absoluteFolder + u'/';
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                failed = errno != 0;
                break;
            }
            // Hidden entries (".", "..", dot files) are not listed.
            if (entry->d_name[0] == '.')
                continue;
            const QString child = prefix + QFile::decodeName(entry->d_name);
            struct stat info {};
            QDateTime modified = distantPast();
            if (::lstat(QFile::encodeName(child).constData(), &info) == 0)
                modified = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000,
                                                          QTimeZone::utc());
            entries.append(Entry{child, modified});
        }
        ::closedir(dir);
    }
    if (failed) {
        if (exists(absoluteFolder))
            diagnostics->record(absoluteFolder, UnreachableLocation::Reason::permissionDenied);
        return {};
    }
    return entries;
}

} // namespace plenwick
