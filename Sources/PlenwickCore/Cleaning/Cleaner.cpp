#include "Cleaning/Cleaner.h"

#include "Cleaning/PinnedCommand.h"
#include "Cleaning/TreeCensus.h"
#include "Modules/DockerUsage.h"
#include "Platform/RemovalError.h"
#include "Projects/ProjectCleanup.h"
#include "Sizing/HardlinkTracker.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/Plural.h"
#include "Support/Saturating.h"
#include "Tools/ProcessRunner.h"

#include <QSet>
#include <algorithm>
#include <chrono>
#include <system_error>

namespace plenwick {

namespace {

// The six fields of an entry that are the same whatever happens to the finding.
ReceiptEntry entryFor(const CleanupItem& item, const QStringList& paths, quint64 bytes, RemovalMethod method)
{
    ReceiptEntry entry;
    entry.itemID = item.id;
    entry.moduleID = item.moduleID;
    entry.title = item.title();
    entry.paths = paths;
    entry.bytes = bytes;
    entry.method = method;
    entry.regeneratedBy = item.explanation.regeneratedBy;
    entry.classification = item.classification;
    entry.action = item.removal.description();
    return entry;
}

ReceiptEntry refusal(const CleanupItem& item, const QString& reason)
{
    ReceiptEntry entry = entryFor(item, item.removal.affectedPaths(), 0, RemovalMethod::refused);
    entry.note = reason;
    return entry;
}

} // namespace

QString Cleaner::errorReason(const std::exception& error)
{
    if (const auto* process = dynamic_cast<const ProcessError*>(&error))
        return process->description();
    if (const auto* removal = dynamic_cast<const RemovalError*>(&error))
        return removal->description();
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return QString::fromStdString(system->code().message());
    return QString::fromUtf8(error.what());
}

namespace {

QString replacedLine(const QString& path)
{
    return CoreStrings::localizedf(QStringLiteral("%@: replaced or missing since scan"), path);
}

// One finding's paths removed one after another: each checked against the scan and the guard,
// then deleted or moved to the Trash, and what went and what stayed counted for the finding.
class PathsRemoval {
public:
    PathsRemoval(const Cleaner& cleaner, const CleanupItem& item, const SafetyGuard& safety,
                 const CancellationTest& isCancelled, const Cleaner::RemovalProgress& onRemoving)
        : m_cleaner(cleaner), m_item(item), m_safety(safety), m_isCancelled(isCancelled), m_onRemoving(onRemoving),
          m_deleting(item.classification == Classification::safe)
    {
    }

    void remove(const QString& path, bool laterPathsFollow)
    {
        if (stopRequested()) {
            m_failures.append(Cleaner::removalFailureLine(path, m_safety.home, Cleaner::stoppedReason()));
            return;
        }
        const auto stored = m_item.pathIdentities.constFind(path);
        const std::optional<PathIdentity> current = PathIdentity::read(path);
        if (stored == m_item.pathIdentities.cend() || !current || *current != *stored) {
            refuse(path, replacedLine(path));
            return;
        }
        // Both are asked, always: the tree check walks the whole path, and what it sees of each
        // file is what the deletion counts, rather than reading every status twice.
        const SafetyVerdict pathVerdict = m_safety.verdictForDeleting(path);
        TreeCensus census;
        const SafetyVerdict treeVerdict = m_safety.treeVerdict(path, m_deleting ? &census : nullptr);
        if (!pathVerdict.isAllowed() || !treeVerdict.isAllowed()) {
            const SafetyVerdict& first = pathVerdict.isAllowed() ? treeVerdict : pathVerdict;
            refuse(path, path + QStringLiteral(": ") + first.reason().value_or(QString()));
            return;
        }
        count(path, takeAway(path, *stored, census, laterPathsFollow));
    }

