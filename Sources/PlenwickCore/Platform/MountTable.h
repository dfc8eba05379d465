#pragma once
// The kernel's table of this process's mounts ("/proc/self/mountinfo"): which folder each
// mount is mounted on and with which options. The Trash finds the top of an entry's volume
// here, and the move offer tells a read-only volume from a writable one. Pure parsing and one
// read; any thread.

#include <QByteArray>
#include <QList>
#include <optional>

namespace plenwick {

struct MountEntry {
    quint64 id = 0;
    QByteArray mountPoint;          // unescaped
    QList<QByteArray> options;      // the mount's own options ("ro", "nosuid", …)
    QList<QByteArray> superOptions; // the file system's options

    bool isReadOnly() const { return options.contains("ro") || superOptions.contains("ro"); }
    bool operator==(const MountEntry&) const = default;
};

namespace MountTable {

// Every well-formed line of a mountinfo text, in order.
QList<MountEntry> parse(const QByteArray& mountinfo);
// The table at `path`; none when it cannot be read.
std::optional<QList<MountEntry>> read(const char* path = "/proc/self/mountinfo");
// A mountinfo field with its octal escapes ("\040" for a space) undone.
QByteArray unescape(const QByteArray& field);
// The mount whose folder is the longest one containing `path` (a clean absolute path); none
// when no mount contains it. The last mount on a folder wins, as the kernel stacks them.
std::optional<MountEntry> containing(const QList<MountEntry>& table, const QByteArray& path);

} // namespace MountTable
} // namespace plenwick
