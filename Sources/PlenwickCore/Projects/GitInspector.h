#pragma once
// Reads a project folder's local Git evidence (remotes, branch and upstream, changes, untracked
// entries, stashes, local branches, commits on no remote, linked worktrees) and which of its
// generated folders Git ignores. It only lists and counts: every command runs read-only, with
// the repository's own fsmonitor hook switched off and without inherited GIT_* variables, so an
// untrusted repository cannot run commands or redirect git during a scan; git never looks for a
// repository above the folder it reads, so a project never borrows an enclosing one's evidence.
// Holds no state between calls: one instance serves any number of threads at once.

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Projects/GitState.h"
#include "Projects/Worktree.h"
#include "System/CancellationFlag.h"
#include "System/ProcessRunner.h"

namespace plenwick {

class GitInspector {
public:
    // Runs git with the given arguments in a folder; git's standard output on exit status 0,
    // none on any other status or failure (not found, time limit, cancellation).
    using Run = std::function<std::optional<QString>(const QString& directory, const QStringList& arguments)>;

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

    ProcessRunner runner;

    // The Git evidence of `path`; GitState::notARepository() without running git when the folder
    // holds no ".git". Never fails: a failed reading shows as empty values and, for the first
    // five readings, as an incomplete inspection. Blocks; any thread.
    GitState inspect(const QString& path, const CancellationTest& isCancelled = neverCancelled()) const;

    // The paths among `candidates` (as passed) that git ignores and under which it tracks no
    // file, and that lie in no nested repository of their own (the folder itself or one between
    // it and the project holds no ".git"); the empty set on any doubt. Blocks; any thread.
    QSet<QString> ignoredPaths(const QStringList& candidates, const QString& projectPath,
                               const CancellationTest& isCancelled = neverCancelled()) const;

    // The run function every reading of one inspection uses.
    Run runFunction(const CancellationTest& isCancelled) const;

    // The porcelain v2 status text as a repository state with the given remotes and stash flag.
    static GitState parse(const QString& status, const QStringList& remotes, bool hasStashes);
    // Remote names, respectively URLs, of the "remote -v" lines, each once, first seen first.
    static QStringList remoteNames(const QStringList& lines);
    static QStringList remoteURLs(const QStringList& lines);
    // Remote name → its push URL, from the "(push)" lines (first line of a name wins).
    static QHash<QString, QString> remotePushURLs(const QStringList& lines);

    // Linked worktrees of `path` (run strictly one reading after another).
    static WorktreeListing worktrees(const QString& path, const Run& run);
    // The entries of "worktree list --porcelain", in listed order, with no evidence read yet.
    static QList<Worktree> parseWorktrees(const QString& text);
    // One listed worktree with its status and commit evidence filled in.
    static Worktree inspectWorktree(const Worktree& worktree, const Run& run);

    // A whole decimal number with an optional sign, after trimming white space; 0 otherwise.
    static qint64 parseCount(const QString& text);
};

} // namespace plenwick
