/*
 * Reads a volume's total and free space with statvfs. The volume is named after the deepest mount
 * point in the process's mount table that contains the path's resolved form and is on the same
 * device as the path.
 */
#include "Platform/DiskFigures.h"

#include "Support/PathBelow.h"
#include "Support/PathCodec.h"
#include "Support/ResolvedPath.h"

#include <cstdio>
#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace plenwick::DiskFigures {

namespace {

// The mount point's last component names the volume ("/media/al/Backup" is "Backup"); the root
// file system has none.
std::optional<QString> mountedVolumeName(const QString& path)
{
    // A candidate mount must be on the path's device; without the path's status, no name is given.
    struct stat target {};
    if (::stat(PathCodec::encode(path).constData(), &target) != 0)
        return std::nullopt;
    FILE* table = ::setmntent("/proc/self/mounts", "r");
    if (!table)
        return std::nullopt;
    QString best;
    const QString canonical = resolvedPath(path).value_or(QString());
    struct mntent entry {};
    char buffer[4096];
    while (::getmntent_r(table, &entry, buffer, sizeof buffer)) {
        const QString mountPoint = PathCodec::decode(entry.mnt_dir);
        // The root volume holds every path, even one that could not be resolved.
        const bool contains = mountPoint == QLatin1String("/") || isSameOrBelow(canonical, mountPoint);
        // Only a longer mount point than the best so far can win. For "/media/al/Backup/x", both
        // "/" and "/media/al/Backup" contain it, and "/media/al/Backup" wins.
        if (!contains || mountPoint.size() <= best.size())
            continue;
        struct stat mounted {};
        // A mount point that contains the path by name but lies on another device is passed over.
        if (::stat(entry.mnt_dir, &mounted) == 0 && mounted.st_dev == target.st_dev)
            best = mountPoint;
    }
    ::endmntent(table);
    // The root volume has no name, and neither has a path for which no mount matched.
    if (best.isEmpty() || best == QLatin1String("/"))
        return std::nullopt;
    return PathCodec::displayable(best.section(u'/', -1));
}

} // namespace

std::optional<DiskInfo> current(const QString& path)
{
    struct statvfs figures {};
    if (path.isEmpty() || ::statvfs(PathCodec::encode(path).constData(), &figures) != 0)
        return std::nullopt;
    // f_blocks and f_bavail are both counted in units of f_frsize. f_bavail leaves out the blocks
    // reserved for the superuser.
    const auto total = quint64(figures.f_blocks) * quint64(figures.f_frsize);
    const auto free = quint64(figures.f_bavail) * quint64(figures.f_frsize);
    DiskInfo info = DiskInfo::make(mountedVolumeName(path), 0, 0);
    info.totalBytes = total;
    info.freeBytes = free;
    return info;
}

} // namespace plenwick::DiskFigures
