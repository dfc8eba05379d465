#pragma once
// How one project looks in the projects screen's list: a folder symbol (warm for a dormant
// project), the name with its kinds and strongest relation on one line and the path under it
// (cut in the middle when too long), the size bar by kind of folder in a 104-pixel slot, the age
// and the safety badge in a 124-pixel slot (each line shrinks to 85 % before it is cut), and the
// whole folder's size in a 100-pixel slot that never cuts it. The selected row has the hover
// colour behind it; every row but the first has a hairline along its top. Pure drawing and
// measuring over the values it is given: ProjectRows draws the rows in view with it, so a list
// of hundreds of projects costs one widget. GUI thread only (text measuring).

#include "Desktop/Appearance.h"
#include "Screens/Projects/ProjectsScreenLogic.h"

#include <array>

class QPainter;

namespace plenwick {

class ProjectRow {
public:
    ProjectRow() = delete;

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

    // The scale a one-line text of `naturalWidth` is drawn at in `available`: 1 when it fits,
    // else the shrink that fits, never below kMinimumTextScale (it is then cut as well).
    static qreal textScale(qreal naturalWidth, qreal available);
    // The widths the name, the kinds and the relation mark get on a title line `available`
    // wide, `gap` apart: the name keeps its room first; the mark comes next, up to its whole
    // width, where at least `markMinimum` (its first word, cut) is left for it; the kinds take
    // what is left after that.
    static std::array<qreal, 3> titleWidths(qreal name, qreal kinds, qreal mark, qreal available, qreal gap,
                                            qreal markMinimum = 0);
    // The room the relation mark `text` keeps on any title line: its first word and "…".
    static qreal markMinimum(const QString& text);
    // The row's fixed height.
    static int rowHeight();
    // The narrowest a row may be: every slot whole, the name column empty.
    static int minimumWidth();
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

    // The texts of `row` that a row `width` wide cuts, whole, one a line (name, kinds, relation
    // mark, path, age, badge, in that order): what its tooltip shows. Empty when all fit.
    static QString cutTexts(const ProjectsScreenLogic::Row& row, qreal width);
    // What assistive technologies read for the row.
    static QString accessibleName(const ProjectsScreenLogic::Row& row);

    // Draws `row` in `bounds` (its own fixed height), over what is already there.
    static void paint(QPainter& painter, const QRectF& bounds, const ProjectsScreenLogic::Row& row, bool first,
                      bool selected, Appearance appearance);
};

} // namespace plenwick
