/*
 * Builds at most one clean-up offer per project from its rebuildable generated folders.
 * `rebuildableArtifacts` filters by category, and `offer` gates on total size, days idle and
 * audited confidence. `offer` then assembles the explanation texts, the facts, a summed
 * measurement and a removal that deletes exactly those folders. `items` collects the offers and
 * orders them largest first. `vouchedPaths` lists every rebuildable path with no age, size or
 * confidence filter, and `primaryRegeneration` picks the single way back shown with an offer.
 * Nothing is kept between calls: the moment and the home folder always come from the caller.
 */
#include "Projects/ProjectCleanup.h"

#include <algorithm>

#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/Plural.h"
#include "Support/Saturating.h"
#include "Support/TextMarker.h"
#include "Sizing/PathIdentities.h"

namespace plenwick::ProjectCleanup {

namespace {

// The "what it is" sentence names at most this many groups; the detail names them all.
constexpr qsizetype namedGroupLimit = 4;

// Keeps the order `artifactGroups()` gives, dropping only the groups whose category cannot be
// produced again.
QList<ArtifactGroup> rebuildableGroups(const Project& project)
{
    QList<ArtifactGroup> groups = project.artifactGroups();
    groups.removeIf([](const ArtifactGroup& group) { return !isRebuildable(group.category); });
    return groups;
}

// No groups give an empty string.
QString groupLabels(const QList<ArtifactGroup>& groups)
{
    QStringList labels;
    for (const ArtifactGroup& group : groups)
        labels.append(group.label());
    return labels.join(QStringLiteral(", "));
}

// Byte fields add with saturation, so an enormous total sticks at the maximum instead of wrapping
// around; file and unreadable counts use plain addition. `newestModified` is the project's last
// use, not any folder's own time, so the offer is dated by the project.
DirectoryMeasurement offerMeasurement(const Project& project, const QList<ProjectArtifact>& rebuildable)
{
    DirectoryMeasurement total;
    for (const ProjectArtifact& artifact : rebuildable) {
        total.allocatedBytes = addSaturating(total.allocatedBytes, artifact.measurement.allocatedBytes);
        total.logicalBytes = addSaturating(total.logicalBytes, artifact.measurement.logicalBytes);
        total.fileCount += artifact.measurement.fileCount;
        total.deduplicatedBytes = addSaturating(total.deduplicatedBytes, artifact.measurement.deduplicatedBytes);
        total.unreadablePaths += artifact.measurement.unreadablePaths;
    }
    total.newestModified = project.lastUsed;
    return total;
}

// Order of facts: age first, then the Git lines only when an audit exists, then the kept size and
// the removed labels. With several remotes only the first is shown.
QList<Fact> facts(const Project& project, const QDateTime& now, const QString& labels)
{
    QList<Fact> list;
    list.append(Fact(PLENWICK_TEXT("Last touched"), project.relativeAge(now)));
    if (project.safety) {
        const GitState& git = project.safety->git;
        if (!git.isRepository) {
            list.append(Fact(PLENWICK_TEXT("Version control"), PLENWICK_TEXT("none")));
        } else {
            list.append(
                Fact(PLENWICK_TEXT("Remote"), git.remotes.isEmpty() ? PLENWICK_TEXT("none") : git.remotes.first()));
            list.append(Fact(PLENWICK_TEXT("Unpushed commits"), QString::number(git.unpushedCommits)));
            list.append(Fact(PLENWICK_TEXT("Uncommitted changes"), QString::number(git.modifiedFiles)));
            if (git.hasStashes)
                list.append(Fact(PLENWICK_TEXT("Stashes"), PLENWICK_TEXT("present")));
        }
    }
    list.append(Fact(PLENWICK_TEXT("Source and history kept"), ByteFormat::short_(project.keptBytes())));
    list.append(Fact(PLENWICK_TEXT("Removing"), labels));
    return list;
}

// Refuses, in this order: no rebuildable folder, zero total bytes, an unknown or too recent last
// use, and a risky audit. For example, a project idle 10 days returns none because 10 < 30. A
// project with no audit is not refused here, but it can never be classified safe.
std::optional<CleanupItem> offer(const Project& project, const QDateTime& now, const QString& home)
{
    const QList<ProjectArtifact> rebuildable = rebuildableArtifacts(project);
    if (rebuildable.isEmpty())
        return std::nullopt;
    // Every rebuildable folder can still measure zero; an offer that frees nothing is dropped.
    quint64 bytes = 0;
    for (const ProjectArtifact& artifact : rebuildable)
        bytes = addSaturating(bytes, artifact.bytes());
    if (bytes == 0)
        return std::nullopt;
    const std::optional<qint64> days = project.daysSinceUse(now);
    if (!days || *days < offerAfterDays)
        return std::nullopt;
    if (project.safety && project.safety->confidence == ProjectSafety::Confidence::risky)
        return std::nullopt;

    // Safe needs all three: an audit, at least `Project::dormantAfterDays` idle, and certain
    // confidence. Any other case becomes a review item with the "waiting for an install" wording
    // below.
    const bool safe = project.safety && *days >= Project::dormantAfterDays
        && project.safety->confidence == ProjectSafety::Confidence::certain;

    const QList<ArtifactGroup> groups = rebuildableGroups(project);
    const QString labels = groupLabels(groups);
    const QString detail = HomePath::display(project.path, home) + QStringLiteral(" · ") + labels;

    // Only the first `namedGroupLimit` (4) groups are named with sizes; a sixth group appears only
    // in `detail` and the "Removing" fact.
    QStringList named;
    for (const ArtifactGroup& group : groups.mid(0, namedGroupLimit))
        named.append(group.label() + QStringLiteral(" (") + ByteFormat::short_(group.bytes) + u')');
    const QString whatItIs = CoreStrings::localizedf(
        QStringLiteral("Generated directories inside %@: %@. Every one of them is produced by a tool from files that "
                       "stay exactly where they are."),
        project.name, named.join(QStringLiteral(", ")));

    QStringList next;
    if (safe) {
        next.append(CoreStrings::localizedf(
            QStringLiteral("Nothing, until you open %@ again. When you do, one install or build command puts it back."),
            project.name));
    } else {
        next.append(CoreStrings::localizedf(
            QStringLiteral(
                "You last touched this project %@. Opening it again means waiting for an install or a build."),
            Plural::daysAgo(*days)));
    }
    // Each concern becomes one clause, all joined with "; " into a single "Before you agree"
    // sentence.
    if (project.safety && !project.safety->concerns().isEmpty()) {
        QStringList concerns;
        for (const SafetySignal& signal : project.safety->concerns())
            concerns.append(signal.text());
        next.append(
            CoreStrings::localizedf(QStringLiteral("Before you agree: %@."), concerns.join(QStringLiteral("; "))));
    }
    next.append(CoreStrings::localizedf(QStringLiteral(
                                            "Your source files and full git history are untouched — %@ stays on disk."),
                                        ByteFormat::short_(project.keptBytes())));

    const QString why = CoreStrings::localizedf(
        QStringLiteral("It has not been touched in %@, which is past the %@ Plenwick waits before offering a project. "
                       "Only generated output is listed — %@ of it — and a named command rebuilds every part."),
        Plural::days(*days), Plural::days(offerAfterDays), ByteFormat::short_(project.rebuildableBytes()));

    QStringList paths;
    for (const ProjectArtifact& artifact : rebuildable)
        paths.append(artifact.path);

    // The parts of `next` form one paragraph, joined with spaces.
    const Explanation explanation(whatItIs, next.join(u' '), why, primaryRegeneration(rebuildable),
                                  facts(project, now, labels));
    // The ID is keyed by project path, so each project yields one item at most. The removal lists
    // exactly the rebuildable paths measured above, nothing else inside the project.
    return withPathIdentities(CleanupItem(QStringLiteral("projects.") + project.path, ModuleID::projects, project.name,
                                          detail, offerMeasurement(project, rebuildable),
                                          safe ? Classification::safe : Classification::review, explanation,
                                          RemovalStrategy::deletePaths(paths), project.path, std::nullopt));
}

} // namespace

// Uses the running process's home for the "~" display.
QList<CleanupItem> items(const QList<Project>& projects, const QDateTime& now)
{
    return items(projects, now, HomePath::processHome());
}

QList<CleanupItem> items(const QList<Project>& projects, const QDateTime& now, const QString& home)
{
    QList<CleanupItem> offers;
    for (const Project& project : projects) {
        if (std::optional<CleanupItem> item = offer(project, now, home))
            offers.append(std::move(*item));
    }
    // `stable_sort` keeps the caller's order among offers of equal allocated size, as the header
    // promises.
    std::stable_sort(offers.begin(), offers.end(), [](const CleanupItem& a, const CleanupItem& b) {
        return a.measurement.allocatedBytes > b.measurement.allocatedBytes;
    });
    return offers;
}

// A path shared by two projects appears once, since the result is a set.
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

// Example: `node_modules` of 500 MB (pnpm install) and `vendor` of 20 MB (composer install) give
// "pnpm install && composer install". Repeated commands are kept once, and only command-type ways
// count. With no dependency command, the largest rebuildable folder's own way back is used.
std::optional<Regeneration> primaryRegeneration(const QList<ProjectArtifact>& rebuildable)
{
    QList<ProjectArtifact> dependencies;
    for (const ProjectArtifact& artifact : rebuildable) {
        if (artifact.category == ArtifactCategory::dependencies)
            dependencies.append(artifact);
    }
    std::stable_sort(dependencies.begin(), dependencies.end(),
                     [](const ProjectArtifact& a, const ProjectArtifact& b) { return a.bytes() > b.bytes(); });
    QStringList commands;
    for (const ProjectArtifact& artifact : dependencies) {
        if (artifact.regeneratedBy.isCommand() && !commands.contains(artifact.regeneratedBy.payload()))
            commands.append(artifact.regeneratedBy.payload());
    }
    if (!commands.isEmpty())
        return Regeneration::command(commands.join(QStringLiteral(" && ")));

    // Strict `>` keeps the first of equally large folders.
    const ProjectArtifact* largest = nullptr;
    for (const ProjectArtifact& artifact : rebuildable) {
        if (!largest || artifact.bytes() > largest->bytes())
            largest = &artifact;
    }
    if (!largest)
        return std::nullopt;
    return largest->regeneratedBy;
}

} // namespace plenwick::ProjectCleanup
