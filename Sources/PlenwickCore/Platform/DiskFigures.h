#pragma once
// The figures of the volume that holds a path, read from the file system: what a scan reports
// about the volume of the user's home folder. One read per call; any thread.

#include <QString>
#include <optional>

#include "Model/DiskInfo.h"

namespace plenwick::DiskFigures {

// The figures of the volume holding `path` (statvfs: total = blocks × fragment size, free =
// blocks available to unprivileged users × fragment size; the name is the last component of the
// mount the path lies on, none for the root volume); none when unreadable.
std::optional<DiskInfo> current(const QString& path);

} // namespace plenwick::DiskFigures
