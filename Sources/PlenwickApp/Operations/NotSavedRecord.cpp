#include "Operations/NotSavedRecord.h"

#include "InterfaceText.h"
#include "Operations/ChangeWrites.h"
#include "Platform/FileOwner.h"
#include "Platform/LockedFile.h"
#include "Platform/RegularFile.h"
#include "Support/JsonReader.h"
#include "Support/JsonWriter.h"
#include "Support/PathCodec.h"
#include "Support/UniqueFd.h"

#include <QDateTime>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

namespace {

NotSavedRecord::Reading unreadable(const QString& why,
                                   NotSavedRecord::Reading::Kind kind = NotSavedRecord::Reading::Kind::other)
{
    NotSavedRecord::Reading reading;
    reading.problem = why;
    reading.kind = kind;
    return reading;
}

SettingsChanges::Asked readChange(JsonReader& reader)
{
    SettingsChanges::Asked asked;
    bool named = false;
    bool set = false;
    bool said = false;
    reader.beginObject();
    while (const std::optional<QString> key = reader.nextKey()) {
        if (*key == QLatin1String("name")) {
            asked.name = reader.readString();
            named = true;
        } else if (*key == QLatin1String("setting")) {
            asked.key = reader.readString();
            set = true;
        } else if (*key == QLatin1String("entry")) {
            asked.entry = reader.readString();
        } else if (*key == QLatin1String("value")) {
            asked.value = reader.readString();
        } else if (*key == QLatin1String("adds")) {
            asked.adds = reader.readBool();
            said = true;
        } else if (*key == QLatin1String("undoes")) {
            asked.undoes = reader.readBool();
        } else {
            throw reader.error("a change with a key this program does not write");
        }
    }
    // A change this program would not have written could only be a guess at what the user said.
    if (!named || !set || !said || asked.name.isEmpty() || !ChangeWrites::isKnown(asked))
        throw reader.error("a change this program does not write");
    return asked;
}

// Flushes the folder of `file` so that what was named or taken away there lasts through a crash;
// a folder that is not there holds no record. False, with errno, when the flush failed.
bool flushedOrGone(const LockedFile& file)
{
    return file.flushFolder() || errno == ENOENT || errno == ENOTDIR;
}

} // namespace

NotSavedRecord NotSavedRecord::beside(const QString& settingsFile)
{
    if (settingsFile.isEmpty())
        return NotSavedRecord(QString());
    return NotSavedRecord(QFileInfo(settingsFile).path() + u'/' + fileName);
}

