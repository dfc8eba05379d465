#pragma once
// Projects, Git states and reports built field by field for the projects screen's tests: the
// shapes the engine hands over, without a scan. Header-only.

#include "Model/ScanReport.h"
#include "Projects/Project.h"
#include "Support/Findings.h"
#include "Support/QtValues.h"

#include <QDateTime>
#include <QTimeZone>

namespace plenwick::testkit {

// The moment the tests call now: noon UTC, so that whole days never straddle midnight.
inline QDateTime projectsNow()
{
    return QDateTime(QDate(2026, 6, 15), QTime(12, 0), QTimeZone::utc());
}

inline QDateTime daysBefore(qint64 days)
{
    return projectsNow().addDays(-days);
}

inline ProjectArtifact artifact(const QString& path, ArtifactCategory category, quint64 bytes,
                                const QString& name = QStringLiteral("node_modules"))
{
    ProjectArtifact a;
    a.path = path;
    a.name = name;
    a.category = category;
    a.measurement.allocatedBytes = bytes;
    return a;
}

// A repository whose every commit is on its remote "origin".
inline GitState backedUpGit(const QString& url = QStringLiteral("https://example.com/team/app.git"))
{
    GitState git(true, {QStringLiteral("origin")}, QStringLiteral("main"), QStringLiteral("origin/main"), 0, 0, 0,
                 false);
    git.localBranches = {QStringLiteral("main")};
    git.remoteURLs = {url};
    git.remotePushURLs.insert(QStringLiteral("origin"), url);
    return git;
}

inline ProjectSafety safetyOf(const GitState& git,
                              ProjectSafety::Confidence confidence = ProjectSafety::Confidence::certain)
{
    return ProjectSafety(confidence, {}, git);
}

inline Project makeProject(const QString& path, const QString& name, quint64 bytes,
                           const std::optional<QDateTime>& lastUsed = std::nullopt,
                           const std::optional<ProjectSafety>& safety = std::nullopt,
                           const QList<ProjectArtifact>& artifacts = {}, const QList<ProjectKind>& kinds = {})
{
    DirectoryMeasurement measurement;
    measurement.allocatedBytes = bytes;
    return Project(path, name, kinds, lastUsed, measurement, artifacts, safety, std::nullopt);
}

// The clean-up offer of a dormant project, as the projects module makes it.
inline CleanupItem projectOffer(const Project& project, Classification classification, quint64 bytes)
{
    CleanupItem item = finding(QStringLiteral("projects:") + project.path, ModuleID::projects, classification, bytes);
    item.projectPath = project.path;
    return item;
}

inline ScanReport projectsReport(const QList<Project>& projects, const QList<CleanupItem>& offers = {},
                                 const QDateTime& finishedAt = projectsNow())
{
    ScanReport report;
    report.projects = projects;
    report.finishedAt = finishedAt;
    if (!offers.isEmpty())
        report.modules.append(ModuleResult(ModuleID::projects, offers, {}, true));
    return report;
}

} // namespace plenwick::testkit
