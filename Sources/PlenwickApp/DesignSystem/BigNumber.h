#pragma once
// A headline figure: the value in numberXL, its unit in a 26-pixel semibold style beside it
// (both with tabular digits, in the caller's colour) and an optional trailing word in
// displayL and the primary colour, all on one shared baseline, 8 pixels apart. It never wraps:
// when too wide it shrinks down to 60 % of its size, and only then is cut with "…". Read by
// assistive technologies as one element ("12.4 GB free"). GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"

#include <optional>

namespace plenwick {

class BigNumber : public PaintedView {
    Q_OBJECT
public:
    // `value` is already formatted by the caller (ByteFormat); `trailing` is shown as given.
    explicit BigNumber(const QString& value = {}, const QString& unit = {},
                       const DynamicColor& colour = Palette::primary,
                       const std::optional<QString>& trailing = std::nullopt, QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setUnit(const QString& unit);
    void setColor(const DynamicColor& colour);
    void setTrailing(const std::optional<QString>& trailing);
    QString value() const { return m_value; }
    QString unit() const { return m_unit; }
    std::optional<QString> trailing() const { return m_trailing; }

    static constexpr TextStyle kUnitStyle{26, QFont::DemiBold, TextStyle::Design::standard, true};
    static constexpr qreal kSpacing = 8;
    static constexpr qreal kMinimumScale = 0.6;

    // The scale the figure is drawn at when `naturalWidth` must fit `available`: 1 when it fits,
    // else the shrink that fits, never below kMinimumScale.
    static qreal fitScale(qreal naturalWidth, qreal available);
    // The width of the whole figure at full size.
    qreal naturalWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    AccessibleDescription accessibleDescription() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    struct Part {
        QString text;
        TextStyle style;
        DynamicColor colour;
    };
    QList<Part> parts() const;
    void changed();

    QString m_value;
    QString m_unit;
    DynamicColor m_colour;
    std::optional<QString> m_trailing;
};

} // namespace plenwick
