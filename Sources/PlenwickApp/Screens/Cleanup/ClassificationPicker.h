#pragma once
// The clean-up screen's class filter: four segments ("All", "Safe", "Review", "Protected") that
// share 280 pixels on the sunken colour with continuous corners of radius 6, the current one on
// the surface colour. Interactive, a click or the Left and Right keys choose a segment at once;
// while snapshotting it is the still form (segments edge to edge, reacting to nothing). The
// screen owns the filter: the picker reads and writes it through a binding. GUI thread only.
//
// objectName: "classificationFilter".

#include "DesignSystem/Binding.h"
#include "DesignSystem/PaintedView.h"
#include "Model/CleanupFilter.h"

namespace plenwick {

class ClassificationPicker : public PaintedView {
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
    AccessibleDescription accessibleDescription() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void environmentChanged() override;

private:
    void choose(CleanupFilter filter);

    Binding<CleanupFilter> m_filter;
};

} // namespace plenwick
