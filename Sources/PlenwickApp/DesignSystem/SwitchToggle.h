#pragma once
// The program's on/off switch, 34 × 20 pixels in the palette's colours: an accent track with
// the knob at the trailing end when on, a hover-coloured track with an outline that stands at 3:1
// (Palette::controlOutline) and the knob at the leading end when off; the focus ring around it
// while it holds the keyboard. Its state is the caller's Boolean, reached through a
// Binding: a click (or Space) writes the negation, and a change the owner makes redraws it.
// No animation of its own. Assistive technologies see a checkable control whose value reads
// "On" or "Off" in the interface language (Qt 6.4 has no switch role); the caller sets the
// accessible name (the setting it controls). GUI thread only.
//
//     auto* docker = new SwitchToggle(Binding<bool>::of(model, &Settings::dockerEnabled,
//                                                       &Settings::setDockerEnabled, &Settings::changed));
//     docker->setObjectName("modules.switch.docker");
//     docker->setAccessibleName(displayName(ModuleID::docker));

#include "DesignSystem/Binding.h"
#include "DesignSystem/PaintedView.h"

#include <optional>

namespace plenwick {

class SwitchToggle : public PaintedButton {
    Q_OBJECT
public:
    explicit SwitchToggle(const Binding<bool>& isOn = Binding<bool>(), QWidget* parent = nullptr);

    void setBinding(const Binding<bool>& isOn);
    bool isOn() const { return m_isOn.value(); }
    // The accessible value of the current state: "On" or "Off", localised.
    QString stateText() const;

    static constexpr QSize kSize{34, 20};
    QSize sizeHint() const override { return kSize; }

    // The owner changed the value without a way for the binding to tell: draw again.
    void refresh() { invalidate(); }

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    // Space switches it, as it ticks a check box; Return is the window's.
    bool pressesOnReturn() const override { return false; }

private:
    Binding<bool> m_isOn;
    QMetaObject::Connection m_watch;
    // What the cached picture shows, once drawn.
    std::optional<bool> m_drawn;
};

} // namespace plenwick
