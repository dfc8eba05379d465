/*
 * TreeAccess passes opening a folder, listing its names and reading a mount id on to the shared
 * helpers, and system() gives every caller one shared instance.
 */
#include "Platform/TreeAccess.h"

#include "Platform/MountId.h"
#include "Support/UniqueFd.h"
#include "Platform/DirectoryListing.h"

namespace plenwick {

int TreeAccess::openDirectory(int parent, const char* name) const
{
    return openDirectoryAt(parent, name);
}

bool TreeAccess::list(int folder, const std::function<bool(const char* name)>& visit) const
{
    const ListingBuffer buffer;
    // The visitor ignores the entry's type byte and passes on only its name.
    return listDirectory(folder, buffer, [&](const char* name, unsigned char) { return visit(name); });
}

std::optional<quint64> TreeAccess::mountId(int folder, const char* name) const
{
    return mountIdOf(folder, name);
}

std::shared_ptr<const TreeAccess> TreeAccess::system()
{
    // A function-local static is built once, safely even on concurrent first calls.
    static const auto access = std::make_shared<const TreeAccess>();
    return access;
}

} // namespace plenwick
