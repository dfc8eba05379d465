#pragma once
// Turns the generated folders of idle projects into clean-up findings of the projects group,
// and names the generated folders the removal guard may accept for projects. The scanner asks
// for the offers once per scan, the cleaner again for one freshly measured project right before
// it removes that project's finding. Pure functions of their arguments: no tool, no file, no
// clock (the caller passes the moment); safe from any thread.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "Model/CleanupItem.h"
#include "Model/Regeneration.h"
#include "Projects/Project.h"

namespace plenwick::ProjectCleanup {

// Days without use before a project's rebuildable folders are offered.
constexpr qint64 offerAfterDays = 30;

// At most one offer per qualifying project, largest first (equal sizes keep the given order).
// Project paths under the running user's home folder are shown with "~".
QList<CleanupItem> items(const QList<Project>& projects, const QDateTime& now);
// The same with the home folder given explicitly.
QList<CleanupItem> items(const QList<Project>& projects, const QDateTime& now, const QString& home);

// The paths of every rebuildable generated folder of `projects`, whatever their age or size.
QSet<QString> vouchedPaths(const QList<Project>& projects);

// The project's artifacts whose category can be produced again, in artifact order.
QList<ProjectArtifact> rebuildableArtifacts(const Project& project);

// How an offer of `rebuildable` comes back: the distinct commands of the dependency folders,
// largest first, joined with " && "; else the way back of the largest folder. None for none.
std::optional<Regeneration> primaryRegeneration(const QList<ProjectArtifact>& rebuildable);

} // namespace plenwick::ProjectCleanup
