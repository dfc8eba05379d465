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

#include "Cleaning/Receipt.h"
#include "Cleaning/SafetyGuard.h"
#include "Model/CleanupItem.h"
#include "Platform/Trash.h"
#include "Platform/TreeDeleter.h"
#include "Projects/ProjectDetector.h"
#include "Sizing/DirectorySizer.h"
#include "System/CancellationFlag.h"
#include "System/ProcessResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

// Where a clean run stands, handed to its progress callback before each finding and once after
// the last. A plain value; may be handed to another thread.
struct CleanProgress {
    qint64 completed = 0;   // findings handled so far (before a finding: its position from 0)
    qint64 total = 0;       // findings in the run
    QString currentTitle;   // the finding about to be handled; empty in the closing call
    quint64 bytesFreedSoFar = 0;

    // completed / total, 0 when there is nothing to do; not clamped.
    double fraction() const { return total < 1 ? 0.0 : double(completed) / double(total); }

    bool operator==(const CleanProgress&) const = default;
};

class Cleaner {
public:
    // Runs one removal command: the executable, its arguments and the phrases that, seen on its
    // standard error, mean it waits for something (it is then stopped). Any exit status is a
    // result; ProcessError and std::system_error as ProcessRunner throws them. Called from the
    // cleaner's thread.
    using CommandRunner = std::function<ProcessResult(const QString& executable, const QStringList& arguments,
                                                      const QStringList& waitingPhrases)>;
    using ProgressCallback = std::function<void(const CleanProgress&)>;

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

    // Handles `items` in order (a finding given twice is handled once) and returns the receipt:
    // a new id, the time the run finished, one entry per finding reached. `isCancelled` is asked
    // before each finding (and by the project re-inspection); once it answers true the rest get
    // no entry. `onProgress` is called on this thread. A dry run removes, measures and
    // re-inspects nothing, but still asks the guard.
    Receipt clean(const QList<CleanupItem>& items, const SafetyGuard& safety, bool dryRun,
                  const CancellationTest& isCancelled = {}, const ProgressCallback& onProgress = {}) const;

    // Removes one finding the guard and the re-inspection let through, and says how it went.
    ReceiptEntry perform(const CleanupItem& item, const SafetyGuard& safety, bool dryRun) const;

    // The reason given when another uv process holds uv's cache, localised now.
    static QString uvCacheInUse();
    // The space a tool's standard output reports as reclaimed ("Total reclaimed space: 1.5GB"):
    // none when it names none, or something that is no size.
    static std::optional<quint64> reclaimedBytes(const QString& standardOutput);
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
    ReceiptEntry removePaths(const CleanupItem& item, const SafetyGuard& safety) const;
    ReceiptEntry runCommand(const CleanupItem& item) const;
    bool projectStillOffers(const CleanupItem& item, const CancellationTest& isCancelled) const;
};

// The first line of `text` that is not empty, trimmed of spaces and tabs; `text` itself when it
// holds nothing but line feeds (or nothing).
QString firstLine(const QString& text);

} // namespace plenwick
