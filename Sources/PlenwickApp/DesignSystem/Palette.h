#pragma once
// The one source of colour for the interface. Each token is a pair of sRGB values, one for the
// light and one for the dark appearance, resolved when a view draws against that view's own
// appearance (ViewEnvironment::appearance), so a window follows the system, and a view forced
// dark inside a light window, without being rebuilt. Tokens are constants: safe on any thread.
// Every colour text is drawn in (primary, secondary, tertiary, accent, warn, danger, info and the
// class colours) reads at 4.5:1 or more on every colour text stands on (canvas, surface,
// elevated, sunken, hover and the three soft fills), in both appearances: the light values of
// tertiary, accent, warn, danger, info and the safe class are darker, and tertiary's dark value
// lighter, than the design first had them, so that small grey and coloured text can be read.
//
//     painter.setPen(Palette::secondary.resolved(this));
//     painter.fillRect(r, Palette::accent.withOpacity(0.6).resolved(appearance));

#include "Model/Classification.h"
#include "Model/ModuleID.h"
#include "Desktop/Appearance.h"

#include <QColor>
#include <QPalette>
#include <QtGlobal>

class QWidget;

namespace plenwick {

// A colour with a light and a dark value (0xRRGGBB each) and an opacity. A fixed colour has the
// same value in both.
class DynamicColor {
public:
    constexpr DynamicColor() = default;
    constexpr DynamicColor(quint32 light, quint32 dark, qreal opacity = 1.0)
        : m_light(light & 0xFFFFFF), m_dark(dark & 0xFFFFFF), m_opacity(opacity)
    {
    }
    // The same colour in both appearances.
    static constexpr DynamicColor fixed(quint32 rgb, qreal opacity = 1.0) { return DynamicColor(rgb, rgb, opacity); }
    // Fully transparent in both appearances.
    static constexpr DynamicColor clear() { return DynamicColor(0, 0, 0.0); }

    // The concrete sRGB colour in `appearance`: each 8-bit channel divided by 255, exactly.
    QColor resolved(Appearance appearance) const;
    // The colour in the appearance `widget` draws in.
    QColor resolved(const QWidget* widget) const;

    // This colour at `opacity` times its own opacity.
    constexpr DynamicColor withOpacity(qreal opacity) const
    {
        return DynamicColor(m_light, m_dark, m_opacity * opacity);
    }

    constexpr quint32 light() const { return m_light; }
    constexpr quint32 dark() const { return m_dark; }
    constexpr qreal opacity() const { return m_opacity; }
    constexpr bool operator==(const DynamicColor&) const = default;

private:
    quint32 m_light = 0;
    quint32 m_dark = 0;
    qreal m_opacity = 1.0;
};

namespace Palette {

// A colour that is `light` in the light appearance and `dark` in the dark one.
constexpr DynamicColor dynamic(quint32 light, quint32 dark)
{
    return DynamicColor(light, dark);
}

inline constexpr DynamicColor canvas = dynamic(0xF3F5F8, 0x0B0D10);
inline constexpr DynamicColor surface = dynamic(0xFFFFFF, 0x14171C);
inline constexpr DynamicColor elevated = dynamic(0xFFFFFF, 0x1B1F26);
inline constexpr DynamicColor sunken = dynamic(0xE9ECF1, 0x07080A);
inline constexpr DynamicColor hover = dynamic(0xEEF1F5, 0x21262E);
inline constexpr DynamicColor hairline = dynamic(0xE2E6EC, 0x262B33);
inline constexpr DynamicColor strong = dynamic(0xC6CDD6, 0x3A414B);
inline constexpr DynamicColor primary = dynamic(0x0B0D10, 0xF2F5F8);
inline constexpr DynamicColor secondary = dynamic(0x58616F, 0x98A2B0);
inline constexpr DynamicColor tertiary = dynamic(0x606874, 0x858F9D);
inline constexpr DynamicColor onAccent = dynamic(0xFFFFFF, 0x04150E);
inline constexpr DynamicColor accent = dynamic(0x0B774B, 0x3DDC97);
inline constexpr DynamicColor accentSoft = dynamic(0xDEF7EC, 0x0E2B20);
inline constexpr DynamicColor accentLine = dynamic(0x9EE3C4, 0x1D4A38);
inline constexpr DynamicColor warn = dynamic(0x915D00, 0xFFB224);
inline constexpr DynamicColor warnSoft = dynamic(0xFFF3DA, 0x2A2114);
inline constexpr DynamicColor danger = dynamic(0xC52B2B, 0xFF5C5C);
inline constexpr DynamicColor dangerSoft = dynamic(0xFDE4E4, 0x2B1618);
inline constexpr DynamicColor info = dynamic(0x2A65C6, 0x5B93FF);
inline constexpr DynamicColor accentFill = dynamic(0x0A8655, 0x3DDC97);

// The edge of a control that shows no fill of its own while off (an empty check box, an off
// switch): the grey nearest `strong` that stands at 3:1 on every ground, as a control's outline
// must; `strong` and `hairline` read under 2:1 there.
inline constexpr DynamicColor controlOutline = tertiary;

// The text colour of a class: safe and review have their own pairs, protected is `secondary`.
DynamicColor classificationText(Classification classification);
// The fixed colour that marks a module wherever modules are listed, the same in both
// appearances.
DynamicColor category(ModuleID id);

// The tokens as Qt's own widgets read colours, for the application palette: what the program
// does not paint itself (the menu bar and its menus, Qt's dialogs and message boxes, tooltips,
// scroll bars, text fields' selection) then matches what it does, in `appearance`. Windows on
// the canvas, fields and lists on the surface, text in primary (tertiary when disabled), the
// selection in the accent fill.
QPalette applicationPalette(Appearance appearance);

// How far apart two colours read, as the accessibility guidelines measure it: the ratio of their
// relative luminances (each plus 0.05), from 1:1 to 21:1. Small text needs 4.5 on its ground.
double contrast(const QColor& a, const QColor& b);
inline constexpr double kTextContrast = 4.5;

} // namespace Palette
} // namespace plenwick
