/*
 * Keeps the process-wide reduce-motion flag the views read, set from the portal's
 * "enable-animations" either by a blocking read or by a request that stores the answer when it
 * comes and then deletes itself.
 */
#include "Desktop/MotionPreference.h"

#include "Desktop/Appearance.h"

namespace plenwick::MotionPreference {

namespace {

bool g_reduceMotion = false;

} // namespace

bool reducesMotion(const QVariant& enableAnimations)
{
    // An answer of any other type, such as an invalid QVariant, leaves motion on.
    return enableAnimations.metaType() == QMetaType::fromType<bool>() && !enableAnimations.toBool();
}

const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

bool read(const QDBusConnection& bus)
{
    return reducesMotion(portalSetting(bus, kNamespace, kKey));
}

void ask(const QDBusConnection& bus, QObject* owner)
{
    auto* request = new PortalSettingRequest(bus, kNamespace, kKey, owner);
    QObject::connect(request, &PortalSettingRequest::answered, request, [request](const QVariant& value) {
        setReduceMotion(reducesMotion(value));
        // deleteLater, not delete, because the request is still emitting the signal being handled.
        request->deleteLater();
    });
    request->start();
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
