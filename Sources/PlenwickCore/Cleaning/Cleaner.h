#pragma once
// Removes the findings a clean-up hands it, one at a time and in order, and returns the Receipt
// that records how each went: the guard is asked again for every finding, a project finding's
// project is measured again and must still offer it, every path is compared with the identity it
// had at scan time and checked by the guard once more right before it is deleted outright (a safe
// finding) or moved to the Trash (a review finding), and a command finding runs its tool's own
// removal command, whose output says what it freed or why it failed. Refusals and failures are
// entries of the receipt, never errors: nothing escapes a run.
//
// A value with no state of its own beyond the layers it works through (the command runner, the
// tree deleter, the Trash, the project detector), which tests replace. `clean` and `perform`
// block for as long as the removals take: call them from a worker thread, never the GUI thread.
// Several cleaners may run at once on different threads; one run handles one finding at a time.
//
// A run that is given a cancellation test stops soon after it answers true, also in the middle
// of a finding: a deletion between two entries (what went is recorded as a partial removal, with
// its bytes), a removal command by signalling its process group; nothing is left half-moved. A
// long deletion tells the progress callback what it freed so far as it goes.

#include "Cleaning/CleanProgress.h"
#include "Cleaning/Receipt.h"
#include "Cleaning/SafetyGuard.h"
#include "Model/CleanupItem.h"
#include "Platform/Trash.h"
#include "Cleaning/TreeDeleter.h"
#include "Projects/ProjectDetector.h"
#include "Sizing/DirectorySizer.h"
#include "Support/CalendarClock.h"
#include "Support/CancellationFlag.h"
#include "Tools/ProcessResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <concepts>
#include <type_traits>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

struct PinnedCommand;

class Cleaner {
public:
    // Runs one removal command: the program, its arguments, the phrases that, seen on its
    // standard error, mean it waits for something (it is then stopped), the run's cancellation
    // test (once it answers true the tool's process group is stopped and the run throws
    // ProcessError::cancelled) and the "NAME=value" variables that pin it to its place. Any exit
    // status is a result; ProcessError and std::system_error as ProcessRunner throws them. Called
    // from the cleaner's thread. A stand-in that has no use for the later arguments may take the
    // first three or four only.
    class CommandRunner {
    public:
        using Function =
            std::function<ProcessResult(const QString& executable, const QStringList& arguments,
                                        const QStringList& waitingPhrases, const CancellationTest& isCancelled,
                                        const QStringList& variables)>;
        CommandRunner() = default;
        template <typename F>
        requires(
            !std::same_as<
                std::remove_cvref_t<F>,
                CommandRunner> && std::invocable<F&, const QString&, const QStringList&, const QStringList&, const CancellationTest&, const QStringList&>)
            CommandRunner(F run)
            : m_run(std::move(run))
        {
        }
        template <typename F>
        requires(
            !std::same_as<
                std::remove_cvref_t<F>,
                CommandRunner> && !std::invocable<F&, const QString&, const QStringList&, const QStringList&, const CancellationTest&, const QStringList&> && std::invocable<F&, const QString&, const QStringList&, const QStringList&, const CancellationTest&>)
            CommandRunner(F run)
            : m_run([run = std::move(run)](const QString& executable, const QStringList& arguments,
                                           const QStringList& waitingPhrases, const CancellationTest& isCancelled,
                                           const QStringList&) mutable {
                  return run(executable, arguments, waitingPhrases, isCancelled);
              })
        {
        }
        template <typename F>
        requires(
            !std::invocable<
                F&, const QString&, const QStringList&, const QStringList&,
                const CancellationTest&> && std::invocable<F&, const QString&, const QStringList&, const QStringList&>)
            CommandRunner(F run)
            : m_run([run = std::move(run)](const QString& executable, const QStringList& arguments,
                                           const QStringList& waitingPhrases, const CancellationTest&,
                                           const QStringList&) mutable {
                  return run(executable, arguments, waitingPhrases);
              })
        {
        }
        ProcessResult operator()(const QString& executable, const QStringList& arguments,
                                 const QStringList& waitingPhrases, const CancellationTest& isCancelled = {},
                                 const QStringList& variables = {}) const
        {
            return m_run(executable, arguments, waitingPhrases, isCancelled ? isCancelled : neverCancelled(),
                         variables);
        }
        explicit operator bool() const { return bool(m_run); }

    private:
        Function m_run;
    };
    using ProgressCallback = std::function<void(const CleanProgress&)>;
    // What the finding in hand freed so far while it is being removed: its bytes and the files
    // deleted. Called on the removing thread, at most once per `progressInterval`.
    using RemovalProgress = std::function<void(quint64 bytes, quint64 files)>;

    // Seconds a removal command may run before it is stopped.
    static constexpr double commandTimeLimit = 180;

    // The standard layers: ProcessRunner on the fixed tool folders (the variables that would
    // point a tool at another cache dropped), the file system's tree deleter and Trash, and the
    // project detector.
    Cleaner();
    // The same, with removal commands also kept from every base-folder variable `locations` did
    // not follow, so a tool clears the place the scan measured rather than the one the variable
    // names.
    explicit Cleaner(const HomeLocations& locations);

