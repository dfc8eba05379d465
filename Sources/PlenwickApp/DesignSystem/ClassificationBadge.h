#pragma once
// The capsule that names a finding's standing: "SAFE" on the accent-soft capsule, "REVIEW" on the
// warning-soft one, "PROTECTED" on the hover fill, each word localised from the class's raw
// value and drawn in the class's text colour; and "HELD BACK" in the secondary colour on the
// sunken fill inside a dashed edge, as the size map draws a finding held back. GUI thread only.

#include "DesignSystem/FindingStanding.h"
#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Type.h"
#include "Model/Classification.h"

namespace plenwick {

class ClassificationBadge : public PaintedView {
    Q_OBJECT
public:
    explicit ClassificationBadge(Classification classification = Classification::safe, QWidget* parent = nullptr);
    explicit ClassificationBadge(Standing standing, QWidget* parent = nullptr);

    void setClassification(Classification classification);
    void setStanding(Standing standing);
    Standing standing() const { return m_standing; }
    // The word shown (before upper-casing).
    QString text() const;

    static constexpr TextStyle kStyle = Type::caps.uppercased().withTracking(0.5);
    static constexpr qreal kHorizontalPadding = 7;
    static constexpr qreal kVerticalPadding = 2.5;

    // The badge's size and face, for views that paint many badges themselves (long lists).
    static QSizeF sizeFor(Standing standing);
    static void paint(QPainter& painter, const QRectF& bounds, Standing standing, Appearance appearance);

    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {false, text()}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    Standing m_standing;
};

} // namespace plenwick
