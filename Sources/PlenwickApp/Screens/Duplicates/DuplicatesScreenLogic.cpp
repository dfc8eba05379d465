/*
 * Holds the rules and sentences of the duplicates screen as plain functions over a report and its
 * State. They decide which copy of a group stays and which copies may be ticked, and whether
 * comparing, reviewing or keeping is allowed. They change State in place when a comparison begins,
 * a copy is kept or a tick changes, and they build the summary, header and reader texts for
 * groups.
 */
#include "Screens/Duplicates/DuplicatesScreenLogic.h"

#include "InterfaceText.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"

#include <algorithm>

namespace plenwick::DuplicatesScreenLogic {

// The user's choice for the group's hash wins; otherwise the first file stays, and an empty group
// gives an empty path.
QString keeper(const DuplicateGroup& group, const QHash<QString, QString>& keepers)
{
    const auto chosen = keepers.constFind(group.hash);
    if (chosen != keepers.cend())
        return *chosen;
    return group.files.isEmpty() ? QString() : group.files.first().path;
}

bool isTickable(const DuplicateFile& file, const DuplicateGroup& group, const QHash<QString, QString>& keepers,
                bool busy, const QHash<QString, QString>& staying)
{
    // A copy can be ticked only while nothing runs, when it is a developer export, is not the
    // keeper and is not among the copies the move would refuse.
    return !busy && file.isDeveloperExport() && file.path != keeper(group, keepers) && !staying.contains(file.path);
}

QList<DuplicateFile> selectedFiles(const std::optional<DuplicateReport>& report, const QSet<QString>& selection)
{
    // The result follows report order, not selection order; an empty report or selection gives an
    // empty list.
    QList<DuplicateFile> files;
    if (!report || selection.isEmpty())
        return files;
    for (const DuplicateGroup& group : report->groups)
        for (const DuplicateFile& file : group.files)
            if (selection.contains(file.path))
                files.append(file);
    return files;
}

bool canCompare(bool busy, bool canScan)
{
    return !busy && canScan;
}

bool canReview(const State& state, bool canScan)
{
    return !state.selection.isEmpty() && !state.busy && canScan;
}

bool canKeep(bool busy)
{
    return !busy;
}

bool beginComparison(State& state, bool canScan)
{
    // A refused start leaves the state untouched; an accepted one drops every tick, keeper and
    // message from the last report.
    if (state.busy || !canScan)
        return false;
    state.busy = true;
    state.selection.clear();
    state.keepers.clear();
    state.message.reset();
    return true;
}

void keep(State& state, const DuplicateGroup& group, const QString& path)
{
    state.keepers.insert(group.hash, path);
    // A kept copy cannot also be ticked to go.
    state.selection.remove(path);
}

void setTicked(State& state, const DuplicateGroup& group, const DuplicateFile& file, bool on)
{
    // A tick on a copy that cannot be ticked is ignored silently, so the selection never holds a
    // keeper or a refused copy.
    if (!isTickable(file, group, state.keepers, state.busy, state.staying))
        return;
    if (on)
        state.selection.insert(file.path);
    else
        state.selection.remove(file.path);
}

QString summary(const DuplicateReport& report)
{
    const QList<FormatArg> args{ByteFormat::count(report.groups.size()),
                                Plural::locationsSkipped(report.skipped.size())};
    return report.cancelled ? text("Groups: %@ · %@ · cancelled; partial results", args)
                            : text("Groups: %@ · %@", args);
}

QString groupHeader(const DuplicateGroup& group)
{
    // The first file's size stands for every copy; an empty group shows 0.
    const quint64 each = group.files.isEmpty() ? 0 : group.files.first().logicalBytes;
    return text("%@ · %@ each", {Plural::identicalFiles(group.files.size()), ByteFormat::short_(each)});
}

QString groupListName()
{
    return text("Groups of identical files");
}

QString groupCount(qsizetype count)
{
    return text("%@ groups", count, {ByteFormat::count(count)});
}

QString groupName(const DuplicateGroup& group)
{
    const QString header = groupHeader(group);
    if (group.files.isEmpty())
        return header;
    const QString& path = group.files.first().path;
    // lastIndexOf returns -1 for a path without "/", so mid(0) keeps it whole; "/a/b/c.zip" gives
    // "c.zip" followed by the header.
    return path.mid(path.lastIndexOf(u'/') + 1) + QStringLiteral(" · ") + header;
}

QString groupPlace(qsizetype index, qsizetype count)
{
    // `index` is zero-based: 4000 of 5000 reads as group 4,001 of 5,000.
    return text("group %@ of %@", {ByteFormat::count(index + 1), ByteFormat::count(count)});
}

QString reviewTitle(int count)
{
    return text("Review selected copies (%lld)", {qint64(count)});
}

Refresh refresh(const State& state, bool canScan)
{
    // Once a report exists the action is always to compare again, even while busy.
    if (state.report)
        return Refresh::compareAgain;
    return canCompare(state.busy, canScan) ? Refresh::choose : Refresh::nothing;
}

std::optional<QString> cleanRefusal(const State& state, bool canScan,
                                    const std::function<std::optional<QString>()>& settingsProblem)
{
    // An incomplete or cancelled scan is refused before the settings are asked about; a null
    // `settingsProblem` means there is no settings problem.
    if (!canScan || !state.report || state.report->cancelled)
        return text("Scan the folder completely before cleanup.");
    if (settingsProblem)
        return settingsProblem();
    return std::nullopt;
}

} // namespace plenwick::DuplicatesScreenLogic
