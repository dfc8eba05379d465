#include "Tools/TrustedPath.h"

#include "Support/PathCodec.h"

#include <QList>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace plenwick::TrustedPath {

namespace {

// Links followed on the way before the path counts as a loop, as the kernel counts them.
constexpr int linkLimit = 40;

bool ownedBy(const struct stat& st, uid_t user)
{
    return st.st_uid == 0 || st.st_uid == user;
}

bool ownedAndClosed(const struct stat& st, uid_t user)
{
    return ownedBy(st, user) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A folder everyone may add to, but where only an entry's owner (or the folder's) can rename or
// remove it: what root or the user placed in it stays theirs.
bool ownedAndSticky(const struct stat& st, uid_t user)
{
    return ownedBy(st, user) && (st.st_mode & S_ISVTX) != 0;
}

Verdict untrusted(const QByteArray& path)
{
    return Verdict{Standing::untrusted, PathCodec::decode(path)};
}

enum class Kind { program, folder, entry };

// What the lookup found at its end, for Kind::entry.
struct Found {
    QByteArray resolved;
    struct stat status {};
};

// Resolves `path` component by component as the kernel would, judging each folder a name is
// looked up in before using it, and then the entry the path ends at.
Verdict walk(const QByteArray& path, uid_t user, Kind kind, Found* found = nullptr)
{
    if (!path.startsWith('/') || path.contains('\0'))
        return kind == Kind::entry ? untrusted(path) : Verdict{};
    QList<QByteArray> pending = path.split('/');
    QByteArray current = "/";
    struct stat st {};
    if (::stat("/", &st) != 0)
        return Verdict{};
    if (!ownedAndClosed(st, user))
        return untrusted(current);
    const auto parentOf = [](const QByteArray& folder) {
        const qsizetype slash = folder.lastIndexOf('/');
        return slash <= 0 ? QByteArray("/") : folder.left(slash);
    };
    int links = 0;
    // Whether `current` passed only as a sticky folder: what is looked up in it must then be
    // root's or the user's, and it may hold neither the program nor be the folder asked about.
    bool inSticky = false;
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            // Its parent was judged on the way in (or is the root).
            current = parentOf(current);
            if (::stat(current.constData(), &st) != 0)
                return Verdict{};
            inSticky = !ownedAndClosed(st, user);
            continue;
        }
        const QByteArray candidate = current == "/" ? "/" + name : current + '/' + name;
        if (::lstat(candidate.constData(), &st) != 0) {
            if (kind != Kind::entry)
                return Verdict{};
            // Nothing there stays so only where nobody else may add an entry; a folder that
            // cannot be looked into says nothing either way.
            if ((errno != ENOENT && errno != ENOTDIR) || inSticky)
                return untrusted(current);
            return Verdict{};
        }
        if (inSticky && !ownedBy(st, user))
            return untrusted(candidate);
        if (S_ISLNK(st.st_mode)) {
            // A link's own text can only be changed by whoever may write its folder, judged above
            // (or, in a sticky folder, by its owner, judged just now).
            if (++links > linkLimit)
                return untrusted(candidate);
            QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, Qt::Uninitialized);
            const ssize_t n = ::readlink(candidate.constData(), target.data(), size_t(target.size()));
            if (n <= 0 || n >= target.size())
                return untrusted(candidate);
            target.truncate(n);
            if (target.startsWith('/')) {
                current = "/";
                inSticky = false;
            }
            pending = target.split('/') + pending;
            continue;
        }
        const bool last = std::all_of(pending.cbegin(), pending.cend(),
                                      [](const QByteArray& rest) { return rest.isEmpty() || rest == "."; });
        if (last && kind == Kind::entry) {
            // In a sticky folder it was judged as it was looked up; in a closed one nobody else
            // can put another entry in its place.
            if (found) {
                found->resolved = candidate;
                found->status = st;
            }
            return Verdict{Standing::trusted, {}};
        }
        if (!last || kind == Kind::folder) {
            // Below what is no folder, nothing can be: it stays so while its folder, judged
            // already, does.
            if (!S_ISDIR(st.st_mode))
                return Verdict{};
            if (ownedAndClosed(st, user)) {
                inSticky = false;
            } else if (!last && ownedAndSticky(st, user)) {
                inSticky = true;
            } else {
                return untrusted(candidate);
            }
            current = candidate;
            continue;
        }
        if (inSticky)
            return untrusted(current);
        if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
            return Verdict{};
        if (!ownedAndClosed(st, user))
            return untrusted(candidate);
        if (::access(candidate.constData(), X_OK) != 0)
            return Verdict{};
        return Verdict{Standing::trusted, {}};
    }
    // Every component named a folder (or the path was "/").
    if (kind == Kind::program)
        return Verdict{};
    if (kind == Kind::entry) {
        if (found) {
            found->resolved = current;
            ::lstat(current.constData(), &found->status);
        }
        return Verdict{Standing::trusted, {}};
    }
    if (inSticky)
        return untrusted(current);
    return Verdict{Standing::trusted, {}};
}

} // namespace

uid_t currentUser()
{
    return ::geteuid();
}

Verdict program(const QString& path, uid_t user)
{
    return program(PathCodec::encode(path), user);
}

Verdict program(const QByteArray& path, uid_t user)
{
    return walk(path, user, Kind::program);
}

Verdict folder(const QString& path, uid_t user)
{
    return walk(PathCodec::encode(path), user, Kind::folder);
}

Verdict reach(const QString& path, uid_t user, QString* resolved, struct stat* status)
{
    Found found;
    const Verdict verdict = walk(PathCodec::encode(path), user, Kind::entry, &found);
    if (verdict.isTrusted()) {
        if (resolved)
            *resolved = PathCodec::decode(found.resolved);
        if (status)
            *status = found.status;
    }
    return verdict;
}

} // namespace plenwick::TrustedPath
