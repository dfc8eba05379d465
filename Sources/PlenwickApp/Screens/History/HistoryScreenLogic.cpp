/*
 * Works out everything the history screen shows from a list of receipts: the outcome filter keys
 * and labels, which receipts pass a search and a filter, how many receipts and entries show while
 * collapsed, the headline figures, and the texts and colours of each row and entry. Searching goes
 * through visibleAmong, which tests candidate receipt positions with passesOutcome and either
 * ReceiptEntry::matches or a prebuilt SearchIndex; large indexed searches run in parallel. narrows
 * and merged let a caller start from an earlier result instead of all receipts. The headline texts
 * all come from one overview pass. The functions keep no state besides two function-local static
 * tables.
 */
#include "Screens/History/HistoryScreenLogic.h"

#include "InterfaceText.h"
#include "Model/SearchQuery.h"
#include "DateText.h"
#include "Support/ByteFormat.h"
#include "Support/Plural.h"
#include "Support/TextMarker.h"
#include "Support/TextSearch.h"

#include <QFileInfo>
#include <algorithm>
#include <numeric>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <vector>
#include <iterator>

namespace plenwick::HistoryScreenLogic {

namespace {

// True only when every UTF-16 unit is below 0x80; an empty string counts as ASCII.
bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The text ReceiptEntry::matches searches, built the same way.
QString searchableText(const ReceiptEntry& entry)
{
    // Absent optional fields add an empty part, which leaves a doubled space in the joined text.
    // Joining with spaces lets each query word be found in any one field.
    QStringList parts{entry.itemID,
                      entry.title,
                      displayName(entry.moduleID),
                      rawValue(entry.method),
                      entry.action.value_or(QString()),
                      entry.note.value_or(QString()),
                      entry.regeneratedBy ? entry.regeneratedBy->text() : QString()};
    parts += entry.paths;
    if (entry.trashedPaths)
        parts += *entry.trashedPaths;
    return parts.join(u' ');
}

// A receipt passes as soon as one entry has the wanted outcome and, when there are query words,
// matches all of them. With no words, the first entry of the right outcome is enough. The index is
// read by receipt and entry position, so it must have been built from this same list in this same
// order.
bool entryPasses(const Receipt& receipt, qsizetype receiptIndex, const QString& query, const QStringList& queryWords,
                 const SearchIndex::Words& prepared, const QString& outcome, const SearchIndex* index)
{
    for (qsizetype e = 0; e < receipt.entries.size(); ++e) {
        const ReceiptEntry& entry = receipt.entries.at(e);
        if (!passesOutcome(entry, outcome))
            continue;
        if (queryWords.isEmpty())
            return true;
        // Without an index, the entry searches the raw query itself, and `prepared` goes unused.
        if (index ? index->matches(receiptIndex, e, prepared) : entry.matches(query))
            return true;
    }
    return false;
}

} // namespace

const QStringList& outcomes()
{
    // "All" comes first. The other keys double as ids: label looks them up, and passesOutcome
    // compares them with an entry's method.
    static const QStringList keys{QStringLiteral("All"),     QStringLiteral("deleted"), QStringLiteral("trashed"),
                                  QStringLiteral("command"), QStringLiteral("partial"), QStringLiteral("refused"),
                                  QStringLiteral("failed")};
    return keys;
}

QString label(const QString& outcome)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("All"), PLENWICK_TEXT("All")},
        {QStringLiteral("deleted"), PLENWICK_TEXT("Deleted")},
        {QStringLiteral("trashed"), PLENWICK_TEXT("Moved to Trash")},
        {QStringLiteral("command"), PLENWICK_TEXT("Removed by a command")},
        {QStringLiteral("partial"), PLENWICK_TEXT("Partially completed")},
        {QStringLiteral("refused"), PLENWICK_TEXT("Skipped for safety")},
        {QStringLiteral("failed"), PLENWICK_TEXT("Failed")},
    };
    const auto found = labels.constFind(outcome);
    // An unknown key is returned unchanged as its own label.
    return found == labels.cend() ? outcome : plenwick::text(*found);
}

