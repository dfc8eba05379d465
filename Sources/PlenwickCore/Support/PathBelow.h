#pragma once
// Whether one path is another or lies inside it, compared by whole components: "/a/bc" is not
// inside "/a/b". Plain text, no file system: callers compare paths already cleaned or resolved.
// Safe from any thread.

#include <QLatin1String>
#include <QStringView>

namespace plenwick {

// `path` is `base` itself or continues with "/" after it. A base of "/" holds every absolute path.
inline bool isSameOrBelow(QStringView path, QStringView base)
{
    if (path == base)
        return true;
    if (base == QLatin1String("/"))
        return path.startsWith(u'/');
    return path.size() > base.size() && path.startsWith(base) && path.at(base.size()) == u'/';
}

} // namespace plenwick
