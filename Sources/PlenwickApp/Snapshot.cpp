#include "Snapshot.h"

#include "LaunchOptions.h"

#include <QDir>

namespace plenwick::Snapshot {

std::optional<QString> requestedDirectory(const QStringList& arguments)
{
    const auto folder = switchValue(arguments, LaunchOptions::snapshotSwitch);
    if (!folder)
        return std::nullopt;
    return QDir::cleanPath(QDir::current().absoluteFilePath(*folder));
}

} // namespace plenwick::Snapshot
