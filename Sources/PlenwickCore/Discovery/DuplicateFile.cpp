/*
 * Derives a path's extension from its last component, and flags a file whose extension, in any
 * letter case, is one of four export kinds.
 */
#include "Discovery/DuplicateFile.h"

#include <QSet>

namespace plenwick {

QString DuplicateFile::pathExtension(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // With no dot in the last component the result is empty; "a.tar.gz" gives "gz".
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool DuplicateFile::isDeveloperExport() const
{
    static const QSet<QString> exports{QStringLiteral("ipa"), QStringLiteral("apk"), QStringLiteral("aab"),
                                       QStringLiteral("whl")};
    return exports.contains(pathExtension(path).toLower());
}

} // namespace plenwick
