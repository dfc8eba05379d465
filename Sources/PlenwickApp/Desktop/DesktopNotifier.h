#pragma once
// The desktop's notification service, behind the few calls the notifier makes. The program's
// service is org.freedesktop.Notifications on the session bus; tests put a fake in its place or
// point it at a private bus. GUI thread only; every returned future finishes on the GUI thread.

#include <QDBusConnection>
#include <QFuture>
#include <QString>

namespace plenwick {

class DesktopNotifier {
public:
    enum class Authorization { notDetermined, denied, authorized };

    virtual ~DesktopNotifier() = default;

    // Shows one notification now. Finishes once the service answered, refused or timed out; a
    // refusal or a missing service is dropped, never reported.
    virtual QFuture<void> post(const QString& identifier, const QString& title, const QString& body) = 0;
    virtual Authorization authorization() const = 0;
    // Asks the user for permission to show alerts with sound; the answer is not reported.
    virtual QFuture<void> requestAuthorization() = 0;
};

// org.freedesktop.Notifications.Notify on `bus`: application name "Plenwick", replaces-id 0 so
// that two posts in the same second both show, no actions, the server's default expiry. Calls are
// asynchronous and given up after five seconds. The desktop has no permission to ask for: the
// authorisation reads as granted and a request finishes at once.
class FreedesktopNotifier final : public DesktopNotifier {
public:
    static constexpr int kTimeoutMilliseconds = 5000;

    explicit FreedesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus());

    QFuture<void> post(const QString& identifier, const QString& title, const QString& body) override;
    Authorization authorization() const override { return Authorization::authorized; }
    QFuture<void> requestAuthorization() override;

private:
    QDBusConnection m_bus;
};

} // namespace plenwick
