#pragma once
// Whether a folder is a project as the duplicate finder judges it, asked again and again while a
// move to the Trash goes on: a folder above thousands of copies is asked about once for each, and
// must answer as it stands at that moment, without its every entry read each time.
//
// A folder is a project when it cannot be listed, or when one of its own entries is ".git" or a
// project kind's marker: one of the whole names ("package.json", "Cargo.toml", …), or for the
// kinds whose marker begins with "." any name ending so ("App.xcodeproj", "main.tf"). An ending
// cannot be asked for by name, so the folder's listing tells; and the system's notice of every
// name made, removed or renamed in the folder (inotify), in place before that listing is read,
// tells when the answer may have changed: the folder is listed again only then. The notice
// covers the whole names as well as the endings. Where no notice can be had (no inotify, no room
// for another watch, a file system shared over a network or run by a program of its own, which
// may change behind this system's back) a folder is listed each time it is asked about, as
// before; so is a short folder (fewer than 64 entries), which costs less to list than to watch.
//
// One value for one run of questions; one thread at a time.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace plenwick {

// ".git" and the kinds' whole markers.
const QList<QByteArray>& projectMarkerNames();
// The endings that make a name a marker: the kinds' markers that begin with ".".
const QList<QByteArray>& projectMarkerEndings();
// Whether an entry named `name` makes its folder a project: one of projectMarkerNames(), or a
// name ending with one of projectMarkerEndings().
bool isProjectMarker(QByteArrayView name);

class FolderMarkers {
public:
    FolderMarkers();
    ~FolderMarkers();
    FolderMarkers(const FolderMarkers&) = delete;
    FolderMarkers& operator=(const FolderMarkers&) = delete;

    // Whether the folder at `path` is a project now (a link as its last component is followed,
    // as a listing by path follows it). Any doubt is a project: a folder that cannot be opened or
    // listed.
    bool isProject(const QString& path);

private:
    struct Folder {
        int watch = -1;      // the notice's watch on it, or -1
        bool known = false;  // `marker` holds for the folder as it stands
        bool marker = false; // an entry is a marker
        int asked = 0;       // times asked about
        int entries = 0;     // entries its last listing read
        bool unwatchable = false;
    };
    using Key = std::pair<quint64, quint64>; // device, inode

    // Whether an entry of the open folder `fd`, whose device and inode are `key`, is a marker;
    // none when it cannot be listed.
    std::optional<bool> markerIn(int fd, const Key& key);
    // Lists the folder just opened on `fd`: whether an entry is a marker (none when it cannot be
    // listed), and how many entries were read to tell.
    std::optional<bool> list(int fd, int* entries);
    // Reads every notice waiting: a folder where a marker's name was made, removed or renamed is
    // listed again when next asked about.
    void drain();
    bool mayWatch(int fd) const;

    int m_notices = -1;
    QHash<Key, Folder> m_folders;
    QHash<int, Key> m_watched;
};

} // namespace plenwick
