#pragma once
// The descriptor helpers every tree walk shares, in one include: the owned descriptor, the
// listing and the beneath-open, the mount test, and opening one folder below an open one.

#include "Platform/MountId.h"
#include "Platform/UniqueFd.h"
#include "Sizing/DirectoryListing.h"

#include <optional>

namespace plenwick {

constexpr int directoryOpenFlags = kOpenDirectoryFlags;

// The folder `name` (one component) inside the open folder `parent`; -1 with errno on failure.
inline int openDirectoryAt(int parent, const char* name)
{
    return ::openat(parent, name, kOpenDirectoryFlags);
}

// The mount of `name` inside the open folder `folder` (a final link not followed; "" for the
// folder itself). Nothing when the entry cannot be examined or the system cannot say which mount
// it is on: a caller that relies on the answer to keep a walk inside one mount must treat that as
// a failure.
inline std::optional<quint64> mountId(int folder, const char* name)
{
    bool failed = false;
    return mountIdAt(folder, name, AT_SYMLINK_NOFOLLOW | (name[0] == '\0' ? AT_EMPTY_PATH : 0), &failed);
}

} // namespace plenwick
