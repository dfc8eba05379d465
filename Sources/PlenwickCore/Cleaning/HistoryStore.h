#pragma once
// The clean-up history: every receipt of a clean-up that removed or attempted something, newest
// first, in "Library/Application Support/Plenwick/history.json" under the home folder. Its
// writers (the user's clean-up, the scheduled automatic clean, the duplicates trash) load it
// with its rules checked first and remove nothing when it cannot be read; then they append the
// run's receipt. The history screen reads it.
//
// A small value naming the file; made where it is needed, on any thread (its calls block on the
// disk). A file that cannot be read, cannot be decoded or breaks a rule is never overwritten or
// repaired. Each append holds an exclusive lock on ".history.json.lock" beside the file around
// its read-check-write, so two instances of the program (or two threads) never lose a receipt,
// and replaces the file through a temporary file, so a reader never sees half of one.

#include "Cleaning/Receipt.h"

#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace plenwick {

class HistoryStore {
public:
    // The file was read and decoded but breaks one of the history's rules. Carries no detail.
    class ReadError : public std::exception {
    public:
        enum class Kind { invalidHistory };
        Kind kind() const { return Kind::invalidHistory; }
        const char* what() const noexcept override { return "The history breaks its rules."; }
    };

    // "history.json" in `directory`, or in defaultDirectory() when none is given. Touches nothing.
    explicit HistoryStore(const std::optional<QString>& directory = std::nullopt);

    // The history file's path.
    QString url;

    // "Library/Application Support/Plenwick" under the running user's home folder.
    static QString defaultDirectory();

    // The whole history, newest first, after every rule was checked. No file: an empty list
    // (nothing is created). Throws std::system_error when the file or a folder on its way cannot
    // be read or is no plain file (a folder, a pipe, a device: never read from), DecodingError
    // when it is not a history file, ReadError when it breaks a rule.
    QList<Receipt> loadChecked() const;
    // loadChecked() with any failure read as an empty history.
    QList<Receipt> load() const;

    // Stores `receipt` first in the file; true when it was stored. False, with the file exactly as
    // it was, for a dry run, a history that cannot be loaded, a receipt id already stored, a
    // receipt that breaks a rule itself or with the stored ones (two entries of one item, an
    // empty item id, bytes on a refused or failed entry, a byte total past 2^64 - 1), a folder
    // that cannot be made or locked, or a write that fails (a full disk among others).
    bool append(const Receipt& receipt) const;

    // Whether a receipt freeing up to `bytes` could be appended now: the history loads with its
    // rules, its byte total leaves room for `bytes`, its folder can be made and locked, and a
    // new file can be written there. Asked before an unattended clean-up, which must not remove
    // what it could not record. Makes the folder, as an append would; writes nothing else.
    bool canRecord(quint64 bytes) const;
};

} // namespace plenwick
