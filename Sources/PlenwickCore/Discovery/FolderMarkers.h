#pragma once
// Whether a folder is a project as the duplicate finder judges it, asked again and again while a
// move to the Trash goes on: a folder above thousands of copies is asked about once for each, and
// must answer as it stands at that moment, without its every entry read each time.
//
// A folder is a project when it cannot be listed, or when one of its own entries is ".git" or a
// project kind's marker (isProjectMarker): one of the whole names ("package.json", "Cargo.toml",
// …), or for the kinds whose marker begins with "." any name ending so ("App.xcodeproj",
// "main.tf"). An ending cannot be asked for by name, so a listing tells. A folder is listed the
// first time it is asked about; a short one (fewer than 64 entries), which costs less to list
// than anything else, each time. A long one is then told, where it can be, by the system's
// notice of every name made, removed or renamed in it (an inotify watch, in place before the
// listing that follows is read), and listed again only when a marker's name changed. Where
// inotify gives no watch (its instances or watches used up by editors, sync tools and indexers,
// which take them by the thousand), a fanotify mark on the folder, counted apart from them, tells
// the same names made, removed or renamed.
//
// Where neither can be had (no instance, no room for another watch or mark) a long folder is
// asked, at each question, for each whole name by that name (in a folder that folds case a name
// in another case counts as well: a copy more stays, never one fewer), and its last listing
// tells the endings only while the folder's status says no name in it changed since: the same
// folder (device, inode), the same change and modification times to the nanosecond. The system
// stamps every name made, removed or renamed in a folder, by anyone, on the folder's change and
// modification times, from its real-time clock; a listing is as fresh as those times only if any
// change after the listing began gets a stamp of its own. Stamps are coarse (the clock as at its
// last tick; a whole second on a file system that keeps no nanoseconds): a change in the same
// tick or second as the folder's last one may leave both times as they were. So a listing tells
// later questions only when it began more than a tick after the folder's last change (a second
// and a tick on a file system of whole seconds), and only while the real-time clock has not gone
// back since (a clock set back might stamp a later change with a time already seen). Anything
// else lists again. Every name this program moves out of a folder changes the folder's times as
// well: a long folder that holds the copies themselves is listed again after each move where
// there is neither watch nor mark, since a change by anyone else in the same tick cannot be told
// from the move's own.
//
// A file system that may change behind this system's back (shared over a network, run by a
// program of its own, a layer over others) is trusted neither with a watch nor with its stamps:
// its folders are listed at every question.
//
// One value for one run of questions; one thread at a time.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace plenwick {

// What the system tells of the changes to a folder's names, and the clocks its stamps come
// from: inotify, fanotify and the real-time and monotonic clocks. A layer so that tests and the
// bench can refuse an instance, a watch or a mark, as a system whose instances or watches are
// used up does, and move the clocks. Stateless; any thread.
class FolderNotices {
public:
    virtual ~FolderNotices() = default;
    // inotify_init1(flags): a descriptor, or -1 with errno set.
    virtual int inotifyInit(int flags) const;
    // inotify_add_watch(notices, path, mask): a watch, or -1 with errno set.
    virtual int inotifyAddWatch(int notices, const char* path, quint32 mask) const;
    // fanotify_init(flags, eventFlags): a descriptor, or -1 with errno set.
    virtual int fanotifyInit(unsigned flags, unsigned eventFlags) const;
    // fanotify_mark(notices, flags, mask, folder, nullptr) of the open folder: 0, or -1 with
    // errno set.
    virtual int fanotifyMark(int notices, unsigned flags, quint64 mask, int folder) const;
    // The real-time and the monotonic clock now, in nanoseconds.
    virtual qint64 realTime() const;
    virtual qint64 monotonicTime() const;

    // The system's own.
    static std::shared_ptr<const FolderNotices> system();
};

class FolderMarkers {
public:
    explicit FolderMarkers(std::shared_ptr<const FolderNotices> notices = FolderNotices::system());
    ~FolderMarkers();
    FolderMarkers(const FolderMarkers&) = delete;
    FolderMarkers& operator=(const FolderMarkers&) = delete;

    // Whether the folder at `path` is a project now (a link as its last component is followed,
    // as a listing by path follows it). Any doubt is a project: a folder that cannot be opened,
    // listed or asked for a name.
    bool isProject(const QString& path);

private:
    // A folder's status as a listing of it holds for.
    struct Stamp {
        qint64 changed = 0;  // change time, nanoseconds
        qint64 modified = 0; // modification time, nanoseconds
        qint64 clock = 0;    // the real-time clock's lead on the monotonic one when it was listed
    };
    struct Folder {
        int watch = -1;      // the notice's watch on it, or -1
        bool marked = false; // a fanotify mark stands in for the watch
        bool known = false;  // `marker` holds for the folder as it stands (watched)
        bool marker = false; // an entry is a marker
        int asked = 0;       // times asked about
        int entries = 0;     // entries its last listing read
        bool unwatchable = false;
        bool stamped = false; // its file system's stamps tell when its names changed
        // Without a watch: whether its last listing found a marker, and the status it holds for
        // (none when that listing tells nothing beyond its own moment).
        bool listedMarker = false;
        std::optional<Stamp> listedAs;
    };
    using Key = std::pair<quint64, quint64>; // device, inode

    // Whether an entry of the open folder `fd`, whose status is `status`, is a marker; none when
    // it cannot be listed.
    std::optional<bool> markerIn(int fd, const struct stat& status);
    // The same, for a long folder without a watch on a file system whose stamps tell.
    std::optional<bool> markerByStamps(int fd, const struct stat& status, Folder& folder);
    // Lists the folder just opened on `fd`: whether an entry is a marker (none when it cannot be
    // listed), and how many entries were read to tell.
    std::optional<bool> list(int fd, int* entries);
    // Lists the folder, and keeps what the listing found with the status it holds for.
    std::optional<bool> listStamped(int fd, const struct stat& status, Folder& folder);
    // Marks the folder open on `fd`, whose device and inode are `key`, where no watch can be had.
    bool mark(int fd, const Key& key);
    // Reads every notice waiting: a folder where a marker's name was made, removed or renamed is
    // listed again when next asked about.
    void drain();
    void drainWatches();
    void drainMarks();
    // A name made, removed or renamed in the folder `key`: only a marker's can change its answer.
    void named(const Key& key, QByteArrayView name);
    // Makes the notices' descriptor anew, every watch and every folder's answer gone with it.
    void restart();

    std::shared_ptr<const FolderNotices> m_system;
    int m_notices = -1;
    QHash<Key, Folder> m_folders;
    QHash<int, Key> m_watched;
    // The fanotify descriptor once one was asked for (-1 when refused), and its folders by the
    // file system's id and the handle it names them by.
    std::optional<int> m_marks;
    QHash<QByteArray, Key> m_marked;
};

} // namespace plenwick
