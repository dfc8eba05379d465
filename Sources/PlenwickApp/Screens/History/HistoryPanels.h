#pragma once
// The history screen's headline and its by-outcome card, both over the whole history whatever
// the search and the filter. `HistoryHero`: the eyebrow ("12 cleans · 0 reported issues") after
// an accent dot, "You've reclaimed" and the reclaimed total with the month of the first clean-up.
// `ByOutcomeCard`: "By outcome", then a card with the outcome ribbon, one legend row per outcome
// (deleted, removed by a command, moved to the Trash) and, when something lies in the Trash, the
// note that it still takes space. Both are rebuilt from the receipts with setReceipts().
// GUI thread only.
//
// Children by objectName: "heroEyebrow", "heroNumber"; "outcomeRibbon", "legend.deleted",
// "legend.command", "legend.trashed", "trashNote".

#include "Cleaning/Receipt.h"
#include "Screens/History/HistoryScreenLogic.h"

#include <QWidget>

namespace plenwick {

class BigNumber;
class Ribbon;
class StyledLabel;

class HistoryHero : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 7;
    explicit HistoryHero(QWidget* parent = nullptr);
    void setReceipts(const QList<Receipt>& receipts);
    void setOverview(const HistoryScreenLogic::Overview& overview);

private:
    StyledLabel* m_eyebrow;
    BigNumber* m_number;
};

class ByOutcomeCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 9;
    static constexpr int kInset = 14;
    explicit ByOutcomeCard(QWidget* parent = nullptr);
    void setReceipts(const QList<Receipt>& receipts);
    void setTotals(const HistoryScreenLogic::OutcomeTotals& totals);

private:
    Ribbon* m_ribbon;
    QList<StyledLabel*> m_amounts;
    StyledLabel* m_note;
};

} // namespace plenwick
