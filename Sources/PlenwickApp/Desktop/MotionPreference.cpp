#include "Desktop/MotionPreference.h"

#include "Desktop/Appearance.h"

namespace plenwick::MotionPreference {

namespace {

bool g_reduceMotion = false;

} // namespace

bool reducesMotion(const QVariant& enableAnimations)
{
    return enableAnimations.metaType() == QMetaType::fromType<bool>() && !enableAnimations.toBool();
}

bool read(const QDBusConnection& bus)
{
    return reducesMotion(
        portalSetting(bus, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")));
}

bool reduceMotion()
{
    return g_reduceMotion;
}

void setReduceMotion(bool reduce)
{
    g_reduceMotion = reduce;
}

} // namespace plenwick::MotionPreference
