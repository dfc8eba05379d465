/*
 * Turns SIGINT and SIGTERM into a Qt signal: the handler writes a byte into one end of a socket
 * pair, and a notifier on the other end drains it on the GUI thread and emits received.
 */
#include "Desktop/QuitSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plenwick {

namespace {

int writeEnd = -1;
int readEnd = -1;

extern "C" void onQuitSignal(int)
{
    // errno is restored so the interrupted code sees its own value. The write's result is ignored:
    // a full buffer already holds a pending quit.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

bool QuitSignals::install()
{
    if (writeEnd >= 0)
        return true;
    int ends[2];
    // Non-blocking, so the handler never blocks and the drain loop stops once the pipe is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return false;
    readEnd = ends[0];
    writeEnd = ends[1];
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return true;
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (!install())
        return;
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {}
        Q_EMIT received();
    });
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::close(writeEnd);
    ::close(readEnd);
    writeEnd = readEnd = -1;
}

} // namespace plenwick
