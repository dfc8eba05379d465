#pragma once
// The guided recovery runs under way, one at most per project folder, an operation the model
// owns. A confirmed step may push or create a repository for a minute or two; the projects screen
// that started it may be gone by then (another route, a new screen), so the runs are kept here,
// outside every screen: a screen made anew asks here whether a project's step is still running,
// and a run's end removes its own entry and no other.
//
// Each run has a thread of the model's BackgroundThreads: its end comes back to the GUI thread as a
// queued call on this object, which then tells the screen that started it (when that screen still
// exists) and everyone listening to changed(). The quit road asks the runs still going to stop
// and waits for them (a stopped command reports that it was stopped); a model going away does
// the same. GUI thread only, apart from the workers.

#include "Operations/BackgroundThreads.h"
#include "Projects/ProjectRecovery.h"
#include "Support/CancellationFlag.h"
#include "Tools/ProcessRunner.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace plenwick {

class RecoveryOperation : public QObject {
    Q_OBJECT
public:
    using Finished = std::function<void(const ProjectRecovery::Outcome&)>;

    // Runs every command through `runner`.
    RecoveryOperation(BackgroundThreads& threads, const ProcessRunner& runner);
    ~RecoveryOperation() override;

    bool isRunning(const QString& path) const { return m_runs.contains(path); }
    QSet<QString> runningPaths() const;

    // Runs `recovery` on a thread of the model's, unless a run for the same folder is under way
    // (then nothing starts and the answer is false). When it ends, its entry goes, `finished` is
    // called with the outcome if `context` still exists, and changed() and runEnded() follow.
    bool start(const ProjectRecovery& recovery, const QString& home, QObject* context, Finished finished);

    // Asks every run under way to stop; each still ends through the usual road.
    void stopAll();
    // Runs whose thread has not yet returned (it may have returned before its end is taken).
    int threadsOut() const { return m_threadsOut->load(); }

Q_SIGNALS:
    // A run started or ended.
    void changed();
    // A run ended: the quit road may now finish.
    void runEnded();

private:
    struct Run {
        quint64 id = 0;
        std::shared_ptr<CancellationFlag> flag;
        QPointer<QObject> context;
        Finished finished;
    };

    void ended(const QString& path, quint64 id, const ProjectRecovery::Outcome& outcome);

    BackgroundThreads& m_threads;
    const std::shared_ptr<BackgroundThreads::Link> m_link = std::make_shared<BackgroundThreads::Link>(this);
    const ProcessRunner m_runner;
    std::shared_ptr<std::atomic<int>> m_threadsOut = std::make_shared<std::atomic<int>>(0);
    QHash<QString, Run> m_runs;
    quint64 m_nextID = 1;
};

} // namespace plenwick
