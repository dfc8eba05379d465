#pragma once
// The clean sheet once a clean-up has finished: a badge (a checkmark, or an exclamation mark
// when something needs attention or nothing could be removed), the amount removed, what the
// volume now shows as free, how each thing removed comes back (commands in a tinted box, other
// ways below), every finding that needs attention with its reason, the history's warning, what
// waits in the Trash, and "Done" (back to no clean phase; the keyboard starts on it, Return
// presses it, Escape closes the sheet through its presenter). A reader meets it as a dialog named
// after the amount removed that announces the outcome sentence. The commands and the findings
// that need attention are each one stop of the keyboard (a KeyboardList), walked row by row, each
// read to a reader (a command copied with Ctrl+C); they scroll inside the sheet, what needs
// attention first, when the sheet would otherwise outgrow its window, so "Done" stays in reach.
// It follows the model's report and history flag. GUI thread only.
//
// Children by objectName: "DoneSheet", "doneBadge", "doneAmount", "doneOutcome",
// "doneWaysBack" ("doneCommands" with "commandList" and its "commandRows", "doneOtherWays"),
// "doneFailures" ("failureList" with its "failureLines", a "failureLine" each),
// "historyWarning", "trashLine", "doneButton".

#include "Cleaning/Receipt.h"
#include "DesignSystem/Palette.h"
#include "Screens/CleanFlow/SheetFrame.h"

#include <QMargins>

namespace plenwick {

class AccentButton;
class AppModel;
class BigNumber;
class ScrollIfNeeded;
class StyledLabel;

// The round badge at the top of the sheet: a symbol in a circle of the accent's soft colour.
class DoneBadge : public PaintedView {
    Q_OBJECT
public:
    explicit DoneBadge(QWidget* parent = nullptr);
    void setSymbol(const QString& symbol, const DynamicColor& colour);
    QString symbol() const { return m_symbol; }
    DynamicColor colour() const { return m_colour; }
    QSize sizeHint() const override { return QSize(42, 42); }
    AccessibleDescription accessibleDescription() const override { return {true, {}}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QString m_symbol;
    DynamicColor m_colour;
};

class DoneSheet : public SheetFrame {
    Q_OBJECT
public:
    // The least the failure list and the commands keep when they have to scroll.
    static constexpr int kMinimumListHeight = 96;
    // Around each command and each failure line, inside its row (room for the ring).
    static constexpr QMargins kCommandRowMargins{4, 2, 4, 2};
    static constexpr QMargins kFailureRowMargins{4, 2, 4, 2};
    // Room kept free above and below the sheet inside its window.
    static constexpr int kWindowMargin = 40;

    DoneSheet(AppModel& model, const Receipt& receipt, QWidget* parent = nullptr);

    // The height the sheet may take; the failure list scrolls when the sheet would be taller.
    // None: no limit. Set from the sheet's window when it is shown.
    void setAvailableHeight(std::optional<int> height);
    ScrollIfNeeded* failureList() const { return m_failureList; }
    ScrollIfNeeded* commandList() const { return m_commandList; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void fitLists();

    AppModel& m_model;
    Receipt m_receipt;
    DoneBadge* m_badge;
    BigNumber* m_amount;
    StyledLabel* m_outcome;
    StyledLabel* m_warning;
    ScrollIfNeeded* m_failureList = nullptr;
    ScrollIfNeeded* m_commandList = nullptr;
    AccentButton* m_done;
    std::optional<int> m_available;
};

} // namespace plenwick
