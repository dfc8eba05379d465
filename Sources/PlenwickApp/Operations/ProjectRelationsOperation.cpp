/*
 * Works out the relations among projects on a worker thread, then posts them back through the link
 * to this object's thread, where the count of workings-out drops and ended() fires.
 */
#include "Operations/ProjectRelationsOperation.h"

#include <QPointer>

namespace plenwick {

void ProjectRelationsOperation::relate(const QList<Project>& projects, QObject* context,
                                       std::function<void(const Relations&)> done)
{
    ++m_out;
    QPointer<QObject> receiver(context);
    m_threads.start([link = m_link, projects, receiver, done = std::move(done)] {
        Relations relations = ProjectRelations::related(projects);
        link->post<ProjectRelationsOperation>(
            [receiver, done, relations = std::move(relations)](ProjectRelationsOperation& operation) {
                --operation.m_out;
                // A screen gone meanwhile gets nothing, yet the count still drops.
                if (receiver)
                    done(relations);
                Q_EMIT operation.ended();
            });
    });
}

} // namespace plenwick
