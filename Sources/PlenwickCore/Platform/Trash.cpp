#include "Platform/Trash.h"

#include "Platform/BeneathHome.h"
#include "Support/DescriptorIO.h"
#include "Platform/MountId.h"
#include "Platform/MountTable.h"
#include "Platform/RemovalError.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"
#include "Support/TextMarker.h"

#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Names an entry may take before giving up: "name", "name_2", … "name_<this>".
constexpr int kMaxCandidates = 1 << 30;
// Names tried for one entry (each found free, then taken by someone else first) before giving up.
constexpr int kMaxTries = 64;
const std::string kInfoSuffix = ".trashinfo";

// A Trash chosen for one entry: its folders open, and how its info files name the entry.
struct TrashFolder {
    QString location; // the Trash folder itself
    UniqueFd files;
    UniqueFd info;
    std::optional<QString> topdir; // set for a volume's Trash: its paths are relative to it
};

// A folder of ours inside the open folder `at`: made (mode 0700) when missing, then opened
// without following a link. -1 with errno set when it cannot be made or opened.
int ownFolderAt(int at, const char* name)
{
    if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST)
        return -1;
    return ::openat(at, name, kOpenFolder);
}

// Why the Trash cannot use the folder `name` in the open folder `at` (`folder` is its path, as
// the user is shown it), which failed with `error`: it is a link or no folder at all, or the
// system's own reason.
[[noreturn]] void throwUnusable(const QString& path, int at, const QByteArray& name, const QString& folder, int error)
{
    struct stat st {};
    if (::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            throw RemovalError::noTrash(path, PLENWICK_TEXT("%@ is a link, not a folder."), folder);
        if (!S_ISDIR(st.st_mode))
            throw RemovalError::noTrash(path, PLENWICK_TEXT("%@ is not a folder."), folder);
    }
    throw RemovalError::system(error, path, folder);
}

// Makes `path` and its missing parents (mode 0700, as data folders of the user are made). On
// failure `*failed` is the folder that could not be made or is no folder, with errno set.
bool makeFolders(const QByteArray& path, QByteArray* failed)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        *failed = path;
        errno = ENOTDIR;
        return false;
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makeFolders(path.left(slash), failed))
        return false;
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    const int error = errno;
    // Made meanwhile by someone else is just as good; a link to nowhere is not.
    if (error == EEXIST && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    *failed = path;
    errno = error;
    return false;
}

// The device and mount of `path`, or of the nearest folder above it that exists.
bool placeOf(QByteArray path, quint64* device, std::optional<quint64>* mount)
{
    for (;;) {
        struct stat st {};
        if (::stat(path.constData(), &st) == 0) {
            *device = quint64(st.st_dev);
            bool failed = false;
            *mount = mountIdAt(AT_FDCWD, path.constData(), 0, &failed);
            return !failed;
        }
        // Something on the way that is no folder is named when the folders are made.
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        const qsizetype slash = path.lastIndexOf('/');
        if (slash <= 0)
            path = "/";
        else
            path.truncate(slash);
    }
}

// Where the mount with id `mount` is mounted, from the kernel's table of this process.
std::optional<QByteArray> mountPoint(quint64 mount)
{
    const auto table = MountTable::read();
    if (!table)
        return std::nullopt;
    for (const MountEntry& entry : *table) {
        if (entry.id == mount)
            return entry.mountPoint;
    }
    return std::nullopt;
}

// The path of the folder open on `fd`, as the kernel names it.
std::optional<QByteArray> pathOfOpenFolder(int fd)
{
    char buffer[PATH_MAX + 1];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buffer, PATH_MAX);
    if (n <= 0 || n >= PATH_MAX)
        return std::nullopt;
    return QByteArray(buffer, n);
}

