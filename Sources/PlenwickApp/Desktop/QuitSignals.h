#pragma once
// SIGINT and SIGTERM as an ordinary request to quit. A signal handler may do almost nothing, so
// it writes one byte into a pipe of ours; the GUI thread reads it through a socket notifier and
// emits `received`, and the application takes its quit road from there. One per process; GUI
// thread only.
//
// `install()` sets up the pipe and the handlers alone, before any application object exists:
// a signal that comes while the program is still starting waits in the pipe and is received as
// soon as a QuitSignals reads it, instead of ending the process on the spot.

#include <QObject>

class QSocketNotifier;

namespace plenwick {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs (unless done before) and reads the pipe.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool isActive() const { return m_notifier != nullptr; }

    // The pipe and the handlers, once per process; false when they could not be set up.
    static bool install();

Q_SIGNALS:
    void received();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace plenwick
