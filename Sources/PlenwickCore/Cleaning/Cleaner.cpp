#include "Cleaning/Cleaner.h"

#include "Platform/RemovalError.h"
#include "Projects/ProjectCleanup.h"
#include "Sizing/HardlinkTracker.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/Plural.h"
#include "Support/Saturating.h"
#include "System/ProcessRunner.h"

#include <QSet>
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

// Something of the tree went when it holds less than before, by bytes or by entries.
bool shrank(const DirectoryMeasurement& before, const DirectoryMeasurement& after)
{
    return after.allocatedBytes < before.allocatedBytes || after.fileCount < before.fileCount
        || after.directoryCount < before.directoryCount;
}

} // namespace

Cleaner::Cleaner() : Cleaner(HomeLocations::forProcess(HomePath::processHome())) {}

Cleaner::Cleaner(const HomeLocations& locations)
    : run([dropped = ProcessRunner::removalCommandVariables(locations)](
              const QString& executable, const QStringList& arguments, const QStringList& waitingPhrases) {
          return ProcessRunner().run(executable, arguments, commandTimeLimit, neverCancelled(), waitingPhrases,
                                     dropped);
      }),
      deleter(TreeDeleter::standard()), trash(Trash::standard())
{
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
            entries.append(refusal(item, CoreStrings::localized(QStringLiteral(
                                             "The project changed since the scan. Scan and review it again."))));
            continue;
        }
        ReceiptEntry entry = perform(item, safety, dryRun);
        if (countsAsRemoved(entry.method))
            freed = addSaturating(freed, entry.bytes);
        entries.append(std::move(entry));
    }
    if (onProgress)
        onProgress(CleanProgress{qint64(entries.size()), total, QString(), freed});
    return Receipt{QUuid::createUuid(), Receipt::now(), entries, dryRun};
}

