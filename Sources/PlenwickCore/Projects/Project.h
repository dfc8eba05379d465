#pragma once
// The records of one software project found on disk: its folder, kinds, last use, size, the
// generated folders inside it and its safety audit. Project discovery builds them; the scan
// report carries them; the clean-up offers, the audit, the disposal verdict, the relations and
// the projects screen read them. Immutable values, copied freely between threads; the derived
// values read only the record, the calendar and the text lookup, never the clock.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "Model/Regeneration.h"
#include "Projects/ProjectSafety.h"
#include "Model/DirectoryMeasurement.h"
#include "Support/RawValue.h"

namespace plenwick {

// What kind of project a folder is, by the marker entries at its top level.
enum class ProjectKind { node, xcode, swift, python, rust, go, java, ruby, php, dart, terraform };

QString rawValue(ProjectKind kind);
template <>
std::optional<ProjectKind> fromRaw<ProjectKind>(const QString& raw);
template <>
QList<ProjectKind> allCases<ProjectKind>();
// The kind's marker names. One beginning with "." matches an entry whose name ends with it;
// any other matches only that exact name. Case-sensitive.
const QStringList& marker(ProjectKind kind);
// Whether the kind's marker `marker` is matched by a name's ending rather than by a whole name.
// Only the kinds' markers follow this: ".git" begins with "." as well, and is a whole name.
inline bool isMarkerEnding(QByteArrayView marker)
{
    return marker.startsWith('.');
}
inline bool isMarkerEnding(QStringView marker)
{
    return marker.startsWith(u'.');
}
// True when the top-level entry `name` is one of the kind's markers.
bool matchesMarker(ProjectKind kind, const QString& name);
// The names an entry must have whole to make its folder a project (".git" first, then the kinds'
// markers that are whole names), each once; and the kinds' endings.
const QList<QByteArray>& projectMarkerNames();
const QList<QByteArray>& projectMarkerEndings();
// Whether an entry named `name` makes the folder holding it a project: ".git" itself (a bare
// clone "dotfiles.git" is none), or one of a kind's markers as that kind matches it. The one rule
// every road that tells projects by their entries asks: discovery, the duplicate finder's walk,
// the folders above a copy it would move to the Trash.
bool isProjectMarker(QByteArrayView name);
// Whether a folder holding entries named `names` is a project.
bool holdsProjectMarker(const QStringList& names);
QString displayName(ProjectKind kind);
inline size_t qHash(ProjectKind kind, size_t seed = 0) noexcept
{
    return ::qHash(int(kind), seed);
}

// Whether a generated folder can be produced again: everything but source and history can.
enum class ArtifactCategory { dependencies, build, sourceAndHistory };

QString rawValue(ArtifactCategory category);
template <>
std::optional<ArtifactCategory> fromRaw<ArtifactCategory>(const QString& raw);
template <>
QList<ArtifactCategory> allCases<ArtifactCategory>();
inline bool isRebuildable(ArtifactCategory category)
{
    return category != ArtifactCategory::sourceAndHistory;
}
inline size_t qHash(ArtifactCategory category, size_t seed = 0) noexcept
{
    return ::qHash(int(category), seed);
}

// One generated folder inside a project.
struct ProjectArtifact {
    QString path;
    QString name; // the key of the generated-folder table that matched
    ArtifactCategory category = ArtifactCategory::build;
    DirectoryMeasurement measurement;
    Regeneration regeneratedBy = Regeneration::action(QString());

    QString id() const { return path; }
    quint64 bytes() const { return measurement.allocatedBytes; }

    bool operator==(const ProjectArtifact&) const = default;
};

// All generated folders of one project that share a name.
struct ArtifactGroup {
    QString name;
    ArtifactCategory category = ArtifactCategory::build;
    qint64 count = 0;
    quint64 bytes = 0;
    Regeneration regeneratedBy = Regeneration::action(QString());
    QStringList paths;

    QString id() const { return name; }
    // The name, followed by " ×" and the count when there are several ("node_modules ×3").
    QString label() const;

    bool operator==(const ArtifactGroup&) const = default;
};

struct Project {
    // Days without use after which a project counts as dormant.
    static constexpr qint64 dormantAfterDays = 90;

    QString path; // absolute; the project's identity everywhere
    QString name;
    std::optional<QString> declaredName;
    QList<ProjectKind> kinds;
    std::optional<QDateTime> lastUsed;
    DirectoryMeasurement measurement;
    QList<ProjectArtifact> artifacts;
    std::optional<ProjectSafety> safety;

    Project() = default;
    // The argument order is not the storage order: the declared name comes last.
    Project(const QString& path, const QString& name, const QList<ProjectKind>& kinds,
            const std::optional<QDateTime>& lastUsed, const DirectoryMeasurement& measurement,
            const QList<ProjectArtifact>& artifacts, const std::optional<ProjectSafety>& safety,
            const std::optional<QString>& declaredName)
        : path(path), name(name), declaredName(declaredName), kinds(kinds), lastUsed(lastUsed),
          measurement(measurement), artifacts(artifacts), safety(safety)
    {
    }

    QString id() const { return path; }
    quint64 totalBytes() const { return measurement.allocatedBytes; }
    // Allocated bytes of the generated folders that can be produced again.
    quint64 rebuildableBytes() const;
    // What stays on disk when every rebuildable folder is gone; never below 0.
    quint64 keptBytes() const;
    // The artifacts grouped by name, largest group first.
    QList<ArtifactGroup> artifactGroups() const;
    // Whole calendar days from the last use to `now`; negative for a last use after `now`.
    std::optional<qint64> daysSinceUse(const QDateTime& now) const;
    bool isDormant(const QDateTime& now) const;
    // The age of the last use in words ("today", "3 days ago", "over a year ago", …).
    QString relativeAge(const QDateTime& now) const;

    bool operator==(const Project&) const = default;
};

} // namespace plenwick
