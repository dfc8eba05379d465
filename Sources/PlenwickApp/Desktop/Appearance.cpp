/*
 * Works out whether the desktop prefers light or dark from the freedesktop settings portal over
 * D-Bus, or else from the lightness of the application's window colour. portalSetting() asks and
 * waits; PortalSettingRequest asks asynchronously and can be waited on. Both try ReadOne and fall
 * back to Read. PortalColorSchemeSource applies these to the color-scheme key and forwards the
 * portal's SettingChanged signal. SystemAppearance starts from the window colour, then either
 * reads at once or sends a request, and emits changed only when the resolved appearance differs.
 */
#include "Desktop/Appearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QThread>
#include <algorithm>
#include <optional>

namespace plenwick {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// ReadOne answers the value in a variant and Read wraps that in one more; some portals add one
// more level still.
QVariant unwrapped(QVariant value)
{
    // For example, Read's reply variant(variant(uint 1)) unwraps to uint 1. At most three levels
    // are removed.
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

const QString kReadOne = QStringLiteral("ReadOne");
const QString kRead = QStringLiteral("Read");

QDBusMessage settingCall(const QString& method, const QString& nameSpace, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << nameSpace << key;
    return call;
}

// Portals before version 2 have only Read: they answer ReadOne with this error.
bool predatesReadOne(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
}

QVariant settingIn(const QDBusMessage& reply)
{
    // An error, a timeout or an empty reply gives an invalid value, which appearanceFor() treats
    // as no preference.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return unwrapped(reply.arguments().constFirst());
}

} // namespace

QVariant portalSetting(const QDBusConnection& bus, const QString& nameSpace, const QString& key)
{
    if (!bus.isConnected())
        return {};
    // One deadline covers both the ReadOne call and the Read call after it.
    const QDeadlineTimer deadline(PortalColorSchemeSource::kTimeoutMilliseconds);
    QDBusMessage reply = bus.call(settingCall(kReadOne, nameSpace, key), QDBus::Block, int(deadline.remainingTime()));
    if (predatesReadOne(reply) && !deadline.hasExpired())
        reply = bus.call(settingCall(kRead, nameSpace, key), QDBus::Block,
                         int(std::max<qint64>(1, deadline.remainingTime())));
    return settingIn(reply);
}

QColor platformWindowColour()
{
    // The colour is read once, so a palette installed later does not change the result.
    static std::optional<QColor> remembered;
    if (!qGuiApp)
        return QColor(Qt::white);
    if (!remembered)
        remembered = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    return *remembered;
}

Appearance appearanceFor(const QVariant& portalValue, const QColor& windowColour)
{
    if (portalValue.metaType() == QMetaType::fromType<uint>()) {
        // Only a uint counts: 1 is dark and 2 is light. Any other value falls through to the
        // colour. For example, a window colour of (32, 32, 32) has lightness about 0.13, which
        // gives dark.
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
    // QtDBus finds a slot's argument types by name, and Qt 6.4 names QDBusVariant only once it
    // is registered: before that the connection silently fails and no switch is ever heard.
    qRegisterMetaType<QDBusVariant>();
    if (m_bus.isConnected())
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(settingChanged(QString, QString, QDBusVariant)));
}

PortalColorSchemeSource::~PortalColorSchemeSource() = default;

QVariant PortalColorSchemeSource::read()
{
    return portalSetting(m_bus, kNamespace, kKey);
}

void PortalColorSchemeSource::request()
{
    // The request belongs to the source, and waitForAnswer() follows the newest request.
    m_request = new PortalSettingRequest(m_bus, kNamespace, kKey, this);
    connect(m_request, &PortalSettingRequest::answered, this, &ColorSchemeSource::answered);
    m_request->start();
}

bool PortalColorSchemeSource::waitForAnswer(int milliseconds)
{
    // With no request sent there is nothing to wait for.
    return !m_request || m_request->waitForAnswer(milliseconds);
}

PortalSettingRequest::PortalSettingRequest(const QDBusConnection& bus, QString nameSpace, QString key, QObject* parent)
    : QObject(parent), m_bus(bus), m_nameSpace(std::move(nameSpace)), m_key(std::move(key))
{
}

void PortalSettingRequest::start()
{
    if (!m_bus.isConnected()) {
        Q_EMIT answered(QVariant());
        return;
    }
    ask(kReadOne);
}

void PortalSettingRequest::ask(const QString& method)
{
    m_method = method;
    m_call = new QDBusPendingCallWatcher(m_bus.asyncCall(settingCall(method, m_nameSpace, m_key), kTimeoutMilliseconds),
                                         this);
    connect(m_call, &QDBusPendingCallWatcher::finished, this, &PortalSettingRequest::take);
}

void PortalSettingRequest::take(QDBusPendingCallWatcher* call)
{
    // Taken by a wait already, or a call this request no longer waits for.
    if (call != m_call)
        return;
    // Clearing m_call ends waitForAnswer()'s loop unless the fallback to Read starts a new call.
    m_call = nullptr;
    const QDBusMessage reply = call->reply();
    // deleteLater is used because this may run inside the watcher's own finished signal.
    call->deleteLater();
    if (m_method == kReadOne && predatesReadOne(reply)) {
        ask(kRead);
        return;
    }
    Q_EMIT answered(settingIn(reply));
}

bool PortalSettingRequest::waitForAnswer(int milliseconds)
{
    // The bus's own thread receives the reply; only its delivery needs this thread, so the
    // event loop (and whatever else waits in it) is not run here.
    const QDeadlineTimer deadline(milliseconds);
    // The loop also waits out the Read call that take() may start, within the same deadline.
    while (m_call) {
        if (!m_call->isFinished()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(1);
            continue;
        }
        take(m_call);
    }
    return true;
}

void PortalColorSchemeSource::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace == kNamespace && key == kKey)
        Q_EMIT changed(unwrapped(value.variant()));
}

SystemAppearance::SystemAppearance(std::unique_ptr<ColorSchemeSource> source, Start start, QObject* parent)
    : QObject(parent), m_source(std::move(source))
{
    // There is an appearance before any answer arrives.
    m_current = appearanceFor(QVariant(), platformWindowColour());
    if (!m_source)
        return;
    connect(m_source.get(), &ColorSchemeSource::changed, this, [this](const QVariant& value) {
        // Once a change has been heard, a late answer to the start request is dropped.
        m_heardChange = true;
        apply(value);
    });
    if (start == Start::reading) {
        // Reading waits for the reply here, so answered is never connected.
        m_current = appearanceFor(m_source->read(), platformWindowColour());
        return;
    }
    connect(m_source.get(), &ColorSchemeSource::answered, this, &SystemAppearance::answered);
    m_source->request();
}

SystemAppearance::~SystemAppearance() = default;

bool SystemAppearance::settle(int milliseconds)
{
    return !m_source || m_source->waitForAnswer(milliseconds);
}

void SystemAppearance::answered(const QVariant& value)
{
    // The desktop switched while the question was out: its signal told the newer value.
    if (m_heardChange)
        return;
    apply(value);
}

void SystemAppearance::apply(const QVariant& value)
{
    const Appearance next = appearanceFor(value, platformWindowColour());
    // Repeats, such as a light desktop answering 2 again, emit nothing.
    if (next == m_current)
        return;
    m_current = next;
    Q_EMIT changed(next);
}

} // namespace plenwick
