#pragma once
// The relations among a report's projects, worked out for the projects screen: a large report
// on a thread of the model's BackgroundThreads (the work grows with the square of the projects),
// its result handed back on the GUI thread (a queued call on this object) to the screen that
// asked, while it exists. The quit
// road waits for a working-out under way. GUI thread only, apart from the workers.

#include "Operations/BackgroundThreads.h"
#include "Projects/ProjectRelations.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

namespace plenwick {

class ProjectRelationsOperation : public QObject {
    Q_OBJECT
public:
    using Relations = QHash<QString, QList<ProjectRelation>>;

    explicit ProjectRelationsOperation(BackgroundThreads& threads) : m_threads(threads) {}
    // The model joins the workers first; a result still on its way is dropped.
    ~ProjectRelationsOperation() override { m_link->clear(); }

    // The relations at once, on this thread: for reports small enough to cost nothing.
    static Relations now(const QList<Project>& projects) { return ProjectRelations::related(projects); }
    // Works out the relations among `projects` off this thread and hands them to `done` on it,
    // unless `context` went meanwhile.
    void relate(const QList<Project>& projects, QObject* context, std::function<void(const Relations&)> done);
    bool isRunning() const { return m_out > 0; }

Q_SIGNALS:
    // A working-out ended: the quit road may now finish.
    void ended();

private:
    BackgroundThreads& m_threads;
    const std::shared_ptr<BackgroundThreads::Link> m_link = std::make_shared<BackgroundThreads::Link>(this);
    int m_out = 0;
};

} // namespace plenwick
