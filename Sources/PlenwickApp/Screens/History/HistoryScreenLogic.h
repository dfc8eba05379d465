#pragma once
// What the history screen decides without drawing anything: the outcome filter's keys, labels
// and test, which receipts the search and the filter let through and how many the list shows,
// which receipt is selected after a change, the totals of the headline and the by-outcome card,
// the texts of a row, and for the selected receipt the order and number of its entry rows, the
// look of its recovery box and what each entry row says. Pure functions of their arguments
// (texts in the interface language), tested with tables; HistoryView only calls them. Lists of
// receipts are passed whole and answered with positions into them, so a history of thousands of
// receipts is never copied while the user types. GUI thread.

#include "Cleaning/Receipt.h"
#include "DesignSystem/Palette.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

namespace plenwick::HistoryScreenLogic {

// The outcome filter's keys, in the picker's order: "All", "deleted", "trashed", "command",
// "partial", "refused", "failed".
const QStringList& outcomes();
// The key's label ("Moved to Trash"), localised; a key of no outcome comes back unchanged.
QString label(const QString& outcome);
// Whether `entry` passes the filter `outcome`.
bool passesOutcome(const ReceiptEntry& entry, const QString& outcome);

// The folded searchable text of every entry of a history, made once per load, answering
// exactly as ReceiptEntry::matches does, only faster.
class SearchIndex {
public:
    SearchIndex() = default;
    // `stop`, when given and set meanwhile, ends the making early (the index is then unusable).
    explicit SearchIndex(const QList<Receipt>& receipts, const std::atomic<bool>* stop = nullptr);
    // The query's words with their folded bytes, made once per search rather than per entry.
    struct Words {
        QStringList words;
        QList<QByteArray> folded; // lower-case Latin-1 of each plain-ASCII word, else empty
        QList<bool> ascii;
    };
    static Words prepare(const QStringList& words);
    // Whether entry `entry` of receipt `receipt` matches `words` (the query split at white space).
    bool matches(qsizetype receipt, qsizetype entry, const QStringList& words) const;
    bool matches(qsizetype receipt, qsizetype entry, const Words& words) const;
    bool isEmpty() const { return m_texts.isEmpty(); }
    // The receipts with an entry whose text is not plain ASCII, in order: a refined query must
    // look at them again (see narrows()).
    const QList<qsizetype>& receiptsWithOtherText() const { return m_otherText; }

private:
    struct Text {
        QString text;      // as the entry searches it
        QByteArray folded; // lower-case Latin-1 bytes, only for a text of plain ASCII
        bool ascii = false;
    };
    QList<QList<Text>> m_texts;
    QList<qsizetype> m_otherText;
};

// The query's words: split at white space, empty pieces dropped.
QStringList words(const QString& query);

// The positions in `receipts` of the receipts with at least one entry passing both the search
// and the outcome filter. `index` (made from the same list) serves the search when given.
QList<qsizetype> visibleReceipts(const QList<Receipt>& receipts, const QString& query, const QString& outcome,
                                 const SearchIndex* index = nullptr);
// Whether every plain-ASCII entry text that `words` matches was matched by `before` as well, so a
// keystroke that adds to the query need only search (under the same outcome) the receipts
// visible before plus those with other text: true when both are plain ASCII, `before` has words
// and each of them lies within one of the new words (case aside). Other texts are matched by
// whole characters, which makes no such promise ("stras" misses "straße", "strass" finds it).
bool narrows(const QStringList& before, const QStringList& words);
// The sorted union of two sorted position lists.
QList<qsizetype> merged(const QList<qsizetype>& a, const QList<qsizetype>& b);
// visibleReceipts() over the positions `candidates` (sorted) only.
QList<qsizetype> visibleAmong(const QList<Receipt>& receipts, const QList<qsizetype>& candidates, const QString& query,
                              const QString& outcome, const SearchIndex* index);
// A search text (blanks too) or an outcome other than "All".
bool isFiltering(const QString& query, const QString& outcome);
// The receipts the list shows: all visible ones when expanded or filtering, else the first 8.
QList<qsizetype> shownReceipts(const QList<qsizetype>& visible, bool showsAllReceipts, bool filtering);
constexpr int kCollapsedReceipts = 8;
// Whether "Show all" stands under the list.
bool offersShowAll(const QList<qsizetype>& visible, const QList<qsizetype>& shown);

// The receipt selected after a change of the search or the filter: the first visible one.
std::optional<qsizetype> reselection(const QList<qsizetype>& visible);

struct OutcomeTotals {
    quint64 deleted = 0;
    quint64 command = 0;
    quint64 trashed = 0;
    bool operator==(const OutcomeTotals&) const = default;
};
OutcomeTotals outcomeTotals(const QList<Receipt>& receipts);
// The entries with issues first, then the rest, each in their order.
QList<ReceiptEntry> displayOrder(const QList<ReceiptEntry>& entries);

// Bytes freed over the history, without what went to the Trash.
quint64 totalReclaimed(const QList<Receipt>& receipts);
// "0 reported issues" or the items-needing-attention phrase.
QString unsafeCount(const QList<Receipt>& receipts);
// "since September 2026", for the oldest (last) receipt; empty for no receipts.
QString since(const QList<Receipt>& receipts);
// "3 items · Docker, Node, Xcode".
QString summary(const Receipt& receipt);
// What a receipt's row in the history list says, in the order it is read: its first line (the
// date, the time, the bytes freed), the summary, then what went to the Trash and what needs
// attention (each empty when there is none). The row's drawing, its height and what assistive
// technologies hear all take them from here, so a new text is one change.
struct RowTexts {
    QString date;      // "14 Dec 2026"
    QString time;      // "09:41"
    QString bytes;     // "2.1 GB"
    QString summary;   // summary()
    QString trashed;   // "1.2 GB trashed"
    QString attention; // "2 items need attention"
    // The row in one sentence: "14 Dec 2026 09:41, 2.1 GB, 3 items · Docker, 1.2 GB trashed".
    QString spoken() const;
    bool operator==(const RowTexts&) const = default;
};
// `summary` is summary(receipt), made already (the list makes one per count and set of groups).
RowTexts rowTexts(const Receipt& receipt, const QString& summary);
inline RowTexts rowTexts(const Receipt& receipt)
{
    return rowTexts(receipt, summary(receipt));
}
// "A, B, C" for fewer than 4 names, else "A, B +3".
QString moduleSummary(const QStringList& names);
// "12 cleans · 0 reported issues".
QString eyebrow(const QList<Receipt>& receipts);

// The figures of a whole history that the headline and the by-outcome card show, worked out in
// one pass where the history is read (any thread), so the screen only puts them in place.
struct Overview {
    qint64 cleans = 0;
    qint64 issues = 0;               // entries refused, failed or removed only in part
    quint64 reclaimed = 0;           // totalReclaimed
    std::optional<QDateTime> oldest; // of the last receipt
    OutcomeTotals totals;            // outcomeTotals
    bool operator==(const Overview&) const = default;
};
Overview overview(const QList<Receipt>& receipts);
QString eyebrowFor(const Overview& overview);
QString sinceFor(const Overview& overview);

// The detail pane's entry rows: the ordered entries, the first 6 unless expanded or there is
// any search text.
QList<ReceiptEntry> shownEntries(const Receipt& receipt, bool showsAllEntries, const QString& query);
// How many rows shownEntries gives, without ordering them.
qsizetype shownEntryCount(const Receipt& receipt, bool showsAllEntries, const QString& query);
constexpr int kCollapsedEntries = 6;

// The recovery box of a receipt.
struct RecoveryBox {
    bool soft = false;        // accentSoft (something was trashed) rather than sunken
    bool offersTrash = false; // the "Show … in the Trash" button and the put-back sentence
    QString buttonTitle;      // "Show 2 items in the Trash"
    bool operator==(const RecoveryBox&) const = default;
};
RecoveryBox recoveryBox(const Receipt& receipt);

// The outcome word of an entry row ("Partially completed", "Skipped for safety") and its colour.
QString outcomeWord(const ReceiptEntry& entry);
DynamicColor outcomeColour(RemovalMethod method);

// What stands under an entry's item line.
struct Particulars {
    QString text;                  // the action, else the paths one per line
    bool showsTrashLink = false;   // "Show in Trash"
    QString trashLinkName;         // its accessible name: "Show DerivedData in the Trash"
    bool showsCommandNote = false; // "Run by the tool itself — Plenwick cannot undo this."
    std::optional<QString> note;
    bool operator==(const Particulars&) const = default;
};
Particulars particulars(const ReceiptEntry& entry);

// What an entry row reads as where the keyboard walks "What went": its title, outcome word and
// amount, described by what stands under it (the action or paths, the command note, the note);
// Ctrl+C copies the action or paths.
struct EntryReading {
    QString name;
    QString description;
    QString copy;
    bool operator==(const EntryReading&) const = default;
};
EntryReading entryReading(const ReceiptEntry& entry);

// The given paths at which something exists now, in order.
QStringList existingPaths(const QStringList& paths);

} // namespace plenwick::HistoryScreenLogic
