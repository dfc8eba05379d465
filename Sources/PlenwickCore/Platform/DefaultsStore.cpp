#include "Platform/DefaultsStore.h"

#include "Support/DescriptorIO.h"
#include "Platform/LockedFile.h"
#include "Support/HomePath.h"
#include "Support/JsonReader.h"
#include "Support/PathCodec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <limits>
#include <unistd.h>

namespace plenwick {

namespace {

// Dates and data have no JSON type of their own: they are stored as one-key objects, so that
// neither can be mistaken for text written under the same key.
const QString kDateTag = QStringLiteral("$date");
const QString kDataTag = QStringLiteral("$data");

std::optional<QJsonValue> tagged(const std::optional<QJsonValue>& stored, const QString& tag)
{
    if (!stored || !stored->isObject())
        return std::nullopt;
    const QJsonObject object = stored->toObject();
    if (object.size() != 1 || !object.contains(tag) || !object.value(tag).isString())
        return std::nullopt;
    return object.value(tag);
}

using Pairs = QList<std::pair<QString, QJsonValue>>;

// The top object's keys and values in the file's order, a key given twice twice; nothing when
// the bytes are not one JSON object (strictly: UTF-8, nothing after it, no key twice inside a
// value). A byte-order mark some editors put first is passed over: it says nothing.
std::optional<Pairs> parse(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        bytes = bytes.sliced(3);
    try {
        JsonReader reader(bytes);
        if (reader.peek() != JsonReader::Type::object)
            return std::nullopt;
        Pairs entries;
        reader.beginObject();
        bool repeated = false;
        while (const std::optional<QString> key = reader.nextKey(&repeated))
            entries.append({*key, reader.readValue()});
        reader.finish();
        return entries;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// A value as it stands in JSON, on one line. A document holds only objects and arrays, so the
// value goes in a one-element array whose brackets are then taken off.
QByteArray compact(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The file for `entries`. Without a key given twice, Qt's indented form of the object (keys
// sorted); with one, the entries in their order, one a line, so that a write of another key
// loses neither of its values.
QByteArray serialized(const Pairs& entries)
{
    QJsonObject object;
    for (const auto& [key, value] : entries)
        object.insert(key, value);
    if (object.size() == entries.size())
        return QJsonDocument(object).toJson(QJsonDocument::Indented);
    QByteArray out = "{\n";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        out += "    " + compact(QJsonValue(entries.at(i).first)) + ": " + compact(entries.at(i).second);
        out += i + 1 < entries.size() ? ",\n" : "\n";
    }
    return out + "}\n";
}

} // namespace

std::optional<bool> DefaultsStore::booleanOf(const std::optional<QJsonValue>& stored)
{
    if (!stored || !stored->isBool())
        return std::nullopt;
    return stored->toBool();
}

std::optional<quint64> DefaultsStore::unsignedNumberOf(const std::optional<QJsonValue>& stored)
{
    if (!stored || !stored->isDouble())
        return std::nullopt;
    constexpr qint64 notWhole = -1;
    const qint64 whole = stored->toInteger(notWhole);
    if (whole >= 0)
        return quint64(whole);
    // Beyond the signed range JSON keeps only a double; a fraction is dropped, as a stored
    // number read as a whole number always was. Negative numbers are no byte count at all.
    // The largest amounts are written as a double that rounds up to 2^64: they, and anything
    // larger, read as the largest amount rather than as no number.
    const double value = stored->toDouble();
    if (std::isnan(value) || value < 0)
        return std::nullopt;
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<quint64>::max();
    return quint64(value);
}

std::optional<QString> DefaultsStore::textOf(const std::optional<QJsonValue>& stored)
{
    if (!stored || !stored->isString())
        return std::nullopt;
    return stored->toString();
}

std::optional<QStringList> DefaultsStore::textListOf(const std::optional<QJsonValue>& stored)
{
    if (!stored || !stored->isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& element : stored->toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

std::optional<QDateTime> DefaultsStore::dateOf(const std::optional<QJsonValue>& stored)
{
    const auto value = tagged(stored, kDateTag);
    if (!value)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value->toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

std::optional<QByteArray> DefaultsStore::dataOf(const std::optional<QJsonValue>& stored)
{
    const auto value = tagged(stored, kDataTag);
    if (!value)
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(value->toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool DefaultsStore::setBoolean(const QString& key, bool value)
{
    return setObject(key, QJsonValue(value));
}

bool DefaultsStore::setUnsignedNumber(const QString& key, quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return setObject(key, QJsonValue(qint64(value)));
    return setObject(key, QJsonValue(double(value)));
}

bool DefaultsStore::setText(const QString& key, const QString& value)
{
    return setObject(key, QJsonValue(value));
}

bool DefaultsStore::setTextList(const QString& key, const QStringList& value)
{
    return setObject(key, QJsonArray::fromStringList(value));
}

bool DefaultsStore::setDate(const QString& key, const QDateTime& value)
{
    return setObject(key, QJsonObject{{kDateTag, value.toUTC().toString(Qt::ISODateWithMs)}});
}

bool DefaultsStore::setData(const QString& key, const QByteArray& value)
{
    return setObject(key, QJsonObject{{kDataTag, QString::fromLatin1(value.toBase64())}});
}

// ---------------------------------------------------------------------------------------------

std::optional<QJsonValue> InMemoryDefaultsStore::object(const QString& key) const
{
    QMutexLocker locker(&m_lock);
    if (!m_values.contains(key))
        return std::nullopt;
    return m_values.value(key);
}

bool InMemoryDefaultsStore::setObject(const QString& key, const QJsonValue& value)
{
    QMutexLocker locker(&m_lock);
    m_values.insert(key, value);
    return true;
}

bool InMemoryDefaultsStore::removeObject(const QString& key)
{
    QMutexLocker locker(&m_lock);
    m_values.remove(key);
    return true;
}

bool InMemoryDefaultsStore::changeObject(const QString& key, const ValueChange& change)
{
    QMutexLocker locker(&m_lock);
    QList<QJsonValue> occurrences;
    if (m_values.contains(key))
        occurrences.append(m_values.value(key));
    const std::optional<QJsonValue> changed = change(occurrences);
    if (!changed)
        return false;
    m_values.insert(key, *changed);
    return true;
}

bool InMemoryDefaultsStore::repairAsRead(const Repairs& repairs)
{
    QMutexLocker locker(&m_lock);
    Reading current;
    current.values = m_values;
    const std::optional<QJsonObject> values = repairs(current);
    if (!values)
        return false;
    m_values.remove(keptAsideKey);
    for (auto it = values->begin(); it != values->end(); ++it)
        m_values.insert(it.key(), it.value());
    return true;
}

bool InMemoryDefaultsStore::transact(const Transaction& body, std::optional<Reading>* after)
{
    QMutexLocker locker(&m_lock);
    InMemoryDefaultsStore within(m_location);
    within.m_values = m_values;
    const bool made = body(within);
    if (made)
        m_values = within.m_values;
    if (after) {
        Reading reading;
        reading.values = m_values;
        *after = reading;
    }
    return made;
}

DefaultsStore::Reading InMemoryDefaultsStore::read() const
{
    QMutexLocker locker(&m_lock);
    Reading reading;
    reading.values = m_values;
    return reading;
}

// ---------------------------------------------------------------------------------------------

FileDefaultsStore::FileDefaultsStore(const QString& filePath) : m_path(filePath) {}

std::optional<QString> FileDefaultsStore::keepAside(const QByteArray& bytes) const
{
    const QString stem = m_path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString path = attempt == 1 ? stem : stem + u'-' + QString::number(attempt);
        // Never over an earlier copy, nor through a link someone left in its place.
        const int fd =
            ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
        ::close(fd);
        if (written)
            return path;
        ::unlink(PathCodec::encode(path).constData());
        return std::nullopt;
    }
    return std::nullopt;
}

QString FileDefaultsStore::standardPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !base.startsWith(u'/'))
        base = HomePath::location(HomePath::processHome(), QStringLiteral(".config"));
    return HomePath::location(QDir::cleanPath(base), QStringLiteral("Plenwick/preferences.json"));
}

namespace {

// Whether a folder on the way to `path` is a link to nothing: a volume that is not mounted now, a
// folder moved away. The file is then out of sight, which is no proof that there is none.
bool behindALinkToNothing(const QString& path)
{
    const QByteArray encoded = PathCodec::encode(path);
    for (qsizetype slash = encoded.indexOf('/', 1); slash > 0; slash = encoded.indexOf('/', slash + 1)) {
        const QByteArray folder = encoded.left(slash);
        struct stat info {};
        // Nothing of that name: the file is missing indeed.
        if (::lstat(folder.constData(), &info) != 0)
            return false;
        if (S_ISLNK(info.st_mode) && ::stat(folder.constData(), &info) != 0)
            return true;
    }
    return false;
}

} // namespace

FileDefaultsStore::Loaded FileDefaultsStore::load() const
{
    Loaded loaded;
    int error = 0;
    std::optional<QByteArray> contents = LockedFile(m_path).read(&error, sizeLimit, &loaded.size);
    if (!contents) {
        loaded.state = error == ENOENT && !behindALinkToNothing(m_path) ? LoadState::missing
            : error == EFBIG                                            ? LoadState::tooLarge
            : error == LockedFile::ownedByAnother                       ? LoadState::ownedByAnother
                                                                        : LoadState::unreadable;
        return loaded;
    }
    loaded.bytes = std::move(*contents);
    const std::optional<Entries> entries = parse(loaded.bytes);
    if (!entries) {
        // An empty file too: every write of ours goes through a whole temporary file, so one
        // that holds nothing was cut short or made by someone else, and says nothing we may trust.
        loaded.state = LoadState::damaged;
        return loaded;
    }
    loaded.state = LoadState::loaded;
    loaded.entries = std::move(*entries);
    return loaded;
}

namespace {

// The one value `key` is given among `entries`; none when it is absent, or given twice (which one
// the user meant cannot be told, so neither is taken).
std::optional<QJsonValue> onlyValue(const Pairs& entries, const QString& key)
{
    std::optional<QJsonValue> found;
    for (const auto& [name, value] : entries) {
        if (name != key)
            continue;
        if (found)
            return std::nullopt;
        found = value;
    }
    return found;
}

// The reading of entries the file holds: the keys given once, and apart those given more than
// once with each of their values.
DefaultsStore::Reading readingOf(const Pairs& entries)
{
    DefaultsStore::Reading reading;
    QHash<QString, int> counts;
    for (const auto& [key, value] : entries)
        ++counts[key];
    for (const auto& [key, value] : entries) {
        if (counts.value(key) > 1)
            reading.repeated[key].append(value);
        else
            reading.values.insert(key, value);
    }
    return reading;
}

} // namespace

DefaultsStore::Reading FileDefaultsStore::read() const
{
    return readingOf(load());
}

DefaultsStore::Reading FileDefaultsStore::readingOf(const Loaded& loaded)
{
    Reading reading;
    switch (loaded.state) {
    case LoadState::loaded:
    case LoadState::missing:
        break;
    case LoadState::unreadable:
        reading.state = Reading::State::unreadable;
        return reading;
    case LoadState::tooLarge:
        reading.state = Reading::State::tooLarge;
        reading.size = loaded.size;
        return reading;
    case LoadState::damaged:
        reading.state = Reading::State::damaged;
        return reading;
    case LoadState::ownedByAnother:
        reading.state = Reading::State::ownedByAnother;
        return reading;
    }
    return plenwick::readingOf(loaded.entries);
}

std::optional<QJsonValue> FileDefaultsStore::object(const QString& key) const
{
    return onlyValue(load().entries, key);
}

namespace {

// Puts `value` in place of every entry of `key`, where the file gave the first of them (at the
// end when it gave none).
void place(Pairs& entries, const QString& key, const QJsonValue& value)
{
    qsizetype at = -1;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (entries.at(i).first == key) {
            entries.removeAt(i);
            at = i;
        }
    }
    if (at < 0)
        entries.append({key, value});
    else
        entries.insert(at, {key, value});
}

} // namespace

namespace {

// The store a transaction's body changes: the file's entries as they stand under its lock, in
// memory. Every change is made on them at once; the transaction writes them when the body is done.
class EntriesStore final : public DefaultsStore {
public:
    EntriesStore(Pairs& entries, bool damaged, QString location)
        : m_entries(entries), m_damaged(damaged), m_location(std::move(location))
    {
    }

    Reading read() const override
    {
        // A damaged file reads so until a change replaces it, as it would between two writes.
        if (m_damaged && !m_changed) {
            Reading reading;
            reading.state = Reading::State::damaged;
            return reading;
        }
        return readingOf(m_entries);
    }
    QString location() const override { return m_location; }
    std::optional<QJsonValue> object(const QString& key) const override { return onlyValue(m_entries, key); }
    bool setObject(const QString& key, const QJsonValue& value) override
    {
        place(m_entries, key, value);
        m_changed = true;
        return true;
    }
    bool removeObject(const QString& key) override
    {
        m_entries.removeIf([&](const std::pair<QString, QJsonValue>& entry) { return entry.first == key; });
        m_changed = true;
        return true;
    }
    bool changeObject(const QString& key, const ValueChange& change) override
    {
        QList<QJsonValue> occurrences;
        for (const auto& [name, value] : std::as_const(m_entries)) {
            if (name == key)
                occurrences.append(value);
        }
        const std::optional<QJsonValue> changed = change(occurrences);
        if (!changed)
            return false;
        return setObject(key, *changed);
    }
    bool repairAsRead(const Repairs& repairs) override
    {
        // Only what reads is repaired: a damaged file is the user's to look at first.
        if (m_damaged)
            return false;
        const std::optional<QJsonObject> values = repairs(readingOf(m_entries));
        if (!values)
            return false;
        QHash<QString, int> counts;
        for (const auto& entry : std::as_const(m_entries))
            ++counts[entry.first];
        m_entries.removeIf([&](const std::pair<QString, QJsonValue>& entry) {
            return counts.value(entry.first) > 1 || entry.first == keptAsideKey || values->contains(entry.first);
        });
        for (auto it = values->begin(); it != values->end(); ++it)
            m_entries.append({it.key(), it.value()});
        m_changed = true;
        m_keepAside = true;
        return true;
    }

    bool changed() const { return m_changed; }
    bool keepsAside() const { return m_keepAside; }

private:
    Pairs& m_entries;
    const bool m_damaged;
    const QString m_location;
    bool m_changed = false;
    bool m_keepAside = false;
};

} // namespace

// Every write is a transaction of one change.
bool FileDefaultsStore::setObject(const QString& key, const QJsonValue& value)
{
    return transact([&](DefaultsStore& within) { return within.setObject(key, value); });
}

bool FileDefaultsStore::changeObject(const QString& key, const ValueChange& change)
{
    return transact([&](DefaultsStore& within) { return within.changeObject(key, change); });
}

bool FileDefaultsStore::removeObject(const QString& key)
{
    return transact([&](DefaultsStore& within) { return within.removeObject(key); });
}

bool FileDefaultsStore::repairAsRead(const Repairs& repairs)
{
    return transact([&](DefaultsStore& within) { return within.repairAsRead(repairs); });
}

bool FileDefaultsStore::update(const std::function<bool(Entries&, Update&)>& change, std::optional<Reading>* after)
{
    QMutexLocker locker(&m_lock);
    const LockedFile file(m_path);
    // The folder holds the user's settings only: nobody else needs to list it.
    if (!file.makeFolder(0700)) {
        const int why = errno;
        qWarning("The settings cannot be written: their folder cannot be made");
        errno = why;
        return false;
    }
    // Unlocked, a second writer's change could be lost between this one's read and its write:
    // with no lock to be had (a folder or a link in its place), nothing is written at all.
    const LockedFile::Lock fileLock = file.lock(sizeLimit);
    if (!fileLock.ok()) {
        qWarning("The settings cannot be written: their lock cannot be taken (%s)", std::strerror(fileLock.error()));
        errno = fileLock.error();
        return false;
    }
    Loaded loaded = load();
    // Whatever happens from here, the file was read under the lock: that is how it stands unless
    // this change replaces it.
    const auto tell = [&](const Reading& reading) {
        if (after)
            *after = reading;
    };
    tell(readingOf(loaded));
    // Writing now would replace settings we merely failed to read, or could not judge; another
    // account's file is left as that account left it.
    if (loaded.state == LoadState::ownedByAnother) {
        errno = EPERM;
        return false;
    }
    if (loaded.state == LoadState::unreadable || loaded.state == LoadState::tooLarge)
        return false;
    // The change is made on what the file holds now, under the lock, whatever was read before
    // the wait for it.
    Entries entries = std::move(loaded.entries);
    Update update;
    update.damaged = loaded.state == LoadState::damaged;
    if (!change(entries, update))
        return false;
    if (update.unchanged)
        return true;
    if (loaded.state == LoadState::damaged) {
        // Nothing in it can be read, yet it may be all that says what the user protected: it is
        // kept whole before anything replaces it, and what replaces it says where it went.
        const std::optional<QString> kept = keepAside(loaded.bytes);
        if (!kept)
            return false;
        place(entries, keptAsideKey, *kept);
    } else if (update.keepAside && loaded.state == LoadState::loaded && !keepAside(loaded.bytes)) {
        return false;
    }
    if (!file.replace(serialized(entries), 0600))
        return false;
    tell(plenwick::readingOf(entries));
    return true;
}

bool FileDefaultsStore::transact(const Transaction& body, std::optional<Reading>* after)
{
    return update(
        [&](Entries& entries, Update& update) {
            EntriesStore within(entries, update.damaged, m_path);
            if (!body(within))
                return false;
            update.keepAside = within.keepsAside();
            update.unchanged = !within.changed();
            return true;
        },
        after);
}

} // namespace plenwick
