#include "Support/HomePath.h"

#include "Support/PathCodec.h"

#include <QDir>
#include <algorithm>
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

namespace {

// Whether `text` holds a path with a hyphen, the only text the layout adds joiners to.
bool joinsAny(const QString& text)
{
    return text.contains(u'/') && (text.contains(u'-') || text.contains(u'\u2010'));
}

// Calls `each(c, joined)` for every character of `text` in order, `joined` when a word joiner
// follows it as the text is laid out: after each hyphen of a name of a word holding a "/", where
// the name is at most wholeNameAtMost long.
template <typename Each>
void eachLaidOut(const QString& text, Each each)
{
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QStringView word = QStringView(text).mid(at, end - at);
        const bool path = word.contains(u'/');
        for (qsizetype name = 0; name < word.size();) {
            qsizetype after = word.indexOf(u'/', name);
            after = after < 0 ? word.size() : after + 1;
            const bool whole = path && after - name <= wholeNameAtMost + 1;
            for (const QChar c : word.mid(name, after - name))
                each(c, whole && (c == u'-' || c == u'\u2010'));
            name = after;
        }
        while (end < text.size() && text.at(end).isSpace())
            each(text.at(end++), false);
        at = end;
    }
}

} // namespace

QString withPathsWhole(const QString& text)
{
    if (!joinsAny(text))
        return text;
    QString laidOut;
    laidOut.reserve(text.size() + 8);
    eachLaidOut(text, [&](QChar c, bool joined) {
        laidOut.append(c);
        if (joined)
            laidOut.append(QChar(wordJoiner));
    });
    return laidOut;
}

qsizetype writtenOffset(const QString& text, qsizetype laidOut)
{
    if (laidOut <= 0)
        return 0;
    if (!joinsAny(text))
        return std::min(laidOut, text.size());
    qsizetype written = 0;
    qsizetype shown = 0;
    eachLaidOut(text, [&](QChar, bool joined) {
        if (shown >= laidOut)
            return;
        ++written;
        shown += joined ? 2 : 1;
    });
    return written;
}

} // namespace plenwick::HomePath
