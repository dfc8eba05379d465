#include "Desktop/SingleInstance.h"

#include "Platform/InstanceLock.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace plenwick {

namespace {

QString standardSocketPath()
{
    return QFileInfo(InstanceLock::standardPath()).absolutePath() + QStringLiteral("/instance.socket");
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : SingleInstance(Lock{[] { return InstanceLock::acquire(); }, [] { InstanceLock::release(); }},
                     standardSocketPath(), parent)
{
}

SingleInstance::SingleInstance(Lock lock, const QString& socketPath, QObject* parent)
    : QObject(parent), m_lock(std::move(lock)), m_socketPath(socketPath)
{
}

SingleInstance::~SingleInstance()
{
    release();
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lock.acquire()) {
        m_holdsLock = true;
        return listen() ? Claim::primary : Claim::unshared;
    }
    // Only a socket in a folder of our own can be another copy of ours: one in a folder someone
    // else could change may be theirs, and handing over to it would mean exiting for them.
    if (!InstanceLock::isPrivateFolder(QFileInfo(m_socketPath).absolutePath()))
        return Claim::unshared;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(2000))
        return Claim::unshared;
    socket.write(openMessage);
    const bool sent = socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return sent ? Claim::handedOver : Claim::unshared;
}

bool SingleInstance::listen()
{
    // We hold the lock, so whatever sits at the socket's path belongs to a copy that is gone.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto readMessage = [this, socket] {
            // A peer may send anything; only the one known line does something.
            if (socket->bytesAvailable() > 64) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == openMessage)
                Q_EMIT activationRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, readMessage);
        readMessage();
    }
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_holdsLock) {
        m_lock.release();
        m_holdsLock = false;
    }
}

} // namespace plenwick
