#pragma once
// The rules of the three clean-up sheets that need no drawing: the confirm sheet's subtitle,
// consequence lines, guarantee rows and Remove enabling; the cleaning sheet's fraction; the
// done sheet's outcome sentence, status words, badge, history warning and ways back. Pure
// functions of their arguments (and the interface language); GUI thread, as the sheets.

#include "AppState.h"
#include "Model/DiskInfo.h"
#include "Model/ScanReport.h"
#include "DesignSystem/Palette.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace plenwick::CleanFlowLogic {

// --- Confirm ---------------------------------------------------------------------------------
// Whether any of `items` is removed by its tool's command.
bool hasCommand(const QList<CleanupItem>& items);
// "<n items> across <m toolchains>" and the ending that says whether commands decide for
// themselves.
QString subtitle(const QList<CleanupItem>& selected, int groupCount);

struct Guarantee {
    QString symbol;
    DynamicColor tint;
    QString text;
    bool operator==(const Guarantee&) const = default;
};
// The rows that apply, in order: nothing from an active project (always), what goes to the
// Trash, that a command cannot always be undone, what goes for good.
QList<Guarantee> guarantees(const QList<CleanupItem>& selected, quint64 trashBytes, quint64 permanentBytes);

// What a row of the complete list reads as where the keyboard walks it: a group's module, count
// and total; a finding's title and size, described by how it goes and what it acts on (`removal`,
// its paths or command as the row shows them), which Ctrl+C copies.
struct RowReading {
    QString name;
    QString description;
    QString copy;
    bool operator==(const RowReading&) const = default;
};
RowReading groupReading(const ModuleSelection& group);
RowReading itemReading(const CleanupItem& item, const QString& removal);

// Remove acts only while confirming, with the engine free of scheduled runs and scans.
bool removeEnabled(const AppState::CleanPhase& cleanPhase, bool backgroundBusy, const AppState::Phase& phase);

// The address behind "Full terms", when the build declares one (an https address).
std::optional<QUrl> termsAddress();
// The warranty sentence, in rich text with the "Full terms" link when there is an address,
// else plain and ending after its sentence.
QString warrantyNote(const std::optional<QUrl>& terms);

// --- Cleaning --------------------------------------------------------------------------------
// completed / total, 0 below one finding, never above 1.
double cleaningFraction(const CleanProgress& progress);
// The title in hand (with the files a long deletion removed so far), or "Finishing up" between
// findings.
QString currentLine(const CleanProgress& progress);
// What the cleaning sheet says: its heading ("Removing <amount>"), its line of the finding in
// hand and its closing sentence; while the clean-up waits for another program's lock on the
// history (`waitsForHistory`), that it waits, for what, and that nothing goes meanwhile.
struct CleaningTexts {
    QString title;
    QString current;
    QString note;
    bool operator==(const CleaningTexts&) const = default;
};
CleaningTexts cleaningTexts(const CleanProgress& progress, bool waitsForHistory);

// --- Done ------------------------------------------------------------------------------------
// What the volume showed before and shows now, as the outcome sentence needs it.
struct VolumeState {
    std::optional<DiskInfo> disk;  // the report after the clean-up (none: no report or no figures)
    quint64 freeBefore = 0;        // AppState::freeBytesBeforeClean
    std::optional<quint64> gained; // AppState::freedOnDisk
    QString volumeName;            // AppState::volumeName
};
VolumeState volumeState(const AppState& model, const Receipt& receipt);

// `historyRefused`: nothing was removed because the history could not be held for the receipt
// (historyUnreadable): the sentence then says so, and the history's warning what helps.
// `settingsStopped`: nothing was removed because changes the user made to the settings were not
// saved, or the record of them cannot be relied on (AppState::cleanStoppedForSettings, which the
// warning line names): what the removal says of it first (SettingsChanges::stoppedFor).
// The volume's free space is compared with before only once something was counted as freed: a
// rise with nothing counted is other programs' doing.
QString outcome(const Receipt& receipt, const VolumeState& volume, bool historyRefused = false,
                const QString& settingsStopped = QString());
// The entries the sheet lists as needing attention, in entry order: those refused, failed or
// removed in part, and those removed whose note changes what is counted (a prune whose total was
// not believed and could not be asked again counts nothing, and says so).
QList<ReceiptEntry> attention(const Receipt& receipt);
QString status(const ReceiptEntry& entry);
// "<status> · <title> — <note or 'No additional details'>".
QString failureLine(const ReceiptEntry& entry);

struct Badge {
    QString symbol;
    DynamicColor colour;
    bool operator==(const Badge&) const = default;
};
// Whether any finding of the receipt went, wholly or in part (deleted, trashed or by command).
bool removedAnything(const Receipt& receipt);
// A checkmark in accent for a clean run that removed something; an exclamation mark in warn when
// something needs attention (`attention`) or nothing was removed (refused, failed, or the history
// unreadable): a clean-up that removed nothing never reads as a success.
Badge badge(const Receipt& receipt, bool historySaveFailed);
// The colour of the amount removed: the accent once something went, else warn; warn too where
// nothing was counted as freed and an entry says why.
DynamicColor amountColour(const Receipt& receipt);
// Whether the history was unreadable before cleaning (so nothing was removed).
bool historyUnreadable(const Receipt& receipt, bool historySaveFailed);
// The history's warning, naming `historyFolder` (as the user reads it, "~/…"), or none.
// `historyBusy`: nothing was removed because someone else kept the history's lock;
// `historyOfAnother`: because the history belongs to another account, that file as the user
// reads it.
std::optional<QString> historyWarning(const Receipt& receipt, bool historySaveFailed, const QString& historyFolder,
                                      bool historyBusy = false,
                                      const std::optional<QString>& historyOfAnother = std::nullopt);
// "<amount> is in the Trash — empty it to get that space back", or none without trashed bytes.
std::optional<QString> trashLine(const Receipt& receipt);

struct WaysBack {
    QList<Regeneration> commands;
    QList<Regeneration> others; // actions and automatic ways back
    bool isEmpty() const { return commands.isEmpty() && others.isEmpty(); }
};
WaysBack waysBack(const Receipt& receipt);

} // namespace plenwick::CleanFlowLogic
