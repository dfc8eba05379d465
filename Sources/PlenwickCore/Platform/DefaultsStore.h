#pragma once
// The program's user-defaults store: typed values (Boolean, number, text, list of text, date,
// data) under text keys, kept between launches. A value read back has the type it was written
// with; a reader asking for another type gets nothing. Two implementations: a JSON file shared
// by every process of the user (FileDefaultsStore) and a map in memory for tests
// (InMemoryDefaultsStore). Preferences and the storage trend own a shared pointer to one store;
// every implementation is safe to use from any thread.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace plenwick {

class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    // Set by a write that found the store damaged: the path of the copy of the damaged file it
    // kept aside. It stays until the user has looked at the settings (Preferences).
    static inline const QString keptAsideKey = QStringLiteral("plenwick.damagedSettingsKeptAs");

    // The whole store as one reading, and whether it holds what was written. A store that could
    // not be read, or read as something else than the settings, is no proof that a setting is
    // absent: whoever must not act on a guess asks here first.
    struct Reading {
        enum class State {
            sound,      // the values are all the store holds (also when it holds nothing yet)
            unreadable, // it exists but cannot be read now (permissions, input/output, no plain file)
            damaged,    // it was read but is not a settings object
            tooLarge,   // it is far larger than any settings the program writes, and was not read
            // It belongs to another account (neither the user nor root): what it says is not the
            // user's, so it is neither read nor ever written over.
            ownedByAnother,
        };
        State state = State::sound;
        QJsonObject values; // the keys given once; empty unless sound
        // The keys given more than once, each with every value it was given, in the file's order
        // (none of them is in `values`): which one the user meant cannot be told.
        QHash<QString, QList<QJsonValue>> repeated;
        qint64 size = 0; // tooLarge: the file's size in bytes
    };
    virtual Reading read() const = 0;
    // Where the values live, for the user to be told: a file's path; empty for a store in memory.
    virtual QString location() const { return QString(); }

    // The stored form of a key's value, none when the key is absent (or given more than once).
    virtual std::optional<QJsonValue> object(const QString& key) const = 0;
    // Writes take the store's lock: when they cannot (or the store cannot be read, or written),
    // nothing is stored and they answer false.
    virtual bool setObject(const QString& key, const QJsonValue& value) = 0;
    virtual bool removeObject(const QString& key) = 0;

    // A change of one key's value made on the value as the store holds it while the change holds
    // its lock: given every value the key has there, in order (none when it is absent, more than
    // one when it is given more than once), it answers the value to put in place of them all, or
    // none to leave the store as it is. What another writer stored while this one waited for the
    // lock is what the change sees, so an entry it added to a list is not lost.
    using ValueChange = std::function<std::optional<QJsonValue>(const QList<QJsonValue>& occurrences)>;
    // False, with nothing stored, when the change answers none, or as setObject. A store that is
    // damaged is changed as though empty (a file's copy kept aside first, as setObject keeps it).
    virtual bool changeObject(const QString& key, const ValueChange& change) = 0;

    // The user has looked at what could not be read: puts the values `repairs` answers, given
    // the store as it reads under the lock, in place of every occurrence of their keys, and
    // drops every other key given more than once and keptAsideKey, after the store as it was is
    // kept aside whole (a file's copy, as a damaged one is kept). False, with nothing changed,
    // when that cannot be done or `repairs` answers none (it is asked only of a sound reading).
    using Repairs = std::function<std::optional<QJsonObject>(const Reading& current)>;
    virtual bool repairAsRead(const Repairs& repairs) = 0;
    // repairAsRead with values fixed beforehand.
    bool repair(const QJsonObject& values)
    {
        return repairAsRead([values](const Reading&) { return std::optional<QJsonObject>(values); });
    }

    // Several changes made as one: `body` changes the store it is given, which holds this
    // store's values as they stand under its lock, read once; what it changed there is written
    // in one write under that one holding of the lock when it answers true, and nothing at all
    // when it answers false or the write fails. So a change of two keys (the schedule switched
    // off takes the automatic clean with it) is never left half made, whoever keeps the lock or
    // stops the change meanwhile. False, with nothing stored, as setObject. `after`, when given,
    // receives the store as the transaction left it (written, or found under the lock when
    // nothing was), and stays empty when the store was not read (its lock was not had). This
    // base runs `body` on the store itself, one change after another: for stores of tests that
    // count what is asked of them.
    using Transaction = std::function<bool(DefaultsStore& within)>;
    virtual bool transact(const Transaction& body, std::optional<Reading>* after = nullptr)
    {
        const bool made = body(*this);
        if (after)
            *after = read();
        return made;
    }

    // The typed rules, on a stored form (none when the key is absent or holds another type).
    static std::optional<bool> booleanOf(const std::optional<QJsonValue>& stored);
    // A number that is not negative, without its fraction and at most the largest amount; none
    // for any other value.
    static std::optional<quint64> unsignedNumberOf(const std::optional<QJsonValue>& stored);
    static std::optional<QString> textOf(const std::optional<QJsonValue>& stored);
    // None also when one element is not text.
    static std::optional<QStringList> textListOf(const std::optional<QJsonValue>& stored);
    static std::optional<QDateTime> dateOf(const std::optional<QJsonValue>& stored);
    static std::optional<QByteArray> dataOf(const std::optional<QJsonValue>& stored);

    // Typed readers: none when the key is absent or holds a value of another type.
    std::optional<bool> boolean(const QString& key) const { return booleanOf(object(key)); }
    std::optional<quint64> unsignedNumber(const QString& key) const { return unsignedNumberOf(object(key)); }
    std::optional<QString> text(const QString& key) const { return textOf(object(key)); }
    std::optional<QStringList> textList(const QString& key) const { return textListOf(object(key)); }
    std::optional<QDateTime> date(const QString& key) const { return dateOf(object(key)); }
    std::optional<QByteArray> data(const QString& key) const { return dataOf(object(key)); }

    bool setBoolean(const QString& key, bool value);
    bool setUnsignedNumber(const QString& key, quint64 value);
    bool setText(const QString& key, const QString& value);
    bool setTextList(const QString& key, const QStringList& value);
    bool setDate(const QString& key, const QDateTime& value);
    bool setData(const QString& key, const QByteArray& value);
    bool remove(const QString& key) { return removeObject(key); }
};

