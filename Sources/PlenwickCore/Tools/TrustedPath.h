#pragma once
// Whether a program, or a folder of programs, may be trusted to be what the engine runs: it and
// every folder a lookup passes through on the way to it (the folders behind symbolic links
// included) belong to root or to the account this program runs as, and neither a group nor any
// other account may write to one of them, so nobody else can put another program in its place.
// The rule sudo's secure path and git's ownership checks follow, with the one exception the
// kernel makes safe: a sticky folder of root's or the user's that everyone may write to (/tmp)
// may be passed through, since nobody can rename or remove what another account put there, as
// long as the entry taken in it belongs to root or the user. It never passes as the folder a
// program sits in or as the folder asked about: anyone could add a program of the same name.
// Plain functions over the file system as it is at the moment of asking; any thread.

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace plenwick::TrustedPath {

// How a path fared.
enum class Standing {
    trusted,   // it is there and passes
    missing,   // nothing is there (or no executable file, for a program)
    untrusted, // it is there, but it or a folder on the way fails the rule
};

struct Verdict {
    Standing standing = Standing::missing;
    // For `untrusted`: the first folder or file on the way that fails the rule.
    QString offender;

    bool isTrusted() const { return standing == Standing::trusted; }
};

// The account whose own files count as trusted besides root's: this program's effective user.
uid_t currentUser();

// An absolute `path` naming an executable regular file (links followed) that passes the rule for
// `user`. A relative path, or one holding a NUL, is missing.
Verdict program(const QString& path, uid_t user = currentUser());
Verdict program(const QByteArray& path, uid_t user = currentUser());
// An absolute `path` naming a folder (links followed) that passes the rule for `user`.
Verdict folder(const QString& path, uid_t user = currentUser());

// Where the lookup of an absolute `path` ends, for a caller that judges what it finds there
// itself (an engine's socket, a configuration file): every folder a name is looked up in and
// every link followed on the way pass the rule for `user`, and what is found in a sticky folder
// belongs to root or `user`. `trusted` when something is there, with `resolved` (the path with
// every link followed, which nobody else can re-point) and `status` (what lstat says of it);
// `missing` when nothing is there and nobody but root or `user` could put anything there (the
// lookup stopped in a closed folder of theirs); `untrusted` naming the first folder or link that
// fails, the folder that could not be looked into, or the sticky folder where anyone may put
// what is not there yet. A relative path, or one holding a NUL, is untrusted.
Verdict reach(const QString& path, uid_t user = currentUser(), QString* resolved = nullptr,
              struct stat* status = nullptr);

} // namespace plenwick::TrustedPath
