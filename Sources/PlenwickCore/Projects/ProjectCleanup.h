#pragma once
// Turns the generated folders of idle projects into clean-up findings of the projects group,
// and names the generated folders the removal guard may accept for projects. Pure functions of
// their arguments: no tool, no file, no clock; safe from any thread.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include "Model/CleanupItem.h"
#include "Projects/Project.h"

namespace plenwick::ProjectCleanup {

// Days without use before a project's rebuildable folders are offered.
constexpr qint64 offerAfterDays = 30;

// At most one offer per project, largest first.
QList<CleanupItem> items(const QList<Project>& projects, const QDateTime& now);

// The paths of every rebuildable generated folder of `projects`, whatever their age or size.
QSet<QString> vouchedPaths(const QList<Project>& projects);

// The project's artifacts whose category can be produced again, in artifact order.
QList<ProjectArtifact> rebuildableArtifacts(const Project& project);

} // namespace plenwick::ProjectCleanup