// The name the entry gets in the Trash on the `k`-th try: its own name, then "stem_k.ext";
// shortened so that the info file's name still fits the file system. The stem gives way, never
// the extension (which tells what the file is), and it is cut between characters, not inside one.
std::string candidateName(const std::string& name, int k)
{
    constexpr size_t limit = NAME_MAX - 10; // room for ".trashinfo"
    if (k == 1 && name.size() <= limit)
        return name;
    std::string stem = name;
    std::string extension;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    const std::string suffix = k > 1 ? "_" + std::to_string(k) : std::string();
    const size_t room = limit - suffix.size() - extension.size();
    if (stem.size() > room) {
        size_t cut = room;
        // Back over the continuation bytes of a UTF-8 character (at most three; a name that is
        // not UTF-8 is cut where it falls).
        for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80; ++back)
            --cut;
        if ((static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            cut = room;
        stem.resize(cut);
    }
    return stem + suffix + extension;
}

// Whether the `k`-th name of `name` is taken in `trash`: an info file or an entry has it. A name
// that cannot be looked at counts as free: taking it then fails with the system's own reason.
bool nameTaken(const TrashFolder& trash, const std::string& name, int k)
{
    const std::string candidate = candidateName(name, k);
    struct stat st {};
    return ::fstatat(trash.info.get(), (candidate + kInfoSuffix).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
        || ::fstatat(trash.files.get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The first of the names from the `from`-th on that is free, found in a few dozen looks however
// many are taken: thousands of copies of one name (a build's "app-release.apk" from each of its
// folders) go into one Trash, and looking at each name in turn cost the thousandth copy a
// thousand looks. Names are taken one after another from the first, so those taken form a run:
// the search strides ahead, doubling its stride, to a free name, then halves the stride back to
// the first free one. Where the taken names leave gaps, the name found is free all the same, if
// not the first. None past the last name an entry may take.
std::optional<int> firstFreeName(const TrashFolder& trash, const std::string& name, int from)
{
    if (!nameTaken(trash, name, from))
        return from;
    int taken = from;
    int stride = 1;
    for (;;) {
        if (stride > kMaxCandidates - taken)
            return std::nullopt;
        if (!nameTaken(trash, name, taken + stride))
            break;
        taken += stride;
        stride *= 2;
    }
    int free = taken + stride;
    while (free - taken > 1) {
        const int middle = taken + (free - taken) / 2;
        if (nameTaken(trash, name, middle))
            taken = middle;
        else
            free = middle;
    }
    return free;
}

class FreedesktopTrash final : public Trash {
public:
    FreedesktopTrash(QString dataHome, std::function<void()> beforeLastLook,
                     std::function<void(const QString&)> beforeTake)
        : m_dataHome(std::move(dataHome)), m_beforeLastLook(std::move(beforeLastLook)),
          m_beforeTake(std::move(beforeTake))
    {
    }

    QString moveToTrash(const QString& home, const QString& path, const PathIdentity& identity) const override
    {
        return *move(home, path, identity, nullptr).location;
    }

    Move moveToTrashIf(const QString& home, const QString& path, const PathIdentity& identity,
                       const std::function<bool()>& keep) const override
    {
        return move(home, path, identity, &keep);
    }

private:
    Move move(const QString& home, const QString& path, const PathIdentity& identity,
              const std::function<bool()>* keep) const
    {
        struct stat st {};
        const EntryBeneathHome entry = openVerifiedEntry(home, path, identity, &st);
        const int parent = entry.parent.get();
        const char* name = entry.name.c_str();

        TrashFolder trash = choose(path, parent);
        const QByteArray recorded = recordedPath(path, parent, trash);
        const QByteArray infoText =
            "[Trash Info]\nPath=" + recorded.toPercentEncoding("/") + "\nDeletionDate=" + deletionDate() + "\n";

        std::optional<int> k = 1;
        for (int tries = 0; tries < kMaxTries && (k = firstFreeName(trash, entry.name, *k)); ++tries, ++*k) {
            const std::string candidate = candidateName(entry.name, *k);
            const std::string infoName = candidate + kInfoSuffix;
            if (m_beforeTake)
                m_beforeTake(PathCodec::decode(QByteArray::fromStdString(candidate)));
            // The name was free as looked at; someone may take it before this: the info file is
            // made only where none is, and the entry moved only where nothing is.
            const int infoFd = ::openat(trash.info.get(), infoName.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (infoFd < 0) {
                if (errno == EEXIST)
                    continue;
                throw RemovalError::system(errno, path, path);
            }
            const bool written = writeAll(infoFd, infoText);
            const int writeError = errno;
            const bool closed = ::close(infoFd) == 0;
            const auto dropInfo = [&] { ::unlinkat(trash.info.get(), infoName.c_str(), 0); };
            if (!written || !closed) {
                dropInfo();
                throw RemovalError::system(written ? errno : writeError, path, path);
            }
            if (m_beforeLastLook)
                m_beforeLastLook();
            // The last look before the move: still the entry that was checked. Everything since
            // the first look (making folders, the info file) leaves time for a swap.
            struct stat now {};
            if (::fstatat(parent, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !hasIdentity(now, identity)) {
                dropInfo();
                throw RemovalError::replaced(path);
            }
            if (::renameat2(parent, name, trash.files.get(), candidate.c_str(), RENAME_NOREPLACE) == 0) {
                const QString location = trash.location + QStringLiteral("/files/")
                    + PathCodec::decode(QByteArray::fromStdString(candidate));
                if (!keep || !*keep || (*keep)())
                    return Move{location, true};
                // Not to be kept after all: back into the folder it left, from the very folders
                // open, replacing nothing that took its name meanwhile.
                if (::renameat2(trash.files.get(), candidate.c_str(), parent, name, RENAME_NOREPLACE) != 0)
                    return Move{location, false};
                dropInfo();
                return Move{std::nullopt, false};
            }
            const int moveError = errno;
            dropInfo();
            if (moveError == EEXIST)
                continue; // an entry in "files" without its info file: leave it, take another name
            throw RemovalError::system(moveError, path, path);
        }
        throw RemovalError::system(EEXIST, path, path);
    }

    // The home trash when the entry is on its mount, else its own volume's Trash.
    TrashFolder choose(const QString& path, int parent) const
    {
        struct stat parentStatus {};
        if (::fstat(parent, &parentStatus) != 0)
            throw RemovalError::system(errno, path, path);
        bool failed = false;
        const std::optional<quint64> parentMount = mountIdAt(parent, "", AT_EMPTY_PATH, &failed);
        if (failed)
            throw RemovalError::system(errno, path, path);

        const QString homeTrash = HomePath::location(m_dataHome, QStringLiteral("Trash"));
        quint64 device = 0;
        std::optional<quint64> mount;
        // Without knowing where the home trash lies there is no telling which Trash is right.
        if (!placeOf(PathCodec::encode(homeTrash), &device, &mount))
            throw RemovalError::system(errno, path, homeTrash);
        if (device == quint64(parentStatus.st_dev) && mount == parentMount) {
            const QByteArray trashBytes = PathCodec::encode(homeTrash);
            QByteArray failed;
            if (!makeFolders(trashBytes, &failed))
                throwUnusable(path, AT_FDCWD, failed, PathCodec::decode(failed), errno);
            UniqueFd folder(::open(trashBytes.constData(), kOpenFolder));
            if (folder.get() < 0)
                throwUnusable(path, AT_FDCWD, trashBytes, homeTrash, errno);
            return openInside(path, homeTrash, std::move(folder), std::nullopt);
        }
        if (!parentMount)
            throw RemovalError::noTrash(path, PLENWICK_TEXT("The system does not say which volume holds it."));
        return volumeTrash(path, *parentMount, quint64(parentStatus.st_dev));
    }

    // "$topdir/.Trash/$uid" when ".Trash" is a sticky folder (no link), else "$topdir/.Trash-$uid".
    TrashFolder volumeTrash(const QString& path, quint64 mount, quint64 device) const
    {
        const std::optional<QByteArray> top = mountPoint(mount);
        if (!top)
            throw RemovalError::noTrash(path, PLENWICK_TEXT("The top of its volume cannot be found."));
        UniqueFd topFd(::open(top->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat topStatus {};
        bool failed = false;
        if (topFd.get() < 0 || ::fstat(topFd.get(), &topStatus) != 0 || quint64(topStatus.st_dev) != device
            || mountIdAt(topFd.get(), "", AT_EMPTY_PATH, &failed) != std::optional<quint64>(mount))
            throw RemovalError::noTrash(path, PLENWICK_TEXT("The top of its volume cannot be found."));
        const QString topdir = PathCodec::decode(*top);
        const QByteArray uid = QByteArray::number(quint64(::getuid()));

        struct stat shared {};
        if (::fstatat(topFd.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode)
            && (shared.st_mode & S_ISVTX)) {
            UniqueFd sharedFd(::openat(topFd.get(), ".Trash", kOpenFolder));
            if (sharedFd.get() >= 0) {
                UniqueFd mine(ownFolderAt(sharedFd.get(), uid.constData()));
                struct stat mineStatus {};
                if (mine.get() >= 0 && ::fstat(mine.get(), &mineStatus) == 0 && mineStatus.st_uid == ::getuid())
                    return openInside(path,
                                      HomePath::location(topdir, QStringLiteral(".Trash/") + QString::fromLatin1(uid)),
                                      std::move(mine), topdir);
            }
        }
        const QByteArray ownName = ".Trash-" + uid;
        const QString ownLocation = HomePath::location(topdir, QString::fromLatin1(ownName));
        if (::mkdirat(topFd.get(), ownName.constData(), 0700) != 0 && errno != EEXIST)
            throw RemovalError::system(errno, path, ownLocation);
        struct stat own {};
        if (::fstatat(topFd.get(), ownName.constData(), &own, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(own.st_mode))
            throwUnusable(path, topFd.get(), ownName, ownLocation, errno);
        if (own.st_uid != ::getuid())
            throw RemovalError::noTrash(path, PLENWICK_TEXT("%@ belongs to another user."), ownLocation);
        UniqueFd ownFd(::openat(topFd.get(), ownName.constData(), kOpenFolder));
        if (ownFd.get() < 0)
            throwUnusable(path, topFd.get(), ownName, ownLocation, errno);
        return openInside(path, ownLocation, std::move(ownFd), topdir);
    }

    static TrashFolder openInside(const QString& path, const QString& location, UniqueFd folder,
                                  std::optional<QString> topdir)
    {
        const auto own = [&](const char* name) {
            UniqueFd opened(ownFolderAt(folder.get(), name));
            if (opened.get() < 0)
                throwUnusable(path, folder.get(), name, location + u'/' + QLatin1String(name), errno);
            return opened;
        };
        // In this order: the braces of an initialiser list are evaluated left to right.
        return TrashFolder{location, own("files"), own("info"), std::move(topdir)};
    }

    // The home trash records the full path; a volume's Trash the path below its top, so the
    // volume can be mounted elsewhere and still be put back.
    static QByteArray recordedPath(const QString& path, int parent, const TrashFolder& trash)
    {
        if (!trash.topdir)
            return PathCodec::encode(path);
        const QByteArray top = PathCodec::encode(*trash.topdir);
        const std::optional<QByteArray> folder = pathOfOpenFolder(parent);
        const QByteArray name = PathCodec::encode(path.mid(path.lastIndexOf(u'/') + 1));
        if (!folder)
            return PathCodec::encode(path);
        if (top == "/")
            return folder->mid(1) + (folder->size() > 1 ? "/" : "") + name;
        if (*folder == top)
            return name;
        if (folder->startsWith(top + '/'))
            return folder->mid(top.size() + 1) + '/' + name;
        return PathCodec::encode(path);
    }

    // Local time, as the freedesktop.org Trash format has it.
    static QByteArray deletionDate()
    {
        const QDateTime now = QDateTime::currentDateTime();
        return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", now.date().year(), now.date().month(),
                                 now.date().day(), now.time().hour(), now.time().minute(), now.time().second())
            .toLatin1();
    }

    QString m_dataHome;
    std::function<void()> m_beforeLastLook;
    std::function<void(const QString&)> m_beforeTake;
};

} // namespace

Trash::Move Trash::moveToTrashIf(const QString& home, const QString& path, const PathIdentity& identity,
                                 const std::function<bool()>& keep) const
{
    const QString location = moveToTrash(home, path, identity);
    return Move{location, !keep || keep()};
}

std::shared_ptr<const Trash> Trash::freedesktop(const QString& dataHome)
{
    return std::make_shared<FreedesktopTrash>(dataHome, nullptr, nullptr);
}

std::shared_ptr<const Trash> Trash::freedesktopPausing(const QString& dataHome, std::function<void()> beforeLastLook,
                                                       std::function<void(const QString& name)> beforeTake)
{
    return std::make_shared<FreedesktopTrash>(dataHome, std::move(beforeLastLook), std::move(beforeTake));
}

QString Trash::standardDataHome()
{
    const QString data = PathCodec::decode(qgetenv("XDG_DATA_HOME"));
    if (data.startsWith(u'/'))
        return QDir::cleanPath(data);
    return HomePath::location(HomePath::processHome(), QStringLiteral(".local/share"));
}

std::shared_ptr<const Trash> Trash::standard()
{
    return freedesktop(standardDataHome());
}

} // namespace plenwick
