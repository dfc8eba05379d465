#pragma once
// One file the duplicate finder compares: where it is, which file it was when the walk found it
// (device, inode and mode), its size and space on disk, and when it was last modified. The
// comparison's hash and the move to the Trash check the file on disk against this record before
// they trust it. A plain value; any thread.

#include "Support/PathIdentity.h"

#include <QDateTime>
#include <QString>

namespace plenwick {

struct DuplicateFile {
    QString path;               // the compared folder, then each entry name joined with "/"
    PathIdentity identity;      // read with lstat when the file was recorded
    quint64 logicalBytes = 0;   // st_size
    quint64 allocatedBytes = 0; // 512-byte blocks on disk times 512
    QDateTime modified;         // UTC, whole seconds

    QString id() const { return path; }
    // An export archive of a developer tool ("ipa", "apk", "aab", "whl", in any case): the only
    // files whose extra copies may be moved to the Trash.
    bool isDeveloperExport() const;

    bool operator==(const DuplicateFile&) const = default;

    // The part of the last path component after its last "." (empty when it has none).
    static QString pathExtension(const QString& path);
};

} // namespace plenwick
