#include "Platform/LastUsedDates.h"

namespace plenwick {

std::optional<QDateTime> LastUsedDates::lastUsed(const QString&) const
{
    // No metadata search service records last-use dates here.
    return std::nullopt;
}

std::shared_ptr<const LastUsedDates> LastUsedDates::system()
{
    static const std::shared_ptr<const LastUsedDates> layer = std::make_shared<const LastUsedDates>();
    return layer;
}

} // namespace plenwick
