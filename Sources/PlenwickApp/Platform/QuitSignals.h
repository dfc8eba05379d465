#pragma once
// SIGINT and SIGTERM as an ordinary request to quit. A signal handler may do almost nothing, so
// it writes one byte into a pipe of ours; the GUI thread reads it through a socket notifier and
// emits `received`, and the application takes its quit road from there. One per process; GUI
// thread only.

#include <QObject>

class QSocketNotifier;

namespace plenwick {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace plenwick
