#pragma once
// The duplicate finder's walk of an accepted folder: depth first with an explicit stack (the last
// listed child visited first), never following a link, never leaving the folder's volume,
// passing over hidden, excluded and project folders and at most `pathLimit` paths examined. It
// yields the candidate files in walk order and the places it passed over in the order it did.
//
// What it reports is exactly what visiting one path after another gives; to be quick, the
// listings and status reads it will need are read ahead on several threads first (at most about
// twice the path limit of them), and the ordered walk then takes them from there, reading for
// itself whatever was not read ahead. Internal to the duplicate finder; blocks; any thread but
// the GUI thread.

#include "Discovery/DuplicateFile.h"
#include "Support/CancellationFlag.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace plenwick {

struct FolderWalkResult {
    QList<DuplicateFile> candidates;
    QStringList skipped;
};

// Who learns of the candidates of at least `from` bytes as the read-ahead meets them: `found`
// gets each file the walk will make a candidate (unless the path limit stops it first) with the
// status it was found with, on the read-ahead's threads, several at once, before the walk ends.
struct FoundAhead {
    quint64 from = 0;
    std::function<void(const QString& path, const struct stat& status)> found;
};

// `root` is an accepted folder whose status is `rootStatus`; `nowMs` the current time in
// milliseconds since 1970. `isCancelled` is asked before each path is examined. At most
// `readAhead` statuses are read ahead (by default twice the path limit); 0 walks one path after
// another, as the results must read anyway.
FolderWalkResult walkFolder(const QString& root, const struct stat& rootStatus, qint64 pathLimit, qint64 nowMs,
                            const CancellationTest& isCancelled, std::optional<qint64> readAhead = std::nullopt,
                            const FoundAhead& foundAhead = {});

} // namespace plenwick
