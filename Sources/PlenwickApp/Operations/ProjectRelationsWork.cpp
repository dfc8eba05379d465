#include "Operations/ProjectRelationsWork.h"

#include "AppModel.h"
#include "Operations/BackgroundWork.h"

#include <QPointer>

namespace plenwick {

void ProjectRelationsWork::relate(const QList<Project>& projects, QObject* context,
                                  std::function<void(const Relations&)> done)
{
    ++m_out;
    QPointer<QObject> receiver(context);
    m_work.start([link = m_work.link(), projects, receiver, done = std::move(done)] {
        Relations relations = ProjectRelations::related(projects);
        link->post<AppModel>([receiver, done, relations = std::move(relations)](AppModel& model) {
            model.projectRelations().ended();
            if (receiver)
                done(relations);
            model.quitStepEnded();
        });
    });
}

} // namespace plenwick
