/*
 * Builds the volume record from the platform's raw figures and shows its name through the string
 * catalogue.
 */
#include "Model/DiskInfo.h"

#include "Support/CoreStrings.h"
#include "Support/TextMarker.h"

namespace plenwick {

DiskInfo DiskInfo::make(const std::optional<QString>& name, qint64 total, qint64 free)
{
    DiskInfo info;
    info.volumeName = name && !name->isEmpty() ? *name : PLENWICK_TEXT("Macintosh HD");
    // Clamps before the unsigned cast: a total of -1 gives 0 rather than wrapping to 2^64−1.
    info.totalBytes = total < 0 ? 0 : quint64(total);
    info.freeBytes = free < 0 ? 0 : quint64(free);
    return info;
}

QString DiskInfo::displayName() const
{
    return CoreStrings::localized(volumeName);
}

} // namespace plenwick
