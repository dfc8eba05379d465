#pragma once
// The clean-up history: every receipt of a clean-up that removed or attempted something, newest
// first, in "$XDG_DATA_HOME/Plenwick/history.json" ("~/.local/share/Plenwick" by default), where
// Linux keeps a program's own data. Its writers (the user's clean-up, the scheduled automatic
// clean, the duplicates trash) load it with its rules checked first and remove nothing when it
// cannot be read; then they append the run's receipt. The history screen reads it.
//
// A small value naming the file; made where it is needed, on any thread (its calls block on the
// disk). A file that cannot be read, cannot be decoded, breaks a rule or is larger than
// sizeLimit is never overwritten or repaired. Each append holds an exclusive lock on
// ".history.json.lock" beside the file around its read-check-write, so two instances of the
// program (or two threads) never lose a receipt, and replaces the file through a temporary
// file, so a reader never sees half of one. The lock is waited for at most
// LockedFile::writerWait(sizeLimit), longer for a larger history: a history someone else keeps
// locked longer counts as one that cannot take a receipt now, and one larger than sizeLimit is
// refused before any wait. A
// clean-up takes the lock before its first removal and keeps it to its append (hold(),
// reserve()), so that its receipt waits on nobody, a quit included.
//
// Earlier builds kept the file in "Library/Application Support/Plenwick" under the home folder.
// A store of a home folder moves such a file to the new place once, under the history's lock,
// the first time it is used while nothing is at the new place: renamed where both are on one
// volume, else copied whole and then removed. Until the move has succeeded the history counts
// as unreadable (nothing is removed on its account), and when only the removal of the earlier
// file fails, both stay and the new one is used. The folders it leaves empty go, as far as the
// program made them; a home folder never gains a "Library" of the program's.
//
// A history another account owns (neither the user nor root, FileOwner), at either place, is not
// the user's record: its receipts are not read as the user's (nor their ways back, nor the
// removals that explain a project's dates), nothing is appended to it and it is never moved. It
// counts as a history that cannot be read (OwnerError, Refusal::ownedByAnother) and stays as it
// is. The owner is judged on the file as opened for reading.

#include "Cleaning/Receipt.h"
#include "Model/CleanupItem.h"
#include "Platform/LockedFile.h"

