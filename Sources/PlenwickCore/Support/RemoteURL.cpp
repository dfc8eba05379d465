#include "Support/RemoteURL.h"

namespace plenwick::RemoteURL {

QString withoutCredentials(const QString& url)
{
    const qsizetype separator = url.indexOf(QStringLiteral("://"));
    if (separator < 0)
        return url;
    const qsizetype authorityStart = separator + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < url.size()) {
        const QChar c = url.at(authorityEnd);
        if (c == u'/' || c == u'?' || c == u'#' || c.isSpace())
            break;
        ++authorityEnd;
    }
    // The last "@" of the authority ends the user part, so a secret holding a raw "@" goes whole.
    const qsizetype at = url.lastIndexOf(u'@', authorityEnd - 1);
    if (at < authorityStart)
        return url;
    const QString userPart = url.mid(authorityStart, at - authorityStart);
    const QString scheme = url.left(separator).trimmed().toLower();
    const bool isWeb = scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
    if (!userPart.contains(u':') && !isWeb)
        return url;
    return url.left(authorityStart) + url.mid(at + 1);
}

} // namespace plenwick::RemoteURL
