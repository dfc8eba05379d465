/*
 * Decides whether a recovery command may run. The project path is expanded and cleaned, must lie
 * below the home folder and must end in a safe name. The command's arguments must then equal, word
 * for word, either the repository-creation command or the push command built from that path and
 * name. Names are checked one grapheme cluster at a time, each cluster judged by its first code
 * point with only combining marks after it.
 */
#include "Projects/RecoveryGuard.h"

#include <QDir>

#include "Support/Graphemes.h"
#include "Support/TextMarker.h"

namespace plenwick::RecoveryGuard {

namespace {

// Letters and numbers of any script; a character is judged by its first code point, and the
// marks that follow it (accents written as combining marks) belong to it.
bool isLetterOrNumber(const QString& character)
{
    // Converting to UCS-4 joins surrogate pairs, so a letter outside the Basic Multilingual Plane
    // is tested as a single code point.
    const QList<uint> points = character.toUcs4();
    if (points.isEmpty() || !(QChar::isLetter(points.first()) || QChar::isNumber(points.first())))
        return false;
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (!QChar::isMark(points.at(i)))
            return false;
    }
    return true;
}

} // namespace

QString standardized(const QString& path, const QString& home)
{
    QString expanded = path;
    // Only a bare "~" or a leading "~/" is expanded; "~name/x" is left as it is. For example,
    // "~/src/app" under home "/Users/me" becomes "/Users/me/src/app".
    if (expanded == QStringLiteral("~") || expanded.startsWith(QStringLiteral("~/")))
        expanded = home + expanded.mid(1);
    return QDir::cleanPath(expanded);
}

bool isSafeName(const QString& name)
{
    const QStringList characters = Graphemes::split(name);
    // The count is in grapheme clusters, not UTF-16 units, so a letter written with combining
    // accents counts once toward the limit of 100.
    if (characters.isEmpty() || characters.size() > 100)
        return false;
    // The loop below also accepts ".", "_" and "-", so the first character is tested on its own; a
    // name such as "-force" is refused here.
    if (!isLetterOrNumber(characters.first()))
        return false;
    for (const QString& c : characters) {
        if (!isLetterOrNumber(c) && c != QStringLiteral(".") && c != QStringLiteral("_") && c != QStringLiteral("-"))
            return false;
    }
    return true;
}

SafetyVerdict verdict(const RecoveryCommand& command, const QString& projectPath, const QString& home)
{
    const QString path = standardized(projectPath, home);
    // The trailing '/' refuses the home folder itself and a sibling folder such as home followed
    // by "2". The raw path is searched for ".." too because cleanPath resolves those components,
    // so this refuses any input that climbs, even one that lands back inside.
    if (!path.startsWith(home + u'/') || path.contains(QStringLiteral(".."))
        || projectPath.contains(QStringLiteral("..")))
        return SafetyVerdict::refused(PLENWICK_TEXT("that project is not inside the home folder"));

    // The last component becomes the repository name; for example, "/Users/me/src/app" gives
    // "app".
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty() || !isSafeName(components.last()))
        return SafetyVerdict::refused(PLENWICK_TEXT("that folder's name cannot be used as a repository name"));
    const QString name = components.last();

    const QStringList& arguments = command.arguments;
    // A gh command whose first argument is "repo" must equal the composed command exactly. Any
    // other gh command falls through to the git check below and is refused there.
    if (command.executable == QStringLiteral("gh") && !arguments.isEmpty()
        && arguments.first() == QStringLiteral("repo")) {
        const QStringList composed{QStringLiteral("repo"),
                                   QStringLiteral("create"),
                                   name,
                                   QStringLiteral("--private"),
                                   QStringLiteral("--source=") + path,
                                   QStringLiteral("--push")};
        if (arguments == composed)
            return SafetyVerdict::allowed();
        return SafetyVerdict::refused(PLENWICK_TEXT("that is not the repository command Plenwick composes"));
    }

    if (command.executable != QStringLiteral("git") || arguments.isEmpty() || arguments.first() != QStringLiteral("-C"))
        return SafetyVerdict::refused(
            PLENWICK_TEXT("Plenwick only creates a private repository or pushes what is already committed"));

    // The remote is the one word taken from the repository: it must be a plain name, never
    // something git could read as an option.
    const QStringList pushPrefix{QStringLiteral("-C"), path, QStringLiteral("push"), QStringLiteral("--all"),
                                 QStringLiteral("--set-upstream")};
    // Exactly one word may follow the fixed prefix. For example, "-C path push --all
    // --set-upstream origin" passes, while an added word, or "--force" in the remote's place, is
    // refused.
    if (arguments.size() == pushPrefix.size() + 1 && arguments.mid(0, pushPrefix.size()) == pushPrefix
        && isSafeName(arguments.last()))
        return SafetyVerdict::allowed();
    return SafetyVerdict::refused(PLENWICK_TEXT("that is not the push command Plenwick composes"));
}

} // namespace plenwick::RecoveryGuard