    // The finding's entry once every path was handled.
    ReceiptEntry entry(const QStringList& paths) const
    {
        if (!m_anythingWent) {
            ReceiptEntry entry =
                entryFor(m_item, paths, 0, m_refused > 0 ? RemovalMethod::refused : RemovalMethod::failed);
            entry.note = m_failures.join(u'\n');
            return entry;
        }
        ReceiptEntry entry =
            entryFor(m_item, paths, m_removed, m_deleting ? RemovalMethod::deleted : RemovalMethod::trashed);
        if (!m_failures.isEmpty()) {
            entry.note = CoreStrings::localizedf(QStringLiteral("%@ (of %@):"), Plural::pathsFailed(m_failures.size()),
                                                 qint64(paths.size()))
                + u'\n' + m_failures.join(u'\n');
            entry.pathFailures = m_failures;
        }
        if (!m_trashed.isEmpty())
            entry.trashedPaths = m_trashed;
        return entry;
    }

private:
    // How one path's removal ended: what went of it, counted as it went (on a stop or an error,
    // what went before), and the error that ended it early.
    struct Outcome {
        TreeDeleter::Tally tally;
        std::optional<QString> failure;
        bool replaced = false;
    };

    bool stopRequested() const { return m_isCancelled && m_isCancelled(); }

    void refuse(const QString& path, const QString& line)
    {
        m_failures.append(line);
        ++m_refused;
        claimWhatStays(path);
    }

    void claimWhatStays(const QString& path)
    {
        if (!m_deleting)
            DirectorySizer().measure(path, &m_tracker, m_isCancelled);
    }

    Outcome takeAway(const QString& path, const PathIdentity& identity, TreeCensus& census, bool laterPathsFollow)
    {
        Outcome outcome;
        try {
            if (m_deleting)
                deleteTree(path, identity, census, laterPathsFollow, outcome.tally);
            else
                moveToTrash(path, identity, outcome.tally);
        } catch (const RemovalError& error) {
            if (error.kind() == RemovalError::Kind::replaced)
                outcome.replaced = true;
            else
                outcome.failure = Cleaner::removalFailureLine(path, m_safety.home, error.description(m_safety.home));
        } catch (const std::exception& error) {
            outcome.failure = Cleaner::removalFailureLine(path, m_safety.home, Cleaner::errorReason(error));
        }
        return outcome;
    }

    void deleteTree(const QString& path, const PathIdentity& identity, TreeCensus& census, bool laterPathsFollow,
                    TreeDeleter::Tally& tally)
    {
        TreeDeleter::Watch watch;
        watch.isCancelled = m_isCancelled;
        watch.interval = m_cleaner.progressInterval;
        watch.hardlinks = &m_tracker;
        watch.census = &census;
        watch.laterPathsFollow = laterPathsFollow;
        if (m_onRemoving)
            watch.onProgress = [&](const TreeDeleter::Tally& soFar) {
                m_onRemoving(addSaturating(m_removed, soFar.bytes), m_files + soFar.files);
            };
        m_cleaner.deleter->removeWatched(m_safety.home, path, identity, watch, tally);
    }

    // A move to the Trash frees nothing yet, and takes no time: what goes is what the entry
    // holds, measured first.
    void moveToTrash(const QString& path, const PathIdentity& identity, TreeDeleter::Tally& tally)
    {
        const DirectoryMeasurement size = DirectorySizer().measure(path, &m_tracker, m_isCancelled);
        if (stopRequested()) {
            tally.stopped = true;
            return;
        }
        m_trashed.append(m_cleaner.trash->moveToTrash(m_safety.home, path, identity));
        tally.bytes = size.allocatedBytes;
        tally.files = quint64(std::max<qint64>(size.fileCount, 0));
        m_anythingWent = true;
    }

