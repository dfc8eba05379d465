/*
 * Opens an entry below the home folder with no link followed on the way and confirms it is still
 * the recorded file, turning every failure into a RemovalError. openEntryBeneathHome checks the
 * path's form and opens the parent folder; openVerifiedEntry then stats the entry by name in that
 * folder and compares its identity.
 */
#include "Platform/BeneathHome.h"

#include "Platform/RemovalError.h"
#include "Platform/DirectoryListing.h"
#include "Support/PathCodec.h"

#include <QStringList>
#include <cerrno>
#include <fcntl.h>

namespace plenwick {

namespace {

bool openEntryBeneathHome(const QString& home, const QString& path, EntryBeneathHome& out, int* error)
{
    // A trailing slash is trimmed, so "/home/u/" and "/home/u" give the same base.
    const QString base = home.endsWith(u'/') ? home.chopped(1) : home;
    if (!base.startsWith(u'/') || !path.startsWith(base + u'/')) {
        *error = EINVAL;
        return false;
    }
    // For home "/home/u" and path "/home/u/a/b/c": relative "a/b/c", name "c", parent "a/b" opened
    // from the home descriptor. A trailing slash leaves an empty last component and is refused.
    const QString relative = path.mid(base.size() + 1);
    const QStringList components = relative.split(u'/');
    for (const QString& component : components) {
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..")
            || component.contains(QChar(0))) {
            *error = EINVAL;
            return false;
        }
    }

    UniqueFd homeFd(
        ::open(base.isEmpty() ? "/" : PathCodec::encode(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (homeFd.get() < 0) {
        *error = errno;
        return false;
    }
    out.name = PathCodec::encode(components.last()).toStdString();
    // An entry directly in home uses the home descriptor itself as its parent.
    if (components.size() == 1) {
        out.parent = std::move(homeFd);
        return true;
    }
    const QByteArray parentRelative = PathCodec::encode(relative.left(relative.lastIndexOf(u'/')));
    out.parent.reset(openBeneath(homeFd.get(), parentRelative.constData()));
    if (out.parent.get() < 0) {
        *error = errno;
        return false;
    }
    return true;
}

} // namespace

EntryBeneathHome openVerifiedEntry(const QString& home, const QString& path, const PathIdentity& identity,
                                   struct stat* status)
{
    EntryBeneathHome entry;
    int error = 0;
    if (!openEntryBeneathHome(home, path, entry, &error)) {
        // These errors mean the path no longer has its recorded shape, so they are reported as
        // replaced, not as a system failure.
        if (error == ELOOP || error == ENOTDIR || error == ENOENT || error == EINVAL)
            throw RemovalError::replaced(path);
        throw RemovalError::system(error, path, path);
    }
    // AT_SYMLINK_NOFOLLOW makes a link at the final name compare as itself, not as its target.
    if (::fstatat(entry.parent.get(), entry.name.c_str(), status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            throw RemovalError::replaced(path);
        throw RemovalError::system(errno, path, path);
    }
    // Device, inode and mode must all match.
    if (!hasIdentity(*status, identity))
        throw RemovalError::replaced(path);
    return entry;
}

} // namespace plenwick
