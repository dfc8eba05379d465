#pragma once
// A child process that holds a file the way other programs hold files: through an open
// descriptor, a memory map, as the program it runs, or under an exclusive or shared flock. The
// child is ready when the constructor returns and is killed when the holder goes. Tests of the
// open-file test, the hash and the duplicate finder use it.

#include <QString>
#include <sys/types.h>

namespace plenwick::testkit {

class HeldOpen {
public:
    enum class How { descriptor, memoryMap, executable, exclusiveLock, sharedLock };

    // `executable`: `path` must be an executable program that sleeps for as many seconds as its
    // first argument says (a copy of sleep).
    HeldOpen(const QString& path, How how);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    // False when the child could not be started or could not take hold of the file.
    bool ok() const { return m_ok; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_ok = false;
};

} // namespace plenwick::testkit
