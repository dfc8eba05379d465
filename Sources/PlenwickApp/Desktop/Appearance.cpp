#include "Desktop/Appearance.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace plenwick {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read answers a variant holding the value's variant; some portals add one more level.
QVariant unwrapped(QVariant value)
{
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

QColor applicationWindowColour()
{
    if (!qGuiApp)
        return QColor(Qt::white);
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
}

} // namespace

QVariant portalSetting(const QDBusConnection& bus, const QString& nameSpace, const QString& key)
{
    if (!bus.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << nameSpace << key;
    const QDBusMessage reply = bus.call(call, QDBus::Block, PortalColorSchemeSource::kTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return unwrapped(reply.arguments().constFirst());
}

Appearance appearanceFor(const QVariant& portalValue, const QColor& windowColour)
{
    if (portalValue.metaType() == QMetaType::fromType<uint>()) {
        switch (portalValue.toUInt()) {
        case 1:
            return Appearance::dark;
        case 2:
            return Appearance::light;
        default:
            break;
        }
    }
    return windowColour.lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

PortalColorSchemeSource::PortalColorSchemeSource(const QDBusConnection& bus, QObject* parent)
    : ColorSchemeSource(parent), m_bus(bus)
{
    if (m_bus.isConnected())
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(settingChanged(QString, QString, QDBusVariant)));
}

QVariant PortalColorSchemeSource::read()
{
    return portalSetting(m_bus, kNamespace, kKey);
}

void PortalColorSchemeSource::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace == kNamespace && key == kKey)
        Q_EMIT changed(unwrapped(value.variant()));
}

SystemAppearance::SystemAppearance(std::unique_ptr<ColorSchemeSource> source, QObject* parent)
    : QObject(parent), m_source(std::move(source))
{
    if (m_source) {
        connect(m_source.get(), &ColorSchemeSource::changed, this, &SystemAppearance::apply);
        m_current = appearanceFor(m_source->read(), applicationWindowColour());
    } else {
        m_current = appearanceFor(QVariant(), applicationWindowColour());
    }
}

SystemAppearance::~SystemAppearance() = default;

void SystemAppearance::apply(const QVariant& value)
{
    const Appearance next = appearanceFor(value, applicationWindowColour());
    if (next == m_current)
        return;
    m_current = next;
    Q_EMIT changed(next);
}

} // namespace plenwick
