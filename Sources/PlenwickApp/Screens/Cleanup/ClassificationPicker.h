#pragma once
// The clean-up screen's class filter: four segments ("All", "Safe", "Review", "Protected") that
// share 280 pixels on the sunken colour with continuous corners of radius 6, the current one on
// the surface colour. Interactive, a click or the Left and Right keys choose a segment at once;
// while snapshotting it is the still form (segments edge to edge, reacting to nothing). The
// screen owns the filter: the picker reads and writes it through a binding. A reader meets the
// interactive form as a list of tabs, "Filter by classification", one tab per segment, the
// current one chosen and, while the picker has the keyboard, focused: a change, from the keys or
// from elsewhere, is told as the chosen tab moving. The still form reads as nothing. GUI thread
// only.
//
// objectName: "classificationFilter".

#include "DesignSystem/AccessibleList.h"
#include "DesignSystem/Binding.h"
#include "DesignSystem/PaintedView.h"
#include "Model/CleanupFilter.h"

namespace plenwick {

class ClassificationPicker : public PaintedView, public AccessibleList {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr qreal kRadius = 6;
    static constexpr qreal kVerticalPadding = 5;

    explicit ClassificationPicker(const Binding<CleanupFilter>& filter, QWidget* parent = nullptr);

    CleanupFilter filter() const { return m_filter.value(); }
    // Where a segment stands, in this widget's coordinates.
    QRect segmentRect(CleanupFilter filter) const;

    QSize sizeHint() const override;

    int accessibleRowCount() const override;
    QString accessibleRowKey(int row) const override;
    AccessibleElement accessibleRow(int row) const override;
    void doAccessibleAction(int row, int part, const QString& action) override;
    int accessibleFocusRow() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void environmentChanged() override;

private:
    void choose(CleanupFilter filter);
    // Tells readers that the chosen tab moved from the one they were last told of.
    void tellChoice();

    Binding<CleanupFilter> m_filter;
    CleanupFilter m_told;
};

} // namespace plenwick
