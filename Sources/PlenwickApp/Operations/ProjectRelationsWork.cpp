/*
 * Computes project relations on a thread of m_work and posts them back through the link, keeping
 * m_out as the number not yet returned.
 */
#include "Operations/ProjectRelationsWork.h"

#include <QPointer>

namespace plenwick {

void ProjectRelationsWork::relate(const QList<Project>& projects, QObject* context,
                                  std::function<void(const Relations&)> done)
{
    ++m_out;
    QPointer<QObject> receiver(context);
    m_work.start([link = m_link, projects, receiver, done = std::move(done)] {
        Relations relations = ProjectRelations::related(projects);
        link->post<ProjectRelationsWork>([receiver, done, relations = std::move(relations)](ProjectRelationsWork& work) {
            --work.m_out;
            // Only a context that still exists receives the result.
            if (receiver)
                done(relations);
            Q_EMIT work.ended();
        });
    });
}

} // namespace plenwick