bool passesOutcome(const ReceiptEntry& entry, const QString& outcome)
{
    if (outcome == QLatin1String("All"))
        return true;
    // "partial" picks entries by isPartialFailure, whatever their method. Every other key has to
    // equal the method's raw value, so "refused" keeps only refused entries.
    if (outcome == QLatin1String("partial"))
        return entry.isPartialFailure();
    return rawValue(entry.method) == outcome;
}

// Works out each entry's searchable text once. ASCII texts also get a lower-cased byte copy for
// fast searching. m_otherText lists the positions of receipts that hold any non-ASCII entry.
SearchIndex::SearchIndex(const QList<Receipt>& receipts, const std::atomic<bool>* stop)
{
    m_texts.reserve(receipts.size());
    for (qsizetype r = 0; r < receipts.size(); ++r) {
        // The stop flag is read only every 256 receipts (r is 0, 256, 512, …), which keeps the
        // atomic loads cheap. On a stop, the constructor returns with only the receipts read so
        // far.
        if (stop && (r & 255) == 0 && stop->load(std::memory_order_relaxed))
            return;
        const Receipt& receipt = receipts.at(r);
        QList<Text> texts;
        texts.reserve(receipt.entries.size());
        bool other = false;
        for (const ReceiptEntry& entry : receipt.entries) {
            QString text = searchableText(entry);
            const bool ascii = isAscii(text);
            other = other || !ascii;
            // Non-ASCII texts get no folded copy; matches then searches their full text instead.
            QByteArray folded = ascii ? text.toLatin1().toLower() : QByteArray();
            texts.append(Text{std::move(text), std::move(folded), ascii});
        }
        m_texts.append(std::move(texts));
        if (other)
            m_otherText.append(r);
    }
}

SearchIndex::Words SearchIndex::prepare(const QStringList& words)
{
    Words prepared;
    prepared.words = words;
    for (const QString& word : words) {
        const bool ascii = isAscii(word);
        prepared.ascii.append(ascii);
        // Words are folded the same way as the texts, so the byte search compares lower case with
        // lower case; a non-ASCII word gets an empty placeholder that is never read.
        prepared.folded.append(ascii ? word.toLatin1().toLower() : QByteArray());
    }
    return prepared;
}

bool SearchIndex::matches(qsizetype receipt, qsizetype entry, const QStringList& words) const
{
    return matches(receipt, entry, prepare(words));
}

bool SearchIndex::matches(qsizetype receipt, qsizetype entry, const Words& words) const
{
    // Every word has to be found (an AND of all words); the first miss ends the test. An empty
    // word list matches every entry.
    const Text& text = m_texts.at(receipt).at(entry);
    const SearchOptions options = SearchOption::caseInsensitive | SearchOption::diacriticInsensitive;
    for (qsizetype w = 0; w < words.words.size(); ++w) {
        // Plain ASCII on both sides has no accents to ignore and no letters that fold into
        // several: a byte search of the lower-cased texts answers the same, many times faster.
        const bool found = text.ascii && words.ascii.at(w) ? text.folded.contains(words.folded.at(w))
                                                           : contains(text.text, words.words.at(w), options);
        if (!found)
            return false;
    }
    return true;
}

QStringList words(const QString& query)
{
    // The same split as the entry's own search.
    return SearchQuery(query).words;
}

QList<qsizetype> visibleReceipts(const QList<Receipt>& receipts, const QString& query, const QString& outcome,
                                 const SearchIndex* index)
{
    // The candidates are every position from 0 to size − 1, in order.
    QList<qsizetype> all(receipts.size());
    std::iota(all.begin(), all.end(), qsizetype(0));
    return visibleAmong(receipts, all, query, outcome, index);
}

// True when the new words can only keep a subset of what the old words kept, because every old
// word lies inside some new word, case aside. For example, before ["cac"] and now ["cache"]: any
// text that contains "cache" also contains "cac". An empty old list, or any non-ASCII word on
// either side, gives false, since folding with accents ignored may not keep that containment.
bool narrows(const QStringList& before, const QStringList& words)
{
    if (before.isEmpty())
        return false;
    const auto ascii = [](const QStringList& list) {
        return std::all_of(list.cbegin(), list.cend(), [](const QString& word) { return isAscii(word); });
    };
    if (!ascii(before) || !ascii(words))
        return false;
    return std::all_of(before.cbegin(), before.cend(), [&](const QString& old) {
        return std::any_of(words.cbegin(), words.cend(),
                           [&](const QString& word) { return word.contains(old, Qt::CaseInsensitive); });
    });
}

