#pragma once
// The single-instance lock. Two copies of Plenwick may run at once on Linux; only the one that
// holds this lock runs scheduled scans, and a second start hands over to the first. The lock is
// a non-blocking exclusive flock on "$XDG_RUNTIME_DIR/Plenwick/instance.lock" (else beside the
// preferences, "$XDG_CONFIG_HOME/Plenwick/instance.lock"), held by an open descriptor for the
// life of the process: the kernel lets go when the process ends, however it ends.
//
// One lock per process: acquiring it again in the same process answers from what is held, so
// the shell and the scheduler can both ask. Safe from any thread.

#include <QString>

namespace plenwick::InstanceLock {

// The lock file for the current environment (read at each call).
QString standardPath();

// Takes the lock at `standardPath()` (or `path`) unless this process holds one already. True
// when this process holds the lock afterwards; false when another process holds it or the file
// cannot be made or opened. Never waits.
bool acquire();
bool acquire(const QString& path);

// Whether this process holds the lock.
bool isHeld();

// Lets go of the lock (a relaunch hands it to the new copy). Harmless when nothing is held.
void release();

} // namespace plenwick::InstanceLock
