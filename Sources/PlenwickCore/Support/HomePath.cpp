#include "Support/HomePath.h"

#include "Support/PathCodec.h"

#include <QDir>
#include <pwd.h>
#include <unistd.h>

namespace plenwick::HomePath {

namespace {
QString trimmed(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}
} // namespace

QString processHome()
{
    const QByteArray env = qgetenv("HOME");
    if (!env.isEmpty() && env.startsWith('/'))
        return trimmed(PathCodec::decode(env));
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return trimmed(PathCodec::decode(pw->pw_dir));
    return QStringLiteral("/");
}

QString location(const QString& home, const QString& relative)
{
    if (relative.isEmpty())
        return home;
    if (home.endsWith(u'/'))
        return home + relative;
    return home + u'/' + relative;
}

QString display(const QString& path, const QString& home)
{
    // A name that is not valid UTF-8 is shown with U+FFFD where its odd bytes are; the path
    // itself keeps them, so the file stays reachable.
    const QString h = trimmed(home);
    if (h.isEmpty() || h == QLatin1String("/") || !h.startsWith(u'/'))
        return PathCodec::displayable(path);
    if (path == h)
        return QStringLiteral("~");
    if (path.size() > h.size() && path.startsWith(h) && path.at(h.size()) == u'/')
        return u'~' + PathCodec::displayable(QStringView(path).mid(h.size()));
    return PathCodec::displayable(path);
}

QString standardized(const QString& path, const QString& home)
{
    QString expanded = path;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        expanded = home + path.mid(1);
    if (expanded.isEmpty())
        return expanded;
    // cleanPath drops empty and "." components and a trailing "/", and resolves "..".
    return QDir::cleanPath(expanded);
}

QString withPathsWhole(const QString& text)
{
    if (!text.contains(u'/') || !(text.contains(u'-') || text.contains(u'\u2010')))
        return text;
    QString laidOut;
    laidOut.reserve(text.size() + 8);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QStringView word = QStringView(text).mid(at, end - at);
        const bool path = word.contains(u'/');
        for (const QChar c : word) {
            laidOut.append(c);
            if (path && (c == u'-' || c == u'\u2010'))
                laidOut.append(QChar(wordJoiner));
        }
        while (end < text.size() && text.at(end).isSpace())
            laidOut.append(text.at(end++));
        at = end;
    }
    return laidOut;
}

} // namespace plenwick::HomePath
