#include "DesignSystem/SwitchToggle.h"

#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"
#include "InterfaceText.h"
#include "Support/TextMarker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

namespace plenwick {

namespace {

// QAccessibleWidget already answers as an action interface; the switch adds its toggle.
class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(SwitchToggle* toggle) : QAccessibleWidget(toggle, QAccessible::CheckBox) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = toggle()->isOn();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return toggle()->stateText();
        return QAccessibleWidget::text(t);
    }

    // Switched off, it refuses a reader as it refuses a click, and offers nothing.
    QStringList actionNames() const override
    {
        return toggle()->isEnabled() ? QStringList{toggleAction(), pressAction()} : QStringList();
    }
    void doAction(const QString& name) override
    {
        if ((name == toggleAction() || name == pressAction()) && toggle()->isEnabled())
            toggle()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    SwitchToggle* toggle() const { return static_cast<SwitchToggle*>(widget()); }
};

} // namespace

SwitchToggle::SwitchToggle(const Binding<bool>& isOn, QWidget* parent) : PaintedButton(parent)
{
    installAccessibleFactory<SwitchToggle, SwitchAccessible>();
    setFixedSize(kSize);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, FocusRing::kCapsule);
    setBinding(isOn);
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_isOn.setValue(!m_isOn.value());
        // A binding without change notification still shows the new value at once.
        invalidate();
        QAccessibleValueChangeEvent event(this, stateText());
        QAccessible::updateAccessibility(&event);
    });
}

void SwitchToggle::setBinding(const Binding<bool>& isOn)
{
    disconnect(m_watch);
    m_isOn = isOn;
    // The owner tells of every change of its state, most of which leave this switch as it is:
    // drawn again only when what it shows moved, so that a change elsewhere repaints no switch.
    m_watch = m_isOn.watch(this, [this] {
        if (m_drawn != std::optional<bool>(m_isOn.value()))
            invalidate();
    });
    invalidate();
}

QString SwitchToggle::stateText() const
{
    return engineText(isOn() ? PLENWICK_TEXT("On") : PLENWICK_TEXT("Off"));
}

void SwitchToggle::draw(QPainter& painter, Appearance appearance)
{
    const bool on = isOn();
    m_drawn = on;
    const QRectF track(0, 0, kSize.width(), kSize.height());
    const qreal radius = track.height() / 2;
    painter.fillPath(continuousRoundedRect(track, radius),
                     (on ? Palette::accent : Palette::hover).resolved(appearance));

    const qreal inset = 2;
    const qreal knob = track.height() - 2 * inset;
    const QRectF knobRect(on ? track.right() - inset - knob : inset, inset, knob, knob);
    // A soft shadow one step below the knob: black at 20 %, 1 pixel of blur, half a pixel down.
    painter.setPen(Qt::NoPen);
    for (const auto& [grow, alpha] : {std::pair{1.0, 0.07}, std::pair{0.5, 0.1}, std::pair{0.0, 0.2}}) {
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(alpha)));
        painter.drawEllipse(knobRect.translated(0, 0.5).adjusted(-grow, -grow, grow, grow));
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);

    if (!on)
        strokeInside(painter, track, radius, Palette::controlOutline.resolved(appearance));
}

} // namespace plenwick
