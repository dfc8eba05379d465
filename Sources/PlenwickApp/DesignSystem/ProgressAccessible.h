#pragma once
// A painted widget that shows how far some work has come (a bar, a ring), as a reader meets it: a
// progress bar, named as the widget is, whose value is the share done in whole percent; the
// widget tells each move with tellProgress(). GUI thread only.
//
//     Bar::Bar(…) { installAccessibleFactory<Bar, ProgressAccessible<Bar>>(); … }
//     void Bar::setFraction(double f) { m_fraction = f; tellProgress(this, f); }
//
// `Widget` gives `double fraction() const`, the share done from 0 to 1.

#include <QAccessibleWidget>
#include <algorithm>
#include <cmath>

namespace plenwick {

// The share done as a reader hears it: whole percent, 0 to 100.
inline int progressPercent(double fraction)
{
    return int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
}

// Tells readers that `widget`'s progress moved to `fraction`.
inline void tellProgress(QObject* widget, double fraction)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(widget, progressPercent(fraction));
    QAccessible::updateAccessibility(&event);
}

template <typename Widget>
class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(Widget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(percent()) + u'%';
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return percent(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 0; }

private:
    int percent() const { return progressPercent(static_cast<const Widget*>(object())->fraction()); }
};

} // namespace plenwick
