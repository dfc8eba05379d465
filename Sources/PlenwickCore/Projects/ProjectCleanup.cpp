#include "Projects/ProjectCleanup.h"

namespace plenwick::ProjectCleanup {

QList<CleanupItem> items(const QList<Project>& projects, const QDateTime& now)
{
    // The offers arrive with the projects work; until then no project is offered.
    Q_UNUSED(projects);
    Q_UNUSED(now);
    return {};
}

QSet<QString> vouchedPaths(const QList<Project>& projects)
{
    QSet<QString> paths;
    for (const Project& project : projects) {
        for (const ProjectArtifact& artifact : rebuildableArtifacts(project))
            paths.insert(artifact.path);
    }
    return paths;
}

QList<ProjectArtifact> rebuildableArtifacts(const Project& project)
{
    QList<ProjectArtifact> result;
    for (const ProjectArtifact& artifact : project.artifacts) {
        if (isRebuildable(artifact.category))
            result.append(artifact);
    }
    return result;
}

} // namespace plenwick::ProjectCleanup
