#include "Cleaning/HistoryStore.h"

#include "Cleaning/HistoryCodec.h"
#include "Platform/FileOwner.h"
#include "Platform/LockedFile.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"

#include <QDir>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace plenwick {

namespace {

// The history's rules, applied receipt by receipt in file order: ids never repeat, no dry run,
// no item twice in one receipt, no empty item id, no bytes on a failing entry, and one byte
// total over the whole file that stays within 64 bits.
class Rules {
public:
    bool admit(const Receipt& receipt)
    {
        if (m_ids.contains(receipt.id) || receipt.wasDryRun)
            return false;
        if (!admitEntries(receipt))
            return false;
        m_ids.insert(receipt.id);
        return true;
    }

    bool hasId(const QUuid& id) const { return m_ids.contains(id); }
    // The bytes of every receipt admitted so far.
    quint64 total() const { return m_total; }

private:
    bool admitEntries(const Receipt& receipt)
    {
        const QList<ReceiptEntry>& entries = receipt.entries;
        // A handful of entries is the rule: compare them directly, hash only long receipts.
        if (entries.size() <= 16) {
            for (qsizetype i = 0; i < entries.size(); ++i) {
                for (qsizetype j = 0; j < i; ++j) {
                    if (entries.at(i).itemID == entries.at(j).itemID)
                        return false;
                }
            }
        } else {
            QSet<QString> items;
            for (const ReceiptEntry& entry : entries) {
                if (items.contains(entry.itemID))
                    return false;
                items.insert(entry.itemID);
            }
        }
        quint64 total = m_total;
        for (const ReceiptEntry& entry : entries) {
            if (__builtin_add_overflow(total, entry.bytes, &total))
                return false;
            if (entry.itemID.isEmpty())
                return false;
            if (entry.bytes != 0 && !countsAsRemoved(entry.method))
                return false;
        }
        m_total = total;
        return true;
    }

    QSet<QUuid> m_ids;
    quint64 m_total = 0;
};

// The history file as it stands: whoever writes it anew (a writer of ours renames a new file
// over it, an editor writes into it) changes its inode, its size or its times.
struct FileStamp {
    bool present = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified[2] = {};
    qint64 changed[2] = {};
    bool operator==(const FileStamp&) const = default;
};

// None when the file cannot be looked at.
std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat info {};
    if (::lstat(PathCodec::encode(path).constData(), &info) != 0)
        return errno == ENOENT ? std::optional<FileStamp>(FileStamp{}) : std::nullopt;
    return FileStamp{true,
                     quint64(info.st_dev),
                     quint64(info.st_ino),
                     qint64(info.st_size),
                     {qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)},
                     {qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec)}};
}

// `stamp`, when given, receives the file as it stood before it was read: a change since then,
// even one made while it was read, shows in a stamp taken later.
QList<Receipt> loadWithRules(const QString& path, Rules& rules, std::optional<FileStamp>* stamp = nullptr)
{
    if (stamp)
        *stamp = stampOf(path);
    int error = 0;
    const std::optional<QByteArray> bytes = LockedFile(path).read(&error, HistoryStore::sizeLimit);
    if (!bytes) {
        // Only a file that is not there is an empty history. A folder on the way that cannot be
        // searched, a file that cannot be read or one too large to be ours is a history we know
        // nothing about.
        if (error == ENOENT)
            return {};
        if (error == LockedFile::ownedByAnother)
            throw HistoryStore::OwnerError(path);
        throw std::system_error(error, std::generic_category(),
                                error == EFBIG ? "The history is too large to be read" : "The history cannot be read");
    }
    QList<Receipt> receipts = HistoryCodec::decode(*bytes);
    for (const Receipt& receipt : receipts) {
        if (!rules.admit(receipt))
            throw HistoryStore::ReadError();
    }
    return receipts;
}

// The history as it stands, read under its lock, which stays held as long as the value lives
// (none when the reader already held it); nothing, with `*refusal` set, when the folder cannot
// be made, the lock cannot be had or the file cannot be read.
struct LockedRead {
    std::optional<LockedFile::Lock> lock;
    Rules rules;
    QList<Receipt> receipts;
    std::optional<FileStamp> stamp;
};

