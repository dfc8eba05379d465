#pragma once
// The band above the clean-up list: the selected amount (accent while only safe findings are
// selected) against everything the report could reclaim, and the three selection actions:
// "Select safe only", "Deselect all" and "Clean <amount>" (which asks the model to confirm, and
// is enabled only with something of the report selected while the engine is free). It follows
// the model's selection, report and gate; the screen hands it the selected findings it already
// knows, so a toggle costs no walk over the report. Where the bar is narrow the amount stays
// whole, the buttons close in on their words and then the phrase wraps
// (CleanupLogic::selectionBarLayout); the bar grows downwards as it needs. GUI thread only.
//
// Children by objectName: "selectionBar", "selectedAmount", "reclaimableText",
// "selectSafeButton", "deselectAllButton", "cleanButton".

#include "DesignSystem/PaintedView.h"
#include "Model/CleanupItem.h"

#include <QList>
#include <QRect>

namespace plenwick {

class AccentButton;
class AppModel;
class StyledLabel;

class SelectionBar : public PaintedView {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 13;

    explicit SelectionBar(AppModel& model, QWidget* parent = nullptr);

    // The report's selected findings (stale identifiers left out), in any order.
    void refresh(const QList<CleanupItem>& selectedItems);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where each part stands in a bar `width` wide, and the bar's height.
    struct Placement {
        QRect amount;
        QRect phrase;
        QList<QRect> buttons;
        int height = 0;
    };
    Placement place(int width) const;
    void arrange();

    AppModel& m_model;
    StyledLabel* m_amount;
    StyledLabel* m_reclaimable;
    AccentButton* m_clean;
    QList<AccentButton*> m_buttons; // left to right
    bool m_hasSelection = false;
};

} // namespace plenwick
