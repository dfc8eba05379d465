#include "Screens/History/HistoryScreenLogic.h"

#include "InterfaceStrings.h"
#include "Model/SearchQuery.h"
#include "Platform/DateText.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"
#include "Support/TextMarker.h"
#include "Support/TextSearch.h"

#include <QFileInfo>
#include <algorithm>

namespace plenwick::HistoryScreenLogic {

namespace {

QString filled(const char* key, const QList<FormatArg>& args)
{
    return CoreStrings::format(InterfaceStrings::localized(QString::fromUtf8(key)), args);
}

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The text ReceiptEntry::matches searches, built the same way.
QString searchableText(const ReceiptEntry& entry)
{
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

bool entryPasses(const Receipt& receipt, qsizetype receiptIndex, const QString& query, const QStringList& queryWords,
                 const QString& outcome, const SearchIndex* index)
{
    for (qsizetype e = 0; e < receipt.entries.size(); ++e) {
        const ReceiptEntry& entry = receipt.entries.at(e);
        if (!passesOutcome(entry, outcome))
            continue;
        if (queryWords.isEmpty())
            return true;
        if (index ? index->matches(receiptIndex, e, queryWords) : entry.matches(query))
            return true;
    }
    return false;
}

} // namespace

const QStringList& outcomes()
{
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
    return found == labels.cend() ? outcome : InterfaceStrings::localized(*found);
}

bool passesOutcome(const ReceiptEntry& entry, const QString& outcome)
{
    if (outcome == QLatin1String("All"))
        return true;
    if (outcome == QLatin1String("partial"))
        return entry.isPartialFailure();
    return rawValue(entry.method) == outcome;
}

SearchIndex::SearchIndex(const QList<Receipt>& receipts)
{
    m_texts.reserve(receipts.size());
    for (const Receipt& receipt : receipts) {
        QList<Text> texts;
        texts.reserve(receipt.entries.size());
        for (const ReceiptEntry& entry : receipt.entries) {
            QString text = searchableText(entry);
            const bool ascii = isAscii(text);
            QByteArray folded = ascii ? text.toLatin1().toLower() : QByteArray();
            texts.append(Text{std::move(text), std::move(folded), ascii});
        }
        m_texts.append(std::move(texts));
    }
}

bool SearchIndex::matches(qsizetype receipt, qsizetype entry, const QStringList& words) const
{
    const Text& text = m_texts.at(receipt).at(entry);
    const SearchOptions options = SearchOption::caseInsensitive | SearchOption::diacriticInsensitive;
    return std::all_of(words.cbegin(), words.cend(), [&](const QString& word) {
        // Plain ASCII on both sides has no accents to ignore and no letters that fold into
        // several: a byte search of the lower-cased texts answers the same, many times faster.
        if (text.ascii && isAscii(word))
            return text.folded.contains(word.toLatin1().toLower());
        return contains(text.text, word, options);
    });
}

QStringList words(const QString& query)
{
    // The same split as the entry's own search.
    return SearchQuery(query).words;
}

QList<qsizetype> visibleReceipts(const QList<Receipt>& receipts, const QString& query, const QString& outcome,
                                 const SearchIndex* index)
{
    const QStringList queryWords = words(query);
    QList<qsizetype> visible;
    for (qsizetype r = 0; r < receipts.size(); ++r)
        if (entryPasses(receipts.at(r), r, query, queryWords, outcome, index))
            visible.append(r);
    return visible;
}

bool isFiltering(const QString& query, const QString& outcome)
{
    return !query.isEmpty() || outcome != QLatin1String("All");
}

QList<qsizetype> shownReceipts(const QList<qsizetype>& visible, bool showsAllReceipts, bool filtering)
{
    if (showsAllReceipts || filtering || visible.size() <= kCollapsedReceipts)
        return visible;
    return visible.first(kCollapsedReceipts);
}

bool offersShowAll(const QList<qsizetype>& visible, const QList<qsizetype>& shown)
{
    return shown.size() < visible.size();
}

std::optional<qsizetype> reselection(const QList<qsizetype>& visible)
{
    if (visible.isEmpty())
        return std::nullopt;
    return visible.first();
}

OutcomeTotals outcomeTotals(const QList<Receipt>& receipts)
{
    OutcomeTotals totals;
    for (const Receipt& receipt : receipts)
        for (const ReceiptEntry& entry : receipt.entries) {
            switch (entry.method) {
            case RemovalMethod::deleted: totals.deleted += entry.bytes; break;
            case RemovalMethod::command: totals.command += entry.bytes; break;
            case RemovalMethod::trashed: totals.trashed += entry.bytes; break;
            case RemovalMethod::refused:
            case RemovalMethod::failed: break;
            }
        }
    return totals;
}

QList<ReceiptEntry> displayOrder(const QList<ReceiptEntry>& entries)
{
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
        total += receipt.bytesFreed() - receipt.trashedBytes();
    return total;
}

QString unsafeCount(const QList<Receipt>& receipts)
{
    qint64 count = 0;
    for (const Receipt& receipt : receipts)
        for (const ReceiptEntry& entry : receipt.entries)
            count += entry.hasIssues() ? 1 : 0;
    return count == 0 ? InterfaceStrings::localized(QStringLiteral("0 reported issues"))
                      : Plural::itemsNeedingAttention(count);
}

QString since(const QList<Receipt>& receipts)
{
    if (receipts.isEmpty())
        return {};
    return filled("since %@", {DateText::monthYear(receipts.last().performedAt)});
}

QString summary(const Receipt& receipt)
{
    QStringList names;
    QList<ModuleID> seen;
    for (const ReceiptEntry& entry : receipt.entries)
        if (!seen.contains(entry.moduleID)) {
            seen.append(entry.moduleID);
            names.append(displayName(entry.moduleID));
        }
    // By code point, not by the locale's collation.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return Plural::items(receipt.entries.size()) + QStringLiteral(" · ") + moduleSummary(names);
}

QString moduleSummary(const QStringList& names)
{
    if (names.size() < 4)
        return names.join(QStringLiteral(", "));
    return names.at(0) + QStringLiteral(", ") + names.at(1) + QStringLiteral(" +") + QString::number(names.size() - 2);
}

QString eyebrow(const QList<Receipt>& receipts)
{
    return filled("%@ · %@", {Plural::cleans(receipts.size()), unsafeCount(receipts)});
}

QList<ReceiptEntry> shownEntries(const Receipt& receipt, bool showsAllEntries, const QString& query)
{
    QList<ReceiptEntry> ordered = displayOrder(receipt.entries);
    if (!showsAllEntries && query.isEmpty() && ordered.size() > kCollapsedEntries)
        ordered.resize(kCollapsedEntries);
    return ordered;
}

RecoveryBox recoveryBox(const Receipt& receipt)
{
    RecoveryBox box;
    const qsizetype recoverable = receipt.recoverable().size();
    box.soft = recoverable > 0;
    box.offersTrash = !receipt.trashedLocations().isEmpty();
    if (box.offersTrash)
        box.buttonTitle = filled("Show %@ in the Trash", {Plural::items(recoverable)});
    return box;
}

QString outcomeWord(const ReceiptEntry& entry)
{
    return label(entry.isPartialFailure() ? QStringLiteral("partial") : rawValue(entry.method));
}

DynamicColor outcomeColour(RemovalMethod method)
{
    switch (method) {
    case RemovalMethod::deleted:
    case RemovalMethod::command: return Palette::accent;
    case RemovalMethod::trashed: return Palette::warn;
    case RemovalMethod::refused:
    case RemovalMethod::failed: return Palette::danger;
    }
    return Palette::secondary;
}

Particulars particulars(const ReceiptEntry& entry)
{
    Particulars result;
    result.text = entry.action ? *entry.action : entry.paths.join(u'\n');
    if (entry.trashedPaths && !entry.trashedPaths->isEmpty()) {
        result.showsTrashLink = true;
        result.trashLinkName = filled("Show %@ in the Trash", {entry.title});
    } else if (entry.method == RemovalMethod::command) {
        result.showsCommandNote = true;
    }
    result.note = entry.note;
    return result;
}

QStringList existingPaths(const QStringList& paths)
{
    QStringList existing;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            existing.append(path);
    }
    return existing;
}

} // namespace plenwick::HistoryScreenLogic
