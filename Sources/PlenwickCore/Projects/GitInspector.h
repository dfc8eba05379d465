#pragma once
// Reads a project folder's local Git evidence (remotes, branch and upstream, changes, untracked
// entries, stashes, local branches, commits on no remote, linked worktrees) and which of its
// generated folders Git ignores. It only lists and counts, and runs nothing a repository names:
// every reading switches off the repository's fsmonitor hook and every content filter that the
// configuration of the repository, of its submodules or of the user defines (a change that only
// an unrun filter would show leans the evidence to more risk, never less), runs without inherited
// GIT_* variables, and never lets git look for a repository above the folder it reads. Git's
// output is read as a stream and only what the evidence needs is kept (counts, and at most a few
// hundred names), so memory stays small whatever git prints. Once a reading of the project's own
// checkout runs into the time limit, its other readings are skipped: the inspection is incomplete
// either way. A linked worktree that stalls skips only the other worktrees' readings, and the
// ignore check always runs its own commands with its own limit.
// A project's readings share one reading of its configuration, and a scan's measurement of a
// project (inspectProject) lists the index once for both the submodules and the generated folders.
// Holds no state between calls: one instance serves any number of threads at once.

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Projects/GitState.h"
#include "Projects/Worktree.h"
#include "Support/CancellationFlag.h"
#include "Tools/ProcessRunner.h"

namespace plenwick {

class GitInspector {
public:
    // Receives one line of git's output, without its end, as the bytes git wrote.
    using LineSink = std::function<void(QByteArrayView line)>;
    // Runs git with the given arguments in a folder and hands every line of its standard output
    // to the sink (lines end at NUL when the arguments ask for "-z", else at a line feed); true
    // on exit status 0, false on any other status or failure (not found, time limit,
    // cancellation), after which what the sink received must not be trusted.
    using Run = std::function<bool(const QString& directory, const QStringList& arguments, const LineSink& onLine)>;

    // The linked worktrees of a main worktree, or the main worktree's path of a linked one.
    struct WorktreeListing {
        QList<Worktree> linked;
        std::optional<QString> mainPath;
        // False when the listing reading failed.
        bool listed = true;
        bool operator==(const WorktreeListing&) const = default;
    };

    // Seconds each git command may take.
    static constexpr double timeLimit = 10.0;
    // Most names kept of one listing (remotes and their addresses, local branches, linked
    // worktrees); a listing longer than that is cut there.
    static constexpr qsizetype listedNamesLimit = 256;
    // Most content filters one repository may define and still be read: each is switched off
    // by name for every reading.
    static constexpr qsizetype filterDriversLimit = 64;
    // How deep submodules inside submodules are still read.
    static constexpr int submoduleDepthLimit = 4;

    ProcessRunner runner;
    // The time limit of each git command, in seconds (tests shorten it).
    double timeLimitSeconds = timeLimit;

    // The Git evidence of `path`; GitState::notARepository() without running git when the folder
    // holds no ".git". Never fails: a failed reading shows as empty values and, for the first
    // five readings, as an incomplete inspection. Blocks; any thread.
    GitState inspect(const QString& path, const CancellationTest& isCancelled = neverCancelled()) const;

    // The paths among `candidates` (as passed) that git ignores and under which it tracks no
    // file, and that lie in no nested repository of their own (the folder itself or one between
    // it and the project holds no ".git"); the empty set on any doubt. Blocks; any thread.
    QSet<QString> ignoredPaths(const QStringList& candidates, const QString& projectPath,
                               const CancellationTest& isCancelled = neverCancelled()) const;

    // A project's evidence as a scan measures it: the inspection of `path` and, when it is a
    // repository inspected completely, ignoredPaths of `candidates`; the same answers as those
    // two calls, with fewer git runs (one reading of the configuration, one listing of the index).
    struct ProjectEvidence {
        GitState state;
        QSet<QString> ignored;
    };
    ProjectEvidence inspectProject(const QString& path, const QStringList& candidates,
                                   const CancellationTest& isCancelled = neverCancelled()) const;

    // The run function every reading of one inspection uses.
    Run runFunction(const CancellationTest& isCancelled) const;

    // What a status reading counts, line by line, from porcelain v2 output.
    struct StatusTally {
        std::optional<QString> branch;
        std::optional<QString> upstream;
        qint64 unpushedCommits = 0;
        qint64 modifiedFiles = 0;
        qint64 untrackedFiles = 0;
        void add(QByteArrayView line);
    };

    // The status of the checkout at `directory` (porcelain v2 with `arguments` added), with each
    // populated submodule below it read the same way, since git is not let into them itself (their
    // own filters would run): a submodule holding changes or untracked entries counts as one changed
    // entry. None when any reading fails. `indexEntry`, when given, also sees every line of the
    // index listing of `directory` itself ("<mode> <object> <stage>\t<path>").
    static std::optional<StatusTally> status(const QString& directory, const QStringList& arguments, const Run& run,
                                             int depth = 0, const LineSink& indexEntry = {});

    // The porcelain v2 status text as a repository state with the given remotes and stash flag.
    static GitState parse(const QString& status, const QStringList& remotes, bool hasStashes);
    // Remote names, respectively URLs, of the "remote -v" lines, each once, first seen first.
    static QStringList remoteNames(const QStringList& lines);
    static QStringList remoteURLs(const QStringList& lines);
    // Remote name → its push URL, from the "(push)" lines (first line of a name wins).
    static QHash<QString, QString> remotePushURLs(const QStringList& lines);

    // Linked worktrees of `path` (run strictly one reading after another).
    static WorktreeListing worktrees(const QString& path, const Run& run);
    // The entries of "worktree list --porcelain", in listed order, with no evidence read yet;
    // `separator` ends each field (a NUL for the listing "-z" asks for).
    static QList<Worktree> parseWorktrees(const QString& text, QChar separator = u'\n');
    // One listed worktree with its status and commit evidence filled in.
    static Worktree inspectWorktree(const Worktree& worktree, const Run& run);

    // A whole decimal number with an optional sign, after trimming white space; 0 otherwise.
    static qint64 parseCount(const QString& text);
};

} // namespace plenwick
