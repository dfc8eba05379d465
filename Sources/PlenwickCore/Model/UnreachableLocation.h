#pragma once
// A location a module or the scan did not cover, why, and what the user can do about it. The
// remedy is kept as given and passed through the localisation again on every read, so an English
// key follows the interface language while an already translated text stays as it was.
// A plain value, used on any thread.

#include <QString>

#include "Support/RawValue.h"

namespace plenwick {

struct UnreachableLocation {
    enum class Reason {
        permissionDenied,
        toolchainNotRunning,
        missing,
        differentVolume,
        searchDepth,
    };

    QString path;
    Reason reason = Reason::permissionDenied;
    QString storedRemedy;

    UnreachableLocation() = default;
    UnreachableLocation(const QString& path, Reason reason, const QString& remedy)
        : path(path), reason(reason), storedRemedy(remedy)
    {
    }

    QString remedy() const;

    bool operator==(const UnreachableLocation&) const = default;
};

QString rawValue(UnreachableLocation::Reason reason);
template <>
std::optional<UnreachableLocation::Reason> fromRaw<UnreachableLocation::Reason>(const QString& raw);
template <>
QList<UnreachableLocation::Reason> allCases<UnreachableLocation::Reason>();

// The short label shown beside the path, in the current interface language.
QString label(UnreachableLocation::Reason reason);
// The advice for a location that has no better one, in the current interface language.
QString defaultRemedy(UnreachableLocation::Reason reason);
// True for a location the scan passed over by its own rule (another volume, beyond the search
// depth) rather than one it failed to cover.
bool isDeliberate(UnreachableLocation::Reason reason);

inline size_t qHash(UnreachableLocation::Reason reason, size_t seed = 0) noexcept
{
    return ::qHash(int(reason), seed);
}

} // namespace plenwick
