#pragma once
// The duplicate finder: which files in a folder the user picked inside the home folder are
// byte-for-byte identical, and the move of extra copies of developer export archives to the
// Trash. The comparison refuses a folder outside the home folder, on another volume, reached
// through a link or lying in an excluded folder or a project; it walks without following links,
// passes over hidden entries, excluded and project folders, source files, hard-linked, empty and
// recently modified files, and compares the rest by size, by whether another process has them
// open, and by SHA-256. It never changes anything. The move to the Trash checks every candidate
// and the copy that stays again, just before each move, holds both as they were read until the
// move is done, and records each in a Receipt.
//
// A small value holding the layers it works through (the Trash, the open-file test, the clock),
// which tests replace; it keeps nothing between calls. `scan` and `trash` block until they are
// done: the duplicates screen calls them from a worker thread, never the GUI thread, and only
// the cancellation test stops them. Several calls may run at once on different threads.

#include "Support/PathIdentity.h"
#include "Cleaning/Receipt.h"
#include "Cleaning/SafetyGuard.h"
#include "Discovery/DuplicateReport.h"
#include "Discovery/OpenFileProbe.h"
#include "Platform/Trash.h"
#include "Support/CalendarClock.h"
#include "Support/CancellationFlag.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

class FolderNotices;

class DuplicateScanner {
public:
    // Moves the entry at `path` (below `home`) to the Trash, provided it still is `identity`, and
    // asks `keep` as soon as it is there: answered false, the entry goes back where it was
    // (Trash::moveToTrashIf). Throws when it cannot move it (RemovalError from the Trash, or
    // anything else a replacement throws).
    using MoveToTrash = std::function<Trash::Move(const QString& home, const QString& path,
                                                  const PathIdentity& identity, const std::function<bool()>& keep)>;

    // A file modified this many seconds ago or less is still being written: never compared.
    static constexpr qint64 settleSeconds = 600;
    // At most this many paths are examined by one comparison.
    static constexpr qint64 defaultPathLimit = 100000;
    static constexpr quint64 defaultEarlyDigestAtLeast = quint64(64) << 20;

    // The freedesktop Trash of the running user, the open-file test of this system and the
    // system clock.
    DuplicateScanner();

    MoveToTrash moveToTrash;
    std::shared_ptr<const OpenFileProbe> openFiles;
    // What tells a file still being written (see settleSeconds) and dates the receipts.
    CalendarClock clock;
    qint64 pathLimit = defaultPathLimit;
    // Files of at least this many bytes that share their size with another are read while the
    // walk goes on (their digest takes longer than the walk); 0 waits for the walk. Only with an
    // open-file test that does not count this process's own reads.
    quint64 earlyDigestAtLeast = defaultEarlyDigestAtLeast;
    // Where "user-dirs.dirs" is read: empty for "$XDG_CONFIG_HOME" (when absolute), else
    // ".config" in the guard's home folder.
    QString configHome;
    // The move asks the open-file test about at most this many candidates (with the copies they
    // keep) in one look at the processes.
    qsizetype moveBatch = 256;
    // What tells how long ago the move's last look at the processes was: empty for the steady
    // clock.
    std::function<std::chrono::steady_clock::time_point()> steadyClock;
    // What tells the move of changes to the folders above its copies (FolderMarkers): empty for
    // the system's own.
    std::shared_ptr<const FolderNotices> folderNotices;

    // Compares the files below `root` (any form: "~" stands for `home`; standardised first).
    // `home` is the home folder as the system reports it, without a trailing "/". Never fails:
    // a refused root gives a report whose `skipped` is the root alone.
    DuplicateReport scan(const QString& root, const QString& home, const CancellationTest& isCancelled) const;

    // Why each copy of `report` that trash() would always refuse, whatever the moment, must stay:
    // one localised sentence by path (not an export, another volume, a folder copies are never
    // taken from, a protected path, reached through a link, inside a project or an excluded
    // folder). Copies that may go have no entry. Reads the file system; any thread.
    QHash<QString, QString> copiesThatStay(const DuplicateReport& report, const SafetyGuard& safety) const;
    // Moves the selected copies of the report's groups that are developer export archives to the
    // Trash, each only while a verified identical copy stays behind, and records one entry per
    // examined candidate (trashed, refused or failed), in report and path order; entries stop
    // where `isCancelled` first answers true. Reads only the guard's home and asks its protected-path
    // test, the one every removal passes. Both copies are read under a lease held until the move
    // is done (CandidateReader::holdStill): a program that writes into either meanwhile waits for
    // the move, and one that has asked to since they were read refuses it; a copy that takes no
    // lease (another account's, on a file system without leases) is not moved. The lease keeps
    // nobody from renaming over, deleting or replacing the copy that stays: right after the
    // candidate went into the Trash its path must still name that very copy, with a link left,
    // or the candidate goes back where it was and is refused (one that cannot go back, as
    // something took its name meanwhile, stays in the Trash and its entry says so).
    //
    // Every check is made at each candidate's turn, in this order, as fresh as when candidates
    // were handled one by one: its path rules (each folder above it asked again whether it is a
    // project, a long one by a watch on its names, or where the system gives none by its markers'
    // names and its stamps, rather than a listing each time: FolderMarkers); the open-file
    // test of the copy that stays and of the candidate, from one look at the processes made for
    // it and the candidates after it, which serves only while it is as recent as the two looks
    // of one candidate used to be (a later candidate waits for the next look); then both copies
    // held and read, the identities, the move. So what a candidate costs grows with neither the
    // report nor the entries of the folders above it; but for one case, where the system gives
    // neither a watch nor a mark: a long folder holding the copies themselves, which every move
    // out of it changes, is listed again at each.
    Receipt trash(const DuplicateReport& report, const QSet<QString>& selection, const SafetyGuard& safety,
                  const CancellationTest& isCancelled) const;

    // A folder whose own listing holds ".git" or a project kind's marker, or that cannot be
    // listed.
    static bool isProject(const QString& path);
    // Whether a folder from `path`'s parent up to `home` (both included, as far as they lie
    // inside or are the home folder) is excluded by name or is a project.
    static bool hasExcludedAncestor(const QString& path, const QString& home);
    // True when no other process has the file open (the system's open-file test); any doubt is
    // false.
    static bool isClosed(const QString& path, const CancellationTest& isCancelled);
    // The SHA-256 of the file's content as 64 lower-case hex digits, read under a shared lock;
    // none when the file is not the recorded one any more (identity, size, links), is locked
    // exclusively, cannot be read, changed while it was read, or the read was cancelled.
    static std::optional<QString> hash(const DuplicateFile& file, const CancellationTest& isCancelled);

    // Lower-case extensions of source files, which are never compared (47).
    static const QSet<QString>& sourceExtensions();
    // Folder names never entered: caches, tool and credential folders, and every generated
    // folder name project discovery knows.
    static const QSet<QString>& excluded();

    // The first component below `home` of each folder "user-dirs.dirs" in `configHome` names
    // for the desktop, documents, downloads, music, pictures and videos, in file order; a
    // folder outside the home folder or the home folder itself adds nothing.
    static QStringList userFolderNames(const QString& configHome, const QString& home);
};

} // namespace plenwick
