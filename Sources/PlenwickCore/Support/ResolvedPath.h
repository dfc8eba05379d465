#pragma once
// The path with every symbolic link resolved (realpath), for comparing places rather than
// spellings. Safe from any thread; touches the file system.

#include "Support/PathCodec.h"

#include <QString>
#include <cstdlib>
#include <optional>

namespace plenwick {

// None when the path, or a part of it, cannot be resolved.
inline std::optional<QString> resolvedPath(const QString& path)
{
    char* real = ::realpath(PathCodec::encode(path).constData(), nullptr);
    if (!real)
        return std::nullopt;
    const QString out = PathCodec::decode(real);
    std::free(real);
    return out;
}

} // namespace plenwick