std::optional<LockedRead> readLocked(const LockedFile& file, const QString& url, bool lockHeld,
                                     HistoryStore::Refusal* refusal = nullptr)
{
    const auto refuse = [refusal](HistoryStore::Refusal why) {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    LockedRead read;
    if (!lockHeld) {
        if (!file.makeFolder())
            return refuse(HistoryStore::Refusal::unreadable);
        LockedFile::Lock lock = file.lock(HistoryStore::sizeLimit);
        if (!lock.ok())
            return refuse(lock.isBusy() ? HistoryStore::Refusal::busy : HistoryStore::Refusal::unreadable);
        read.lock.emplace(std::move(lock));
    }
    try {
        read.receipts = loadWithRules(url, read.rules, &read.stamp);
    } catch (const HistoryStore::OwnerError&) {
        return refuse(HistoryStore::Refusal::ownedByAnother);
    } catch (...) {
        return refuse(HistoryStore::Refusal::unreadable);
    }
    return read;
}

// `text` cut to `limit` characters.
void cut(QString& text, qsizetype limit)
{
    if (text.size() > limit)
        text.truncate(limit);
}

void cut(QStringList& lines, qsizetype count, qsizetype limit)
{
    if (lines.size() > count)
        lines.erase(lines.begin() + count, lines.end());
    for (QString& line : lines)
        cut(line, limit);
}

// The room each of an entry's runtime texts may take once fitted: a note of one line more than
// the entry has paths (two at least), and a line a path (one at least) of failures and of Trash
// locations.
qsizetype noteLimit(qsizetype paths)
{
    return (std::max<qsizetype>(paths, 1) + 1) * (HistoryStore::textLimit + 1);
}

// Whether a file system entry was made together with `reference`: born within a second before
// it (the program makes the folders of a path one after the other, microseconds apart). False
// where the file system keeps no birth times.
bool bornWith(const QByteArray& path, const struct statx& reference)
{
    struct statx info {};
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0
        || !(info.stx_mask & STATX_BTIME))
        return false;
    const qint64 born = qint64(info.stx_btime.tv_sec) * 1'000'000'000 + info.stx_btime.tv_nsec;
    const qint64 referenceBorn = qint64(reference.stx_btime.tv_sec) * 1'000'000'000 + reference.stx_btime.tv_nsec;
    return born <= referenceBorn && referenceBorn - born <= 1'000'000'000;
}

} // namespace

struct HistoryStore::HeldRead {
    Rules rules;
    QList<Receipt> receipts;
    FileStamp stamp;
};

HistoryStore::Reservation::Reservation(QString url, LockedFile::Lock lock, std::optional<LockedFile::Prepared> file,
                                       std::shared_ptr<HeldRead> read)
    : m_url(std::move(url)), m_lock(std::move(lock)), m_file(std::move(file)), m_read(std::move(read))
{
}

HistoryStore::Reservation::~Reservation() = default;

const QList<Receipt>& HistoryStore::Reservation::history() const
{
    static const QList<Receipt> none;
    return m_read ? m_read->receipts : none;
}

namespace {

// What `history` read, to be kept with the hold; none when the file could not be looked at
// (the append then reads it again).
std::shared_ptr<HistoryStore::HeldRead> keptRead(LockedRead& history)
{
    if (!history.stamp)
        return nullptr;
    return std::make_shared<HistoryStore::HeldRead>(
        HistoryStore::HeldRead{std::move(history.rules), std::move(history.receipts), *history.stamp});
}

} // namespace

HistoryStore::OwnerError::OwnerError(QString path)
    : std::system_error(EPERM, std::generic_category(), "The history belongs to another account"),
      m_path(std::move(path))
{
}

QString HistoryStore::OwnerError::sentence(const QString& shown)
{
    return CoreStrings::localizedf(
        QStringLiteral("The history %@ belongs to another account, so Plenwick does not read it as yours: it records "
                       "nothing in it and removes nothing until the file is yours or moved away."),
        shown);
}

