#pragma once
// Whether the program may read the places that a platform guards behind a "Full Disk Access"
// grant, found out by trying to read a list of probe locations. Linux has no such grant: its
// probe list is empty and access reads as granted. The probe list can be replaced (tests do,
// to keep both states covered). Nothing is stored: every call probes again. Safe from any
// thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace plenwick {

class FullDiskAccess {
public:
    // One place to try: a folder is readable when it can be listed, a file when one byte can be
    // read from it.
    struct Probe {
        enum class Kind { file, directory };
        Kind kind = Kind::directory;
        QString path;
        bool operator==(const Probe&) const = default;
    };
    using ProbeList = std::function<QList<Probe>()>;

    // This platform's probes: none on Linux.
    static QList<Probe> platformProbes();

    // Probes the platform's list.
    FullDiskAccess();
    // Probes the list `probes` returns, asked anew on every call.
    explicit FullDiskAccess(ProbeList probes);

    // True at the first readable probe, or when no probe exists at all; false when at least
    // one exists and none can be read.
    bool isGranted() const;

    // Those of `paths` that exist but cannot be listed as folders, in the given order.
    static QStringList blockedPaths(const QStringList& paths);

    // What the user can do about it, localised.
    static QString remedy();
    // The address of the system's settings page for the grant.
    static QString settingsURL();

    // One line per probe ("READABLE", "absent" or "denied", the kind, the path and, when
    // denied, the error), an empty line, "isGranted() = true|false" and a closing line feed.
    QString report() const;

private:
    ProbeList m_probes;
};

} // namespace plenwick