// std::set_union needs both lists sorted in ascending order. A position found in both appears
// once, e.g. {1,4} and {2,4} give {1,2,4}.
QList<qsizetype> merged(const QList<qsizetype>& a, const QList<qsizetype>& b)
{
    QList<qsizetype> both;
    both.reserve(a.size() + b.size());
    std::set_union(a.cbegin(), a.cend(), b.cbegin(), b.cend(), std::back_inserter(both));
    return both;
}

QList<qsizetype> visibleAmong(const QList<Receipt>& receipts, const QList<qsizetype>& candidates, const QString& query,
                              const QString& outcome, const SearchIndex* index)
{
    const QStringList queryWords = words(query);
    const SearchIndex::Words prepared = index ? SearchIndex::prepare(queryWords) : SearchIndex::Words();
    // A candidate outside the receipt list fails instead of being read.
    const auto passes = [&](qsizetype r) {
        return r >= 0 && r < receipts.size()
            && entryPasses(receipts.at(r), r, query, queryWords, prepared, outcome, index);
    };
    // A search reads every entry of thousands of receipts while the user types: the receipts are
    // tested side by side (the index and the entries are only read), then kept in order.
    std::vector<char> kept(size_t(candidates.size()), 0);
    const auto test = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            kept[size_t(i)] = passes(candidates.at(i)) ? 1 : 0;
    };
    // Runs in sequence when there is no index, no words, or fewer than 512 candidates. Otherwise
    // TBB splits the candidates into chunks of at most 256.
    if (!index || queryWords.isEmpty() || candidates.size() < 512)
        test(0, candidates.size());
    else
        tbb::parallel_for(tbb::blocked_range<qsizetype>(0, candidates.size(), 256),
                          [&](const tbb::blocked_range<qsizetype>& range) { test(range.begin(), range.end()); });
    // kept is a vector of char, not vector<bool>, so parallel tasks write separate bytes instead
    // of sharing packed bits. Gathering afterwards keeps the candidates' order.
    QList<qsizetype> visible;
    for (qsizetype i = 0; i < candidates.size(); ++i)
        if (kept[size_t(i)])
            visible.append(candidates.at(i));
    return visible;
}

bool isFiltering(const QString& query, const QString& outcome)
{
    return !query.isEmpty() || outcome != QLatin1String("All");
}

QList<qsizetype> shownReceipts(const QList<qsizetype>& visible, bool showsAllReceipts, bool filtering)
{
    // The list is cut to its first kCollapsedReceipts only when the user has not asked for all
    // receipts and no search or filter is active.
    if (showsAllReceipts || filtering || visible.size() <= kCollapsedReceipts)
        return visible;
    return visible.first(kCollapsedReceipts);
}

bool offersShowAll(const QList<qsizetype>& visible, const QList<qsizetype>& shown)
{
    // True only when shownReceipts dropped some receipts.
    return shown.size() < visible.size();
}

std::optional<qsizetype> reselection(const QList<qsizetype>& visible)
{
    if (visible.isEmpty())
        return std::nullopt;
    // After the list changes, the first visible receipt is selected, or none when nothing is
    // visible.
    return visible.first();
}

OutcomeTotals outcomeTotals(const QList<Receipt>& receipts)
{
    OutcomeTotals totals;
    for (const Receipt& receipt : receipts)
        for (const ReceiptEntry& entry : receipt.entries) {
            // Refused and failed entries add nothing to any total.
            switch (entry.method) {
            case RemovalMethod::deleted:
                totals.deleted += entry.bytes;
                break;
            case RemovalMethod::command:
                totals.command += entry.bytes;
                break;
            case RemovalMethod::trashed:
                totals.trashed += entry.bytes;
                break;
            case RemovalMethod::refused:
            case RemovalMethod::failed:
                break;
            }
        }
    return totals;
}

