#pragma once
// The history's list of clean-ups: the header ("Every clean" … "Newest first"), a card with one
// row per shown receipt (date, time, bytes freed; the summary; what went to the Trash and what
// needs attention), and "Show all (…)" when the list is cut. The rows are painted, and only
// those in view: a search that lists ten thousand receipts makes no ten thousand widgets. Each
// receipt's row texts and height are worked out once per load, when first needed. A click on a
// row reports the receipt's position. It takes the keyboard as every painted list does, its
// keyboard row the selected row: the keys that move to a row report it as a click would, and the
// selected row carries the focus ring while the list has focus. Assistive technologies see a list
// of rows with the selected one marked. GUI thread only.
//
// Children by objectName: "receiptRows" (the card), "showAllReceipts".

#include "Cleaning/Receipt.h"
#include "DesignSystem/PaintedList.h"
#include "DesignSystem/PaintedView.h"
#include "Screens/History/HistoryScreenLogic.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <optional>
#include <vector>

namespace plenwick {

class TextLinkButton;

// The geometry and texts of one row of the receipt list.
struct ReceiptRow {
    static constexpr int kHorizontalInset = 16;
    static constexpr int kVerticalInset = 11;
    static constexpr int kLineSpacing = 3;
    static constexpr int kFlowSpacing = 8;
    static constexpr int kFlowLineSpacing = 2;

    HistoryScreenLogic::RowTexts texts;
    int summaryHeight = 0;
    int flowHeight = 0;
    int height = 0;

    // The row of `receipt` in a card `width` wide.
    static ReceiptRow make(const Receipt& receipt, int width);
    // Draws the row into `rect`.
    void paint(QPainter& painter, const QRectF& rect, bool selected, bool first, Appearance appearance) const;
};

class ReceiptRows : public PaintedList {
    Q_OBJECT
public:
    explicit ReceiptRows(QWidget* parent = nullptr);

    // The whole history (kept by the caller, unchanged until the next call) and the positions
    // of the receipts to show, in order.
    void setReceipts(const QList<Receipt>* receipts);
    void setShown(const QList<qsizetype>& shown);
    void setSelected(std::optional<qsizetype> selected);
    const QList<qsizetype>& shown() const { return m_shown; }
    // The receipt position of the row at `y`, if any.
    std::optional<qsizetype> receiptAt(int y) const;
    // The top of row `row` (a position in shown()).
    int rowTop(int row) const { return m_tops.value(row); }
    // How many rows the last paint drew.
    int lastPaintedRows() const { return paintedRows(); }
    std::optional<qsizetype> selected() const { return m_selected; }
    // What row `row` says to assistive technologies.
    QString accessibleText(int row) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QString accessibleRowKey(int row) const override;

Q_SIGNALS:
    void rowClicked(qsizetype receipt);

protected:
    int rowCount() const override { return int(m_shown.size()); }
    QRectF rowFrame(int row) const override;
    void paintRow(QPainter& painter, int row, const QRectF& frame, Appearance appearance) override;
    AccessibleElement describeRow(int row) const override;
    void activateRow(int row, int part, Activation how) override;
    int focusRow() const override { return m_selected ? int(m_shown.indexOf(*m_selected)) : -1; }
    void setKeyboardRow(int row) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ReceiptRow& row(qsizetype receipt) const;
    void relayout();

    const QList<Receipt>* m_receipts = nullptr;
    QList<qsizetype> m_shown;
    QList<int> m_tops; // one more than rows: the last is the total height
    std::optional<qsizetype> m_selected;
    mutable std::vector<std::optional<ReceiptRow>> m_rows;
    int m_rowWidth = 0;
};

class ReceiptList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 9;

    explicit ReceiptList(QWidget* parent = nullptr);

    ReceiptRows* rows() const { return m_rows; }
    void setReceipts(const QList<Receipt>* receipts) { m_rows->setReceipts(receipts); }
    // The rows, and the "Show all" link for `visibleCount` receipts when fewer are shown.
    void setShown(const QList<qsizetype>& shown, qsizetype visibleCount);
    void setSelected(std::optional<qsizetype> selected) { m_rows->setSelected(selected); }

Q_SIGNALS:
    void rowClicked(qsizetype receipt);
    void showAllClicked();

private:
    ReceiptRows* m_rows;
    QWidget* m_card;
    TextLinkButton* m_showAll;
};

} // namespace plenwick