bool Cleaner::projectStillOffers(const CleanupItem& item, const CancellationTest& isCancelled) const
{
    try {
        const std::optional<Project> project =
            projects.inspect(*item.projectPath, isCancelled ? isCancelled : neverCancelled());
        if (!project)
            return false;
        const QList<CleanupItem> offers = ProjectCleanup::items({*project}, QDateTime::currentDateTimeUtc());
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

ReceiptEntry Cleaner::perform(const CleanupItem& item, const SafetyGuard& safety, bool dryRun) const
{
    const bool isCommand = item.removal.isCommand();
    try {
        if (dryRun) {
            if (isCommand) {
                ReceiptEntry entry = entryFor(item, {}, item.bytes(), RemovalMethod::command);
                entry.note = QStringLiteral("dry run: ") + item.removal.description();
                return entry;
            }
            ReceiptEntry entry = entryFor(item, item.removal.affectedPaths(), item.bytes(),
                                          item.classification == Classification::safe ? RemovalMethod::deleted
                                                                                      : RemovalMethod::trashed);
            entry.note = QStringLiteral("dry run");
            return entry;
        }
        return isCommand ? runCommand(item) : removePaths(item, safety);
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

ReceiptEntry Cleaner::removePaths(const CleanupItem& item, const SafetyGuard& safety) const
{
    const QStringList paths = item.removal.affectedPaths();
    const bool deleting = item.classification == Classification::safe;
    const DirectorySizer sizer;

    // Everything is measured before anything goes, so a file linked from two of the paths counts
    // once, for the first.
    HardlinkTracker tracker;
    QList<DirectoryMeasurement> before;
    for (const QString& path : paths)
        before.append(sizer.measure(path, &tracker));

    QStringList failures;
    QStringList trashed;
    int refused = 0;
    bool anythingWent = false;
    quint64 removed = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        const auto stored = item.pathIdentities.constFind(path);
        const std::optional<PathIdentity> current = PathIdentity::read(path);
        if (stored == item.pathIdentities.cend() || !current || *current != *stored) {
            failures.append(replacedLine(path));
            ++refused;
            continue;
        }
        // Both are asked, always: the tree check is the second walk of the path.
        const SafetyVerdict pathVerdict = safety.verdictForDeleting(path);
        const SafetyVerdict treeVerdict = safety.treeVerdict(path);
        if (!pathVerdict.isAllowed() || !treeVerdict.isAllowed()) {
            const SafetyVerdict& first = pathVerdict.isAllowed() ? treeVerdict : pathVerdict;
            failures.append(path + QStringLiteral(": ") + first.reason().value_or(QString()));
            ++refused;
            continue;
        }
        try {
            if (deleting)
                deleter->remove(safety.home, path, *stored);
            else
                trashed.append(trash->moveToTrash(safety.home, path, *stored));
            removed = addSaturating(removed, before.at(i).allocatedBytes);
            anythingWent = true;
        } catch (const RemovalError& error) {
            if (error.kind() == RemovalError::Kind::replaced) {
                failures.append(replacedLine(path));
                ++refused;
                continue;
            }
            // A delete that stopped part-way still freed what went: what the path held before,
            // less what is left of the very same entry.
            if (deleting && PathIdentity::read(path) == std::optional<PathIdentity>(*stored)) {
                const DirectoryMeasurement after = sizer.measure(path);
                if (shrank(before.at(i), after)) {
                    anythingWent = true;
                    if (after.allocatedBytes < before.at(i).allocatedBytes)
                        removed = addSaturating(removed, before.at(i).allocatedBytes - after.allocatedBytes);
                }
            }
            failures.append(removalFailureLine(path, safety.home, error.description(safety.home)));
        } catch (const std::exception& error) {
            failures.append(removalFailureLine(path, safety.home, errorReason(error)));
        }
    }

    const RemovalMethod method = deleting ? RemovalMethod::deleted : RemovalMethod::trashed;
    if (!anythingWent) {
        ReceiptEntry entry = entryFor(item, paths, 0, refused > 0 ? RemovalMethod::refused : RemovalMethod::failed);
        entry.note = failures.join(u'\n');
        return entry;
    }
    ReceiptEntry entry = entryFor(item, paths, removed, method);
    if (!failures.isEmpty()) {
        entry.note = CoreStrings::localizedf(QStringLiteral("%@ (of %@):"), Plural::pathsFailed(failures.size()),
                                             qint64(paths.size()))
            + u'\n' + failures.join(u'\n');
        entry.pathFailures = failures;
    }
    if (!trashed.isEmpty())
        entry.trashedPaths = trashed;
    return entry;
}

ReceiptEntry Cleaner::runCommand(const CleanupItem& item) const
{
    const RemovalStrategy::RunCommand& command = *item.removal.asRunCommand();
    const QStringList phrases = waitingPhrases(toolName(command.executable, command.arguments));
    const DirectorySizer sizer;
    const auto measureCleared = [&] { return sizer.measure(*item.clears).allocatedBytes; };
    const quint64 sizeBefore = item.clears ? measureCleared() : 0;

    QString reason;
    try {
        const ProcessResult result = run(command.executable, command.arguments, phrases);
        if (result.status == 0) {
            quint64 freed = item.bytes();
            if (const std::optional<quint64> reported = reclaimedBytes(result.stdout_)) {
                freed = *reported;
            } else if (item.clears) {
                const quint64 sizeAfter = measureCleared();
                freed = sizeAfter > sizeBefore ? 0 : sizeBefore - sizeAfter;
            }
            return entryFor(item, {}, freed, RemovalMethod::command);
        }
        reason = failureReason(result.stderr_)
                     .value_or(CoreStrings::localizedf(QStringLiteral("Command exited with status %@. %@"),
                                                       result.status, firstLine(result.stdout_)));
    } catch (const ProcessError& error) {
        reason = error.kind() == ProcessError::Kind::waiting ? uvCacheInUse() : error.description();
    } catch (const std::exception& error) {
        reason = errorReason(error);
    }

    // Stopped: what it emptied before it stopped is still freed.
    if (item.clears) {
        const quint64 sizeAfter = measureCleared();
        if (sizeAfter < sizeBefore) {
            ReceiptEntry entry = entryFor(item, {}, sizeBefore - sizeAfter, RemovalMethod::command);
            entry.note = reason;
            entry.pathFailures = QStringList{reason};
            return entry;
        }
    }
    ReceiptEntry entry = entryFor(item, {}, 0, RemovalMethod::failed);
    entry.note = reason;
    return entry;
}

} // namespace plenwick
