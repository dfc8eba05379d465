// Every text colour of the palette on every colour text stands on, in both appearances: at least
// 4.5:1, the contrast small text needs, measured from the tokens' own sRGB values as the
// accessibility guidelines define it (relative luminance of the linearised channels). The focus
// ring and the outlines of controls that show no fill of their own stand at 3:1, what a control's
// parts need; the figures are printed.
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"

#include <QColor>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using Palette::contrast;

struct Token {
    const char* name;
    DynamicColor colour;
};

TEST(Contrast, EveryTextColourReadsOnEverySurfaceInBothAppearances)
{
    const Token texts[] = {
        {"primary", Palette::primary},
        {"secondary", Palette::secondary},
        {"tertiary", Palette::tertiary},
        {"accent", Palette::accent},
        {"warn", Palette::warn},
        {"danger", Palette::danger},
        {"info", Palette::info},
        {"safe", Palette::classificationText(Classification::safe)},
        {"review", Palette::classificationText(Classification::review)},
        {"protected", Palette::classificationText(Classification::protected_)},
    };
    const Token surfaces[] = {
        {"canvas", Palette::canvas},     {"surface", Palette::surface},       {"elevated", Palette::elevated},
        {"sunken", Palette::sunken},     {"hover", Palette::hover},           {"accentSoft", Palette::accentSoft},
        {"warnSoft", Palette::warnSoft}, {"dangerSoft", Palette::dangerSoft},
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const Token& text : texts) {
            for (const Token& surface : surfaces) {
                const double ratio = contrast(text.colour.resolved(appearance), surface.colour.resolved(appearance));
                EXPECT_GE(ratio, 4.5) << text.name << " on " << surface.name << " in the "
                                      << (appearance == Appearance::dark ? "dark" : "light") << " appearance";
            }
        }
        // Prominent buttons: their label on their fill.
        EXPECT_GE(contrast(Palette::onAccent.resolved(appearance), Palette::accentFill.resolved(appearance)), 4.5);
    }
    // The measure itself: black on white is 21:1, a colour on itself 1:1.
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(QColor(0x5E, 0x67, 0x75), QColor(0x5E, 0x67, 0x75)), 1.0, 1e-9);
}

TEST(Contrast, TheFocusRingAndTheOutlinesOfEmptyBoxesAndOffSwitchesStandAtThreeToOne)
{
    // Every ground a control stands on, a card's and a sheet's, a selected or inspected row's.
    const Token grounds[] = {
        {"canvas", Palette::canvas},     {"surface", Palette::surface},       {"elevated", Palette::elevated},
        {"sunken", Palette::sunken},     {"hover", Palette::hover},           {"accentSoft", Palette::accentSoft},
        {"warnSoft", Palette::warnSoft}, {"dangerSoft", Palette::dangerSoft},
    };
    const Token marks[] = {
        {"focus ring", FocusRing::kColour},
        {"control outline", Palette::controlOutline},
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const char* name = appearance == Appearance::dark ? "dark" : "light";
        for (const Token& mark : marks) {
            std::printf("%-16s %-5s", mark.name, name);
            for (const Token& ground : grounds) {
                const double ratio = contrast(mark.colour.resolved(appearance), ground.colour.resolved(appearance));
                std::printf("  %s %.2f", ground.name, ratio);
                EXPECT_GE(ratio, 3.0) << mark.name << " on " << ground.name << " in the " << name << " appearance";
            }
            std::printf("\n");
        }
        // What the outlines were: an empty box in `strong`, an off switch's edge in `hairline`.
        EXPECT_LT(contrast(Palette::strong.resolved(appearance), Palette::surface.resolved(appearance)), 3.0);
        EXPECT_LT(contrast(Palette::hairline.resolved(appearance), Palette::surface.resolved(appearance)), 3.0);
    }
}

} // namespace
} // namespace plenwick
