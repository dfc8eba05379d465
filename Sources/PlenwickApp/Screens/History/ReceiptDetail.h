#pragma once
// The selected receipt's detail, "How to put it back": when the clean-up ran and what it
// removed, the recovery box (what lies in the Trash and the button that shows it there), the
// commands and other ways back, and "What went": one ReceiptEntryRow per entry, issues first,
// the first 6 unless expanded or searching, then "Show all (…)". Read-only: its only actions
// are the link that shows every entry and revealing Trash locations, which it asks of its
// owner (revealRequested). Rebuilt with show(); nothing selected shows the section label alone.
// GUI thread only.
//
// Children by objectName: "receiptCard", "receiptDate", "receiptRemoved", "recoveryBox",
// "recoverySummary", "showInTrashButton", "putBackNote", "commandBox", "otherWaysBack",
// "entryRow" (one per entry), "showAllEntries".

#include "Cleaning/Receipt.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace plenwick {

class TextLinkButton;

// One entry of a receipt: the item line (module dot, title, class badge, outcome word, bytes)
// and its particulars (action or paths, the Trash link or the command note, the note).
//
// Children by objectName: "entryTitle", "outcomeWord", "entryBytes", "entryParticulars",
// "showInTrashLink", "commandNote", "entryNote".
class ReceiptEntryRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kParticularsInset = 15;
    explicit ReceiptEntryRow(const ReceiptEntry& entry, QWidget* parent = nullptr);
    const ReceiptEntry& entry() const { return m_entry; }

Q_SIGNALS:
    void revealRequested(const QStringList& paths);

private:
    ReceiptEntry m_entry;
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

Q_SIGNALS:
    void revealRequested(const QStringList& paths);
    void showAllEntriesClicked();

private:
    QWidget* makeCard(const Receipt& receipt, bool showsAllEntries, const QString& query);

    QVBoxLayout* m_column;
    QWidget* m_card = nullptr;
};

} // namespace plenwick
