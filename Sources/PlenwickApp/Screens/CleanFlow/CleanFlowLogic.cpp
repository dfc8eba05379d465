/*
 * Turns a clean-up's selection, its progress and its finished receipt into the texts, icons and
 * colours of the clean flow: confirming, removing and the result. Every function reads only its
 * arguments, or the model passed to it, and keeps no state. Several results build on others:
 * attention, historyUnreadable and removedAnything together decide the badge and the amount's
 * colour.
 */
#include "Screens/CleanFlow/CleanFlowLogic.h"

#include "Cleaning/HistoryStore.h"
#include "Operations/SettingsChanges.h"

#include "ProgramFacts.h"
#include "InterfaceText.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Screens/ScreenParts.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"

#include <algorithm>

namespace plenwick::CleanFlowLogic {

namespace {

// Gains within this much of what the receipt freed count as the volume having caught up.
constexpr quint64 kLagAllowance = 50'000'000;

} // namespace

// False for an empty list. A single command item switches the confirmation texts to their command
// wording.
bool hasCommand(const QList<CleanupItem>& items)
{
    return std::any_of(items.begin(), items.end(), [](const CleanupItem& item) { return item.removal.isCommand(); });
}

// The first placeholder takes the count of selected items and the second takes the count of
// groups.
QString subtitle(const QList<CleanupItem>& selected, int groupCount)
{
    const QString key = hasCommand(selected)
        ? text("%@ across %@. This is the complete list. Folders go exactly as listed; a command "
               "removes what its own tool decides.")
        : text("%@ across %@. This is the complete list — nothing else is touched.");
    return CoreStrings::format(key, {Plural::items(selected.size()), Plural::toolchains(groupCount)});
}

RowReading groupReading(const ModuleSelection& group)
{
    // Pieces the row shows apart, read in one breath: joined as a list, not as a sentence.
    return {QStringList{displayName(group.module), Plural::items(group.items.size()), ByteFormat::short_(group.bytes())}
                .join(QStringLiteral(", ")),
            {},
            {}};
}

// The first field joins title and allocated size. The second puts the consequence sentence and the
// removal line on separate lines. The third repeats the removal line alone.
RowReading itemReading(const CleanupItem& item, const QString& removal)
{
    return {item.title() + QStringLiteral(", ") + ByteFormat::short_(item.measurement.allocatedBytes),
            CleanupLogic::consequenceSentence(item) + QLatin1Char('\n') + removal, removal};
}

// The active-project row always comes first. The trash, command and permanent rows follow in that
// fixed order, each only when it applies. Example: trashBytes 0 with permanentBytes nonzero and no
// command item gives two rows.
QList<Guarantee> guarantees(const QList<CleanupItem>& selected, quint64 trashBytes, quint64 permanentBytes)
{
    QList<Guarantee> rows{
        {QStringLiteral("checkmark"), Palette::accent, text("Nothing inside an active project is included.")}};
    if (trashBytes != 0)
        rows.append({QStringLiteral("trash"), Palette::accent,
                     text("%@ goes to the Trash, where you can put it back.", {ByteFormat::short_(trashBytes)})});
    if (hasCommand(selected))
        rows.append(
            {QStringLiteral("terminal"), Palette::warn, text("Some of what a command removes cannot be rebuilt.")});
    if (permanentBytes != 0)
        rows.append({QStringLiteral("exclamationmark.triangle"), Palette::warn,
                     text("%@ is removed permanently and is not recoverable from the Trash.",
                          {ByteFormat::short_(permanentBytes)})});
    return rows;
}

// Removing is offered only while confirming, and only when neither background work nor a scan is
// under way.
bool removeEnabled(const AppState::CleanPhase& cleanPhase, bool backgroundBusy, const AppState::Phase& phase)
{
    return cleanPhase.kind == AppState::CleanPhase::Kind::confirming && !backgroundBusy && !phase.isScanning();
}

// Only a value that parses strictly as an https address with a host is accepted. Anything else
// gives no address, and the warranty note then stays plain text.
std::optional<QUrl> termsAddress()
{
    const std::optional<QVariant> value = ProgramFacts::infoValue(QStringLiteral("PlenwickTermsURL"));
    if (!value)
        return std::nullopt;
    const QUrl url(value->toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// With terms the result is rich text: sentence, address and label are all escaped before the link
// is built. Without terms the sentence is returned unescaped.
QString warrantyNote(const std::optional<QUrl>& terms)
{
    const QString sentence =
        text("You are choosing what to remove. Plenwick is provided without warranty and cannot be "
             "held responsible for lost data — keep a backup you trust before removing anything you "
             "would miss.");
    if (!terms)
        return sentence;
    return sentence.toHtmlEscaped()
        + QStringLiteral(" <a href=\"%1\">%2</a>")
              .arg(terms->toString(QUrl::FullyEncoded).toHtmlEscaped(), text("Full terms").toHtmlEscaped());
}

// A total below 1 gives 0, so there is no division by zero. The result is clamped to the 0–1
// range. Example: 3 of 4 gives 0.75, and 5 of 4 gives 1.
double cleaningFraction(const CleanProgress& progress)
{
    if (progress.total < 1)
        return 0;
    return std::clamp(double(progress.completed) / double(progress.total), 0.0, 1.0);
}

QString currentLine(const CleanProgress& progress)
{
    if (progress.currentTitle.isEmpty())
        return text("Finishing up");
    // A long deletion counts its files as they go, so the line moves while the title stays.
    if (progress.currentFilesRemoved > 0)
        return progress.currentTitle + QStringLiteral(" · ") + Plural::files(qint64(progress.currentFilesRemoved));
    return progress.currentTitle;
}

// While waiting for the history, all three texts are replaced. Otherwise the heading carries the
// bytes freed so far.
CleaningTexts cleaningTexts(const CleanProgress& progress, bool waitsForHistory)
{
    if (waitsForHistory)
        return {text("Waiting for the history"), text("Another program keeps the history locked"),
                text("Nothing is removed until Plenwick can record it in the history. If the other program keeps "
                     "it, nothing is removed, and you can try again once that program is done.")};
    return {text("Removing %@", {ByteFormat::short_(progress.bytesFreedSoFar)}), currentLine(progress),
            text("You can keep working. Anything already removed stays removed.")};
}

// Without a report, disk stays empty, and outcome then falls back to the plain recorded sentence.
VolumeState volumeState(const AppState& model, const Receipt& receipt)
{
    VolumeState state;
    if (model.report())
        state.disk = model.report()->disk;
    state.freeBefore = model.freeBytesBeforeClean();
    state.gained = model.freedOnDisk(receipt);
    state.volumeName = model.volumeName();
    return state;
}

// An empty receipt counts as nothing removed.
bool removedAnything(const Receipt& receipt)
{
    return std::any_of(receipt.entries.cbegin(), receipt.entries.cend(),
                       [](const ReceiptEntry& entry) { return countsAsRemoved(entry.method); });
}

// Checks run in order: a settings stop with no entries, a refused history with no entries, nothing
// removed, no disk figure, then the volume's gain. Example: 2,000,000,000 bytes freed and
// 1,900,000,000 gained gives 1,950,000,000 with the lag allowance. That is below what was freed,
// so the trailing-space sentence shows. A gain of 1,960,000,000 instead reaches the "up from"
// wording.
QString outcome(const Receipt& receipt, const VolumeState& volume, bool historyRefused, const QString& settingsStopped)
{
    if (!settingsStopped.isEmpty() && receipt.entries.isEmpty())
        return settingsStopped;
    // Scanning again would not help here: the history's warning says what does.
    if (historyRefused && receipt.entries.isEmpty())
        return text("No items were removed: Plenwick removes nothing it cannot record in the history.");
    if (!removedAnything(receipt))
        return engineText("No items were removed. See the reasons below, then scan again before retrying.");
    if (!volume.disk)
        return engineText("Removed and recorded.");
    const QString free = ByteFormat::short_(volume.disk->freeBytes);
    // What the volume gained says nothing of this clean-up when nothing of it was counted.
    if (volume.gained && receipt.bytesFreed() > 0) {
        // Space that trails what was freed (Docker hands it back late, the Trash holds some).
        if (*volume.gained + kLagAllowance < receipt.bytesFreed())
            return text("%@ now shows %@ free. The rest follows as Docker hands space back and the Trash is emptied.",
                        {volume.volumeName, free});
        // "up from" the very figure it shows would read as nothing gained: a gain too small to
        // change the shown figure says only what the volume shows.
        const QString before = ByteFormat::short_(volume.freeBefore);
        // Formatted strings are compared, not byte counts, so the comparison uses the same
        // rounding the user sees.
        if (before != free)
            return text("%@ now shows %@ free, up from %@.", {volume.volumeName, free, before});
    }
    // Before unknown, or the volume shows no more free space than before: say only what it shows.
    return text("%@ now shows %@ free.", {volume.volumeName, free});
}

namespace {

// Removed, but its note says what was counted is not what the tool claimed. A dry run's entries
// carry notes of their own, which change nothing.
bool countNoted(const Receipt& receipt, const ReceiptEntry& entry)
{
    // Partial failures are left out because hasIssues already reports them.
    return !receipt.wasDryRun && countsAsRemoved(entry.method) && !entry.isPartialFailure() && entry.note;
}

} // namespace

// Keeps the receipt's order. An entry that has issues and is also count-noted appears once.
QList<ReceiptEntry> attention(const Receipt& receipt)
{
    QList<ReceiptEntry> entries;
    for (const ReceiptEntry& entry : receipt.entries)
        if (entry.hasIssues() || countNoted(receipt, entry))
            entries.append(entry);
    return entries;
}

// The checks run in order, so an entry whose end was not seen reads "Outcome not known" even when
// it also failed in part. A removed entry that reaches the last check carries a counting note.
QString status(const ReceiptEntry& entry)
{
    // Neither failed nor done in part for all anyone saw: what it did is counted, how it ended not.
    if (entry.endNotSeen)
        return text("Outcome not known");
    if (entry.isPartialFailure())
        return text("Partially completed");
    if (entry.method == RemovalMethod::refused)
        return text("Skipped for safety");
    if (countsAsRemoved(entry.method))
        return text("Not counted as freed");
    return text("Failed");
}

// Reads "status · title — note", with a stock phrase when the entry has no note.
QString failureLine(const ReceiptEntry& entry)
{
    const QString note = entry.note ? *entry.note : text("No additional details");
    return status(entry) + QStringLiteral(" · ") + entry.title + QStringLiteral(" — ") + note;
}

// A failed save with no entries means the history could not be read before anything was removed,
// as opposed to a receipt not saved afterwards.
bool historyUnreadable(const Receipt& receipt, bool historySaveFailed)
{
    return historySaveFailed && receipt.entries.isEmpty();
}

// The checkmark needs all three: nothing needing attention, a readable history and at least one
// removal. Anything else shows the warning mark.
Badge badge(const Receipt& receipt, bool historySaveFailed)
{
    if (attention(receipt).isEmpty() && !historyUnreadable(receipt, historySaveFailed) && removedAnything(receipt))
        return {QStringLiteral("checkmark"), Palette::accent};
    return {QStringLiteral("exclamationmark"), Palette::warn};
}

// Example: an entry removed but counted as 0 bytes, with a counting note, is warn, since nothing
// was counted and something needs attention.
DynamicColor amountColour(const Receipt& receipt)
{
    const bool counted = receipt.bytesFreed() > 0 || attention(receipt).isEmpty();
    return removedAnything(receipt) && counted ? Palette::accent : Palette::warn;
}

// Only a failed save produces a warning. Among unreadable histories, another owner is checked
// before a busy lock, and both before plain permissions. A history that was read but whose receipt
// could not be written gets the last sentence.
std::optional<QString> historyWarning(const Receipt& receipt, bool historySaveFailed, const QString& historyFolder,
                                      bool historyBusy, const std::optional<QString>& historyOfAnother)
{
    if (!historySaveFailed)
        return std::nullopt;
    if (historyUnreadable(receipt, historySaveFailed) && historyOfAnother)
        return HistoryStore::OwnerError::sentence(*historyOfAnother);
    if (historyUnreadable(receipt, historySaveFailed) && historyBusy)
        return text("Another program kept the history in %@ locked for as long as Plenwick waited. Try again once "
                    "that program is done; nothing needs to be scanned again.",
                    {historyFolder});
    if (historyUnreadable(receipt, historySaveFailed))
        return text("The history could not be read, so nothing was removed. Check the permissions for %@.",
                    {historyFolder});
    return text("The cleanup finished, but its receipt could not be saved. Check the permissions for %@.",
                {historyFolder});
}

// Nothing is said when no bytes went to the Trash.
std::optional<QString> trashLine(const Receipt& receipt)
{
    const quint64 trashed = receipt.trashedBytes();
    if (trashed == 0)
        return std::nullopt;
    return text("%@ is in the Trash — empty it to get that space back", {ByteFormat::short_(trashed)});
}

// Splits the receipt's ways back into commands and the rest, each keeping the receipt's order.
WaysBack waysBack(const Receipt& receipt)
{
    WaysBack ways;
    for (const Regeneration& way : receipt.regeneration()) {
        if (way.isCommand())
            ways.commands.append(way);
        else
            ways.others.append(way);
    }
    return ways;
}

} // namespace plenwick::CleanFlowLogic
