/*
 * Judges a name by its shape alone. It strips known file suffixes and rejects Apple's own prefix.
 * It then requires at least three non-empty dot-separated parts made only of letters, digits,
 * hyphens and underscores.
 */
#include "Support/BundleIdentifier.h"

#include <QStringList>

namespace plenwick {

bool looksLikeBundleIdentifier(const QString& name)
{
    QString n = name;
    for (const char* suffix : {".savedState", ".plist", ".binarycookies"}) {
        const QString s = QString::fromLatin1(suffix);
        if (n.endsWith(s))
            n.chop(s.size());
    }
    if (n.startsWith(QLatin1String("com.apple.")) || n == QLatin1String("com.apple"))
        return false;
    // Empty parts are kept, so "com..tool" or a trailing dot fails the check.
    const QStringList parts = n.split(u'.', Qt::KeepEmptyParts);
    if (parts.size() < 3)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return false;
        for (const char32_t c : part.toUcs4()) {
            if (!(QChar::isLetter(c) || QChar::isNumber(c) || c == U'-' || c == U'_'))
                return false;
        }
    }
    return true;
}

} // namespace plenwick
