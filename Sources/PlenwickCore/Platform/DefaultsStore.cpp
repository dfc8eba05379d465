#include "Platform/DefaultsStore.h"

#include "Platform/DescriptorIO.h"
#include "Platform/LockedFile.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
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

} // namespace

std::optional<bool> DefaultsStore::boolean(const QString& key) const
{
    const auto stored = object(key);
    if (!stored || !stored->isBool())
        return std::nullopt;
    return stored->toBool();
}

std::optional<quint64> DefaultsStore::unsignedNumber(const QString& key) const
{
    const auto stored = object(key);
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

std::optional<QString> DefaultsStore::text(const QString& key) const
{
    const auto stored = object(key);
    if (!stored || !stored->isString())
        return std::nullopt;
    return stored->toString();
}

std::optional<QStringList> DefaultsStore::textList(const QString& key) const
{
    const auto stored = object(key);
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

std::optional<QDateTime> DefaultsStore::date(const QString& key) const
{
    const auto value = tagged(object(key), kDateTag);
    if (!value)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value->toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

std::optional<QByteArray> DefaultsStore::data(const QString& key) const
{
    const auto value = tagged(object(key), kDataTag);
    if (!value)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(value->toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

void DefaultsStore::setBoolean(const QString& key, bool value)
{
    setObject(key, QJsonValue(value));
}

void DefaultsStore::setUnsignedNumber(const QString& key, quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        setObject(key, QJsonValue(qint64(value)));
    else
        setObject(key, QJsonValue(double(value)));
}

void DefaultsStore::setText(const QString& key, const QString& value)
{
    setObject(key, QJsonValue(value));
}

void DefaultsStore::setTextList(const QString& key, const QStringList& value)
{
    setObject(key, QJsonArray::fromStringList(value));
}

void DefaultsStore::setDate(const QString& key, const QDateTime& value)
{
    setObject(key, QJsonObject{{kDateTag, value.toUTC().toString(Qt::ISODateWithMs)}});
}

void DefaultsStore::setData(const QString& key, const QByteArray& value)
{
    setObject(key, QJsonObject{{kDataTag, QString::fromLatin1(value.toBase64())}});
}

// ---------------------------------------------------------------------------------------------

std::optional<QJsonValue> InMemoryDefaultsStore::object(const QString& key) const
{
    QMutexLocker locker(&m_lock);
    if (!m_values.contains(key))
        return std::nullopt;
    return m_values.value(key);
}

void InMemoryDefaultsStore::setObject(const QString& key, const QJsonValue& value)
{
    QMutexLocker locker(&m_lock);
    m_values.insert(key, value);
}

void InMemoryDefaultsStore::removeObject(const QString& key)
{
    QMutexLocker locker(&m_lock);
    m_values.remove(key);
}

DefaultsStore::Reading InMemoryDefaultsStore::read() const
{
    QMutexLocker locker(&m_lock);
    return Reading{Reading::State::sound, m_values};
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
        const int fd = ::open(PathCodec::encode(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

QJsonObject FileDefaultsStore::load(LoadState* state, QByteArray* bytes) const
{
    LoadState ignored;
    LoadState& result = state ? *state : ignored;
    int error = 0;
    const std::optional<QByteArray> contents = LockedFile(m_path).read(&error);
    if (!contents) {
        result = error == ENOENT ? LoadState::missing : LoadState::unreadable;
        return {};
    }
    if (bytes)
        *bytes = *contents;
    const QJsonDocument document = QJsonDocument::fromJson(*contents);
    if (!document.isObject()) {
        // An empty file too: every write of ours goes through a whole temporary file, so one
        // that holds nothing was cut short or made by someone else, and says nothing we may trust.
        result = LoadState::damaged;
        return {};
    }
    result = LoadState::loaded;
    return document.object();
}

DefaultsStore::Reading FileDefaultsStore::read() const
{
    LoadState state = LoadState::missing;
    QJsonObject values = load(&state);
    switch (state) {
    case LoadState::loaded:
    case LoadState::missing: return Reading{Reading::State::sound, std::move(values)};
    case LoadState::unreadable: return Reading{Reading::State::unreadable, {}};
    case LoadState::damaged: break;
    }
    return Reading{Reading::State::damaged, {}};
}

std::optional<QJsonValue> FileDefaultsStore::object(const QString& key) const
{
    const QJsonObject values = load();
    if (!values.contains(key))
        return std::nullopt;
    return values.value(key);
}

void FileDefaultsStore::setObject(const QString& key, const QJsonValue& value)
{
    update([&](QJsonObject& values) { values.insert(key, value); });
}

void FileDefaultsStore::removeObject(const QString& key)
{
    update([&](QJsonObject& values) { values.remove(key); });
}

bool FileDefaultsStore::update(const std::function<void(QJsonObject&)>& change)
{
    QMutexLocker locker(&m_lock);
    const LockedFile file(m_path);
    // The folder holds the user's settings only: nobody else needs to list it.
    if (!file.makeFolder(0700))
        return false;
    const LockedFile::Lock fileLock = file.lock();
    LoadState state = LoadState::missing;
    QByteArray previous;
    QJsonObject values = load(&state, &previous);
    if (state == LoadState::unreadable)
        return false; // writing now would replace settings we merely failed to read
    if (state == LoadState::damaged) {
        // Nothing in it can be read, yet it may be all that says what the user protected: it is
        // kept whole before anything replaces it, and what replaces it says where it went.
        const std::optional<QString> kept = keepAside(previous);
        if (!kept)
            return false;
        values = QJsonObject{{keptAsideKey, *kept}};
    }
    change(values);
    return file.replace(QJsonDocument(values).toJson(QJsonDocument::Indented), 0600);
}

} // namespace plenwick
