#include "Support/PathIdentity.h"

#include "Support/PathCodec.h"

#include <sys/stat.h>

namespace plenwick {

std::optional<PathIdentity> PathIdentity::read(const QString& path)
{
    // A NUL inside the text would silently cut the path short at the system call and name a
    // different entry; such a text is not a path.
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return std::nullopt;
    struct stat info;
    if (::lstat(PathCodec::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return PathIdentity{quint64(info.st_dev), quint64(info.st_ino), quint16(info.st_mode)};
}

} // namespace plenwick