#include <QList>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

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

    // The history, or the one at the earlier place still to be moved, belongs to another
    // account (a std::system_error of EPERM): `path` is that file's.
    class OwnerError : public std::system_error {
    public:
        explicit OwnerError(QString path);
        const QString& path() const { return m_path; }
        // What the user is told of such a history, naming it as `shown` (a path as the user reads
        // it): it is not read as the user's, and nothing is removed until it is theirs or gone.
        static QString sentence(const QString& shown);

    private:
        QString m_path;
    };

    // The largest history read: a file of 100,000 receipts of five entries each takes 297 MB
    // (plenwick-history-bench), so this leaves room for some 360,000 of them, and a larger file
    // (one that grew by accident, a sparse file) is refused by its size before anything of it
    // is read.
    static constexpr qint64 sizeLimit = qint64(1) << 30;
    // The longest note line, Trash location or failure line an unattended clean-up's receipt
    // keeps, in characters (fitted() cuts longer ones): what receiptBound() counts on. A path
    // is never longer (4096 bytes at most), so no Trash location is ever cut.
    static constexpr qsizetype textLimit = 4096;

    // "history.json" in `directory`, or in defaultDirectory() of the running user, with the move
    // from the earlier place, when none is given. Touches nothing.
    explicit HistoryStore(const std::optional<QString>& directory = std::nullopt);
    // The history of the user whose home folder is `home`: in defaultDirectory(home), with the
    // move from the earlier place under `home`.
    static HistoryStore ofHome(const QString& home);

    // The history file's path.
    QString url;
    // Where earlier builds kept it, moved to `url` on first use; none for a store of a folder.
    std::optional<QString> earlierUrl;

    // "$XDG_DATA_HOME/Plenwick" when the variable is an absolute path and `home` is the running
    // user's (empty: the running user's); otherwise "<home>/.local/share/Plenwick".
    static QString defaultDirectory(const QString& home = QString());
    // "Library/Application Support/Plenwick" under `home`: the earlier builds' place.
    static QString earlierDirectory(const QString& home);

    // The whole history, newest first, after every rule was checked. No file: an empty list
    // (nothing is created). Throws std::system_error when the file or a folder on its way cannot
    // be read, is no plain file (a folder, a pipe, a device: never read from) or is larger than
    // sizeLimit (EFBIG), or when a history at the earlier place could not be moved (OwnerError,
    // one of them, when that history or the one at the earlier place belongs to another
    // account); DecodingError when it is not a history file, ReadError when it breaks a rule.
    QList<Receipt> loadChecked() const;
    // loadChecked() with any failure read as an empty history.
    QList<Receipt> load() const;

    // What a hold read of the history under its lock: the receipts with their rules checked,
    // and the file as it stood when they were read. Opaque outside the store.
    struct HeldRead;

    // The history held for the receipt of a clean-up yet to run (hold(), reserve()): its lock,
    // taken before anything is removed and kept until the append through it, the history as it
    // was read then, and, for reserve(), the new history's file, made and given its blocks
    // beforehand. Move-only; dropping it lets the lock go and gives the room back.
    class Reservation {
    public:
        // Holds nothing and keeps no room: an append through it takes the lock itself (for
        // stand-ins of a store).
        Reservation() = default;
        Reservation(Reservation&&) noexcept = default;
        ~Reservation();
        // Bytes kept for the new history; 0 for a hold.
        qint64 room() const { return m_file ? m_file->room() : 0; }
        // The history, newest first, as it was read with its rules when it was held: what the
        // clean-up reads of it, so that a long history is read once. Empty for a reservation
        // that holds nothing.
        const QList<Receipt>& history() const;

    private:
        friend class HistoryStore;
        Reservation(QString url, LockedFile::Lock lock, std::optional<LockedFile::Prepared> file,
                    std::shared_ptr<HeldRead> read);
        QString m_url;
        // Declared before the file: a named one goes while the lock still guards it.
        std::optional<LockedFile::Lock> m_lock;
        std::optional<LockedFile::Prepared> m_file;
        // Handed to the append, which writes it anew with the receipt first unless the file
        // changed since (someone who ignores the lock): then it is read again.
        std::shared_ptr<HeldRead> m_read;
    };

    // Stores `receipt` first in the file; true when it was stored. False, with the file exactly as
    // it was, for a dry run, a history that cannot be loaded, a receipt id already stored, a
    // receipt that breaks a rule itself or with the stored ones (two entries of one item, an
    // empty item id, bytes on a refused or failed entry, a byte total past 2^64 - 1), a folder
    // that cannot be made or a lock someone else keeps, or a write that fails (a full disk among
    // others). With `reserved` (of this store) it takes no lock of its own but the one held for
    // it, which it then lets go, and writes the new file through the room kept for it.
    bool append(const Receipt& receipt, Reservation* reserved = nullptr) const;

    // Why hold() or reserve() kept nothing.
    enum class Refusal {
        unreadable, // the history cannot be read, locked or written, or its total has no room for the bytes
        noRoom,     // its volume has no room for the new history
        busy,       // someone else kept its lock for the whole wait
        // It, or the one at the earlier place, belongs to another account (fileOfAnother()).
        ownedByAnother,
    };
    // The file of this history that another account owns, once a read or a hold was refused so:
    // the one at the earlier place while it waits to be moved (nothing stands at the new place),
    // else the history itself. Only names it; the refusal was judged on the file opened.
    QString fileOfAnother() const;
    // Holds the history for the receipt of a clean-up the user watches: it loads with its rules
    // and its lock is taken, and kept until the append through the hold, which writes what was
    // read here rather than reading it again. Keeps no room: a user who frees space on a full
    // volume must be able to. None, with `*refusal` set, otherwise.
    std::optional<Reservation> hold(Refusal* refusal) const;
    // Keeps room for the receipt of a clean-up of `items` freeing up to `bytes`: the history
    // loads with its rules, its byte total leaves room for `bytes`, its folder can be made and
    // locked (the lock is then kept, as by hold()), and a new file with room for the history as
    // it stands plus receiptBound(items) is made there. Asked before an unattended clean-up,
    // which must not remove what it could not record. Makes the folder, as an append would;
    // writes nothing else. None, with `*refusal` set, otherwise.
    std::optional<Reservation> reserve(const QList<CleanupItem>& items, quint64 bytes, Refusal* refusal) const;

    // The most bytes the receipt of a clean-up of `items` adds to the file, once fitted().
    static qint64 receiptBound(const QList<CleanupItem>& items);
    // `receipt` with every note, failure line and Trash location cut to what receiptBound()
    // counts on: textLimit characters a line, a note of one line more than the entry has paths
    // (at least two), and no more failure lines or Trash locations than the entry has paths (at
    // least one). Only what nobody could read whole anyway is cut.
    static Receipt fitted(Receipt receipt);

private:
    // The move from earlierUrl, when one is due; throws std::system_error when it fails.
    void adoptEarlier() const;
    // adoptEarlier(), false with `*refusal` set when it failed.
    bool adoptedEarlier(Refusal* refusal) const;
};

} // namespace plenwick