// Values in memory, lost with the object. For tests and for callers that need no persistence;
// `location` is the name messages give it (a sample's file, say), empty by default.
class InMemoryDefaultsStore final : public DefaultsStore {
public:
    explicit InMemoryDefaultsStore(QString location = QString()) : m_location(std::move(location)) {}

    std::optional<QJsonValue> object(const QString& key) const override;
    bool setObject(const QString& key, const QJsonValue& value) override;
    bool removeObject(const QString& key) override;
    bool changeObject(const QString& key, const ValueChange& change) override;
    bool repairAsRead(const Repairs& repairs) override;
    bool transact(const Transaction& body, std::optional<Reading>* after = nullptr) override;
    Reading read() const override;
    QString location() const override { return m_location; }

private:
    const QString m_location;
    mutable QMutex m_lock;
    QJsonObject m_values;
};

// Values in one JSON object in a file. Every read reads the file again, so a second process
// (or a second store over the same file) sees a write at once. The file is read strictly: a
// file larger than sizeLimit is judged by its size and never read (too large); bytes that are
// not UTF-8 or not one JSON object (an empty file included: our writes never leave one), or an
// object nested in a value with a key given twice, make it damaged (a UTF-8 byte-order mark
// before it is passed over); a key given twice at the top is kept apart in the reading as
// `repeated`, damage for that key alone. Every write is a read-modify-write under an advisory
// lock on a lock file beside it, written to a temporary file in the same folder and renamed
// over the old one: a crash mid-write leaves the previous file whole. A write that cannot take
// the lock stores nothing: it waits for it at most LockedFile::writerWait(sizeLimit), then
// answers false with errno EWOULDBLOCK (ECANCELED when its thread's wait was ended), so that
// nobody who keeps the lock can make a change of a setting, or a scheduled run, hang; a file
// larger than sizeLimit is refused at once (EFBIG), without a wait. A file that is missing reads
// as empty and sound, unless a folder on the way to it is a link to nothing (a volume not
// mounted now): out of sight is no proof of absence, so that reads as unreadable; something that
// is no plain file (a pipe, a device) is never read from and reads as unreadable. A file another
// account owns (neither the user nor root, FileOwner) is not the user's settings: it reads as
// owned by another, with no values. A write never replaces a file it could not read (nor one too
// large, nor one of another account: errno EPERM), and keeps every key it does not
// write as the file had it, one given twice still twice. Before it replaces a damaged one it
// keeps it aside, whole, as "<name>.damaged-<UTC time>" (never over an earlier copy), and
// records that copy's path under keptAsideKey in what it writes; when the copy cannot be made,
// nothing is written.
class FileDefaultsStore final : public DefaultsStore {
public:
    // Far beyond any settings the program writes (a few kilobytes, with ninety days of disk
    // figures): a larger file is no settings of ours.
    static constexpr qint64 sizeLimit = qint64(4) << 20;

    explicit FileDefaultsStore(const QString& filePath);

    // "$XDG_CONFIG_HOME/Plenwick/preferences.json", with "~/.config" of the process's home
    // folder when the variable is unset, empty or not an absolute path.
    static QString standardPath();

    QString filePath() const { return m_path; }

    std::optional<QJsonValue> object(const QString& key) const override;
    bool setObject(const QString& key, const QJsonValue& value) override;
    bool removeObject(const QString& key) override;
    bool changeObject(const QString& key, const ValueChange& change) override;
    bool repairAsRead(const Repairs& repairs) override;
    bool transact(const Transaction& body, std::optional<Reading>* after = nullptr) override;
    Reading read() const override;
    QString location() const override { return m_path; }

private:
    enum class LoadState { loaded, missing, unreadable, damaged, tooLarge, ownedByAnother };
    // The file's keys and values in its order, a key given twice twice.
    using Entries = QList<std::pair<QString, QJsonValue>>;
    struct Loaded {
        LoadState state = LoadState::missing;
        Entries entries;
        QByteArray bytes; // as read, when it could be
        qint64 size = 0;
    };
    Loaded load() const;
    // The reading of what load() found.
    static Reading readingOf(const Loaded& loaded);
    // Applies `change` to the entries as the file holds them under the lock (none for a damaged
    // file) and writes them back; false when nothing was written, `change` answering false
    // included. `after` as for transact(). What the change is told and may ask for: whether the
    // file was damaged (its entries then start empty), and whether the file as it was must be
    // kept aside first even when it reads.
    struct Update {
        bool damaged = false;
        bool keepAside = false;
        // Nothing to write: the change answered true but changed nothing.
        bool unchanged = false;
    };
    bool update(const std::function<bool(Entries&, Update&)>& change, std::optional<Reading>* after);
    // A whole copy of a damaged file beside it under a name of its own; its path, or none when
    // it could not be made.
    std::optional<QString> keepAside(const QByteArray& bytes) const;

    QString m_path;
    mutable QMutex m_lock;
};

} // namespace plenwick