QList<ReceiptEntry> displayOrder(const QList<ReceiptEntry>& entries)
{
    // Entries with issues come first, then the rest; each group keeps its original order.
    QList<ReceiptEntry> ordered;
    ordered.reserve(entries.size());
    for (const ReceiptEntry& entry : entries)
        if (entry.hasIssues())
            ordered.append(entry);
    for (const ReceiptEntry& entry : entries)
        if (!entry.hasIssues())
            ordered.append(entry);
    return ordered;
}

quint64 totalReclaimed(const QList<Receipt>& receipts)
{
    quint64 total = 0;
    for (const Receipt& receipt : receipts)
        total += receipt.reclaimedBytes();
    return total;
}

namespace {

QString issuesText(qint64 count)
{
    // Zero gets its own fixed text; any other count is worded by Plural.
    return count == 0 ? plenwick::text("0 reported issues") : Plural::itemsNeedingAttention(count);
}

} // namespace

QString unsafeCount(const QList<Receipt>& receipts)
{
    return issuesText(overview(receipts).issues);
}

QString since(const QList<Receipt>& receipts)
{
    return sinceFor(overview(receipts));
}

QString summary(const Receipt& receipt)
{
    QStringList names;
    QList<ModuleID> seen;
    // seen drops repeated modules, keeping each module's name once however many entries it has.
    for (const ReceiptEntry& entry : receipt.entries)
        if (!seen.contains(entry.moduleID)) {
            seen.append(entry.moduleID);
            names.append(displayName(entry.moduleID));
        }
    // By code point, not by the locale's collation.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    // For example, five entries from two modules give the entry count, " · " and the two names.
    return Plural::items(receipt.entries.size()) + QStringLiteral(" · ") + moduleSummary(names);
}

RowTexts rowTexts(const Receipt& receipt, const QString& summary)
{
    RowTexts texts;
    texts.date = DateText::abbreviatedDate(receipt.performedAt);
    texts.time = DateText::shortTime(receipt.performedAt);
    texts.bytes = ByteFormat::short_(receipt.bytesFreed());
    texts.summary = summary;
    // The trashed note is set only when something went to the Trash; spoken() skips it otherwise.
    if (const quint64 trashed = receipt.trashedBytes(); trashed != 0)
        texts.trashed = plenwick::text("%@ trashed", {ByteFormat::short_(trashed)});
    const auto failures = std::count_if(receipt.entries.cbegin(), receipt.entries.cend(),
                                        [](const ReceiptEntry& e) { return e.hasIssues(); });
    if (failures > 0)
        texts.attention = Plural::itemsNeedingAttention(failures);
    return texts;
}

QString RowTexts::spoken() const
{
    QStringList parts{date + u' ' + time, bytes, summary};
    // Empty notes are left out, so a receipt with neither note reads "date time, bytes, summary".
    for (const QString& note : {trashed, attention})
        if (!note.isEmpty())
            parts.append(note);
    return parts.join(QStringLiteral(", "));
}

QString moduleSummary(const QStringList& names)
{
    // Up to three names are all joined. Four or more show the first two and the number of the
    // others, e.g. A, B, C, D, E give "A, B +3".
    if (names.size() < 4)
        return names.join(QStringLiteral(", "));
    return names.at(0) + QStringLiteral(", ") + names.at(1) + QStringLiteral(" +") + QString::number(names.size() - 2);
}

QString eyebrow(const QList<Receipt>& receipts)
{
    return eyebrowFor(overview(receipts));
}

Overview overview(const QList<Receipt>& receipts)
{
    Overview figures;
    figures.cleans = receipts.size();
    figures.reclaimed = totalReclaimed(receipts);
    figures.totals = outcomeTotals(receipts);
    for (const Receipt& receipt : receipts)
        for (const ReceiptEntry& entry : receipt.entries)
            figures.issues += entry.hasIssues() ? 1 : 0;
    // The last receipt's time is taken as the oldest, so the list is expected newest first. An
    // empty list leaves it unset, and sinceFor then returns an empty string.
    if (!receipts.isEmpty())
        figures.oldest = receipts.last().performedAt;
    return figures;
}

