#pragma once
// Whose a file of the program's own is. The settings and the history say what the user chose and
// what the user removed, so a copy another account put in the user's folders (or left there) is
// not read as the user's: like ssh with a configuration file of another owner, the program takes
// such a file only when the user it runs as owns it, or root does (whom every account trusts
// anyway). The test is made on the file actually read, through its open descriptor, so that a
// file put in its place between a look at the path and the read cannot pass. Plain functions;
// any thread.

#include <sys/stat.h>

namespace plenwick::FileOwner {

// Whether the status of an open file (fstat) says it is owned by the effective user or by root.
bool ownedByUserOrRoot(const struct stat& status);
// The same of the open file `fd`; false when it cannot be looked at.
bool ownedByUserOrRoot(int fd);

} // namespace plenwick::FileOwner
