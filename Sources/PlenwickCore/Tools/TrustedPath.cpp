#include "Tools/TrustedPath.h"

#include "Support/PathCodec.h"

#include <QList>

#include <algorithm>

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

enum class Kind { program, folder };

// Resolves `path` component by component as the kernel would, judging each folder a name is
// looked up in before using it, and then the entry the path ends at.
Verdict walk(const QByteArray& path, uid_t user, Kind kind)
{
    if (!path.startsWith('/') || path.contains('\0'))
        return Verdict{};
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
        if (::lstat(candidate.constData(), &st) != 0)
            return Verdict{};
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
        if (!last || kind == Kind::folder) {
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

} // namespace plenwick::TrustedPath