HistoryStore::HistoryStore(const std::optional<QString>& directory)
    : url(HomePath::location(directory.value_or(defaultDirectory()), QStringLiteral("history.json")))
{
    if (!directory)
        earlierUrl = HomePath::location(earlierDirectory(HomePath::processHome()), QStringLiteral("history.json"));
}

HistoryStore HistoryStore::ofHome(const QString& home)
{
    HistoryStore store(defaultDirectory(home));
    store.earlierUrl = HomePath::location(earlierDirectory(home), QStringLiteral("history.json"));
    return store;
}

QString HistoryStore::defaultDirectory(const QString& home)
{
    const QString processHome = HomePath::processHome();
    const QString owner = home.isEmpty() ? processHome : home;
    // The variable speaks for the running user only: another home folder (a test's, a bench's)
    // keeps its history in its own default place.
    QString base;
    if (owner == processHome) {
        base = PathCodec::decode(qgetenv("XDG_DATA_HOME"));
        if (!base.startsWith(u'/'))
            base.clear();
    }
    if (base.isEmpty())
        base = HomePath::location(owner, QStringLiteral(".local/share"));
    return HomePath::location(QDir::cleanPath(base), QStringLiteral("Plenwick"));
}

QString HistoryStore::earlierDirectory(const QString& home)
{
    return HomePath::location(home, QStringLiteral("Library/Application Support/Plenwick"));
}

