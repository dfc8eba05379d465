#pragma once
// The program's user-defaults store: typed values (Boolean, number, text, list of text, date,
// data) under text keys, kept between launches. A value read back has the type it was written
// with; a reader asking for another type gets nothing. Two implementations: a JSON file shared
// by every process of the user (FileDefaultsStore) and a map in memory for tests
// (InMemoryDefaultsStore). Preferences and the storage trend own a shared pointer to one store;
// every implementation is safe to use from any thread.

#include <QByteArray>
#include <QDateTime>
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
        };
        State state = State::sound;
        QJsonObject values; // empty unless sound
    };
    virtual Reading read() const = 0;
    // Where the values live, for the user to be told: a file's path; empty for a store in memory.
    virtual QString location() const { return QString(); }

    // The stored form of a key's value, none when the key is absent.
    virtual std::optional<QJsonValue> object(const QString& key) const = 0;
    virtual void setObject(const QString& key, const QJsonValue& value) = 0;
    virtual void removeObject(const QString& key) = 0;

    // Typed readers: none when the key is absent or holds a value of another type.
    std::optional<bool> boolean(const QString& key) const;
    // A number that is not negative, without its fraction and at most the largest amount; none
    // for any other value.
    std::optional<quint64> unsignedNumber(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    // None also when one element is not text.
    std::optional<QStringList> textList(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    void setBoolean(const QString& key, bool value);
    void setUnsignedNumber(const QString& key, quint64 value);
    void setText(const QString& key, const QString& value);
    void setTextList(const QString& key, const QStringList& value);
    void setDate(const QString& key, const QDateTime& value);
    void setData(const QString& key, const QByteArray& value);
    void remove(const QString& key) { removeObject(key); }
};

// Values in memory, lost with the object. For tests and for callers that need no persistence;
// `location` is the name messages give it (a sample's file, say), empty by default.
class InMemoryDefaultsStore final : public DefaultsStore {
public:
    explicit InMemoryDefaultsStore(QString location = QString()) : m_location(std::move(location)) {}

    std::optional<QJsonValue> object(const QString& key) const override;
    void setObject(const QString& key, const QJsonValue& value) override;
    void removeObject(const QString& key) override;
    Reading read() const override;
    QString location() const override { return m_location; }

private:
    const QString m_location;
    mutable QMutex m_lock;
    QJsonObject m_values;
};

// Values in one JSON object in a file. Every read reads the file again, so a second process
// (or a second store over the same file) sees a write at once. Every write is a
// read-modify-write under an advisory lock on a lock file beside it, written to a temporary
// file in the same folder and renamed over the old one: a crash mid-write leaves the previous
// file whole. A file that is missing reads as empty and sound; one that is not a JSON object
// (an empty file included: our writes never leave one) reads as empty and damaged; something
// that is no plain file (a pipe, a device) is never read from and reads as unreadable. A write
// never replaces a file it could not read. Before it replaces a damaged one it keeps it aside,
// whole, as "<name>.damaged-<UTC time>" (never over an earlier copy), and records that copy's
// path under keptAsideKey in what it writes; when the copy cannot be made, nothing is written.
class FileDefaultsStore final : public DefaultsStore {
public:
    explicit FileDefaultsStore(const QString& filePath);

    // "$XDG_CONFIG_HOME/Plenwick/preferences.json", with "~/.config" of the process's home
    // folder when the variable is unset, empty or not an absolute path.
    static QString standardPath();

    QString filePath() const { return m_path; }

    std::optional<QJsonValue> object(const QString& key) const override;
    void setObject(const QString& key, const QJsonValue& value) override;
    void removeObject(const QString& key) override;
    Reading read() const override;
    QString location() const override { return m_path; }

private:
    enum class LoadState { loaded, missing, unreadable, damaged };
    QJsonObject load(LoadState* state = nullptr, QByteArray* bytes = nullptr) const;
    // Applies `change` to the current contents and writes them back; false when writing failed.
    bool update(const std::function<void(QJsonObject&)>& change);
    // A whole copy of a damaged file beside it under a name of its own; its path, or none when
    // it could not be made.
    std::optional<QString> keepAside(const QByteArray& bytes) const;

    QString m_path;
    mutable QMutex m_lock;
};

} // namespace plenwick