NotSavedRecord::Reading NotSavedRecord::read() const
{
    if (!keeps())
        return {};
    RegularFile::Failure failure = RegularFile::Failure::unreadable;
    struct stat status {};
    const UniqueFd fd(RegularFile::open(AT_FDCWD, PathCodec::encode(m_path), &failure, &status));
    if (!fd.isOpen()) {
        const int refused = errno;
        if (failure == RegularFile::Failure::missing)
            return {};
        if (failure == RegularFile::Failure::notRegular)
            return unreadable(text("it is not a plain file"));
        // Another account's record that the user may not even open (mode 0600) is still another
        // account's: judged by the name the open refused, looked at as the open looks at it.
        struct stat named {};
        if ((refused == EACCES || refused == EPERM) && ::lstat(PathCodec::encode(m_path).constData(), &named) == 0
            && S_ISREG(named.st_mode) && !FileOwner::ownedByUserOrRoot(named))
            return unreadable(text("it belongs to another account"), Reading::Kind::ofAnother);
        return unreadable(QString::fromLocal8Bit(std::strerror(refused)));
    }
    // Another account's file in the user's folder could make the program believe the user asked
    // for what that account chose.
    if (!FileOwner::ownedByUserOrRoot(status))
        return unreadable(text("it belongs to another account"), Reading::Kind::ofAnother);
    const std::optional<QByteArray> bytes = RegularFile::readAll(fd.get(), sizeLimit, &failure);
    if (!bytes) {
        if (failure == RegularFile::Failure::tooLarge)
            return unreadable(text("it is larger than any record Plenwick writes"));
        return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // What a rewrite that failed leaves where the record could not be taken away.
    if (bytes->isEmpty())
        return unreadable(text("it is empty"), Reading::Kind::empty);
    Reading reading;
    try {
        JsonReader reader(*bytes);
        reader.beginObject();
        bool listed = false;
        while (const std::optional<QString> key = reader.nextKey()) {
            if (*key != QLatin1String("changes"))
                throw reader.error("a key this program does not write");
            listed = true;
            reader.beginArray();
            while (reader.hasNext())
                reading.changes.append(readChange(reader));
        }
        reader.finish();
        if (!listed)
            throw reader.error("no changes");
    } catch (const DecodingError&) {
        return unreadable(text("it is damaged"));
    }
    return reading;
}

bool NotSavedRecord::write(const QList<SettingsChanges::Asked>& changes,
                           std::optional<LockedFile::Prepared>* room) const
{
    if (!keeps())
        return true;
    const QByteArray path = PathCodec::encode(m_path);
    if (changes.isEmpty()) {
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            return false;
        // Its going lasts through a crash as a rewrite does; no folder, no record.
        return flushedOrGone(LockedFile(m_path));
    }
    JsonWriter writer;
    writer.beginObject();
    writer.key("changes");
    writer.beginArray();
    for (const SettingsChanges::Asked& asked : changes) {
        // Members in sorted order, as every file of ours writes them.
        writer.beginObject();
        writer.key("adds");
        writer.boolean(asked.adds);
        if (!asked.entry.isEmpty()) {
            writer.key("entry");
            writer.string(asked.entry);
        }
        writer.key("name");
        writer.string(asked.name);
        writer.key("setting");
        writer.string(asked.key);
        if (asked.undoes) {
            writer.key("undoes");
            writer.boolean(true);
        }
        if (!asked.value.isEmpty()) {
            writer.key("value");
            writer.string(asked.value);
        }
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
    const LockedFile file(m_path);
    // Beside the settings, in the folder only the user may list.
    if (!file.makeFolder(0700))
        return false;
    const QByteArray bytes = writer.take();
    const bool fits = room && *room && (*room)->room() >= bytes.size();
    int notFlushed = 0;
    bool written = file.replace(bytes, 0600, fits ? &**room : nullptr, &notFlushed);
    int error = errno;
    // A rename that may not outlast a crash could bring back an earlier word: told as not written.
    if (written && notFlushed != 0) {
        written = false;
        error = notFlushed;
    }
    if (fits)
        room->reset();
    if (written && room && !*room) {
        int unused = 0;
        if (std::optional<LockedFile::Prepared> next =
                file.prepare(std::max<qint64>(roomAtLeast, 2 * qint64(bytes.size())), 0600, &unused))
            room->emplace(std::move(*next));
    }
    errno = error;
    return written;
}

SettingsChanges::RecordLeft NotSavedRecord::takeAway() const
{
    if (!keeps())
        return SettingsChanges::RecordLeft::nothing;
    const QByteArray path = PathCodec::encode(m_path);
    const LockedFile file(m_path);
    struct stat status {};
    if (::lstat(path.constData(), &status) == 0) {
        // Something that is no plain file reads as a record that cannot be read, as it did before.
        if (!S_ISREG(status.st_mode))
            return SettingsChanges::RecordLeft::unreadable;
    } else if (errno == ENOENT || errno == ENOTDIR) {
        // Nothing there, or no folder on the way: nothing the next start could read as a record,
        // once the folder says so on the disk (an unlink of ours may not have reached it).
        return flushedOrGone(file) ? SettingsChanges::RecordLeft::nothing : SettingsChanges::RecordLeft::earlier;
    }
    // Where it cannot even be looked at (EIO), it may stand whole: it is taken away as one that is.
    if (::unlink(path.constData()) == 0 || errno == ENOENT)
        return flushedOrGone(file) ? SettingsChanges::RecordLeft::nothing : SettingsChanges::RecordLeft::earlier;
    // The folder may not be written (a volume read-only, a folder closed): the file may still be.
    const UniqueFd fd(::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.isOpen() && ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && ::ftruncate(fd.get(), 0) == 0
        && ::fsync(fd.get()) == 0)
        return SettingsChanges::RecordLeft::unreadable;
    return SettingsChanges::RecordLeft::earlier;
}

bool NotSavedRecord::setAside() const
{
    if (!keeps())
        return true;
    const QString aside = m_path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    if (std::rename(PathCodec::encode(m_path).constData(), PathCodec::encode(aside).constData()) != 0)
        return errno == ENOENT;
    // Set aside for good: a crash must not bring it back under its own name.
    return flushedOrGone(LockedFile(m_path));
}

} // namespace plenwick
