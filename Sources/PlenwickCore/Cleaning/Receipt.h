#pragma once
// The record of one clean-up: a confirmed clean-up of selected findings, the scheduled
// automatic clean, or the duplicate finder's move of export copies to the Trash. It holds one
// ReceiptEntry per handled item (what it was, which paths, how many bytes went, how the removal
// went, how the data comes back) and derives the summaries the done sheet, the history screen
// and the notifier show. Plain values: built on one thread (the cleaner's worker, the
// duplicates screen), copied freely and read anywhere. The history store keeps them on disk.

#include "Model/Classification.h"
#include "Model/ModuleID.h"
#include "Model/Regeneration.h"
#include "Projects/OwnRemovals.h"
#include "Support/RawValue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace plenwick {

// How one entry went. The raw values are stored in the history file.
enum class RemovalMethod {
    deleted, // the paths were removed outright
    trashed, // the paths were moved to the Trash
    command, // the tool's own removal command ran
    refused, // a check before the removal refused it; nothing was removed
    failed,  // attempted and failed; nothing was freed
};

QString rawValue(RemovalMethod method);
template <>
std::optional<RemovalMethod> fromRaw<RemovalMethod>(const QString& raw);
template <>
QList<RemovalMethod> allCases<RemovalMethod>();
// Stored form: the raw value as a JSON string; reading accepts only an exact raw value.
QJsonValue toJson(RemovalMethod method);
template <>
RemovalMethod fromJson<RemovalMethod>(const QJsonValue& value);

// `deleted`, `trashed` and `command`: they free bytes and have a way back.
bool countsAsRemoved(RemovalMethod method);

struct ReceiptEntry {
    QString itemID; // the finding's identifier; the entry's identity, unique in a stored receipt
    ModuleID moduleID = ModuleID::xcode;
    QString title;
    QStringList paths;
    quint64 bytes = 0; // freed (for `trashed`: moved to the Trash); 0 when refused or failed
    RemovalMethod method = RemovalMethod::deleted;
    std::optional<Regeneration> regeneratedBy;
    std::optional<QString> note;
    std::optional<Classification> classification;
    std::optional<QString> action;           // the removal as carried out: paths or command line
    std::optional<QStringList> pathFailures; // one line per path that stayed, with its reason
    std::optional<QStringList> trashedPaths; // where the trashed paths went
    // When the removal of this entry finished (UTC, whole seconds), for an entry that removed
    // something; none in receipts written before entries were dated, which their receipt dates.
    std::optional<QDateTime> removedAt;
    // Its command's end could not be seen (its keeper was stopped from outside): whether it
    // finished is not known, whatever it removed meanwhile. Kept in the history only when set, so
    // that a history written before reads as it did.
    bool endNotSeen = false;

    QString id() const { return itemID; }
    bool isRecoverable() const { return method == RemovalMethod::trashed; }
    // Removed, but not all of it: some path stayed.
    bool isPartialFailure() const;
    // Refused, failed, or a partial failure.
    bool hasIssues() const;
    // The history search: every blank-separated piece of `query` occurs, ignoring case and
    // accents, in the entry's identifier, title, group name, method, action, note, way back,
    // paths or Trash locations. An empty or blank query matches every entry.
    bool matches(const QString& query) const;

    bool operator==(const ReceiptEntry&) const = default;
};

struct Receipt {
    QUuid id;
    QDateTime performedAt; // UTC, whole seconds: the precision the history keeps
    QList<ReceiptEntry> entries;
    bool wasDryRun = false;

    // Bytes of the deleted, trashed and command entries (Trash contents included).
    quint64 bytesFreed() const;
    quint64 removedBytes() const { return bytesFreed(); }
    quint64 trashedBytes() const;
    // Space actually given back: what sits in the Trash still takes room.
    quint64 reclaimedBytes() const;
    QList<ReceiptEntry> recoverable() const;
    QList<ReceiptEntry> irreversible() const;
    QList<ReceiptEntry> failedEntries() const;
    QList<ReceiptEntry> refusedEntries() const;
    QList<ReceiptEntry> failures() const;
    QStringList trashedLocations() const;
    // The distinct ways back of the removed entries, commands first, then actions, then
    // automatic ones, each group in first-seen order.
    QList<Regeneration> regeneration() const;
    QStringList regenerationCommands() const;
    // One sentence on what can be put back and what cannot, localised now.
    QString recoverySummary() const;

    bool operator==(const Receipt&) const = default;
};

// What `receipts` say Plenwick removed: every path of an entry deleted or moved to the Trash
// whole (no path of it stayed), dated when the entry's removal finished (by its receipt when the
// entry has no date of its own, and never later than its receipt). Dry runs removed nothing.
QList<OwnRemovals::Removal> removalsRecorded(const QList<Receipt>& receipts);

} // namespace plenwick