void HistoryStore::adoptEarlier() const
{
    if (!earlierUrl)
        return;
    const QByteArray target = PathCodec::encode(url);
    const QByteArray earlier = PathCodec::encode(*earlierUrl);
    const auto fail = [](int error, const char* what) {
        throw std::system_error(error, std::generic_category(), what);
    };
    struct stat info {};
    // Whatever stands at the new place is the history now: the earlier file is left alone.
    if (::lstat(target.constData(), &info) == 0)
        return;
    if (::lstat(earlier.constData(), &info) != 0) {
        // Nothing at the earlier place: nothing to move (a Linux home without ~/Library among
        // them). Anything else there is a history we cannot see.
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        fail(errno, "The earlier history cannot be read");
    }
    if (!S_ISREG(info.st_mode))
        fail(EINVAL, "The earlier history is no plain file");
    // Another account's history is not the user's to take over: it stays where it is, whether or
    // not the user may open it. The move goes by the name, so the name's file is judged; whatever
    // is moved is judged again where it is read, on the file opened there.
    if (!FileOwner::ownedByUserOrRoot(info))
        throw OwnerError(*earlierUrl);

    const LockedFile file(url);
    if (!file.makeFolder())
        fail(errno, "The history's folder cannot be made");
    const LockedFile::Lock lock = file.lock(HistoryStore::sizeLimit);
    if (!lock.ok())
        fail(lock.error(), lock.isBusy() ? "Someone else keeps the history locked" : "The history cannot be locked");
    // Another writer may have moved it while this one waited.
    if (::lstat(target.constData(), &info) == 0)
        return;
    if (::lstat(earlier.constData(), &info) != 0) {
        if (errno == ENOENT)
            return;
        fail(errno, "The earlier history cannot be read");
    }
    if (!S_ISREG(info.st_mode))
        fail(EINVAL, "The earlier history is no plain file");
    if (!FileOwner::ownedByUserOrRoot(info))
        throw OwnerError(*earlierUrl);

    const LockedFile earlierFile(*earlierUrl);
    // Its birth time, before it goes, tells which folders above it the program made with it.
    struct statx folderBirth {};
    const QByteArray earlierFolder = PathCodec::encode(earlierFile.folder());
    const bool born = ::statx(AT_FDCWD, earlierFolder.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &folderBirth) == 0
        && (folderBirth.stx_mask & STATX_BTIME);
    if (::rename(earlier.constData(), target.constData()) != 0) {
        if (errno != EXDEV)
            fail(errno, "The earlier history cannot be moved");
        // On another volume: copied whole first, and only once the copy stands is the earlier
        // file removed. A removal that fails leaves both, and the new one is used from now on.
        int error = 0;
        const std::optional<QByteArray> bytes = earlierFile.read(&error, sizeLimit);
        if (!bytes && error == LockedFile::ownedByAnother)
            throw OwnerError(*earlierUrl);
        if (!bytes)
            fail(error, "The earlier history cannot be read");
        if (!file.replace(*bytes, 0600))
            fail(errno, "The earlier history cannot be copied");
        ::unlink(earlier.constData());
    }

    // The earlier folder goes once nothing but the program's own lock is left in it, and with
    // it the folders above that the program made together with it (never a "Library" the user
    // had). rmdir itself refuses any folder that still holds something.
    const QByteArray earlierLock = PathCodec::encode(earlierFile.lockPath());
    if (::lstat(earlierLock.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        ::unlink(earlierLock.constData());
    if (::rmdir(earlierFolder.constData()) != 0 || !born)
        return;
    QByteArray folder = earlierFolder;
    for (int up = 0; up < 2; ++up) {
        folder = folder.left(folder.lastIndexOf('/'));
        if (folder.isEmpty() || !bornWith(folder, folderBirth) || ::rmdir(folder.constData()) != 0)
            return;
    }
}

QList<Receipt> HistoryStore::loadChecked() const
{
    adoptEarlier();
    Rules rules;
    return loadWithRules(url, rules);
}

QList<Receipt> HistoryStore::load() const
{
    try {
        return loadChecked();
    } catch (...) {
        return {};
    }
}

bool HistoryStore::append(const Receipt& receipt, Reservation* reserved) const
{
    if (receipt.wasDryRun)
        return false;
    // A receipt that breaks a rule on its own is refused before anything on disk is touched.
    if (!Rules().admit(receipt))
        return false;
    try {
        adoptEarlier();
    } catch (const std::system_error&) {
        return false;
    }

    const LockedFile file(url);
    // Held for this append since before the clean-up's first removal: the lock stays ours until
    // the rename, then goes.
    Reservation* held = reserved && reserved->m_url == url && reserved->m_lock ? reserved : nullptr;
    // The lock is held from the read to the rename: another writer's receipt cannot slip in
    // between and be lost when this one replaces the file. What the hold read under that very
    // lock is the history still, unless someone who ignores the lock changed the file since.
    std::optional<LockedRead> history = [&]() -> std::optional<LockedRead> {
        if (!held || !held->m_read || stampOf(url) != std::optional<FileStamp>(held->m_read->stamp))
            return readLocked(file, url, held != nullptr);
        std::optional<LockedRead> kept(std::in_place);
        kept->rules = std::move(held->m_read->rules);
        kept->receipts = std::move(held->m_read->receipts);
        return kept;
    }();
    const auto letGo = [held] {
        if (held) {
            held->m_read.reset();
            held->m_file.reset();
            held->m_lock.reset();
        }
    };
    if (!history || history->rules.hasId(receipt.id) || !history->rules.admit(receipt)) {
        letGo();
        return false;
    }
    history->receipts.prepend(receipt);

    QByteArray bytes;
    try {
        bytes = HistoryCodec::encode(history->receipts);
    } catch (const HistoryCodec::EncodingError&) {
        letGo();
        return false;
    }
    const bool stored = file.replace(bytes, 0600, held && held->m_file ? &*held->m_file : nullptr);
    letGo();
    return stored;
}

bool HistoryStore::adoptedEarlier(Refusal* refusal) const
{
    try {
        adoptEarlier();
        return true;
    } catch (const OwnerError&) {
        *refusal = Refusal::ownedByAnother;
        return false;
    } catch (const std::system_error& error) {
        *refusal = error.code().value() == EWOULDBLOCK || error.code().value() == ECANCELED ? Refusal::busy
                                                                                            : Refusal::unreadable;
        return false;
    }
}

QString HistoryStore::fileOfAnother() const
{
    // The earlier history is moved, or refused, only while nothing stands at the new place.
    struct stat info {};
    if (earlierUrl && ::lstat(PathCodec::encode(url).constData(), &info) != 0 && errno == ENOENT)
        return *earlierUrl;
    return url;
}

std::optional<HistoryStore::Reservation> HistoryStore::hold(Refusal* refusal) const
{
    *refusal = Refusal::unreadable;
    if (!adoptedEarlier(refusal))
        return std::nullopt;
    const LockedFile file(url);
    std::optional<LockedRead> history = readLocked(file, url, false, refusal);
    if (!history)
        return std::nullopt;
    return Reservation(url, std::move(*history->lock), std::nullopt, keptRead(*history));
}

std::optional<HistoryStore::Reservation> HistoryStore::reserve(const QList<CleanupItem>& items, quint64 bytes,
                                                               Refusal* refusal) const
{
    *refusal = Refusal::unreadable;
    if (!adoptedEarlier(refusal))
        return std::nullopt;
    const LockedFile file(url);
    std::optional<LockedRead> history = readLocked(file, url, false, refusal);
    if (!history)
        return std::nullopt;
    quint64 total = 0;
    if (__builtin_add_overflow(history->rules.total(), bytes, &total))
        return std::nullopt;
    // The history as the append will write it again, whatever form the file has now.
    qint64 room = 0;
    try {
        room = HistoryCodec::encode(history->receipts).size();
    } catch (const HistoryCodec::EncodingError&) {
        return std::nullopt;
    }
    int error = 0;
    std::optional<LockedFile::Prepared> prepared = file.prepare(room + receiptBound(items), 0600, &error);
    if (!prepared) {
        if (error == ENOSPC || error == EDQUOT)
            *refusal = Refusal::noRoom;
        return std::nullopt;
    }
    return Reservation(url, std::move(*history->lock), std::move(prepared), keptRead(*history));
}

qint64 HistoryStore::receiptBound(const QList<CleanupItem>& items)
{
    // The receipt at its widest, with a one-character stand-in for each text only the run
    // writes: encoded, it counts every key, quote and indentation. Each character of a stand-in
    // may then take up to six bytes ("\uDC80" for a byte of a name that is not UTF-8).
    constexpr qint64 widestCharacter = 6;
    Receipt widest{QUuid(), QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC), {}, false};
    qint64 texts = 0;
    for (const CleanupItem& item : items) {
        ReceiptEntry entry;
        entry.itemID = item.id;
        entry.moduleID = item.moduleID;
        entry.title = item.title();
        entry.paths = item.removal.affectedPaths();
        entry.bytes = std::numeric_limits<quint64>::max();
        entry.method = RemovalMethod::command;
        entry.regeneratedBy = item.explanation.regeneratedBy;
        entry.classification = Classification::protected_;
        entry.action = item.removal.description();
        const qsizetype lines = std::max<qsizetype>(entry.paths.size(), 1);
        entry.note = QStringLiteral("x");
        entry.pathFailures = QStringList(lines, QStringLiteral("x"));
        entry.trashedPaths = QStringList(entry.paths.size(), QStringLiteral("x"));
        entry.removedAt = widest.performedAt;
        entry.endNotSeen = true;
        texts += noteLimit(entry.paths.size()) + (lines + entry.paths.size()) * HistoryStore::textLimit;
        widest.entries.append(entry);
    }
    // Placed before the stored receipts: a separator and a line's indentation more.
    constexpr qint64 placing = 16;
    return HistoryCodec::encode({widest}).size() + texts * widestCharacter + placing;
}

Receipt HistoryStore::fitted(Receipt receipt)
{
    for (ReceiptEntry& entry : receipt.entries) {
        const qsizetype paths = entry.paths.size();
        if (entry.note)
            cut(*entry.note, noteLimit(paths));
        if (entry.pathFailures)
            cut(*entry.pathFailures, std::max<qsizetype>(paths, 1), textLimit);
        if (entry.trashedPaths)
            cut(*entry.trashedPaths, paths, textLimit);
    }
    return receipt;
}

} // namespace plenwick
