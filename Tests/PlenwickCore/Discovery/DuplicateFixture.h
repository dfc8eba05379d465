#pragma once
// A temporary home folder and a duplicate finder that looks only there: its clock stands an hour
// after the files were written (so they have settled), its open-file test reads this machine's
// process table, its user folders come from the temporary home, and its Trash is a recorder
// (which asks its question, as the Trash does, and records only what it would keep there).

#include "Discovery/DuplicateScanner.h"
#include "Discovery/FolderMarkers.h"
#include "Support/TestKit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace plenwick::testkit {

class DuplicateFixture {
public:
    DuplicateFixture();

    TempHome home;
    QDateTime clock; // whole seconds
    DuplicateScanner scanner;
    // Paths handed to the scanner's moveToTrash, in order.
    QStringList moved;

    // Writes `contents` at `relative` (parents made) and returns its absolute path.
    QString write(const QString& relative, const QByteArray& contents) const { return home.write(relative, contents); }
    // Compares `root` (as given) against the home folder.
    DuplicateReport scan(const QString& root, const CancellationTest& isCancelled = neverCancelled()) const;
    // `relative` under the home folder.
    QString abs(const QString& relative) const { return home.abs(relative); }
    // The record of the file at `path` as a comparison makes it.
    static DuplicateFile record(const QString& path);
    // A group of the files at `paths` (their content's digest, read now).
    static DuplicateGroup group(const QStringList& paths);
};

// The paths of a group's files.
QStringList pathsOf(const DuplicateGroup& group);

// The system's notices of changes to folders and its clocks, with its inotify instances or its
// watches refused as where they are used up, fanotify refused unless `marks`, the real-time clock
// moved by `ahead` (set back by a negative one), and a step taken before each watch or mark.
class StagedNotices final : public FolderNotices {
public:
    enum class Refuse { nothing, instance, watch };
    static constexpr qint64 second = 1'000'000'000;
    explicit StagedNotices(Refuse refuse, bool marks = false) : refuse(refuse), marks(marks) {}

    int inotifyInit(int flags) const override;
    int inotifyAddWatch(int notices, const char* path, quint32 mask) const override;
    int fanotifyInit(unsigned flags, unsigned eventFlags) const override;
    int fanotifyMark(int notices, unsigned flags, quint64 mask, int folder) const override;
    qint64 realTime() const override { return FolderNotices::realTime() + ahead; }

    Refuse refuse;
    bool marks;
    qint64 ahead = 0;
    std::function<void()> beforeWatch;
    mutable int opened = 0;
    mutable int watches = 0;
    mutable int marked = 0;
};

// Counts the listings of one folder from the moment it is made, as the system notices them (each
// reading of its entries, by this process or any other): what a test of the work that grows with
// a folder's entries counts, rather than timing it.
class FolderReads {
public:
    explicit FolderReads(const QString& folder);
    ~FolderReads();
    FolderReads(const FolderReads&) = delete;
    FolderReads& operator=(const FolderReads&) = delete;

    // Listings so far; -1 when the folder could not be watched or notices were lost.
    int count();

private:
    int m_notices = -1;
    int m_count = 0;
    bool m_lost = false;
};

} // namespace plenwick::testkit
