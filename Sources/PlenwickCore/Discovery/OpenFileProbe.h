#pragma once
// Whether any other process has a file open: the duplicate finder compares and moves only files
// nobody is using. Two ways to ask, which give the same answers for files this user's processes
// hold: the process table under /proc (every readable process's open descriptors, memory maps and
// executable, matched by device and inode; one look answers a whole batch), and lsof, run per
// path as "lsof -w -t -- PATH" where there is no /proc. A process this user may not look into is
// passed over by both, as lsof passes it over. The process table leaves out the process that
// asks (its own reads are not another program using the file); lsof names it like any other, so
// a caller does not ask about a file it is reading itself.
//
// Any doubt is "open": a path that cannot be examined, a look or a tool run that fails, times
// out or is cancelled. Stateless; any thread, never the GUI thread (a look blocks).

#include "Support/PathIdentity.h"
#include "Support/CancellationFlag.h"
#include "Tools/ProcessRunner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace plenwick {

class OpenFileProbe {
public:
    virtual ~OpenFileProbe() = default;

    // For each of `paths`, in order: true when no other process has it open.
    virtual QList<bool> closed(const QStringList& paths, const CancellationTest& isCancelled) const = 0;

    // A file known by its path and the identity it had when it was found.
    struct KnownFile {
        QString path;
        PathIdentity identity;
    };
    // closed() for files whose identity is known: the process table asks about that identity
    // rather than reading each path's status again (a file replaced since is asked about as it
    // was; whoever reads it next must check its identity anyway). lsof asks about the paths.
    virtual QList<bool> closedFiles(const QList<KnownFile>& files, const CancellationTest& isCancelled) const;

    // Whether a file this very process is reading counts as open (lsof names the process that
    // asks like any other; the process table leaves it out). Reading some files while others
    // are asked about needs false.
    virtual bool countsOwnReads() const { return true; }

    // Whether asking about many files costs about what asking about one does, so that a caller
    // may ask about files ahead of their turn: the process table reads every process either
    // way; lsof asks about each path on its own as soon as one of a batch is open.
    virtual bool looksAtOnce() const { return true; }

    bool isClosed(const QString& path, const CancellationTest& isCancelled) const
    {
        return closed({path}, isCancelled).value(0, false);
    }

    // Seconds one lsof run may take before it is stopped (and its paths count as open).
    static constexpr double lsofTimeLimit = 10;

    // lsof found on `runner`'s search path, each run stopped after `timeLimit` seconds. A path is
    // closed exactly when its run exits with status 1 and prints nothing on either stream.
    // Several paths are first asked in one run; when that run does not answer "all closed" this
    // way, each is asked on its own.
    static std::shared_ptr<const OpenFileProbe> lsof(ProcessRunner runner = ProcessRunner(),
                                                     double timeLimit = lsofTimeLimit);
    // The process table mounted at `procRoot`.
    static std::shared_ptr<const OpenFileProbe> processTable(const QString& procRoot = QStringLiteral("/proc"));
    // The process table where /proc is mounted, else lsof.
    static std::shared_ptr<const OpenFileProbe> standard();
};

} // namespace plenwick
