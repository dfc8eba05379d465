#include "Modules/EngineSocket.h"

#include "Support/HomePath.h"
#include "Support/PathBelow.h"
#include "Support/PathCodec.h"
#include "Support/ResolvedPath.h"
#include "Support/TextMarker.h"
#include "Tools/TrustedPath.h"

#include <QDir>

#include <cerrno>

#include <sys/stat.h>

namespace plenwick::EngineSocket {

namespace {

const QString kSystemSockets[] = {QStringLiteral("/run/docker.sock"), QStringLiteral("/var/run/docker.sock")};

SafetyVerdict notOwn(const QString& socket, const QString& home)
{
    return SafetyVerdict::refused(PLENWICK_TEXT("%@ is not an engine socket of your own in your home or runtime "
                                                "folder, so Plenwick does not prune through it."),
                                  {HomePath::display(socket, home)});
}

bool status(const QString& path, struct stat* st)
{
    return ::lstat(PathCodec::encode(path).constData(), st) == 0;
}

// `folder` is `user`'s and only `user` may add, rename or remove what is in it.
bool isOwnClosedFolder(const QString& folder, uid_t user)
{
    struct stat st {};
    return status(folder, &st) && S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Every folder from `root` down to the one holding `path` (strictly below `root`, no link among
// them) belongs to `user` and is closed to others: nobody else can put another entry in its place.
bool isReachedThroughOwnFolders(const QString& root, const QString& path, uid_t user)
{
    if (!isOwnClosedFolder(root, user))
        return false;
    const QStringList below = path.mid(root == QLatin1String("/") ? 1 : root.size() + 1).split(u'/');
    QString folder = root == QLatin1String("/") ? QString() : root;
    for (qsizetype i = 0; i + 1 < below.size(); ++i) {
        folder += u'/' + below[i];
        if (!isOwnClosedFolder(folder, user))
            return false;
    }
    return true;
}

// The own folder, as resolved, that `path` (resolved) lies strictly inside; none when it lies
// in none of them.
std::optional<QString> ownFolderHolding(const QString& path, const QString& home, uid_t user)
{
    for (const QString& folder : ownFolders(home, user)) {
        const std::optional<QString> resolved = resolvedPath(folder);
        if (resolved && *resolved != QLatin1String("/") && *resolved != path && isSameOrBelow(path, *resolved))
            return resolved;
    }
    return std::nullopt;
}

} // namespace

QStringList knownPlaces(const QString& home, uid_t user)
{
    return {HomePath::location(home, QStringLiteral(".docker/desktop/docker.sock")),
            HomePath::location(home, QStringLiteral(".docker/run/docker.sock")),
            QStringLiteral("/run/user/%1/docker.sock").arg(user), kSystemSockets[0], kSystemSockets[1]};
}

QStringList ownFolders(const QString& home, uid_t user)
{
    QStringList folders;
    if (home.startsWith(u'/') && home != QLatin1String("/"))
        folders.append(QDir::cleanPath(home));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(u'/') && QDir::cleanPath(runtime) != QLatin1String("/"))
        folders.append(QDir::cleanPath(runtime));
    folders.append(QStringLiteral("/run/user/%1").arg(user));
    folders.removeDuplicates();
    return folders;
}

std::variant<QString, SafetyVerdict> approve(const QString& socket, const QString& home, uid_t user)
{
    if (!socket.startsWith(u'/') || socket.contains(QChar(0)) || QDir::cleanPath(socket) != socket)
        return notOwn(socket, home);
    for (const QString& system : kSystemSockets) {
        if (socket == system)
            return socket;
    }
    // The way there, from "/" down: every folder looked in and every link followed must be
    // root's or the user's and closed to others (a sticky folder passed through), or another
    // account could re-point a link, or rename a folder away and put its own in its place,
    // between this answer and the prune.
    QString target;
    struct stat st {};
    const TrustedPath::Verdict way = TrustedPath::reach(socket, user, &target, &st);
    struct stat entry {};
    if (!status(socket, &entry)) {
        // Nothing there to connect to: the prune finds no engine, and removes nothing, as long
        // as nobody else can put one there meanwhile.
        if (errno == ENOENT && knownPlaces(home, user).contains(socket)
            && way.standing == TrustedPath::Standing::missing)
            return socket;
        return notOwn(socket, home);
    }
    if (!way.isTrusted())
        return notOwn(socket, home);
    // The entry itself, its folder resolved: the user's own (a link included), in an own folder
    // reached through folders nobody else may change, so that nobody else can swap it.
    const qsizetype slash = socket.lastIndexOf(u'/');
    const std::optional<QString> folder = resolvedPath(slash > 0 ? socket.left(slash) : QStringLiteral("/"));
    if (!folder || entry.st_uid != user)
        return notOwn(socket, home);
    const QString place = (*folder == QLatin1String("/") ? QString() : *folder) + socket.mid(slash);
    const std::optional<QString> placeRoot = ownFolderHolding(place, home, user);
    if (!placeRoot || !isReachedThroughOwnFolders(*placeRoot, place, user))
        return notOwn(socket, home);
    // What the command will connect to: every link followed.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != user)
        return notOwn(socket, home);
    const std::optional<QString> root = ownFolderHolding(target, home, user);
    if (!root || !isReachedThroughOwnFolders(*root, target, user))
        return notOwn(socket, home);
    return target;
}

std::optional<SafetyVerdict> refusal(const QString& socket, const QString& home, uid_t user)
{
    const std::variant<QString, SafetyVerdict> answer = approve(socket, home, user);
    if (const SafetyVerdict* refused = std::get_if<SafetyVerdict>(&answer))
        return *refused;
    return std::nullopt;
}

} // namespace plenwick::EngineSocket
