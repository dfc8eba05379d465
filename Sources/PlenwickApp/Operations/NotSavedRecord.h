#pragma once
// The record of the user's changes to the settings that the settings file has not taken yet
// ("changes-not-saved.json" beside "preferences.json"), so that a change still standing when the
// program ends, whether by a quit, a kill or a crash, stands again at the next start until it is
// stored or dropped. It is the program's own file: one copy of the program reads and writes it,
// the one that goes on running, while it holds the record's lock (LockedFile's lock file beside
// it, which SettingsChanges takes). It is rewritten whole through a temporary file flushed and
// renamed over it, so a reader never finds half of it, and the temporary files a writer killed
// in the last instant left are cleared by the next write; it goes once nothing stands.
//
// It is read as strictly as the settings: a record that exists but cannot be read as this program
// writes it (no plain file, another account's, larger than sizeLimit, not UTF-8 or not the shape
// below, a setting or entry this program does not write) says why, and the caller lets nothing go
// meanwhile. Plain functions over system calls; any thread.
//
//   {"changes": [{"adds": false, "entry": "/home/al/.cargo/registry", "name": "Stop protecting
//   ~/.cargo/registry", "setting": "plenwick.protectedPaths"}, …]}
//
// with "value" for a setting set to a value (a cadence, a language) and "undoes" for a change
// that writes back what a dropped change replaced.

#include "Operations/SettingsChanges.h"
#include "Platform/LockedFile.h"

#include <QList>
#include <QString>
#include <optional>

namespace plenwick {

class NotSavedRecord {
public:
    static inline const QString fileName = QStringLiteral("changes-not-saved.json");
    // Far beyond any record: a change takes a few hundred bytes.
    static constexpr qint64 sizeLimit = 1024 * 1024;

    // The record at `path`; an empty path keeps nothing (settings in memory last no longer).
    explicit NotSavedRecord(QString path) : m_path(std::move(path)) {}
    // The record beside the settings file `settingsFile`; none for settings without a file.
    static NotSavedRecord beside(const QString& settingsFile);

    const QString& path() const { return m_path; }
    bool keeps() const { return !m_path.isEmpty(); }

    // What a reading found: the changes in order, or why the record cannot be read (a reason for
    // the sentence that names the file).
    struct Reading {
        QList<SettingsChanges::Asked> changes;
        std::optional<QString> problem;
        // Of a record that cannot be read: one a rewrite that failed could only empty (it holds
        // none of the user's changes), one of another account, or any other.
        enum class Kind { other, empty, ofAnother };
        Kind kind = Kind::other;
    };
    Reading read() const;
    // Writes `changes` in place of the record, or takes the record away when there are none, as
    // lasting as a rewrite: the folder is flushed after either, and a flush that fails is a write
    // that failed (a crash could bring back what stood before). False, with errno, when that
    // could not be done. With `room`,
    // the new record goes through the room kept there where it fits, and room for the next one
    // is kept there afterwards, as far as the volume has it: a volume that fills between two
    // rewrites still takes the next.
    bool write(const QList<SettingsChanges::Asked>& changes, std::optional<LockedFile::Prepared>* room = nullptr) const;
    // After a rewrite failed: takes the record away, so that the next start finds no earlier
    // word of the user's (which needs no room); where it cannot be taken away, empties it (an
    // empty record cannot be read, and stops every removal until the user drops it). Says what
    // the next start finds: the record as it was where neither could be done, or where its going
    // may not outlast a crash (its folder could not be flushed), or where it cannot even be looked
    // at (EIO).
    SettingsChanges::RecordLeft takeAway() const;
    // The room kept for the next rewrite: twice the record, at least this much.
    static constexpr qint64 roomAtLeast = 64 * 1024;
    // Renames a record that cannot be read to "<name>.unreadable-<UTC time>" beside it, kept for
    // whoever wants to look at it, and flushes its folder. False, with errno, when that could not
    // be done.
    bool setAside() const;

private:
    QString m_path;
};

} // namespace plenwick
