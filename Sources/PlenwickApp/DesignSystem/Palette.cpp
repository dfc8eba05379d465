/*
 * Turns colour tokens into concrete QColors, maps classifications and modules to their tokens,
 * builds Qt's application palette and measures contrast between two colours. Resolving against a
 * widget goes through ViewEnvironment::appearance and then the Appearance overload, so both paths
 * give the same colour. applicationPalette resolves every token for one appearance only, so a
 * change of appearance needs a new palette.
 */
#include "DesignSystem/Palette.h"

#include "DesignSystem/ViewEnvironment.h"

#include <algorithm>
#include <cmath>

namespace plenwick {

QColor DynamicColor::resolved(Appearance appearance) const
{
    // Each channel is eight bits of the 0xRRGGBB value; for example, 0x102030 unpacks to red 16,
    // green 32 and blue 48.
    const quint32 rgb = appearance == Appearance::dark ? m_dark : m_light;
    QColor colour = QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    // Opacity is clamped to 0..1 here, not in the constructor, so a chained withOpacity product
    // such as 0.6 × 2 = 1.2 resolves as fully opaque.
    colour.setAlphaF(float(qBound(0.0, m_opacity, 1.0)));
    return colour;
}

QColor DynamicColor::resolved(const QWidget* widget) const
{
    return resolved(ViewEnvironment::appearance(widget));
}

namespace Palette {

DynamicColor classificationText(Classification classification)
{
    switch (classification) {
    case Classification::safe:
        return dynamic(0x0A774A, 0x3DDC97);
    case Classification::review:
        return dynamic(0x8A5800, 0xFFB224);
    case Classification::protected_:
        return secondary;
    }
    // Reached only by a value that matches no case; it reads like the protected class.
    return secondary;
}

DynamicColor category(ModuleID id)
{
    switch (id) {
    case ModuleID::xcode:
        return DynamicColor::fixed(0x5B93FF);
    case ModuleID::docker:
        return DynamicColor::fixed(0x2DC8E8);
    case ModuleID::node:
        return DynamicColor::fixed(0xF0B429);
    case ModuleID::python:
        return DynamicColor::fixed(0xFF6B9D);
    case ModuleID::android:
        return DynamicColor::fixed(0xA98BFF);
    case ModuleID::homebrew:
        return DynamicColor::fixed(0xFF8A5B);
    case ModuleID::ide:
        return DynamicColor::fixed(0x8FA0B8);
    case ModuleID::rust:
        return DynamicColor::fixed(0xE8825B);
    case ModuleID::go:
        return DynamicColor::fixed(0x52C7E8);
    case ModuleID::system:
        return DynamicColor::fixed(0x6B7280);
    case ModuleID::projects:
        return DynamicColor::fixed(0x4ECDC4);
    case ModuleID::tools:
        return DynamicColor::fixed(0xB58AE8);
    case ModuleID::leftovers:
        return DynamicColor::fixed(0xC49A6C);
    case ModuleID::ai:
        return DynamicColor::fixed(0xD2694A);
    }
    // The fallback is the same value as the system module's.
    return DynamicColor::fixed(0x6B7280);
}

QPalette applicationPalette(Appearance appearance)
{
    const auto colour = [appearance](const DynamicColor& token) { return token.resolved(appearance); };
    QPalette palette;
    // Every role is set in all three groups, and only the text colour (window, field and button
    // text) differs in Disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = colour(disabled ? tertiary : primary);
        palette.setColor(group, QPalette::Window, colour(canvas));
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, colour(surface));
        palette.setColor(group, QPalette::AlternateBase, colour(hover));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, colour(tertiary));
        palette.setColor(group, QPalette::Button, colour(hover));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, colour(onAccent));
        palette.setColor(group, QPalette::ToolTipBase, colour(elevated));
        palette.setColor(group, QPalette::ToolTipText, colour(primary));
        // The bevels of Qt's styles: lighter to darker than the window in either appearance.
        palette.setColor(group, QPalette::Light, colour(elevated));
        palette.setColor(group, QPalette::Midlight, colour(hover));
        palette.setColor(group, QPalette::Mid, colour(strong));
        palette.setColor(group, QPalette::Dark, colour(strong));
        // The darkest bevel uses sunken in the dark appearance and strong in the light one.
        palette.setColor(group, QPalette::Shadow, colour(appearance == Appearance::dark ? sunken : strong));
        palette.setColor(group, QPalette::Highlight, colour(accentFill));
        palette.setColor(group, QPalette::HighlightedText, colour(onAccent));
        palette.setColor(group, QPalette::Link, colour(info));
        palette.setColor(group, QPalette::LinkVisited, colour(info));
    }
    return palette;
}

namespace {

double luminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        // Undoes the sRGB curve for one 0..1 channel; for example, 0.5 becomes about 0.214.
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    // The weights sum to 1, so white has luminance 1 and black 0.
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

} // namespace

double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a);
    const double y = luminance(b);
    // The larger luminance goes on top, so the argument order does not matter and the result is at
    // least 1. Black against white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace Palette
} // namespace plenwick
