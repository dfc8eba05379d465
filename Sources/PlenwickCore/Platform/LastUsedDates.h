#pragma once
// The date a file-metadata search service recorded as an item's last use. Linux keeps no such
// record, so the system layer answers "unknown" and callers fall back to file dates; tests put a
// fake in its place. Implementations must be safe to call from any thread.

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace plenwick {

class LastUsedDates {
public:
    virtual ~LastUsedDates() = default;

    // The recorded last use of `path`; none when the service has no date for it.
    virtual std::optional<QDateTime> lastUsed(const QString& path) const;

    // The layer of this platform, shared and immutable.
    static std::shared_ptr<const LastUsedDates> system();
};

} // namespace plenwick
