#pragma once
// Snapshot mode: started with "--snapshot" and a folder, the program scans, draws every screen
// into that folder and quits with status 0. Here is the switch reader the start-up and the
// model use; the drawing is plugged into the launch task as its render step.

#include <QString>
#include <QStringList>
#include <optional>

namespace plenwick::Snapshot {

// The folder named by the argument right after the first argument that is exactly
// "--snapshot", made absolute against the current folder; none when there is no such switch or
// nothing follows it. Reads only `arguments`.
std::optional<QString> requestedDirectory(const QStringList& arguments);

} // namespace plenwick::Snapshot
