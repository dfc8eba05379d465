#pragma once
// The selected receipt's detail, "How to put it back": when the clean-up ran and what it
// removed, the recovery box (what lies in the Trash and the button that shows it there), the
// commands and other ways back, and "What went": one ReceiptEntryRow per entry, issues first,
// the first 6 unless expanded or searching, in a KeyboardList (one stop of the keyboard, walked
// entry by entry and read to a reader), then "Show all (…)". Read-only: its only actions
// are the link that shows every entry and revealing Trash locations, which it asks of its
// owner (revealRequested). The card and its entry rows are made once and rebound to each
// receipt shown (a click on another receipt changes texts, not widgets); pieces a receipt lacks
// are hidden, or removed where they are one of many (entry rows, their links and notes, "Show
// all"). Nothing selected shows the section label alone. GUI thread only.
//
// A request to show the Trash that finds nothing left there is answered where it was made
// (showNothingLeftInTrash): a line under the button or under the entry's link, until another
// receipt is shown.
//
// Children by objectName: "receiptCard", "receiptDate", "receiptRemoved", "recoveryBox",
// "recoverySummary", "showInTrashButton", "trashGoneNote", "putBackNote", "commandBox",
// "otherWaysBack", "entryList" with an "entryRow" per entry, "showAllEntries".

#include "Cleaning/Receipt.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace plenwick {

class AccentButton;
class ClassificationBadge;
class Dot;
class KeyboardList;
class RegenerationView;
class SelectableText;
class StyledLabel;
class TextLinkButton;

// One entry of a receipt: the item line (module dot, title, class badge, outcome word, bytes)
// and its particulars (action or paths, the Trash link or the command note, the note). The
// title and the outcome word break between words, the title inside a word only where that word
// alone is wider than its line may be.
//
// Children by objectName: "entryTitle", "outcomeWord", "entryBytes", "entryParticulars",
// "showInTrashLink", "trashGoneNote", "commandNote", "entryNote".
class ReceiptEntryRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kParticularsInset = 15;
    // The widest word of a title kept whole on its line; a longer one breaks inside.
    static constexpr int kTitleWordRoom = 160;
    explicit ReceiptEntryRow(const ReceiptEntry& entry, QWidget* parent = nullptr);
    const ReceiptEntry& entry() const { return m_entry; }
    // Shows `entry` in place of the one shown.
    void bind(const ReceiptEntry& entry);
    // Says under the Trash link that nothing of the entry is left in the Trash.
    void showNothingLeftInTrash();

Q_SIGNALS:
    void revealRequested(const QStringList& paths);

private:
    ReceiptEntry m_entry;
    Dot* m_dot;
    StyledLabel* m_title;
    ClassificationBadge* m_badge;
    StyledLabel* m_word;
    StyledLabel* m_bytes;
    QVBoxLayout* m_details;
    SelectableText* m_paths;
    TextLinkButton* m_trashLink = nullptr;
    StyledLabel* m_trashGone = nullptr;
    StyledLabel* m_commandNote = nullptr;
    StyledLabel* m_note = nullptr;
};

class ReceiptDetail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 9;
    static constexpr int kCardSpacing = 14;
    static constexpr int kCardInset = 16;

    explicit ReceiptDetail(QWidget* parent = nullptr);
    // Shows `receipt` (none: only the section label), with every entry when `showsAllEntries`
    // or `query` is not empty.
    void present(const std::optional<Receipt>& receipt, bool showsAllEntries, const QString& query);
    // Answers the last revealRequested: none of its Trash locations is there any more.
    void showNothingLeftInTrash();
    // The entries shown, one stop of the keyboard that walks them (a row per entry).
    KeyboardList* entryList() const { return m_entryList; }

Q_SIGNALS:
    void revealRequested(const QStringList& paths);
    void showAllEntriesClicked();

private:
    void makeCard();
    void bindCard(const Receipt& receipt, bool showsAllEntries, const QString& query);
    void showEntries(const QList<ReceiptEntry>& shown);

    QVBoxLayout* m_column;
    QWidget* m_card = nullptr;
    StyledLabel* m_date = nullptr;
    StyledLabel* m_removed = nullptr;
    QWidget* m_recovery = nullptr;
    StyledLabel* m_recoverySummary = nullptr;
    AccentButton* m_showInTrash = nullptr;
    StyledLabel* m_trashGone = nullptr;
    StyledLabel* m_putBack = nullptr;
    // The button or entry row that asked last.
    QPointer<QObject> m_requester;
    QStringList m_trashedLocations;
    QWidget* m_commandBox = nullptr;
    QWidget* m_otherBox = nullptr;
    QList<RegenerationView*> m_commands;
    QList<RegenerationView*> m_others;
    QVBoxLayout* m_entries = nullptr;
    KeyboardList* m_entryList = nullptr;
    QList<ReceiptEntryRow*> m_rows;
    TextLinkButton* m_showAll = nullptr;
};

} // namespace plenwick