    CommandRunner run;
    std::shared_ptr<const TreeDeleter> deleter;
    std::shared_ptr<const Trash> trash;
    ProjectDetector projects;
    // What dates the receipt and judges whether a project still offers its finding (the project's
    // audit included).
    CalendarClock clock;
    // The shortest time between two reports of a long deletion.
    std::chrono::milliseconds progressInterval{100};
    // How long a tool asked again what it holds after its removal command may take to answer,
    // whatever the time limit of the runner: an engine that no longer answers holds the receipt
    // no longer than this.
    std::chrono::milliseconds recountTimeLimit{15'000};

    // Handles `items` in order (a finding given twice is handled once) and returns the receipt:
    // a new id, the time the run finished, one entry per finding reached, each that removed
    // something dated when its removal finished. `isCancelled` is asked
    // before each finding (and by the project re-inspection and the removal); once it answers
    // true the finding in hand stops (see perform) and the rest get no entry. `onProgress` is
    // called on this thread: before each finding, while a long deletion goes on, and once at the
    // end. A dry run removes, measures and re-inspects nothing, but still asks the guard.
    Receipt clean(const QList<CleanupItem>& items, const SafetyGuard& safety, bool dryRun,
                  const CancellationTest& isCancelled = {}, const ProgressCallback& onProgress = {}) const;

    // Removes one finding the guard and the re-inspection let through, and says how it went.
    // Once `isCancelled` answers true it stops: a deletion between two entries, a path not yet
    // begun stays, a command's process group is signalled; each path or command that stopped is
    // named in the entry with stoppedReason(), what went before counts (for a command, what its
    // place lost, measured again, or, for docker, what its engine shows gone, asked again).
    // `onRemoving` hears what a deletion freed so far as it goes.
    // A command runs only held to the finding's place (PinnedCommand), approved with its pin by
    // `safety`, and, where its tool can say where it would act, after the tool named that place
    // under the same pin; otherwise nothing runs and the entry is refused.
    ReceiptEntry perform(const CleanupItem& item, const SafetyGuard& safety, bool dryRun,
                         const CancellationTest& isCancelled = {}, const RemovalProgress& onRemoving = {}) const;

    // The reason given when another uv process holds uv's cache, localised now.
    static QString uvCacheInUse();
    // The reason given for a path or a command that was stopped part-way, localised now.
    static QString stoppedReason();
    // The space a tool's standard output reports as reclaimed ("Total reclaimed space: 1.5GB"):
    // none when it names none, or something that is no size.
    static std::optional<quint64> reclaimedBytes(const QString& standardOutput);
    // The space `tool`'s standard output reports as freed when run with `arguments` (its own,
    // without the pin): reclaimedBytes(), but for docker only the total its command ends with, the
    // client's ("Total reclaimed space: 1.5GB") or, for the build cache's prune, its builder
    // plugin's ("Total:\t1.5GB"), read from lines that begin with it. None when it names none, or
    // when such lines disagree or one names no size.
    static std::optional<quint64> reportedFreed(const QString& tool, const QStringList& arguments,
                                                const QString& standardOutput);
    // The lines of a tool's standard error that explain its failure: the first error line (or
    // else the first line that is no warning, or else the first line) with up to five indented
    // continuation lines. None when it has no line with text.
    static std::optional<QString> failureReason(const QString& standardError);
    // The tool a command runs: the executable's last component, or the first argument behind
    // "env" or "xcrun".
    static QString toolName(const QString& executable, const QStringList& arguments);
    // What to watch for on the tool's standard error while it runs (uv's cache lock).
    static QStringList waitingPhrases(const QString& tool);
    // What an error that stopped a step says to the user, localised now: a tool's, a removal's
    // or the system's own sentence, else the error's text.
    static QString errorReason(const std::exception& error);
    // The line of a removal error: the path, "~" for the home folder when the path lies inside
    // it (whole components only), ": " and the reason.
    static QString removalFailureLine(const QString& path, const QString& home, const QString& reason);

private:
    ReceiptEntry removePaths(const CleanupItem& item, const SafetyGuard& safety, const CancellationTest& isCancelled,
                             const RemovalProgress& onRemoving) const;
    ReceiptEntry runCommand(const CleanupItem& item, const SafetyGuard& safety,
                            const CancellationTest& isCancelled) const;
    bool projectStillOffers(const CleanupItem& item, const CancellationTest& isCancelled) const;
    // The entry of a command that succeeded without a total to trust (none, or more than the scan
    // measured, `claimedTooMuch`): what the tool, asked again under its pin, shows gone since the
    // scan, or nothing with a note when it tells nothing.
    ReceiptEntry recounted(const CleanupItem& item, const PinnedCommand& pinned, bool claimedTooMuch) const;
    // What the row the command empties holds now, as the tool asked again under its pin reports
    // it (docker's "system df"); none when it tells nothing within recountTimeLimit.
    std::optional<quint64> askedAgain(const PinnedCommand& pinned) const;
};

// The first line of `text` that is not empty, trimmed of spaces and tabs; `text` itself when it
// holds nothing but line feeds (or nothing).
QString firstLine(const QString& text);

} // namespace plenwick