QString eyebrowFor(const Overview& overview)
{
    return plenwick::text("%@ · %@", {Plural::cleans(overview.cleans), issuesText(overview.issues)});
}

QString sinceFor(const Overview& overview)
{
    if (!overview.oldest)
        return {};
    return plenwick::text("since %@", {DateText::monthYear(*overview.oldest)});
}

QList<ReceiptEntry> shownEntries(const Receipt& receipt, bool showsAllEntries, const QString& query)
{
    QList<ReceiptEntry> ordered = displayOrder(receipt.entries);
    // The count never exceeds the number of entries, so resize can only shorten the list.
    ordered.resize(shownEntryCount(receipt, showsAllEntries, query));
    return ordered;
}

qsizetype shownEntryCount(const Receipt& receipt, bool showsAllEntries, const QString& query)
{
    const qsizetype all = receipt.entries.size();
    // Collapses to kCollapsedEntries only when not showing all and not searching; a receipt with
    // fewer entries keeps all of them.
    return !showsAllEntries && query.isEmpty() ? std::min<qsizetype>(all, kCollapsedEntries) : all;
}

RecoveryBox recoveryBox(const Receipt& receipt)
{
    RecoveryBox box;
    // The receipt counts as soft when anything in it can be recovered. The button counts
    // recoverable items but appears only when the receipt has locations in the Trash.
    const qsizetype recoverable = receipt.recoverable().size();
    box.soft = recoverable > 0;
    box.offersTrash = !receipt.trashedLocations().isEmpty();
    if (box.offersTrash)
        box.buttonTitle = plenwick::text("Show %@ in the Trash", {Plural::items(recoverable)});
    return box;
}

QString outcomeWord(const ReceiptEntry& entry)
{
    // As the done sheet heads it.
    if (entry.endNotSeen)
        return plenwick::text("Outcome not known");
    // A partial failure is reported as such, whatever the entry's method.
    return label(entry.isPartialFailure() ? QStringLiteral("partial") : rawValue(entry.method));
}

DynamicColor outcomeColour(RemovalMethod method)
{
    switch (method) {
    case RemovalMethod::deleted:
    case RemovalMethod::command:
        return Palette::accent;
    case RemovalMethod::trashed:
        return Palette::warn;
    case RemovalMethod::refused:
    case RemovalMethod::failed:
        return Palette::danger;
    }
    // Reached only for a value outside the enumeration.
    return Palette::secondary;
}

Particulars particulars(const ReceiptEntry& entry)
{
    Particulars result;
    // A recorded action takes the place of the paths; without one, the paths are listed one per
    // line.
    result.text = entry.action ? *entry.action : entry.paths.join(u'\n');
    // The Trash link comes first: a command entry that also has trashed paths gets the link but no
    // command note.
    if (entry.trashedPaths && !entry.trashedPaths->isEmpty()) {
        result.showsTrashLink = true;
        result.trashLinkName = plenwick::text("Show %@ in the Trash", {entry.title});
    } else if (entry.method == RemovalMethod::command) {
        result.showsCommandNote = true;
    }
    result.note = entry.note;
    return result;
}

EntryReading entryReading(const ReceiptEntry& entry)
{
    const Particulars under = particulars(entry);
    QStringList lines{under.text};
    if (under.showsCommandNote)
        lines.append(plenwick::text("Run by the tool itself — Plenwick cannot undo this."));
    if (under.note)
        lines.append(*under.note);
    // Pieces the row shows apart, read in one breath: joined as a list, not as a sentence.
    return {QStringList{entry.title, outcomeWord(entry), ByteFormat::short_(entry.bytes)}.join(QStringLiteral(", ")),
            lines.join(u'\n'), under.text};
}

QStringList existingPaths(const QStringList& paths)
{
    QStringList existing;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A symbolic link counts even when its target is gone, because exists() follows the link.
        if (info.exists() || info.isSymLink())
            existing.append(path);
    }
    return existing;
}

} // namespace plenwick::HistoryScreenLogic
