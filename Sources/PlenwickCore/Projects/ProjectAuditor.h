#pragma once
// Weighs a measured project's evidence (Git state, which generated folders Git confirmed as
// ignored, lockfiles, recent writes) into reassuring, caution and blocking lines and one
// confidence that its generated folders can go. Runs no tool and removes nothing; reads only the
// project folder's top-level listing. Stateless; any thread may call it.

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>

#include "Projects/GitState.h"
#include "Projects/Project.h"
#include "Projects/ProjectSafety.h"

namespace plenwick {

namespace ProjectAuditor {

// Seconds since the last write to a generated folder below which a build is probably running.
constexpr qint64 recentWriteSeconds = 600;

// Dependency folder name → the lockfiles, in order of preference, that pin its reinstall.
const QList<std::pair<QString, QStringList>>& lockfiles();
// The lockfile row of `folderName`; none when it has none.
const QStringList* lockfilesFor(const QString& folderName);

// The audit of `project` (its artifacts already measured) given its Git evidence, the artifact
// paths Git confirmed as ignored (exact `ProjectArtifact::path` strings) and the current time.
ProjectSafety audit(const Project& project, const GitState& git, const QSet<QString>& ignoredArtifacts,
                    const QDateTime& now);

// The confidence the finished signal list supports.
ProjectSafety::Confidence confidence(const QList<SafetySignal>& signalList, const GitState& git);

} // namespace ProjectAuditor

} // namespace plenwick
