#include "Projects/OwnRemovals.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace plenwick {

namespace {

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash) : QString();
}

// Nothing at `path`, not even a dangling link; an entry that cannot be looked at is not known
// to be gone.
bool isGone(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
}

} // namespace

OwnRemovals::OwnRemovals(const QList<Removal>& removals)
{
    for (const Removal& removal : removals) {
        const QString folder = parentOf(removal.path);
        if (!folder.isEmpty() && removal.at.isValid())
            m_byFolder[folder].append(removal);
    }
}

bool OwnRemovals::explains(const QString& folder, const QDateTime& modified) const
{
    const auto found = m_byFolder.constFind(folder);
    if (found == m_byFolder.cend() || !modified.isValid())
        return false;
    for (const Removal& removal : *found) {
        if (modified <= removal.at && isGone(removal.path))
            return true;
    }
    return false;
}

} // namespace plenwick