    void count(const QString& path, const Outcome& outcome)
    {
        m_removed = addSaturating(m_removed, outcome.tally.bytes);
        m_files += outcome.tally.files;
        if (outcome.tally.files + outcome.tally.directories > 0)
            m_anythingWent = true;
        if (outcome.replaced) {
            m_failures.append(replacedLine(path));
            ++m_refused;
        } else if (outcome.failure) {
            m_failures.append(*outcome.failure);
        } else if (outcome.tally.stopped) {
            m_failures.append(Cleaner::removalFailureLine(path, m_safety.home, Cleaner::stoppedReason()));
        } else {
            m_anythingWent = true;
        }
    }

    const Cleaner& m_cleaner;
    const CleanupItem& m_item;
    const SafetyGuard& m_safety;
    const CancellationTest& m_isCancelled;
    const Cleaner::RemovalProgress& m_onRemoving;
    const bool m_deleting;
    // One tracker for the finding. A deletion counts a file only when it takes its last link,
    // so a file linked from a path that stays, or from outside the finding, is never claimed as
    // freed, whichever path comes first; the tracker keeps a file linked into two paths from
    // counting twice. A move to the Trash measures what it moves, each file once, and a path
    // that stays before it claims what it keeps, so that a later path sharing a file does not
    // count it as moved.
    HardlinkTracker m_tracker;
    QStringList m_failures;
    QStringList m_trashed;
    int m_refused = 0;
    bool m_anythingWent = false;
    quint64 m_removed = 0;
    quint64 m_files = 0;
};

} // namespace

Cleaner::Cleaner() : Cleaner(HomeLocations::forProcess(HomePath::processHome())) {}

Cleaner::Cleaner(const HomeLocations& locations)
    // One runner for every command of this cleaner and its copies: its tool supervisor starts with
    // the first command and serves the rest.
    : run([dropped = ProcessRunner::removalCommandVariables(locations),
           runner = ProcessRunner()](const QString& executable, const QStringList& arguments,
                                     const QStringList& waitingPhrases, const CancellationTest& isCancelled,
                                     const QStringList& variables) {
          return runner.run(executable, arguments, commandTimeLimit, isCancelled, waitingPhrases, dropped, variables);
      }),
      deleter(TreeDeleter::standard()), trash(Trash::standard())
{
}

QString Cleaner::stoppedReason()
{
    return CoreStrings::localized(QStringLiteral("Stopped before it finished; what was left stays in place."));
}

QString Cleaner::removalFailureLine(const QString& path, const QString& home, const QString& reason)
{
    return HomePath::display(path, home) + QStringLiteral(": ") + reason;
}

Receipt Cleaner::clean(const QList<CleanupItem>& items, const SafetyGuard& safety, bool dryRun,
                       const CancellationTest& isCancelled, const ProgressCallback& onProgress) const
{
    // A finding handed twice would be removed once and recorded twice, and the history refuses
    // a receipt naming one item twice: the files would be gone without a record.
    QList<const CleanupItem*> queue;
    QSet<QString> seen;
    for (const CleanupItem& item : items) {
        if (!seen.contains(item.id)) {
            seen.insert(item.id);
            queue.append(&item);
        }
    }

    QList<ReceiptEntry> entries;
    quint64 freed = 0;
    const qint64 total = queue.size();
    for (qint64 i = 0; i < total; ++i) {
        const CleanupItem& item = *queue.at(i);
        if (isCancelled && isCancelled())
            break;
        if (onProgress)
            onProgress(CleanProgress{i, total, item.title(), freed});

        const SafetyVerdict verdict = safety.verdict(item);
        if (!verdict.isAllowed()) {
            entries.append(refusal(item, verdict.reason().value_or(QString())));
            continue;
        }
        if (item.projectPath && !dryRun && !projectStillOffers(item, isCancelled)) {
            entries.append(refusal(item,
                                   CoreStrings::localized(QStringLiteral(
                                       "The project changed since the scan. Scan and review it again."))));
            continue;
        }
        const RemovalProgress onRemoving = [&](quint64 bytes, quint64 files) {
            onProgress(CleanProgress{i, total, item.title(), addSaturating(freed, bytes), files});
        };
        ReceiptEntry entry = perform(item, safety, dryRun, isCancelled, onProgress ? onRemoving : RemovalProgress());
        if (countsAsRemoved(entry.method)) {
            freed = addSaturating(freed, entry.bytes);
            // What it did to the folders it emptied is dated now, not when the whole run ends:
            // a project folder changed after this moment was changed by someone else.
            if (!dryRun)
                entry.removedAt = clock.nowInWholeSeconds();
        }
        entries.append(std::move(entry));
    }
    if (onProgress)
        onProgress(CleanProgress{qint64(entries.size()), total, QString(), freed});
    return Receipt{QUuid::createUuid(), clock.nowInWholeSeconds(), entries, dryRun};
}

bool Cleaner::projectStillOffers(const CleanupItem& item, const CancellationTest& isCancelled) const
{
    try {
        ProjectDetector detector = projects;
        detector.clock = clock;
        const std::optional<Project> project =
            detector.inspect(*item.projectPath, isCancelled ? isCancelled : neverCancelled());
        if (!project)
            return false;
        const QList<CleanupItem> offers = ProjectCleanup::items({*project}, clock.now());
        if (offers.isEmpty())
            return false;
        const CleanupItem& offer = offers.first();
        if (offer.classification != item.classification)
            return false;
        const QStringList offered = offer.removal.affectedPaths();
        const QSet<QString> now(offered.cbegin(), offered.cend());
        for (const QString& path : item.removal.affectedPaths()) {
            if (!now.contains(path))
                return false;
        }
        return true;
    } catch (...) {
        // Whatever kept the project from being measured again, it is not confirmed.
        return false;
    }
}

ReceiptEntry Cleaner::perform(const CleanupItem& item, const SafetyGuard& safety, bool dryRun,
                              const CancellationTest& isCancelled, const RemovalProgress& onRemoving) const
{
    const bool isCommand = item.removal.isCommand();
    try {
        if (dryRun) {
            if (isCommand) {
                ReceiptEntry entry = entryFor(item, {}, item.bytes(), RemovalMethod::command);
                entry.note = QStringLiteral("dry run: ") + item.removal.description();
                return entry;
            }
            ReceiptEntry entry =
                entryFor(item, item.removal.affectedPaths(), item.bytes(),
                         item.classification == Classification::safe ? RemovalMethod::deleted : RemovalMethod::trashed);
            entry.note = QStringLiteral("dry run");
            return entry;
        }
        return isCommand ? runCommand(item, safety, isCancelled) : removePaths(item, safety, isCancelled, onRemoving);
    } catch (const std::exception& error) {
        ReceiptEntry entry = entryFor(item, item.removal.affectedPaths(), 0, RemovalMethod::failed);
        entry.note = errorReason(error);
        return entry;
    } catch (...) {
        ReceiptEntry entry = entryFor(item, item.removal.affectedPaths(), 0, RemovalMethod::failed);
        entry.note = CoreStrings::localized(QStringLiteral("The removal stopped with an unknown error."));
        return entry;
    }
}

ReceiptEntry Cleaner::removePaths(const CleanupItem& item, const SafetyGuard& safety,
                                  const CancellationTest& isCancelled, const RemovalProgress& onRemoving) const
{
    const QStringList paths = item.removal.affectedPaths();
    PathsRemoval removal(*this, item, safety, isCancelled, onRemoving);
    qsizetype reached = 0;
    for (const QString& path : paths)
        removal.remove(path, ++reached < paths.size());
    return removal.entry(paths);
}

std::optional<quint64> Cleaner::askedAgain(const PinnedCommand& pinned) const
{
    // Not under the run's cancellation: a stop, like a time limit, is when what went must be
    // counted, and an answer cut short would count nothing. Its own limit keeps an engine that no
    // longer answers from holding the receipt.
    const auto deadline = std::chrono::steady_clock::now() + recountTimeLimit;
    const CancellationTest overdue = [deadline] { return std::chrono::steady_clock::now() >= deadline; };
    try {
        const ProcessResult answer = run(pinned.program, *pinned.recount, {}, overdue, pinned.variables);
        if (answer.status != 0)
            return std::nullopt;
        for (const DockerUsage& row : DockerUsage::parseReport(answer.stdout_)) {
            if (row.type == pinned.recountRow)
                return row.reclaimableBytes;
        }
    } catch (const std::exception&) {
        // Told nothing.
    }
    return std::nullopt;
}

ReceiptEntry Cleaner::recounted(const CleanupItem& item, const PinnedCommand& pinned, bool claimedTooMuch) const
{
    // The scan saw what the finding held; asked again, the tool says what it holds now. Only
    // what left since counts: what it holds beyond the scan's figure came after.
    const std::optional<quint64> now = askedAgain(pinned);
    if (!now) {
        ReceiptEntry entry = entryFor(item, {}, 0, RemovalMethod::command);
        entry.note = claimedTooMuch
            ? CoreStrings::localizedf(QStringLiteral("%@ said it freed more than Plenwick measured, and gave no "
                                                     "answer when asked again."),
                                      pinned.tool)
            : CoreStrings::localizedf(QStringLiteral("%@ did not say what it freed, and gave no answer when asked "
                                                     "again."),
                                      pinned.tool);
        return entry;
    }
    return entryFor(item, {}, item.bytes() > *now ? item.bytes() - *now : 0, RemovalMethod::command);
}

ReceiptEntry Cleaner::runCommand(const CleanupItem& item, const SafetyGuard& safety,
                                 const CancellationTest& isCancelled) const
{
    const auto refused = [&](const QString& reason) {
        ReceiptEntry entry = entryFor(item, {}, 0, RemovalMethod::refused);
        entry.note = reason;
        return entry;
    };
    const std::variant<PinnedCommand, SafetyVerdict> pinning = PinnedCommand::forFinding(item);
    if (const SafetyVerdict* refusal = std::get_if<SafetyVerdict>(&pinning))
        return refused(refusal->reason().value_or(QString()));
    // As the guard approves it now: docker connects to the engine's socket as checked.
    const std::variant<PinnedCommand, SafetyVerdict> approval = safety.approvedForm(std::get<PinnedCommand>(pinning));
    if (const SafetyVerdict* refusal = std::get_if<SafetyVerdict>(&approval))
        return refused(refusal->reason().value_or(QString()));
    const PinnedCommand& pinned = std::get<PinnedCommand>(approval);

    const QStringList phrases = waitingPhrases(pinned.tool);
    const DirectorySizer sizer;
    // Measured without the cancellation test: a stop must not cut the figure short and pass the
    // rest off as freed.
    const auto measureCleared = [&] { return sizer.measure(*item.clears).allocatedBytes; };
    const auto stopRequested = [&] { return isCancelled && isCancelled(); };
    const quint64 sizeBefore = item.clears ? sizer.measure(*item.clears, nullptr, isCancelled).allocatedBytes : 0;
    if (stopRequested()) {
        // Nothing ran: nothing went.
        ReceiptEntry entry = entryFor(item, {}, 0, RemovalMethod::failed);
        entry.note = stoppedReason();
        return entry;
    }

    QString reason;
    // Its keeper was stopped from outside: whether the tool finished is not known.
    bool endNotSeen = false;
    try {
        if (pinned.question) {
            // Asked under the same pin: the tool says where it would act, and that must be the
            // place the scan measured (a configuration file of a kind the pin does not outrank,
            // or a tool too old for the pin, would send it elsewhere).
            const ProcessResult answer = run(pinned.program, *pinned.question, {}, isCancelled, pinned.variables);
            const QString named = PinnedCommand::answeredPath(answer.stdout_);
            if (answer.status != 0 || named.isEmpty() || named.contains(u'\n'))
                return refused(
                    CoreStrings::localizedf(QStringLiteral(
                                                "%@ could not say where it would act, so Plenwick did not run it."),
                                            pinned.tool));
            if (const std::optional<QString> entry = safety.protectedEntryHolding(named))
                return refused(CoreStrings::localizedf(QStringLiteral("%@ would act inside a protected path: %@"),
                                                       pinned.tool, *entry));
            if (!pinned.answerNames(answer.stdout_))
                return refused(CoreStrings::localizedf(
                    QStringLiteral(
                        "%@ would act on %@ rather than on %@, which Plenwick measured, so it did not run it."),
                    pinned.tool, named, pinned.place));
        }
        const ProcessResult result = run(pinned.program, pinned.arguments, phrases, isCancelled, pinned.variables);
        if (result.status == 0) {
            // A total beyond what the scan measured is not taken at the tool's word: what its
            // place lost, or what it shows gone when asked again, decides.
            const std::optional<quint64> reported = reportedFreed(pinned.tool, pinned.approved, result.stdout_);
            const bool claimedTooMuch = reported && *reported > item.bytes();
            if (reported && !claimedTooMuch)
                return entryFor(item, {}, *reported, RemovalMethod::command);
            if (item.clears) {
                const quint64 sizeAfter = measureCleared();
                return entryFor(item, {}, sizeAfter > sizeBefore ? 0 : sizeBefore - sizeAfter, RemovalMethod::command);
            }
            if (pinned.recount)
                return recounted(item, pinned, claimedTooMuch);
            return entryFor(item, {}, item.bytes(), RemovalMethod::command);
        }
        // A tool that could not start its own processes says so only as a shell does ("Cannot
        // fork"), if at all: where the program's control group ran out of room meanwhile, that is
        // what is known of why it failed.
        if (result.roomRanOut)
            reason = ProcessError::groupFull(result.roomRanOut->group, result.roomRanOut->limit).description();
        else
            reason = failureReason(result.stderr_)
                         .value_or(CoreStrings::localizedf(QStringLiteral("Command exited with status %@. %@"),
                                                           result.status, firstLine(result.stdout_)));
    } catch (const ProcessError& error) {
        if (error.neverRan()) {
            // Nothing ran: whatever its place lost meanwhile went by someone else's hand.
            ReceiptEntry entry = entryFor(item, {}, 0, RemovalMethod::failed);
            entry.note = error.description();
            return entry;
        }
        endNotSeen = error.kind() == ProcessError::Kind::endNotSeen;
        if (error.kind() == ProcessError::Kind::cancelled)
            reason = stoppedReason();
        else
            reason = error.kind() == ProcessError::Kind::waiting ? uvCacheInUse() : error.description();
    } catch (const std::exception& error) {
        reason = errorReason(error);
    }

    // Stopped (by its time limit, a quit, a cancelled run or its own failure): what it emptied
    // before it stopped is still freed, measured where it acted or, where that is out of sight
    // (docker's engine), shown gone by the tool asked again.
    std::optional<quint64> went;
    if (item.clears) {
        const quint64 sizeAfter = measureCleared();
        if (sizeAfter < sizeBefore)
            went = sizeBefore - sizeAfter;
    } else if (pinned.recount) {
        if (const std::optional<quint64> now = askedAgain(pinned); now && *now < item.bytes())
            went = item.bytes() - *now;
    }
    if (went) {
        ReceiptEntry entry = entryFor(item, {}, *went, RemovalMethod::command);
        entry.note = reason;
        entry.pathFailures = QStringList{reason};
        entry.endNotSeen = endNotSeen;
        return entry;
    }
    ReceiptEntry entry = entryFor(item, {}, 0, RemovalMethod::failed);
    entry.note = reason;
    entry.endNotSeen = endNotSeen;
    return entry;
}

} // namespace plenwick
