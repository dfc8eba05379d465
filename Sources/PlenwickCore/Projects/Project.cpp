/*
 * Maps project kinds and artifact categories to stored names, display labels and marker rules, and
 * derives a project's sizes, folder groups and age. The marker lists are built once from the
 * kinds' marker table as file-system bytes. isProjectMarker checks a name against both the whole
 * names and the endings, and matchesMarker applies the same ending-or-whole-name rule to one
 * kind's text. Sizes are summed through addSaturating. Age is counted in calendar days against a
 * time the caller passes, never the clock.
 */
#include "Projects/Project.h"

#include <QHash>
#include <algorithm>

#include "Support/CalendarDays.h"
#include "Support/CoreStrings.h"
#include "Support/PathCodec.h"
#include "Support/RelativeAge.h"
#include "Support/Saturating.h"

namespace plenwick {

QString rawValue(ProjectKind kind)
{
    // Stored names of the kinds; the return after the switch is reached only for a value outside
    // the enumeration.
    switch (kind) {
    case ProjectKind::node:
        return QStringLiteral("node");
    case ProjectKind::xcode:
        return QStringLiteral("xcode");
    case ProjectKind::swift:
        return QStringLiteral("swift");
    case ProjectKind::python:
        return QStringLiteral("python");
    case ProjectKind::rust:
        return QStringLiteral("rust");
    case ProjectKind::go:
        return QStringLiteral("go");
    case ProjectKind::java:
        return QStringLiteral("java");
    case ProjectKind::ruby:
        return QStringLiteral("ruby");
    case ProjectKind::php:
        return QStringLiteral("php");
    case ProjectKind::dart:
        return QStringLiteral("dart");
    case ProjectKind::terraform:
        return QStringLiteral("terraform");
    }
    return {};
}

template <>
std::optional<ProjectKind> fromRaw<ProjectKind>(const QString& raw)
{
    return caseWithRawValue<ProjectKind>(raw);
}

template <>
QList<ProjectKind> allCases<ProjectKind>()
{
    // Declaration order; markerBytes walks the kinds in this order, so it also sets the order of
    // the marker lists.
    return {ProjectKind::node, ProjectKind::xcode, ProjectKind::swift,    ProjectKind::python,
            ProjectKind::rust, ProjectKind::go,    ProjectKind::java,     ProjectKind::ruby,
            ProjectKind::php,  ProjectKind::dart,  ProjectKind::terraform};
}

const QStringList& marker(ProjectKind kind)
{
    // Built once, on first use; function-local statics are safe against concurrent first use.
    static const QHash<ProjectKind, QStringList> markers{
        {ProjectKind::node, {QStringLiteral("package.json")}},
        {ProjectKind::xcode, {QStringLiteral(".xcodeproj"), QStringLiteral(".xcworkspace")}},
        {ProjectKind::swift, {QStringLiteral("Package.swift")}},
        {ProjectKind::python,
         {QStringLiteral("pyproject.toml"), QStringLiteral("requirements.txt"), QStringLiteral("setup.py")}},
        {ProjectKind::rust, {QStringLiteral("Cargo.toml")}},
        {ProjectKind::go, {QStringLiteral("go.mod")}},
        {ProjectKind::java,
         {QStringLiteral("build.gradle"), QStringLiteral("build.gradle.kts"), QStringLiteral("pom.xml")}},
        {ProjectKind::ruby, {QStringLiteral("Gemfile")}},
        {ProjectKind::php, {QStringLiteral("composer.json")}},
        {ProjectKind::dart, {QStringLiteral("pubspec.yaml")}},
        {ProjectKind::terraform, {QStringLiteral(".tf")}},
    };
    return *markers.constFind(kind);
}

namespace {

// The markers as the file system's bytes, in the kinds' order: those matched by a whole name
// (".git" first, which no kind's rule tells) or the kinds' endings.
QList<QByteArray> markerBytes(bool endings)
{
    // With endings false the list starts with ".git", then whole names such as "package.json";
    // with endings true it holds ".xcodeproj", ".xcworkspace" and ".tf". ".git" is added only here
    // and by hand, because isMarkerEnding would class it as an ending.
    QList<QByteArray> found;
    if (!endings)
        found.append(QByteArrayLiteral(".git"));
    for (const ProjectKind kind : allCases<ProjectKind>()) {
        for (const QString& text : marker(kind)) {
            const QByteArray bytes = PathCodec::encode(text);
            // The contains check keeps a marker that two kinds share to a single entry.
            if (isMarkerEnding(QByteArrayView(bytes)) == endings && !found.contains(bytes))
                found.append(bytes);
        }
    }
    return found;
}

} // namespace

bool matchesMarker(ProjectKind kind, const QString& name)
{
    // The kind's markers as text: for xcode "App.xcodeproj" matches by its ending, while for node
    // only exactly "package.json" matches.
    const QStringList& markers = marker(kind);
    return std::any_of(markers.begin(), markers.end(),
                       [&](const QString& m) { return isMarkerEnding(QStringView(m)) ? name.endsWith(m) : name == m; });
}

const QList<QByteArray>& projectMarkerNames()
{
    // Built once on first use and shared by every caller.
    static const QList<QByteArray> names = markerBytes(false);
    return names;
}

const QList<QByteArray>& projectMarkerEndings()
{
    static const QList<QByteArray> endings = markerBytes(true);
    return endings;
}

bool isProjectMarker(QByteArrayView name)
{
    const QList<QByteArray>& names = projectMarkerNames();
    const QList<QByteArray>& endings = projectMarkerEndings();
    // "main.tf" matches through the ending ".tf", and ".git" matches as a whole name, but
    // "dotfiles.git" matches neither list.
    return std::any_of(names.begin(), names.end(),
                       [name](const QByteArray& whole) { return name == QByteArrayView(whole); })
        || std::any_of(endings.begin(), endings.end(),
                       [name](const QByteArray& ending) { return name.endsWith(QByteArrayView(ending)); });
}

bool holdsProjectMarker(const QStringList& names)
{
    // Each name is encoded to the file system's bytes first, so the comparison sees the same bytes
    // a directory listing would give.
    return std::any_of(names.begin(), names.end(),
                       [](const QString& name) { return isProjectMarker(PathCodec::encode(name)); });
}

// Labels go through the text lookup; the java kind is shown as "Gradle".
QString displayName(ProjectKind kind)
{
    switch (kind) {
    case ProjectKind::node:
        return CoreStrings::localized(QStringLiteral("Node"));
    case ProjectKind::xcode:
        return CoreStrings::localized(QStringLiteral("Xcode"));
    case ProjectKind::swift:
        return CoreStrings::localized(QStringLiteral("Swift"));
    case ProjectKind::python:
        return CoreStrings::localized(QStringLiteral("Python"));
    case ProjectKind::rust:
        return CoreStrings::localized(QStringLiteral("Rust"));
    case ProjectKind::go:
        return CoreStrings::localized(QStringLiteral("Go"));
    case ProjectKind::java:
        return CoreStrings::localized(QStringLiteral("Gradle"));
    case ProjectKind::ruby:
        return CoreStrings::localized(QStringLiteral("Ruby"));
    case ProjectKind::php:
        return CoreStrings::localized(QStringLiteral("PHP"));
    case ProjectKind::dart:
        return CoreStrings::localized(QStringLiteral("Flutter / Dart"));
    case ProjectKind::terraform:
        return CoreStrings::localized(QStringLiteral("Terraform"));
    }
    return {};
}

QString rawValue(ArtifactCategory category)
{
    // Stored names of the categories; like the kinds, an unknown value falls through to the empty
    // string.
    switch (category) {
    case ArtifactCategory::dependencies:
        return QStringLiteral("dependencies");
    case ArtifactCategory::build:
        return QStringLiteral("build");
    case ArtifactCategory::sourceAndHistory:
        return QStringLiteral("sourceAndHistory");
    }
    return {};
}

template <>
std::optional<ArtifactCategory> fromRaw<ArtifactCategory>(const QString& raw)
{
    return caseWithRawValue<ArtifactCategory>(raw);
}

template <>
QList<ArtifactCategory> allCases<ArtifactCategory>()
{
    return {ArtifactCategory::dependencies, ArtifactCategory::build, ArtifactCategory::sourceAndHistory};
}

QString ArtifactGroup::label() const
{
    if (count == 1)
        return name;
    // The escape is the multiplication sign, so three node_modules read "node_modules ×3".
    return name + QStringLiteral(" \u00D7") + QString::number(count);
}

quint64 Project::rebuildableBytes() const
{
    // Only dependencies and build folders count; each artifact's allocated bytes are added through
    // addSaturating.
    quint64 sum = 0;
    for (const ProjectArtifact& artifact : artifacts) {
        if (isRebuildable(artifact.category))
            sum = addSaturating(sum, artifact.bytes());
    }
    return sum;
}

quint64 Project::keptBytes() const
{
    const quint64 rebuildable = rebuildableBytes();
    // Rebuildable bytes can exceed the measured total (total 100, rebuildable 120 gives 0), and
    // the guard keeps the unsigned subtraction from wrapping.
    return rebuildable >= totalBytes() ? 0 : totalBytes() - rebuildable;
}

QList<ArtifactGroup> Project::artifactGroups() const
{
    QList<ArtifactGroup> groups;
    // indexByName maps each name to its group's position, so every artifact is placed in one pass.
    // A new group takes its category and regeneration from the first artifact of that name; later
    // ones only add their count, bytes and path.
    QHash<QString, qsizetype> indexByName;
    for (const ProjectArtifact& artifact : artifacts) {
        const auto found = indexByName.constFind(artifact.name);
        if (found == indexByName.constEnd()) {
            indexByName.insert(artifact.name, groups.size());
            groups.append(ArtifactGroup{
                artifact.name, artifact.category, 1, artifact.bytes(), artifact.regeneratedBy, {artifact.path}});
        } else {
            ArtifactGroup& group = groups[*found];
            group.count += 1;
            group.bytes = addSaturating(group.bytes, artifact.bytes());
            group.paths.append(artifact.path);
        }
    }
    // The sort is stable, so groups of equal size keep their first-seen order: groups of 5, 9 and
    // 5 bytes end as 9, 5, 5 with the two 5s in their original order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ArtifactGroup& a, const ArtifactGroup& b) { return a.bytes > b.bytes; });
    return groups;
}

std::optional<qint64> Project::daysSinceUse(const QDateTime& now) const
{
    // An absent lastUsed is passed on as is; the result is whatever CalendarDays::between gives
    // for it.
    return CalendarDays::between(lastUsed, now);
}

bool Project::isDormant(const QDateTime& now) const
{
    const auto days = daysSinceUse(now);
    // Without a day count a project is never dormant; with the limit of 90, 89 days is active and
    // 90 is dormant.
    return days && *days >= dormantAfterDays;
}

QString Project::relativeAge(const QDateTime& now) const
{
    return RelativeAge::phrase(daysSinceUse(now));
}

} // namespace plenwick
