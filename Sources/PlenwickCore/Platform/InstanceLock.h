#pragma once
// The single-instance lock. Two copies of Plenwick may run at once on Linux; only the one that
// holds this lock runs scheduled scans, and a second start hands over to the first. The lock is
// one per user, whatever the environment a copy was started in: every copy takes a non-blocking
// exclusive flock on a file at one fixed place under the home folder,
// "~/.local/state/Plenwick/instance.lock" (XDG variables do not move it), and, when
// "$XDG_RUNTIME_DIR" names a folder of the user's own that nobody else may enter, on
// "$XDG_RUNTIME_DIR/Plenwick/instance.lock" as well. A copy holds both or neither. Each is held
// by an open descriptor for the life of the process: the kernel lets go when the process ends,
// however it ends.
//
// A folder that holds a lock (and, at the fixed place, the single-instance socket) must be a
// folder, not a link, owned by this user, that nobody else may write to: anyone who could would
// be able to take the lock first, or put a socket of theirs where a second start hands over.
// Such a folder in the runtime folder is passed over (the fixed lock still decides); at the
// fixed place it means no lock at all. A folder of ours that others could only read or enter
// is closed to them (mode 0700).
//
// One lock per process: acquiring it again in the same process answers from what is held, so
// the shell and the scheduler can both ask. Safe from any thread.

#include <QString>
#include <optional>

namespace plenwick::InstanceLock {

// The fixed lock file of the current user: under the home folder (its real path, read at each
// call), whatever the XDG variables say. The single-instance socket lives beside it.
QString standardPath();

// The lock file in the session's runtime folder, when "$XDG_RUNTIME_DIR" is an absolute path
// (read at each call); none otherwise. Whether that folder may be used is decided when the lock
// is taken.
std::optional<QString> runtimePath();

// Takes the lock at `standardPath()` and `runtimePath()` (or at `path`, and at `runtime` when
// given) unless this process holds one already. True when this process holds the lock
// afterwards; false when another process holds either file, or the fixed one cannot be made or
// opened in a private folder. A runtime lock whose folder is not the user's own and private is
// left out. Never waits.
bool acquire();
bool acquire(const QString& path, const std::optional<QString>& runtime = std::nullopt);

// Whether this process holds the lock.
bool isHeld();

// Whether `folder` is one a lock or the single-instance socket may be in: a folder, not a link,
// of this user's own, that nobody else may write to. Looks only; changes nothing.
bool isPrivateFolder(const QString& folder);

// Lets go of the lock (a relaunch hands it to the new copy). Harmless when nothing is held.
void release();

} // namespace plenwick::InstanceLock
