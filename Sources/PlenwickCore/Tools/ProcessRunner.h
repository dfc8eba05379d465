#pragma once
// The one way the engine starts an external developer tool (git, docker, brew, lsof, …).
// It finds the tool on a fixed search path, starts it under a supervisor of ours (a small
// program started with posix_spawn, see ToolSupervisor; never a fork of this program) in a
// process group of its own with a controlled environment and standard input from the null device, sends
// both outputs to files in a private temporary folder, polls until the tool exits, and on a time
// limit, a cancellation, a waiting prompt or runaway output stops the tool with everything it
// started (even what left its group or session) before the run returns. The exit status is never
// interpreted: a non-zero status is an ordinary result.
// A runner holds its configuration (search path, output cap, temporary folder) and the
// supervisor its copies share: one supervisor process, started at their first run and gone with
// the last copy, starts every tool they run. Modules and the Git inspector keep one as a field.
// `run` blocks the calling thread for as long as the tool lives, so call it from a worker thread,
// never from the GUI thread. Runs on different threads, through one runner or its copies, are
// independent.

#include "Support/CancellationFlag.h"
#include "Tools/ProcessError.h"
#include "Tools/ProcessResult.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

class HomeLocations;
class ToolSupervisor;

class ProcessRunner {
public:
    // Largest output read back per stream; a tool that writes more is stopped.
    static constexpr qint64 defaultOutputCap = qint64(64) << 20;

    // The fixed search path: Homebrew, system folders, the user's own bin folders, Docker.
    ProcessRunner();
    // Tests give their own search path (and a small output cap, and a temporary folder they
    // can inspect, and another supervisor program). An empty `temporaryFolder` means the
    // system's temporary folder; an empty `supervisor` the one installed with this program
    // (ToolSupervisor::installedSupervisor). Each construction has a supervisor of its own,
    // which its copies share.
    explicit ProcessRunner(QStringList searchPath, qint64 outputCap = defaultOutputCap, QString temporaryFolder = {},
                           QString supervisor = {});

    // The ten folders tools are looked up in, in order; built once (thread-safe) from the
    // running user's home folder.
    static const QStringList& developerPaths();

    // Variables a removal command must not inherit: they would point the tool at another
    // cache or daemon than the one that was measured and approved.
    static const QStringList& removalCommandVariables();
    // The same, plus every base-folder variable `locations` did not follow: the tool then works
    // in the default place, which is where the scan measured.
    static QStringList removalCommandVariables(const HomeLocations& locations);
    // Variables git must not inherit ("GIT_*": another repository, work tree, config, …).
    static const QStringList& gitVariables();

    // An absolute `name` that is an executable file is returned unchanged; otherwise the first
    // folder of the search path holding an executable file `name`. Only a program the user can
    // trust counts (see TrustedPath: it and every folder on its way belong to root or the user
    // and nobody else may write to them); one that fails is passed over for the next folder.
    // Nothing when none is found, and for a relative name with a ".." part (it would climb out
    // of the search folders) or any name holding a NUL.
    static std::optional<QString> locate(const QString& name);
    static std::optional<QString> locate(const QString& name, const QStringList& searchPath);

    // What a lookup found: the program, or else the first folder that held one the user cannot
    // trust.
    struct Lookup {
        std::optional<QString> path;
        std::optional<QString> refusedFolder;
    };
    static Lookup find(const QString& name, const QStringList& searchPath);
    // Why `name` cannot run from `searchPath`, in the words a run that tried would fail with
    // (not found, or found only where another account can change it); nothing when it can.
    static std::optional<QString> unavailableReason(const QString& name, const QStringList& searchPath);

    const QStringList& searchPath() const { return m_searchPath; }

    // The sentence that names the missing tool supervisor when this runner cannot start any tool
    // (its supervisor program is missing, or the user cannot trust it); nothing when it can.
    std::optional<QString> cannotRunTools() const;

    // Runs `executable` (a bare name or an absolute path) with `arguments` (no shell) and
    // returns its status and outputs. `timeout` is in seconds. `isCancelled` is asked before the
    // launch and every 0.02 seconds from this thread. When a line of the error output contains
    // one of `waitingPhrases`, the tool is stopped and the run fails with that line.
    // `dropVariables` names variables the tool must not inherit: an entry ending in "*" drops
    // every variable that begins with the rest (see removalCommandVariables, gitVariables).
    // `setVariables` holds "NAME=value" entries the tool gets in place of any inherited value
    // (applied after the drops; PATH and the fixed Homebrew switches cannot be changed).
    // The tool gets as PATH the search folders it may trust, in order.
    // Throws ProcessError (notFound, or untrusted when the tool was found only where another
    // account can change it; notStarted when no supervisor took the run within its time limit,
    // processLimit when this program's control group allows no more processes: nothing ran
    // then; endNotSeen when the time limit came while the tool's keeper, stopped from outside,
    // could not see whether the tool had finished), or std::system_error when the platform
    // refuses a step, when an argument or variable holds a NUL (the tool would see it cut
    // short), or when the tool's exit status cannot be collected; in ToolSupervisor::category() when the supervisor
    // program is missing or cannot be started (the tool is never started any other way).
    ProcessResult run(const QString& executable, const QStringList& arguments, double timeout,
                      const CancellationTest& isCancelled = neverCancelled(), const QStringList& waitingPhrases = {},
                      const QStringList& dropVariables = {}, const QStringList& setVariables = {}) const;

    // Receives a tool's standard output in pieces, in order, as the bytes it wrote.
    using OutputSink = std::function<void(QByteArrayView piece)>;
    // The largest piece `stream` hands over at once.
    static constexpr qsizetype outputPiece = 64 * 1024;

    // Runs like `run`, but hands the standard output to `onOutput` piece by piece once the tool
    // has exited, holding one piece at a time however much the tool printed (up to the output
    // cap); the error output is not read. Returns the exit status as `run` reports it. Throws
    // what `run` throws, and whatever `onOutput` throws.
    qint32 stream(const QString& executable, const QStringList& arguments, double timeout, const OutputSink& onOutput,
                  const CancellationTest& isCancelled = neverCancelled(), const QStringList& dropVariables = {},
                  const QStringList& setVariables = {}) const;

private:
    // What a finished run leaves to be read.
    struct Outputs {
        QString outPath;
        QString errPath;
        int outFd = -1; // the write handles, which name the very files the tool wrote
        int errFd = -1;
        int waitStatus = 0;
        // Where the tool failed while its control group had no room for its processes.
        std::optional<ControlGroupLimit::Reached> roomRanOut;
    };
    // Starts the tool, waits for its end (or stops it), then lets `collect` read its outputs
    // while the run's folder still exists.
    void execute(const QString& executable, const QStringList& arguments, double timeout,
                 const CancellationTest& isCancelled, const QStringList& waitingPhrases,
                 const QStringList& dropVariables, const QStringList& setVariables,
                 const std::function<void(const Outputs&)>& collect) const;

    QStringList m_searchPath;
    qint64 m_outputCap;
    QString m_temporaryFolder;
    std::shared_ptr<ToolSupervisor> m_tools;
};

} // namespace plenwick
