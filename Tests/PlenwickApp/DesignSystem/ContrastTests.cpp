// Every text colour of the palette on every colour text stands on, in both appearances: at least
// 4.5:1, the contrast small text needs, measured from the tokens' own sRGB values as the
// accessibility guidelines define it (relative luminance of the linearised channels).
#include "DesignSystem/Palette.h"

#include <QColor>
#include <cmath>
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
        {"canvas", Palette::canvas},         {"surface", Palette::surface}, {"elevated", Palette::elevated},
        {"sunken", Palette::sunken},         {"hover", Palette::hover},     {"accentSoft", Palette::accentSoft},
        {"warnSoft", Palette::warnSoft},     {"dangerSoft", Palette::dangerSoft},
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

} // namespace
} // namespace plenwick
