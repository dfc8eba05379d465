#pragma once
// One project in the projects screen's list, drawn as one painted button: a folder symbol
// (warm for a dormant project), the name with its kinds and strongest relation on one line and
// the path under it (cut in the middle when too long), the size bar by kind of folder in a
// 104-pixel slot, the age and the safety badge in a 124-pixel slot (each line shrinks to 85 %
// before it is cut), and the whole folder's size in a 100-pixel slot that never cuts it. The
// selected row has the hover colour behind it and says so to assistive technologies; every row
// but the first has a hairline along its top. A click anywhere in it emits clicked(); the list
// decides what that selects. Shows the values it is given; keeps no state of the screen's.
// GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "Screens/Projects/ProjectsScreenLogic.h"

#include <array>

namespace plenwick {

class ProjectRow : public PaintedButton {
    Q_OBJECT
public:
    static constexpr int kHorizontalInset = 16;
    static constexpr int kVerticalInset = 10;
    static constexpr int kSpacing = 12;
    static constexpr int kMinimumSpacer = 12;
    static constexpr int kIconBox = 15;
    static constexpr int kTitleSpacing = 7;
    static constexpr int kLineSpacing = 2;
    static constexpr int kRibbonSlot = 104;
    static constexpr int kActivitySlot = 124;
    static constexpr int kSizeSlot = 100;
    static constexpr int kActivityLineSpacing = 1;
    static constexpr qreal kRibbonHeight = 5;
    static constexpr qreal kRibbonSpacing = 2;
    static constexpr qreal kMinimumTextScale = 0.85;

    explicit ProjectRow(const ProjectsScreenLogic::Row& row, QWidget* parent = nullptr);

    const ProjectsScreenLogic::Row& row() const { return m_row; }
    void setRow(const ProjectsScreenLogic::Row& row);
    bool isFirst() const { return m_first; }
    void setFirst(bool first);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The scale a one-line text of `naturalWidth` is drawn at in `available`: 1 when it fits,
    // else the shrink that fits, never below kMinimumTextScale (it is then cut as well).
    static qreal textScale(qreal naturalWidth, qreal available);
    // The widths the name, the kinds and the relation mark get on a title line `available`
    // wide, `gap` apart: the name keeps its room first, the kinds next, the mark what is left.
    static std::array<qreal, 3> titleWidths(qreal name, qreal kinds, qreal mark, qreal available, qreal gap);
    // The row's fixed height.
    static int rowHeight();
    // Where the slots stand in a row `width` wide: the name-and-path column's width, and the
    // left edges of the bar, the activity and the size slots.
    struct Slots {
        qreal columnLeft = 0;
        qreal columnWidth = 0;
        qreal ribbonLeft = 0;
        qreal activityLeft = 0;
        qreal sizeLeft = 0;
    };
    static Slots slots(qreal width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    void describe();

    ProjectsScreenLogic::Row m_row;
    bool m_first = false;
    bool m_selected = false;
};

} // namespace plenwick
