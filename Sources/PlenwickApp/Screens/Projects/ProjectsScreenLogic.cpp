/*
 * Turns one scan report, search text, screen state, moment, home folder and forge into finished
 * texts, colours and choices for the projects screen. The constructor copies its inputs into value
 * members, and every decision reads only those copies, so an instance answers for a single moment
 * and the view builds a fresh one for each pass. visibleProjects filters once and caches the
 * result in a mutable member. content, updatedSelection, shownProject and project all read that
 * one cached list. The static members depend only on their arguments and need no instance.
 */
#include "Screens/Projects/ProjectsScreenLogic.h"

#include "InterfaceText.h"
#include "Model/SearchQuery.h"
#include "Support/HomePath.h"
#include "Support/Plural.h"

namespace plenwick {

namespace {

} // namespace

ProjectsScreenLogic::ProjectsScreenLogic(const std::optional<ScanReport>& report, const QString& searchText,
                                         const ProjectsScreenState& state, const QDateTime& now, const QString& home,
                                         Forge forge)
    : m_report(report), m_searchText(searchText), m_state(state), m_now(now), m_home(home), m_forge(forge)
{
}

// --- Frame ----------------------------------------------------------------------------------

const QList<Project>& ProjectsScreenLogic::visibleProjects() const
{
    // The list is worked out on the first call only. Later calls on the same instance return the
    // stored list, even an empty one, because an empty list is still a stored value.
    if (!m_visible) {
        QList<Project> visible;
        if (m_report) {
            // A query with no words shows the report's projects unchanged, in report order.
            // Otherwise the report order is kept and non-matching projects are dropped.
            const SearchQuery query(m_searchText);
            if (query.words.isEmpty()) {
                visible = m_report->projects;
            } else {
                for (const Project& project : m_report->projects) {
                    if (query.matches(project))
                        visible.append(project);
                }
            }
        }
        m_visible = visible;
    }
    return *m_visible;
}

ProjectsScreenLogic::Content ProjectsScreenLogic::content() const
{
    // No report yet means the screen shows the scanning state. This check comes first so no later
    // branch reads an absent report.
    if (!m_report)
        return Content::scanning;
    // A search text of spaces only still counts as a search here.
    if (!m_searchText.isEmpty() && visibleProjects().isEmpty())
        return Content::noMatch;
    // Reached only when there is no search text or the search matched something. So an empty
    // report with a search text shows noMatch, not noProjects.
    if (m_report->projects.isEmpty())
        return Content::noProjects;
    return Content::projects;
}

std::optional<Project> ProjectsScreenLogic::updatedSelection() const
{
    const QList<Project>& visible = visibleProjects();
    // The old selection is matched by path, and the visible record is returned rather than the
    // stored one, so a new report's fresher figures replace the old value. A selection the search
    // now hides falls through to the first visible project.
    if (m_state.selected) {
        for (const Project& project : visible) {
            if (project.path == m_state.selected->path)
                return project;
        }
    }
    if (visible.isEmpty())
        return std::nullopt;
    return visible.first();
}

QList<CleanupItem> ProjectsScreenLogic::offered(const ScanReport& report)
{
    // The first module result tagged projects wins and any later ones are ignored. Without such a
    // module the list is empty, which hero reads as no dormant projects.
    for (const ModuleResult& result : report.modules) {
        if (result.moduleID == ModuleID::projects)
            return result.items;
    }
    return {};
}

ProjectsScreenLogic::Hero ProjectsScreenLogic::hero(const ScanReport& report)
{
    // total sums every project's allocated bytes. rebuildable sums only what the projects'
    // generated folders hold; it is the figure shown when nothing is offered.
    quint64 total = 0;
    quint64 rebuildable = 0;
    for (const Project& project : report.projects) {
        total += project.measurement.allocatedBytes;
        rebuildable += project.rebuildableBytes();
    }
    const QList<CleanupItem> offers = offered(report);
    quint64 offeredBytes = 0;
    // allSafe starts true and only the offers can clear it, so one offer not classified safe turns
    // the figure's colour to warn.
    bool allSafe = true;
    for (const CleanupItem& item : offers) {
        offeredBytes += item.measurement.allocatedBytes;
        allSafe = allSafe && item.classification == Classification::safe;
    }

    Hero hero;
    hero.eyebrow = text("%@ · %@ total", {Plural::projects(report.projects.size()), ByteFormat::short_(total)});
    // Without offers: an accent dot, and the figure shows all generated data in the primary
    // colour. With offers: a warn dot, and the figure shows the offered bytes.
    if (offers.isEmpty()) {
        hero.dot = Palette::accent;
        hero.heading = text("No dormant projects detected");
        hero.figure = ByteFormat::split(rebuildable);
        hero.figureColour = Palette::primary;
        hero.trailing = engineText(QStringLiteral("of generated data found"));
    } else {
        hero.dot = Palette::warn;
        hero.heading = Plural::dormantProjectsHold(offers.size());
        hero.figure = ByteFormat::split(offeredBytes);
        hero.figureColour = allSafe ? Palette::accent : Palette::warn;
        // One project holds its figure alone: no "between them".
        hero.trailing = engineText(QStringLiteral("between them"), offers.size(), {});
    }
    return hero;
}

QList<ProjectsScreenLogic::LegendEntry> ProjectsScreenLogic::legend()
{
    // The same three colours, in the same order, as segments gives the size bar, so the legend
    // reads the bar.
    return {{kDependencies, text("deps")}, {kBuild, text("builds")}, {Palette::strong, text("source & git")}};
}

// --- Rows -----------------------------------------------------------------------------------

quint64 ProjectsScreenLogic::bytes(const Project& project, ArtifactCategory category)
{
    quint64 sum = 0;
    // Only artifacts of exactly this category count. A project with no such folders gives 0.
    for (const ProjectArtifact& artifact : project.artifacts) {
        if (artifact.category == category)
            sum += artifact.measurement.allocatedBytes;
    }
    return sum;
}

quint64 ProjectsScreenLogic::stayingBytes(const Project& project)
{
    const quint64 rebuildable = project.rebuildableBytes();
    const quint64 whole = project.measurement.allocatedBytes;
    // Guards unsigned underflow. With rebuildable 120 against a whole of 100, the subtraction
    // would wrap to a huge quint64, so 0 is returned instead.
    return rebuildable < whole ? whole - rebuildable : 0;
}

QList<Ribbon::Segment> ProjectsScreenLogic::segments(const Project& project)
{
    // This order is the bar's order, left to right: dependencies, build output, what stays.
    const QList<Ribbon::Segment> all{
        {QStringLiteral("deps"), bytes(project, ArtifactCategory::dependencies), kDependencies, false},
        {QStringLiteral("build"), bytes(project, ArtifactCategory::build), kBuild, false},
        {QStringLiteral("kept"), stayingBytes(project), Palette::strong, false},
    };
    QList<Ribbon::Segment> shown;
    // Zero-byte parts are dropped. A project with no build output gives two segments; a project of
    // zero bytes gives none.
    for (const Ribbon::Segment& segment : all) {
        if (segment.bytes > 0)
            shown.append(segment);
    }
    return shown;
}

QString ProjectsScreenLogic::kindsText(const Project& project)
{
    QStringList names;
    // Names follow the order of project.kinds. No kinds joins to an empty string, which the row
    // reads as none.
    for (const ProjectKind kind : project.kinds)
        names.append(displayName(kind));
    return names.join(QStringLiteral(" · "));
}

std::optional<ProjectsScreenLogic::Mark> ProjectsScreenLogic::badge(const Project& project)
{
    // No safety audit gives no badge, and certain confidence is also unmarked, so only doubt shows
    // a badge.
    if (!project.safety)
        return std::nullopt;
    switch (project.safety->confidence) {
    case ProjectSafety::Confidence::certain:
        return std::nullopt;
    case ProjectSafety::Confidence::likely:
        return Mark{engineText(QStringLiteral("review evidence")), Palette::warn};
    case ProjectSafety::Confidence::unproven:
        return Mark{engineText(QStringLiteral("unproven")), Palette::warn};
    // risky breaks out to the blocked mark below. That mark also covers any value the switch does
    // not name.
    case ProjectSafety::Confidence::risky:
        break;
    }
    return Mark{engineText(QStringLiteral("blocked")), Palette::danger};
}

std::optional<ProjectsScreenLogic::Mark> ProjectsScreenLogic::relationMark(const Project& project) const
{
    const auto found = m_state.relations.constFind(project.path);
    // A missing entry and an empty list both give no mark. Otherwise the first relation in the
    // list stands as the strongest, so the list's order decides which one shows.
    if (found == m_state.relations.constEnd() || found->isEmpty())
        return std::nullopt;
    const ProjectRelation& strongest = found->first();
    return Mark{strongest.headline(), strongest.isProven() ? Palette::accent : Palette::warn};
}

ProjectsScreenLogic::Row ProjectsScreenLogic::row(const Project& project) const
{
    Row row;
    row.path = project.path;
    row.name = project.name;
    row.kinds = kindsText(project);
    row.relation = relationMark(project);
    row.shownPath = HomePath::display(project.path, m_home);
    row.segments = segments(project);
    row.age = project.relativeAge(m_now);
    row.badge = badge(project);
    row.size = ByteFormat::short_(project.measurement.allocatedBytes);
    // The dormancy flag and the icon colour share one check: warn when dormant, tertiary
    // otherwise.
    row.dormant = project.isDormant(m_now);
    row.iconColour = row.dormant ? Palette::warn : Palette::tertiary;
    return row;
}

// --- Detail ---------------------------------------------------------------------------------

std::optional<Project> ProjectsScreenLogic::shownProject() const
{
    // Unlike updatedSelection, the stored selection is returned as it stands, even when the search
    // hides it.
    if (m_state.selected)
        return m_state.selected;
    const QList<Project>& visible = visibleProjects();
    if (visible.isEmpty())
        return std::nullopt;
    return visible.first();
}

std::optional<CleanupItem> ProjectsScreenLogic::cleanupItem(const Project& project) const
{
    if (!m_report)
        return std::nullopt;
    // Searches every module's items, not only the projects group. It returns the first item whose
    // projectPath equals the folder exactly; items without a projectPath never match.
    for (const ModuleResult& result : m_report->modules) {
        for (const CleanupItem& item : result.items) {
            if (item.projectPath && *item.projectPath == project.path)
                return item;
        }
    }
    return std::nullopt;
}

std::optional<CleanupItem> ProjectsScreenLogic::figureFinding(const Project& project) const
{
    if (!m_report)
        return std::nullopt;
    // Searches the offers only, so a finding in another module never colours the rebuildable
    // figure.
    for (const CleanupItem& item : offered(*m_report)) {
        if (item.projectPath && *item.projectPath == project.path)
            return item;
    }
    return std::nullopt;
}

QString ProjectsScreenLogic::inactiveReason(const Project& project) const
{
    // Three cases, in order: no readable date; fewer than kOfferAfterDays days since use;
    // otherwise old enough but with nothing offered. For example, 12 days gives the
    // recent-activity sentence with its relative age, and 45 days gives "Nothing here is
    // removable."
    const std::optional<qint64> days = project.daysSinceUse(m_now);
    if (!days)
        return engineText(QStringLiteral("Plenwick could not read a date for this project, so it makes no claim about "
                                         "whether you are still using it."));
    if (*days < kOfferAfterDays)
        return engineText(QStringLiteral("Recent activity was detected %@. Cleanup is not offered until the "
                                         "activity threshold has passed."),
                          {project.relativeAge(m_now)});
    return engineText(QStringLiteral("Nothing here is removable."));
}

QStringList ProjectsScreenLogic::gitLines(const GitState& git)
{
    // Five lines in a fixed order. A missing branch shows the detached / unknown text; empty
    // branch or remote lists join to an empty string.
    return {
        text("Branch: %@", {git.branch.value_or(text("detached / unknown"))}),
        text("Local branches: %@", {git.localBranches.join(QStringLiteral(", "))}),
        text("Remotes: %@", {git.remotes.join(QStringLiteral(", "))}),
        text("Modified: %lld · Untracked: %lld", {git.modifiedFiles, git.untrackedFiles}),
        text("Local-only commits: %lld · Stashes: %@",
             {git.localOnlyCommits, git.hasStashes ? text("yes") : text("no")}),
    };
}

DynamicColor ProjectsScreenLogic::artifactColour(ArtifactCategory category)
{
    // Every category other than dependencies gets the build colour.
    return category == ArtifactCategory::dependencies ? kDependencies : kBuild;
}

ProjectsScreenLogic::Detail ProjectsScreenLogic::detail(const Project& project) const
{
    Detail detail;
    detail.path = project.path;
    detail.name = project.name;
    detail.activity = text("Latest activity signal %@", {project.relativeAge(m_now)});
    detail.activityColour = project.isDormant(m_now) ? Palette::warn : Palette::tertiary;
    const quint64 rebuildable = project.rebuildableBytes();
    detail.rebuildable = ByteFormat::short_(rebuildable);
    const std::optional<CleanupItem> figure = figureFinding(project);
    // The rebuildable figure takes its class colour only from an offered finding. A finding
    // outside the projects group, which cleanupItem would still find, leaves it primary.
    detail.rebuildableColour = figure ? Palette::classificationText(figure->classification) : Palette::primary;
    detail.ofTotal = text("rebuildable of %@", {ByteFormat::short_(project.measurement.allocatedBytes)});
    detail.safety = project.safety;
    // Git lines, reassurance, main checkout and worktrees are filled only when there is an audit.
    // Without one they keep their empty defaults.
    if (project.safety) {
        const GitState& git = project.safety->git;
        detail.reassuring = project.safety->reassuring();
        detail.gitLines = gitLines(git);
        if (git.mainWorktreePath)
            detail.mainCheckout = HomePath::display(*git.mainWorktreePath, m_home);
        for (const Worktree& each : git.worktrees)
            detail.worktrees.append(worktree(each));
    }
    detail.verdict = verdict(ProjectDisposal::assess(project));
    detail.recovery = ProjectRecovery::next(project, m_forge);
    // control and outcome are set only when there is a recovery step. Otherwise control keeps its
    // default, refusal, and outcome stays empty.
    if (detail.recovery) {
        detail.control = control(*detail.recovery, m_state.running.contains(detail.recovery->path));
        detail.outcome = outcomeLine(*detail.recovery);
    }
    // value() gives an empty list for a folder without relations, so the loop adds nothing.
    for (const ProjectRelation& each : m_state.relations.value(project.path))
        detail.related.append(relation(each));
    detail.generated = project.artifactGroups();
    detail.stays = text("%@ stays no matter what", {ByteFormat::short_(stayingBytes(project))});
    // Any finding for the folder gives the add button. The inactive reason is worked out only when
    // there is none, so each Detail carries one or the other.
    if (const std::optional<CleanupItem> offer = cleanupItem(project)) {
        detail.offeredID = offer->id;
        detail.offerTitle = text("Add %@ to the clean", {ByteFormat::short_(offer->measurement.allocatedBytes)});
    } else {
        detail.inactiveReason = inactiveReason(project);
    }
    return detail;
}

// --- Verdict and recovery -------------------------------------------------------------------

ProjectsScreenLogic::Verdict ProjectsScreenLogic::verdict(const ProjectDisposal& disposal)
{
    Verdict verdict;
    verdict.headline = disposal.headline();
    if (disposal.isElsewhere()) {
        verdict.symbol = QStringLiteral("checkmark.shield");
        verdict.symbolColour = Palette::accent;
        verdict.headlineColour = Palette::primary;
        verdict.cloneCommand = disposal.recoveryCommand();
        verdict.note = text("Plenwick never removes project folders. That is yours to decide, in Finder.");
    } else {
        verdict.symbol = QStringLiteral("exclamationmark.shield");
        verdict.symbolColour = Palette::warn;
        verdict.headlineColour = Palette::warn;
    }
    // The reasons of "only here" already say what removing would lose.
    if (!disposal.repeatsEvidence())
        verdict.consequence = disposal.consequence();
    return verdict;
}

ProjectsScreenLogic::RecoveryControl ProjectsScreenLogic::control(const ProjectRecovery& recovery, bool running)
{
    // A step that cannot run shows the refusal whether or not a run is under way. The running flag
    // matters only for a runnable step.
    if (!recovery.isRunnable())
        return RecoveryControl::refusal;
    return running ? RecoveryControl::running : RecoveryControl::runButton;
}

std::optional<Project> ProjectsScreenLogic::project(const ProjectRecovery& recovery) const
{
    // Works out each visible project's next step afresh and compares it with the given one; the
    // first equal step names the owner. A project the search hides cannot be found.
    for (const Project& project : visibleProjects()) {
        if (ProjectRecovery::next(project, m_forge) == recovery)
            return project;
    }
    return std::nullopt;
}

std::optional<RecoveryOutcome> ProjectsScreenLogic::outcomeLine(const ProjectRecovery& recovery) const
{
    if (!m_state.outcome)
        return std::nullopt;
    const std::optional<Project> owner = project(recovery);
    // Shows nothing when there is no owner, or when the owner's path differs from the recorded
    // one. An outcome kept with an empty path shows only under an owner whose path is equal to it.
    if (!owner || owner->path != m_state.outcome->path)
        return std::nullopt;
    return m_state.outcome;
}

ProjectsScreenLogic::Confirmation ProjectsScreenLogic::confirmation(const ProjectRecovery& recovery)
{
    Confirmation confirmation;
    confirmation.commands = recovery.command();
    // A push with no destination falls back to the remote origin with no URL, so the title always
    // names a remote.
    if (recovery.step.kind == ProjectRecovery::Step::Kind::push) {
        const ProjectRecovery::Destination destination =
            recovery.destination.value_or(ProjectRecovery::Destination{QStringLiteral("origin"), std::nullopt});
        confirmation.title = text("Push every branch of %@ to %@?", {recovery.name, destination.remote});
        confirmation.destination = destination.url
            ? text("Destination: %@ (%@)", {destination.remote, *destination.url})
            : text("Destination: %@", {destination.remote});
    } else {
        confirmation.title = text("Create a private repository and push this project?");
        confirmation.destination =
            text("Destination: a new private repository named %@ on the account the GitHub CLI is signed in to.",
                 {recovery.name});
    }
    // A single command line puts the command itself into the title. Several lines give the general
    // title.
    confirmation.runTitle =
        recovery.commands().size() == 1 ? text("Run %@", {confirmation.commands}) : text("Run the commands");
    return confirmation;
}

QString ProjectsScreenLogic::fittedRunTitle(const ProjectRecovery& recovery, const TextStyle& style, qreal width)
{
    const Confirmation whole = confirmation(recovery);
    // A title for several commands, or a single-command title that already fits, comes back
    // untouched. Only an overlong single command is cut.
    if (recovery.commands().size() != 1 || Type::width(style, whole.runTitle) <= width)
        return whole.runTitle;
    const auto titled = [&](qreal commandWidth) {
        return text("Run %@", {Type::elidedMiddle(style, whole.commands, commandWidth)});
    };
    // The widest cut of the command whose title still fits.
    qreal fits = 0;
    // Bisects the command's width. fits starts at 0 and moves only to widths whose title was
    // measured to fit, and tooWide only to widths that did not fit. For a command 200 wide, about
    // nine halvings (100, 50, 25 … 0.39) bring the gap within half a unit.
    qreal tooWide = Type::width(style, whole.commands);
    while (tooWide - fits > 0.5) {
        // The conditional chooses, by reference, which bound moves to the midpoint.
        const qreal middle = (fits + tooWide) / 2;
        (Type::width(style, titled(middle)) <= width ? fits : tooWide) = middle;
    }
    return titled(fits);
}

RecoveryOutcome ProjectsScreenLogic::outcome(const QString& path, const ProjectRecovery::Outcome& result)
{
    // Success wins over any failure text. A failure without detail gets the general sentence.
    if (result.isSuccess())
        return {path, engineText(QStringLiteral("Done. Scan again to see it counted as recoverable.")), true};
    return {path, result.failure ? result.failure->text() : engineText(QStringLiteral("The command failed.")), false};
}

// --- Worktrees and related projects ---------------------------------------------------------

ProjectsScreenLogic::WorktreeEntry ProjectsScreenLogic::worktree(const Worktree& worktree) const
{
    WorktreeEntry entry;
    entry.path = worktree.path;
    // spent picks both the symbol and its colour: tertiary for a spent worktree, warn for one that
    // still matters.
    const bool spent = worktree.isSpent();
    entry.symbol = spent ? QStringLiteral("arrow.triangle.branch") : QStringLiteral("exclamationmark.triangle");
    entry.symbolColour = spent ? Palette::tertiary : Palette::warn;
    // Not looked up: it stands where a branch name would.
    entry.branch = worktree.branch.value_or(QStringLiteral("detached"));
    // No readable date, or fewer than kWorktreeIdleDays days, gives no idle phrase. Exactly 90
    // days already shows one.
    const std::optional<qint64> days = worktree.daysSinceUse(m_now);
    if (days && *days >= kWorktreeIdleDays)
        entry.idle = Plural::daysAgo(*days);
    entry.state = worktree.state();
    entry.stateColour = worktree.carriesWork() ? Palette::warn : Palette::secondary;
    entry.shownPath = HomePath::display(worktree.path, m_home);
    // Only spent or prunable worktrees carry a removal command; every other worktree shows none.
    if (spent || worktree.isPrunable())
        entry.command = worktree.removalCommand();
    return entry;
}

ProjectsScreenLogic::RelationEntry ProjectsScreenLogic::relation(const ProjectRelation& relation) const
{
    RelationEntry entry;
    entry.path = relation.otherPath;
    const bool proven = relation.isProven();
    // A proven relation shows the branch symbol in accent; an unproven one shows a question mark
    // in warn.
    entry.symbol = proven ? QStringLiteral("arrow.triangle.branch") : QStringLiteral("questionmark.circle");
    entry.symbolColour = proven ? Palette::accent : Palette::warn;
    entry.otherName = relation.otherName;
    entry.evidence = relation.evidence();
    entry.shownPath = HomePath::display(relation.otherPath, m_home);
    return entry;
}

} // namespace plenwick
