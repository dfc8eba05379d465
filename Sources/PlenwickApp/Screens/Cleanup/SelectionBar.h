#pragma once
// The band above the clean-up list: the selected amount (accent while only safe findings are
// selected) against everything the report could reclaim, and the three selection actions:
// "Select safe only", "Deselect all" and "Clean <amount>" (which asks the model to confirm, and
// is enabled only with something of the report selected while the engine is free). It follows
// the model's selection, report and gate; the screen hands it the selected findings it already
// knows, so a toggle costs no walk over the report. GUI thread only.
//
// Children by objectName: "selectionBar", "selectedAmount", "reclaimableText",
// "selectSafeButton", "deselectAllButton", "cleanButton".

#include "DesignSystem/PaintedView.h"
#include "Model/CleanupItem.h"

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

    bool hasHeightForWidth() const override { return false; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    AppModel& m_model;
    StyledLabel* m_amount;
    StyledLabel* m_reclaimable;
    AccentButton* m_clean;
    bool m_hasSelection = false;
};

} // namespace plenwick
