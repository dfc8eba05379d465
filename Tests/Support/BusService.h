#pragma once
// Services of the test's own on a private bus (see PrivateBus.h). A `BusService` answers with a
// virtual object on a connection and a thread of its own, so the code under test may call it
// blocking from the test's thread. `FakeSettingsPortal` is the desktop portal's settings
// interface answering from values the test sets. Header-only; interface tests only (QtDBus).

#include <QAtomicInt>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QThread>
#include <QVariant>

namespace plenwick::testkit {

class BusService {
public:
    // Serves `object` (which must outlive this) at `path`, under the well-known name `service`,
    // on the bus at `address`. With `subtree`, every path below `path` reaches it as well.
    BusService(const QString& address, const QString& service, const QString& path, QDBusVirtualObject& object,
               bool subtree = false)
        : m_name(QStringLiteral("test-service-%1").arg(counter().fetchAndAddRelaxed(1))), m_path(path),
          m_connection(QDBusConnection::connectToBus(address, m_name))
    {
        m_serving = m_connection.isConnected()
            && m_connection.registerVirtualObject(path, &object,
                                                  subtree ? QDBusConnection::SubPath : QDBusConnection::SingleNode);
        // Moved after registering: the registration may give the object helpers of its own,
        // which must move along with it. Nothing calls before the name is owned.
        m_thread.start();
        object.moveToThread(&m_thread);
        m_serving = m_serving && m_connection.registerService(service);
    }
    ~BusService()
    {
        m_connection.unregisterObject(m_path, QDBusConnection::UnregisterTree);
        m_connection = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_name);
        m_thread.quit();
        m_thread.wait();
    }
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;

    // Whether the object is registered and the name owned.
    bool isServing() const { return m_serving; }
    // The service's own connection, to emit its signals from.
    QDBusConnection connection() const { return m_connection; }

private:
    static QAtomicInt& counter()
    {
        static QAtomicInt value;
        return value;
    }

    QString m_name;
    QString m_path;
    QDBusConnection m_connection;
    QThread m_thread;
    bool m_serving = false;
};

// "org.freedesktop.portal.Settings" at "/org/freedesktop/portal/desktop": ReadOne answers the
// value set for its namespace and key in a variant, Read wraps it in one more as the portal
// does, or either answers the portal's NotFound error. An old portal (`hasReadOne` false) knows
// only Read. Each method asked is kept, in order, in `calls()`.
class FakeSettingsPortal : public QDBusVirtualObject {
public:
    explicit FakeSettingsPortal(bool hasReadOne = true) : m_hasReadOne(hasReadOne) {}

    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

    // An invalid `value` takes the setting away.
    void setValue(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        QMutexLocker lock(&m_lock);
        if (value.isValid())
            m_values.insert({nameSpace, key}, value);
        else
            m_values.remove({nameSpace, key});
    }

    QStringList calls() const
    {
        QMutexLocker lock(&m_lock);
        return m_calls;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != interface)
            return false;
        const bool readOne = message.member() == QLatin1String("ReadOne");
        if (!readOne && message.member() != QLatin1String("Read"))
            return false;
        const QPair<QString, QString> key{message.arguments().value(0).toString(),
                                          message.arguments().value(1).toString()};
        QDBusMessage reply;
        {
            QMutexLocker lock(&m_lock);
            m_calls.append(message.member());
            const auto found = m_values.constFind(key);
            if (readOne && !m_hasReadOne)
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                 QStringLiteral("No such method \"ReadOne\""));
            else if (found == m_values.cend())
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                 QStringLiteral("Requested setting not found"));
            else if (readOne)
                reply = message.createReply(QVariant::fromValue(QDBusVariant(*found)));
            else
                reply =
                    message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(*found)))));
        }
        connection.send(reply);
        return true;
    }

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\"/>");
    }

private:
    const bool m_hasReadOne;
    mutable QMutex m_lock;
    QMap<QPair<QString, QString>, QVariant> m_values;
    QStringList m_calls;
};

} // namespace plenwick::testkit
