/*
 * Posts each notification as an asynchronous Notify call and ignores the reply, turning the call's
 * completion into a QFuture. That future finishes on any answer, error or timeout; with no bus
 * connection it is ready at once, as is every authorisation request.
 */
#include "Desktop/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPromise>
#include <QVariantMap>
#include <memory>

namespace plenwick {

FreedesktopNotifier::FreedesktopNotifier(const QDBusConnection& bus) : m_bus(bus) {}

QFuture<void> FreedesktopNotifier::post(const QString&, const QString& title, const QString& body)
{
    // Nothing is sent without a connection, so no watcher would ever finish a promise; a ready
    // future takes its place.
    if (!m_bus.isConnected())
        return QtFuture::makeReadyFuture();
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                       QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Plenwick") << uint(0) << QString() << title << body << QStringList() << QVariantMap()
         << int(-1);
    // Held by shared pointer so the promise lives on in the lambda, which the watcher owns, after
    // post returns.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [promise](QDBusPendingCallWatcher* self) {
        // The answer (the server's id, or an error when no server runs) changes nothing.
        promise->finish();
        self->deleteLater();
    });
    return promise->future();
}

QFuture<void> FreedesktopNotifier::requestAuthorization()
{
    return QtFuture::makeReadyFuture();
}

} // namespace plenwick
