/*
 * Records what a clean-up did with each finding and answers questions about it: bytes freed and
 * sent to the Trash, which entries can be put back, which failed or were refused, how removed
 * things are rebuilt, and a word search over entries. Removal methods convert to and from stored
 * text through one table. Every total and list is recomputed from the entries on each call.
 * removalsRecorded turns the receipts of real runs into dated paths the app removed.
 */
#include "Cleaning/Receipt.h"

#include "Support/CoreStrings.h"
#include "Support/Saturating.h"
#include "Support/TextSearch.h"

#include <algorithm>
#include <array>

namespace plenwick {

namespace {

// The rows must stay in the enum's declared order: rawValue indexes this table by the method's
// numeric value, and allCases lists methods in this order.
constexpr std::array<std::pair<RemovalMethod, const char*>, 5> kMethods{{
    {RemovalMethod::deleted, "deleted"},
    {RemovalMethod::trashed, "trashed"},
    {RemovalMethod::command, "command"},
    {RemovalMethod::refused, "refused"},
    {RemovalMethod::failed, "failed"},
}};

// Refused and failed are the two methods under which nothing was removed; every other method
// counts toward freed bytes.
bool isFailing(RemovalMethod method)
{
    return method == RemovalMethod::refused || method == RemovalMethod::failed;
}

template <typename Keep>
QList<ReceiptEntry> entriesWhere(const QList<ReceiptEntry>& entries, Keep keep)
{
    QList<ReceiptEntry> out;
    for (const ReceiptEntry& entry : entries) {
        if (keep(entry))
            out.append(entry);
    }
    return out;
}

// Sums with addSaturating, so a total too large for 64 bits stays at the maximum instead of
// wrapping to a small number.
template <typename Keep>
quint64 bytesWhere(const QList<ReceiptEntry>& entries, Keep keep)
{
    quint64 sum = 0;
    for (const ReceiptEntry& entry : entries) {
        if (keep(entry))
            sum = addSaturating(sum, entry.bytes);
    }
    return sum;
}

// Ranks regeneration kinds for sorting: commands first, then actions, then automatic; 3 is reached
// only for a value outside these cases.
int kindOrder(Regeneration::Kind kind)
{
    switch (kind) {
    case Regeneration::Kind::command:
        return 0;
    case Regeneration::Kind::action:
        return 1;
    case Regeneration::Kind::automatic:
        return 2;
    }
    return 3;
}

} // namespace

QString rawValue(RemovalMethod method)
{
    return QString::fromLatin1(kMethods.at(size_t(method)).second);
}

template <>
std::optional<RemovalMethod> fromRaw<RemovalMethod>(const QString& raw)
{
    return caseWithRawValue<RemovalMethod>(raw);
}

template <>
QList<RemovalMethod> allCases<RemovalMethod>()
{
    QList<RemovalMethod> cases;
    for (const auto& row : kMethods)
        cases.append(row.first);
    return cases;
}

QJsonValue toJson(RemovalMethod method)
{
    return rawValue(method);
}

template <>
RemovalMethod fromJson<RemovalMethod>(const QJsonValue& value)
{
    return decoding::rawValued<RemovalMethod>(value, "RemovalMethod");
}

bool countsAsRemoved(RemovalMethod method)
{
    return !isFailing(method);
}

bool ReceiptEntry::isPartialFailure() const
{
    // A refused or failed entry is a whole failure, never a partial one, even when it lists path
    // failures.
    if (isFailing(method))
        return false;
    if (pathFailures && !pathFailures->isEmpty())
        return true;
    // Entries stored without path failures said so only in their note; the phrase is matched
    // as stored, in English, whatever the interface language is now.
    return note && note->contains(QLatin1String("paths could not be removed:"));
}

bool ReceiptEntry::hasIssues() const
{
    return isFailing(method) || isPartialFailure();
}

bool ReceiptEntry::matches(const QString& query) const
{
    QStringList pieces;
    QString piece;
    // Splits the query on whitespace into words, dropping empty runs, so "  npm   cache " yields
    // two words and a query of only spaces matches every entry.
    for (const QChar c : query) {
        if (c.isSpace()) {
            if (!piece.isEmpty())
                pieces.append(std::exchange(piece, QString()));
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    if (pieces.isEmpty())
        return true;

    QStringList parts{itemID,
                      title,
                      displayName(moduleID),
                      rawValue(method),
                      action.value_or(QString()),
                      note.value_or(QString()),
                      regeneratedBy ? regeneratedBy->text() : QString()};
    parts += paths;
    if (trashedPaths)
        parts += *trashedPaths;
    // Every word must occur somewhere in the joined fields, in any order, ignoring case and
    // diacritics: "NPM trashed" matches an entry with npm in its title whose method is trashed.
    const QString text = parts.join(u' ');
    const SearchOptions options = SearchOption::caseInsensitive | SearchOption::diacriticInsensitive;
    return std::all_of(pieces.cbegin(), pieces.cend(), [&](const QString& p) { return contains(text, p, options); });
}

quint64 Receipt::bytesFreed() const
{
    return bytesWhere(entries, [](const ReceiptEntry& e) { return countsAsRemoved(e.method); });
}

quint64 Receipt::trashedBytes() const
{
    return bytesWhere(entries, [](const ReceiptEntry& e) { return e.method == RemovalMethod::trashed; });
}

quint64 Receipt::reclaimedBytes() const
{
    // Saturated sums: the Trash part never exceeds the whole, short of a total that was capped.
    const quint64 freed = bytesFreed();
    const quint64 trashed = trashedBytes();
    // With 10 GB freed of which 4 GB went to the Trash this gives 6 GB; a trashed sum above the
    // freed one gives 0 rather than wrapping.
    return freed > trashed ? freed - trashed : 0;
}

QList<ReceiptEntry> Receipt::recoverable() const
{
    return entriesWhere(entries, [](const ReceiptEntry& e) { return e.method == RemovalMethod::trashed; });
}

// Deleted and command entries are what the Trash cannot give back; refused and failed entries are
// in neither this list nor recoverable.
QList<ReceiptEntry> Receipt::irreversible() const
{
    return entriesWhere(entries, [](const ReceiptEntry& e) {
        return e.method == RemovalMethod::deleted || e.method == RemovalMethod::command;
    });
}

QList<ReceiptEntry> Receipt::failedEntries() const
{
    return entriesWhere(entries, [](const ReceiptEntry& e) { return e.method == RemovalMethod::failed; });
}

QList<ReceiptEntry> Receipt::refusedEntries() const
{
    return entriesWhere(entries, [](const ReceiptEntry& e) { return e.method == RemovalMethod::refused; });
}

QList<ReceiptEntry> Receipt::failures() const
{
    return entriesWhere(entries, [](const ReceiptEntry& e) { return e.hasIssues(); });
}

QStringList Receipt::trashedLocations() const
{
    QStringList out;
    for (const ReceiptEntry& entry : entries) {
        if (entry.trashedPaths)
            out += *entry.trashedPaths;
    }
    return out;
}

QList<Regeneration> Receipt::regeneration() const
{
    QList<Regeneration> ways;
    for (const ReceiptEntry& entry : entries) {
        // Only ways from entries that actually removed something are kept, each once by equality,
        // in first-seen order.
        if (countsAsRemoved(entry.method) && entry.regeneratedBy && !ways.contains(*entry.regeneratedBy))
            ways.append(*entry.regeneratedBy);
    }
    // stable_sort keeps that first-seen order among ways of the same kind.
    std::stable_sort(ways.begin(), ways.end(), [](const Regeneration& a, const Regeneration& b) {
        return kindOrder(a.kind()) < kindOrder(b.kind());
    });
    return ways;
}

QStringList Receipt::regenerationCommands() const
{
    QStringList commands;
    for (const Regeneration& way : regeneration()) {
        if (way.isCommand())
            commands.append(way.text());
    }
    return commands;
}

QString Receipt::recoverySummary() const
{
    // Failed and refused entries count in neither number; with 1 trashed and 3 deleted entries,
    // the r == 1 case yields "One item is in the Trash … The other 3 cannot be undone".
    const qint64 r = recoverable().size();
    const qint64 i = irreversible().size();
    if (r == 0 && i == 0)
        return CoreStrings::localized(QStringLiteral("Nothing was removed."));
    if (r == 0)
        return CoreStrings::localized(QStringLiteral(
            "Nothing here is in the Trash. These were removed outright, and the commands below are the way back."));
    if (r == 1 && i == 0)
        return CoreStrings::localized(QStringLiteral("One item is in the Trash and can be put back."));
    if (r == 1)
        return CoreStrings::localizedf(QStringLiteral("One item is in the Trash and can be put back. The other %lld "
                                                      "cannot be undone \u2014 rebuild using the commands below."),
                                       i);
    if (i == 0)
        return CoreStrings::localizedf(QStringLiteral("%lld items are in the Trash and can be put back."), r);
    return CoreStrings::localizedf(QStringLiteral("%lld items are in the Trash and can be put back. The other %lld "
                                                  "cannot be undone \u2014 rebuild using the commands below."),
                                   r, i);
}

QList<OwnRemovals::Removal> removalsRecorded(const QList<Receipt>& receipts)
{
    QList<OwnRemovals::Removal> removals;
    for (const Receipt& receipt : receipts) {
        if (receipt.wasDryRun)
            continue;
        for (const ReceiptEntry& entry : receipt.entries) {
            // Only an entry that deleted or trashed all of its paths yields removals; command
            // entries and partial failures are skipped.
            const bool whole = (entry.method == RemovalMethod::deleted || entry.method == RemovalMethod::trashed)
                && !entry.isPartialFailure();
            if (!whole)
                continue;
            // A long run removes its first entries long before its receipt is made: a change the
            // user makes meanwhile in a folder already cleaned is the user's, not Plenwick's.
            const QDateTime at = entry.removedAt && entry.removedAt->isValid() && *entry.removedAt < receipt.performedAt
                ? *entry.removedAt
                : receipt.performedAt;
            // Each path gets the chosen time: an entry removed two minutes into a run whose
            // receipt is made at minute thirty keeps its own earlier time, while a missing,
            // invalid or later removedAt falls back to the receipt's.
            for (const QString& path : entry.paths)
                removals.append({path, at});
        }
    }
    return removals;
}

} // namespace plenwick
