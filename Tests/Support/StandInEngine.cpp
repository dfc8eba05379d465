/*
 * Serves a small HTTP/1.1 subset over a unix socket, one background thread per instance, answering
 * from the figures it was given. The constructor makes the socket's folder, a stop pipe and a
 * listening socket, then starts serve(), which polls the stop pipe, the listener and every
 * accepted client. Bytes from each client build up in that client's buffer, and answer() turns
 * each complete request into a reply while recording it. The request log and the figures are
 * shared with the caller's thread under `lock`. The destructor writes to the stop pipe, joins the
 * thread, closes every descriptor and unlinks the socket.
 */
#include "StandInEngine.h"

#include "Support/PathCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace plenwick::testkit {

// Kept behind a pointer so the serving thread can hold its address while the public object stays
// put. `listener` and `stopPipe` stay -1 when setup fails, and the destructor and ok() test for
// that.
struct StandInEngine::State {
    QString socket;
    Figures figures;
    int listener = -1;
    int stopPipe[2] = {-1, -1};
    std::thread thread;
    mutable std::mutex lock;
    QStringList requests;

    // One complete request in `buffer`: its answer, the request taken out of the buffer. Empty
    // while the request is not all there.
    QByteArray answer(QByteArray& buffer)
    {
        // The header ends at the first blank line, so a request split across reads waits here
        // until its header is complete.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return {};
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // The body length comes from a Content-Length header matched without regard to case.
        // "Content-Length: 12" gives mid(15) = " 12", which trims to 12. With no such header the
        // length is 0.
        qsizetype length = 0;
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // Both the header and the body must have arrived. Otherwise nothing is consumed and the
        // next read adds to the same buffer.
        if (buffer.size() < end + 4 + length)
            return {};
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // Only this request's bytes are removed, so a pipelined request behind it stays for the
        // next call.
        buffer.remove(0, end + 4 + length);
        const QByteArray method = first.value(0);
        QString path = QString::fromLatin1(first.value(1));
        // The query is dropped, then the version prefix below. "/v1.50/images/prune?filters=x"
        // becomes "/v1.50/images/prune" and then "/images/prune".
        path = path.left(path.indexOf(u'?') < 0 ? path.size() : path.indexOf(u'?'));
        static const QRegularExpression version(QStringLiteral("^/v[0-9.]+/"));
        path.replace(version, QStringLiteral("/"));
        {
            // Every complete request is logged, known paths or not, before any reply is built.
            std::lock_guard<std::mutex> locker(lock);
            requests.append(QString::fromLatin1(method) + u' ' + path);
        }
        QJsonObject body;
        QByteArray text;
        // An unknown path leaves both `text` and `body` empty, so it is answered with an empty
        // JSON object.
        if (path == QLatin1String("/_ping")) {
            text = "OK";
        } else if (path == QLatin1String("/version")) {
            body = QJsonObject{{QStringLiteral("Version"), QStringLiteral("28.2.2")},
                               {QStringLiteral("ApiVersion"), QStringLiteral("1.50")},
                               {QStringLiteral("MinAPIVersion"), QStringLiteral("1.24")},
                               {QStringLiteral("Os"), QStringLiteral("linux")}};
        } else if (path == QLatin1String("/system/df")) {
            // Taken because the figures can change under a build prune handled here and are read
            // by the report.
            std::lock_guard<std::mutex> locker(lock);
            QJsonArray cache;
            if (figures.buildCache > 0)
                cache.append(QJsonObject{{QStringLiteral("ID"), QStringLiteral("layer0")},
                                         {QStringLiteral("Type"), QStringLiteral("regular")},
                                         {QStringLiteral("Size"), double(figures.buildCache)},
                                         {QStringLiteral("InUse"), false},
                                         {QStringLiteral("Shared"), false},
                                         {QStringLiteral("CreatedAt"), QStringLiteral("2024-01-01T00:00:00Z")},
                                         {QStringLiteral("LastUsedAt"), QStringLiteral("2024-01-01T00:00:00Z")},
                                         {QStringLiteral("UsageCount"), 1}});
            body = QJsonObject{{QStringLiteral("LayersSize"), 0},
                               {QStringLiteral("Images"), QJsonArray()},
                               {QStringLiteral("Containers"), QJsonArray()},
                               {QStringLiteral("Volumes"), QJsonArray()},
                               {QStringLiteral("BuildCache"), cache}};
        } else if (path == QLatin1String("/build/prune")) {
            std::lock_guard<std::mutex> locker(lock);
            body = QJsonObject{{QStringLiteral("CachesDeleted"), QJsonArray{figures.deletedRecord}},
                               {QStringLiteral("SpaceReclaimed"),
                                double(figures.buildPruneClaims.value_or(figures.buildCache))}};
            // A later disk-usage report shows what is left after the prune rather than the
            // original size.
            figures.buildCache = figures.buildCacheAfterPrune;
        } else if (path.endsWith(QLatin1String("/prune"))) {
            // The client counts what a prune reclaimed only where it names something it deleted.
            const QString kind = path.section(u'/', 1, 1);
            const bool images = kind == QLatin1String("images");
            const QString deleted = images            ? QStringLiteral("ImagesDeleted")
                : kind == QLatin1String("containers") ? QStringLiteral("ContainersDeleted")
                                                      : QStringLiteral("VolumesDeleted");
            std::lock_guard<std::mutex> locker(lock);
            const QJsonValue one = images
                ? QJsonValue(QJsonObject{{QStringLiteral("Deleted"), QStringLiteral("sha256:0")}})
                : QJsonValue(QStringLiteral("gone0"));
            // With nothing reclaimed the deleted list is null, and per the comment above the
            // client then counts nothing.
            body = QJsonObject{{deleted, figures.reclaimed > 0 ? QJsonValue(QJsonArray{one}) : QJsonValue()},
                               {QStringLiteral("SpaceReclaimed"), double(figures.reclaimed)}};
        }
        if (text.isEmpty())
            text = QJsonDocument(body).toJson(QJsonDocument::Compact);
        // A HEAD reply keeps the headers but has no body, and the Content-Length below becomes 0.
        if (method == "HEAD")
            text.clear();
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nApi-Version: 1.50\r\nBuilder-Version: 2\r\n"
               "Ostype: linux\r\nContent-Length: "
            + QByteArray::number(text.size()) + "\r\n\r\n" + text;
    }

