#pragma once
// One Plenwick per user. The first copy holds the instance lock (InstanceLock) and listens on a
// local socket beside it; a second start finds the lock taken, asks the first copy through the
// socket to open its window, and exits. A socket left behind by a copy that died is replaced,
// since only the lock's holder may listen; a second start hands over only to a socket in a
// folder of the user's own that nobody else may write to. Probe and snapshot runs never claim. Owned by the
// application; GUI thread only.

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace plenwick {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        primary,    // this copy holds the lock and listens
        handedOver, // another copy holds it and was asked to open its window: exit 0
        unshared,   // the lock or socket could not be used: run alone without the lock
    };

    struct Lock {
        std::function<bool()> acquire;
        std::function<void()> release;
    };

    // The program's lock (InstanceLock at its standard path) and "instance.socket" beside it.
    explicit SingleInstance(QObject* parent = nullptr);
    // Tests pass their own lock and socket path.
    SingleInstance(Lock lock, const QString& socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // Stops listening and lets go of the lock (a relaunch hands both to the new copy).
    void release();

    QString socketPath() const { return m_socketPath; }

    // The message a second start sends.
    static inline const QByteArray openMessage = QByteArrayLiteral("open\n");

Q_SIGNALS:
    // Another start asked this copy to show its window.
    void activationRequested();

private:
    bool listen();
    void acceptConnections();

    Lock m_lock;
    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    bool m_holdsLock = false;
};

} // namespace plenwick
