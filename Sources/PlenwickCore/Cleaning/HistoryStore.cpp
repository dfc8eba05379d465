#include "Cleaning/HistoryStore.h"

#include "Cleaning/HistoryCodec.h"
#include "Platform/LockedFile.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"

#include <QSet>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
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

QList<Receipt> loadWithRules(const QString& path, Rules& rules)
{
    int error = 0;
    const std::optional<QByteArray> bytes = LockedFile(path).read(&error);
    if (!bytes) {
        // Only a file that is not there is an empty history. A folder on the way that cannot be
        // searched, or a file that cannot be read, is a history we know nothing about.
        if (error == ENOENT)
            return {};
        throw std::system_error(error, std::generic_category(), "The history cannot be read");
    }
    QList<Receipt> receipts = HistoryCodec::decode(*bytes);
    for (const Receipt& receipt : receipts) {
        if (!rules.admit(receipt))
            throw HistoryStore::ReadError();
    }
    return receipts;
}

// The history as it stands, read under its lock, which stays held as long as the value lives;
// nothing when the folder cannot be made, the lock cannot be had or the file cannot be read.
struct LockedRead {
    LockedFile::Lock lock;
    Rules rules;
    QList<Receipt> receipts;
};

std::optional<LockedRead> readLocked(const LockedFile& file, const QString& url)
{
    if (!file.makeFolder())
        return std::nullopt;
    LockedFile::Lock lock = file.lock();
    if (!lock.ok())
        return std::nullopt;
    Rules rules;
    QList<Receipt> receipts;
    try {
        receipts = loadWithRules(url, rules);
    } catch (...) {
        return std::nullopt;
    }
    return LockedRead{std::move(lock), std::move(rules), std::move(receipts)};
}

// Whether a new file can be written in `folder`: one without a name where the file system
// offers that (nothing is left behind whatever happens), else a named one removed at once.
bool takesNewFile(const QString& folder)
{
    const QByteArray path = PathCodec::encode(folder);
    int fd = ::open(path.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false;
    QByteArray name = path + "/.history.json.probe-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

} // namespace

HistoryStore::HistoryStore(const std::optional<QString>& directory)
    : url(HomePath::location(directory.value_or(defaultDirectory()), QStringLiteral("history.json")))
{
}

QString HistoryStore::defaultDirectory()
{
    return HomePath::location(HomePath::processHome(), QStringLiteral("Library/Application Support/Plenwick"));
}

QList<Receipt> HistoryStore::loadChecked() const
{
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

bool HistoryStore::append(const Receipt& receipt) const
{
    if (receipt.wasDryRun)
        return false;
    // A receipt that breaks a rule on its own is refused before anything on disk is touched.
    if (!Rules().admit(receipt))
        return false;

    const LockedFile file(url);
    // The lock is held from the read to the rename: another writer's receipt cannot slip in
    // between and be lost when this one replaces the file.
    std::optional<LockedRead> history = readLocked(file, url);
    if (!history)
        return false;
    if (history->rules.hasId(receipt.id) || !history->rules.admit(receipt))
        return false;
    history->receipts.prepend(receipt);

    QByteArray bytes;
    try {
        bytes = HistoryCodec::encode(history->receipts);
    } catch (const HistoryCodec::EncodingError&) {
        return false;
    }
    return file.replace(bytes, 0600);
}

bool HistoryStore::canRecord(quint64 bytes) const
{
    const LockedFile file(url);
    const std::optional<LockedRead> history = readLocked(file, url);
    if (!history)
        return false;
    quint64 total = 0;
    if (__builtin_add_overflow(history->rules.total(), bytes, &total))
        return false;
    return takesNewFile(file.folder());
}

} // namespace plenwick