    void serve()
    {
        std::map<int, QByteArray> clients;
        for (;;) {
            // The stop pipe is always at index 0 and the listener at index 1. Clients follow from
            // index 2 in the map's order, and the loop below depends on that layout.
            std::vector<pollfd> fds{{stopPipe[0], POLLIN, 0}, {listener, POLLIN, 0}};
            for (const auto& [fd, buffer] : clients)
                fds.push_back({fd, POLLIN, 0});
            // A failed poll, such as one interrupted by a signal, simply polls again.
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            // Any event on the stop pipe ends the loop, whatever the clients are doing.
            if (fds[0].revents)
                break;
            if (fds[1].revents & POLLIN) {
                const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                // A new client starts with an empty buffer.
                if (client >= 0)
                    clients[client];
            }
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                char piece[4096];
                const ssize_t n = ::read(fds[i].fd, piece, sizeof piece);
                // End of file or a read error closes the client and forgets its partial request.
                if (n <= 0) {
                    ::close(fds[i].fd);
                    clients.erase(fds[i].fd);
                    continue;
                }
                QByteArray& buffer = clients[fds[i].fd];
                buffer.append(piece, n);
                // One read may complete several requests. Each is answered in order until answer()
                // returns empty.
                for (QByteArray reply = answer(buffer); !reply.isEmpty(); reply = answer(buffer)) {
                    for (qsizetype sent = 0; sent < reply.size();) {
                        const ssize_t m = ::write(fds[i].fd, reply.constData() + sent, size_t(reply.size() - sent));
                        if (m <= 0)
                            break;
                        sent += m;
                    }
                }
            }
        }
        for (const auto& [fd, buffer] : clients)
            ::close(fd);
    }
};

// Each early return leaves `listener` at -1, so ok() is false and no thread is started.
StandInEngine::StandInEngine(const QString& socket, Figures figures) : m_state(std::make_unique<State>())
{
    m_state->socket = socket;
    m_state->figures = figures;
    if (!QDir().mkpath(QFileInfo(socket).path()) || ::pipe2(m_state->stopPipe, O_CLOEXEC) != 0)
        return;
    const QByteArray encoded = PathCodec::encode(socket);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero that the zero-initialised address already
    // provides.
    if (size_t(encoded.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    m_state->listener = fd;
    // Started only after the listener is set, and the State outlives the thread because the
    // destructor joins it first.
    m_state->thread = std::thread([state = m_state.get()] { state->serve(); });
}

StandInEngine::~StandInEngine()
{
    if (m_state->thread.joinable()) {
        // One byte on the stop pipe wakes the blocked poll, so the join below can finish.
        const char stop = 0;
        (void)::write(m_state->stopPipe[1], &stop, 1);
        m_state->thread.join();
    }
    for (const int fd : {m_state->listener, m_state->stopPipe[0], m_state->stopPipe[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    // The socket file exists only if binding succeeded, which is what a non-negative listener
    // records.
    if (m_state->listener >= 0)
        ::unlink(PathCodec::encode(m_state->socket).constData());
}

bool StandInEngine::ok() const
{
    return m_state->listener >= 0;
}

QString StandInEngine::socket() const
{
    return m_state->socket;
}

QStringList StandInEngine::requests() const
{
    std::lock_guard<std::mutex> locker(m_state->lock);
    return m_state->requests;
}

// Matches every kind of prune, "/build/prune" included, because the log holds paths without their
// version.
bool StandInEngine::pruned() const
{
    for (const QString& request : requests()) {
        if (request.endsWith(QLatin1String("/prune")))
            return true;
    }
    return false;
}

} // namespace plenwick::testkit
