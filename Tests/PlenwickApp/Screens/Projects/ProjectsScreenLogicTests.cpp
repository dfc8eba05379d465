// The projects screen's decisions, without a widget: what the search shows, which state stands
// in the scaffold, which project stays selected, the summary, the rows, the detail's texts, the
// verdicts, the confirmation of a run and the worktree entries.

#include "Screens/Projects/ProjectsScreenLogic.h"

#include "Screens/Projects/ProjectRow.h"

#include "ProjectsFixtures.h"
#include "InterfaceStrings.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"
#include "Support/WidgetTestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

using namespace testkit;
using Content = ProjectsScreenLogic::Content;

// The home folder every case passes to the logic; the shown-path checks below expect paths under
// it to start with "~", while paths elsewhere, such as "/srv/app", stay whole.
const QString kHome = QStringLiteral("/home/dana");

// Builds the logic as the screen would, with one shared clock from projectsNow() and one home, so
// ages and shortened paths agree across every case; search, state and forge default to empty, a
// default state and plain git.
ProjectsScreenLogic logicFor(const std::optional<ScanReport>& report, const QString& search = {},
                             const ProjectsScreenState& state = {}, Forge forge = Forge::plainGit)
{
    return ProjectsScreenLogic(report, search, state, projectsNow(), kHome, forge);
}

// Keeps the names in the order the logic returns them, so each comparison checks the order as well
// as which projects remain.
QStringList names(const QList<Project>& projects)
{
    QStringList result;
    for (const Project& project : projects)
        result.append(project.name);
    return result;
}

// Every case runs under the WidgetTest fixture; the last case measures text with Type::width, so
// fonts must be available.
class ProjectsScreenLogicTest : public WidgetTest {};

TEST_F(ProjectsScreenLogicTest, TheSearchKeepsProjectsWhoseNameAndPathHoldEveryWord)
{
    // The projects are listed largest first, 300, 200, 100 and 50 bytes, and each expected list
    // keeps that order, so filtering must never reorder.
    const ScanReport report = projectsReport({
        makeProject(s("/home/dana/code/api-server"), s("api-server"), 300),
        makeProject(s("/home/dana/code/web"), s("web"), 200),
        makeProject(s("/home/dana/server/api"), s("api"), 100),
        makeProject(s("/home/dana/code/café-menu"), s("Café"), 50),
    });
    // Empty and all-space searches keep everything, matching ignores case ("API"), "cafe" finds
    // "Café" so accents are folded, and with several words each word must appear somewhere in the
    // name or path.
    const struct {
        const char* search;
        QStringList expected;
    } cases[] = {
        {"", {s("api-server"), s("web"), s("api"), s("Café")}},
        {"   ", {s("api-server"), s("web"), s("api"), s("Café")}},
        {"api", {s("api-server"), s("api")}},
        {"API", {s("api-server"), s("api")}},
        {"cafe", {s("Café")}},
        {"api server", {s("api-server"), s("api")}}, // "server" in the second one's path
        {"pi-ser", {s("api-server")}},               // anywhere, not only at word starts
        {"code web", {s("web")}},
        {"nothing", {}},
    };
    // The search text is streamed after each expectation so a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(names(logicFor(report, s(c.search)).visibleProjects()), c.expected) << c.search;
    // Before any report exists, a search has nothing to keep.
    EXPECT_TRUE(logicFor(std::nullopt, s("api")).visibleProjects().isEmpty());
}

TEST_F(ProjectsScreenLogicTest, TheContentIsChosenInOrder)
{
    // none is a finished scan that found nothing; some holds a single project named "a".
    const ScanReport none = projectsReport({});
    const ScanReport some = projectsReport({makeProject(s("/p/a"), s("a"), 1)});
    // Expected order of choice: no report means scanning whatever the search says; an empty report
    // with an empty search means noProjects; a non-empty search that keeps nothing means noMatch;
    // otherwise projects, where a search of spaces over some projects still shows them all.
    const struct {
        std::optional<ScanReport> report;
        const char* search;
        Content expected;
    } cases[] = {
        {std::nullopt, "", Content::scanning}, {std::nullopt, "a", Content::scanning}, {none, "", Content::noProjects},
        {none, " ", Content::noMatch}, // a search of spaces over no projects is still a search
        {none, "a", Content::noMatch},         {some, "zzz", Content::noMatch},        {some, "", Content::projects},
        {some, "  ", Content::projects},
    };
    // Each case builds its own logic, so no state carries over from one content check to the next.
    for (const auto& c : cases)
        EXPECT_EQ(logicFor(c.report, s(c.search)).content(), c.expected) << c.search;
}

TEST_F(ProjectsScreenLogicTest, TheSelectionFollowsTheFolderOrFallsToTheFirstVisible)
{
    // The sizes give the report order a, b, composed, decomposed, so "first visible" means alpha
    // unless a search hides it.
    const Project a = makeProject(s("/p/alpha"), s("alpha"), 300);
    const Project b = makeProject(s("/p/beta"), s("beta"), 200);
    // freshB has b's path but a new size, standing for b as a newer scan reports it; the check
    // after the loop shows the selection is replaced by this record rather than kept as the stale
    // one.
    Project freshB = b;
    freshB.measurement.allocatedBytes = 250;
    // The same name spelt with a precomposed and with a combining accent: two folders here.
    const Project composed = makeProject(s("/p/caf\u00e9"), s("composed"), 100);
    // The two paths differ only in how the accent is encoded, so a lookup that normalised paths
    // would confuse them; the "exact spelling" case expects the decomposed one to stay selected.
    const Project decomposed = makeProject(s("/p/cafe\u0301"), s("decomposed"), 90);
    const ScanReport report = projectsReport({a, freshB, composed, decomposed});

    // Each case gives the project held as selected and the search; expected is the path that
    // should end up selected, or nothing when no project is visible.
    const struct {
        const char* label;
        std::optional<Project> selected;
        const char* search;
        std::optional<QString> expected;
    } cases[] = {
        {"nothing selected takes the first", std::nullopt, "", a.path},
        {"kept, as its fresh record", b, "", b.path},
        {"hidden by the search", b, "alpha", a.path},
        {"gone from the report", makeProject(s("/p/gone"), s("gone"), 1), "", a.path},
        {"nothing visible", b, "zzz", std::nullopt},
        {"exact spelling", decomposed, "", decomposed.path},
    };
    // A fresh state per case holds only the selection, so relations, running and outcome cannot
    // affect the choice.
    for (const auto& c : cases) {
        ProjectsScreenState state;
        state.selected = c.selected;
        const std::optional<Project> updated = logicFor(report, s(c.search), state).updatedSelection();
        // Paths are compared instead of whole projects, so "kept" passes even though the returned
        // record differs from b.
        EXPECT_EQ(updated ? std::optional<QString>(updated->path) : std::nullopt, c.expected) << c.label;
    }
    // b was stored with 200 bytes; getting 250 back proves the report's current record of the same
    // folder is returned.
    ProjectsScreenState state;
    state.selected = b;
    // The 250u literal matches the unsigned byte count held by the measurement.
    EXPECT_EQ(logicFor(report, {}, state).updatedSelection()->measurement.allocatedBytes, 250u);
}

TEST_F(ProjectsScreenLogicTest, TheHeroCountsTheWholeReportAndTakesItsToneFromTheOffers)
{
    // Project a holds 1000 bytes, 400 of them dependencies, and was last used 200 days before now;
    // b holds 500 with 100 of build output and was used a day before.
    const Project a = makeProject(s("/p/a"), s("a"), 1000, daysBefore(200), std::nullopt,
                                  {artifact(s("/p/a/node_modules"), ArtifactCategory::dependencies, 400)});
    const Project b = makeProject(s("/p/b"), s("b"), 500, daysBefore(1), std::nullopt,
                                  {artifact(s("/p/b/target"), ArtifactCategory::build, 100)});
    const ScanReport quiet = projectsReport({a, b});
    // hero is static and reads only the report, so no search or selection can change the summary.
    const ProjectsScreenLogic::Hero none = ProjectsScreenLogic::hero(quiet);
    EXPECT_EQ(none.dot, Palette::accent);
    EXPECT_EQ(none.heading, s("No dormant projects detected"));
    // With no offers, the figure is all generated data in the report: 400 + 100 = 500.
    EXPECT_EQ(none.figure, ByteFormat::split(500));
    EXPECT_EQ(none.figureColour, Palette::primary);
    EXPECT_EQ(none.trailing, s("of generated data found"));
    // The eyebrow counts every project and their whole size: 2 projects, 1000 + 500 = 1500.
    EXPECT_EQ(none.eyebrow, Plural::projects(2) + s(" · ") + ByteFormat::short_(1500) + s(" total"));

    // One safe offer of 400 bytes turns the dot to warn and the figure to the offered total in
    // accent.
    const ScanReport safe = projectsReport({a, b}, {projectOffer(a, Classification::safe, 400)});
    const ProjectsScreenLogic::Hero offered = ProjectsScreenLogic::hero(safe);
    EXPECT_EQ(offered.dot, Palette::warn);
    EXPECT_EQ(offered.heading, Plural::dormantProjectsHold(1));
    EXPECT_EQ(offered.figure, ByteFormat::split(400));
    EXPECT_EQ(offered.figureColour, Palette::accent);
    // One project holds its figure alone.
    EXPECT_EQ(offered.trailing, QString());

    // Adding a review offer of 100 gives a figure of 400 + 100 = 500 and turns its colour to warn,
    // so one review offer outweighs the safe one; with two offered projects trailing reads
    // "between them".
    const ScanReport review =
        projectsReport({a, b},
                       {projectOffer(a, Classification::safe, 400), projectOffer(b, Classification::review, 100)});
    EXPECT_EQ(ProjectsScreenLogic::hero(review).figureColour, Palette::warn);
    EXPECT_EQ(ProjectsScreenLogic::hero(review).trailing, s("between them"));
    // The search hides projects from the list, never from the summary.
    EXPECT_EQ(logicFor(review, s("zzz")).visibleProjects().size(), 0);
    EXPECT_EQ(ProjectsScreenLogic::hero(review).figure, ByteFormat::split(500));
}

TEST_F(ProjectsScreenLogicTest, RowsSplitTheSizeAndMarkAgeAuditAndRelation)
{
    // One billion bytes, 300 million of them dependencies, last used 89 days before now, with a
    // backed-up repository judged only likely, and two kinds in order node, xcode.
    const Project threeToSeven =
        makeProject(s("/home/dana/code/app"), s("app"), 1'000'000'000, daysBefore(89),
                    safetyOf(backedUpGit(), ProjectSafety::Confidence::likely),
                    {artifact(s("/home/dana/code/app/node_modules"), ArtifactCategory::dependencies, 300'000'000)},
                    {ProjectKind::node, ProjectKind::xcode});
    ProjectsScreenState state;
    // The project has a shared-remote relation and a same-folder-name one; the row shows "Same
    // repository" in accent, so the stronger basis is chosen over the guess.
    state.relations.insert(threeToSeven.path,
                           {{s("/o/x"), s("x"), {ProjectRelation::Basis::Kind::sharedRemote, s("r")}},
                            {s("/o/y"), s("y"), {ProjectRelation::Basis::Kind::sameFolderName, s("app")}}});
    const ProjectsScreenLogic logic = logicFor(projectsReport({threeToSeven}), {}, state);
    const ProjectsScreenLogic::Row row = logic.row(threeToSeven);
    // The bar holds the dependencies, then what stays: 1,000,000,000 − 300,000,000 = 700,000,000,
    // drawn in strong.
    ASSERT_EQ(row.segments.size(), 2);
    EXPECT_EQ(row.segments[0].id, s("deps"));
    EXPECT_EQ(row.segments[0].bytes, 300'000'000u);
    EXPECT_EQ(row.segments[1].id, s("kept"));
    EXPECT_EQ(row.segments[1].bytes, 700'000'000u);
    EXPECT_EQ(row.segments[1].colour, Palette::strong);
    EXPECT_EQ(row.size, ByteFormat::short_(1'000'000'000));
    // Kinds are joined with " · " in the order the project lists them.
    EXPECT_EQ(row.kinds, displayName(ProjectKind::node) + s(" · ") + displayName(ProjectKind::xcode));
    EXPECT_EQ(row.shownPath, s("~/code/app"));
    EXPECT_EQ(row.relation, (ProjectsScreenLogic::Mark{s("Same repository"), Palette::accent}));
    // Likely confidence earns a warning badge, and at 89 days the project is not yet dormant, so
    // its icon stays tertiary.
    EXPECT_EQ(row.badge, (ProjectsScreenLogic::Mark{s("review evidence"), Palette::warn}));
    EXPECT_FALSE(row.dormant);
    EXPECT_EQ(row.iconColour, Palette::tertiary);

    // At 90 days a project is dormant; generated folders as large as the whole leave nothing kept.
    const Project spent =
        makeProject(s("/srv/app"), s("app"), 100, daysBefore(90), safetyOf({}, ProjectSafety::Confidence::risky),
                    {artifact(s("/srv/app/target"), ArtifactCategory::build, 80),
                     artifact(s("/srv/app/node_modules"), ArtifactCategory::dependencies, 40)});
    // With only a same-folder-name relation, the row falls back to the weaker "Possibly related"
    // mark in warn.
    ProjectsScreenState weak;
    weak.relations.insert(spent.path, {{s("/o/y"), s("y"), {ProjectRelation::Basis::Kind::sameFolderName, s("app")}}});
    const ProjectsScreenLogic::Row other = logicFor(projectsReport({spent}), {}, weak).row(spent);
    EXPECT_TRUE(other.dormant);
    EXPECT_EQ(other.iconColour, Palette::warn);
    EXPECT_EQ(ProjectsScreenLogic::stayingBytes(spent), 0u);
    ASSERT_EQ(other.segments.size(), 2);
    // Dependencies come before build in the bar even though the build artifact is listed first.
    EXPECT_EQ(other.segments[0].id, s("deps"));
    EXPECT_EQ(other.segments[1].id, s("build"));
    EXPECT_EQ(other.shownPath, s("/srv/app"));
    EXPECT_EQ(other.relation, (ProjectsScreenLogic::Mark{s("Possibly related"), Palette::warn}));
    EXPECT_EQ(other.badge, (ProjectsScreenLogic::Mark{s("blocked"), Palette::danger}));
    // An empty project with no artifacts gets no segments at all, not a zero-width kept one.
    EXPECT_TRUE(ProjectsScreenLogic::segments(makeProject(s("/e"), s("e"), 0)).isEmpty());

    // Badge per confidence: none without an audit or when certain, warn for likely and unproven,
    // danger for risky.
    const struct {
        std::optional<ProjectSafety::Confidence> confidence;
        std::optional<ProjectsScreenLogic::Mark> badge;
    } badges[] = {
        {std::nullopt, std::nullopt},
        {ProjectSafety::Confidence::certain, std::nullopt},
        {ProjectSafety::Confidence::likely, ProjectsScreenLogic::Mark{s("review evidence"), Palette::warn}},
        {ProjectSafety::Confidence::unproven, ProjectsScreenLogic::Mark{s("unproven"), Palette::warn}},
        {ProjectSafety::Confidence::risky, ProjectsScreenLogic::Mark{s("blocked"), Palette::danger}},
    };
    for (const auto& c : badges) {
        // A missing confidence stands for a project with no safety audit at all.
        const std::optional<ProjectSafety> safety =
            c.confidence ? std::optional(safetyOf({}, *c.confidence)) : std::nullopt;
        EXPECT_EQ(ProjectsScreenLogic::badge(makeProject(s("/b"), s("b"), 1, std::nullopt, safety)), c.badge);
    }
}

TEST_F(ProjectsScreenLogicTest, WithoutAnOfferTheDetailSaysWhyByTheDaysSinceUse)
{
    // A missing date has its own sentence; a date in the future (−1) and 29 days both count as
    // recent; at 30 days the reason becomes "Nothing here is removable."
    const struct {
        std::optional<qint64> days;
        const char* expected; // empty: the recent-activity sentence
    } cases[] = {
        {std::nullopt,
         "Plenwick could not read a date for this project, so it makes no claim about whether you are still using it."},
        {-1, ""},
        {29, ""},
        {30, "Nothing here is removable."},
    };
    for (const auto& c : cases) {
        const Project project =
            makeProject(s("/p/a"), s("a"), 1, c.days ? std::optional(daysBefore(*c.days)) : std::nullopt);
        const ProjectsScreenLogic logic = logicFor(projectsReport({project}));
        // The recent-activity sentence fills its placeholder with the project's relative age,
        // measured against the same now the logic was given.
        const QString expected = *c.expected
            ? s(c.expected)
            : CoreStrings::localizedf(s("Recent activity was detected %@. Cleanup is not offered until the "
                                        "activity threshold has passed."),
                                      project.relativeAge(projectsNow()));
        // Printing the day count labels a failure, with −999 standing for the missing date; the
        // detail carries the same reason, and with no offer in the report it offers nothing.
        EXPECT_EQ(logic.inactiveReason(project), expected) << c.days.value_or(-999);
        EXPECT_EQ(logic.detail(project).inactiveReason, expected);
        EXPECT_FALSE(logic.detail(project).offeredID);
    }
    // With no report at all, a 29-day-old project still gets something other than the 30-day
    // sentence.
    EXPECT_NE(logicFor(std::nullopt).inactiveReason(makeProject(s("/a"), s("a"), 1, daysBefore(29))),
              s("Nothing here is removable."));
}

TEST_F(ProjectsScreenLogicTest, TheDetailOffersTheFindingOfExactlyItsFolder)
{
    const Project composed = makeProject(s("/p/caf\u00e9"), s("composed"), 1000, daysBefore(200));
    const Project decomposed = makeProject(s("/p/cafe\u0301"), s("decomposed"), 900, daysBefore(200));
    // The offer names only the decomposed folder; the composed one, equal once normalised, must
    // not inherit it.
    const ScanReport report =
        projectsReport({composed, decomposed}, {projectOffer(decomposed, Classification::review, 300)});
    const ProjectsScreenLogic logic = logicFor(report);
    // With no finding, the composed project has no cleanup item and no offer, and its rebuildable
    // figure keeps the primary colour.
    EXPECT_FALSE(logic.cleanupItem(composed));
    EXPECT_FALSE(logic.detail(composed).offeredID);
    EXPECT_EQ(logic.detail(composed).rebuildableColour, Palette::primary);
    const ProjectsScreenLogic::Detail offered = logic.detail(decomposed);
    // The offer's id is "projects:" followed by the path exactly as encoded.
    EXPECT_EQ(offered.offeredID, s("projects:/p/cafe\u0301"));
    // The title counts the offer's 300 bytes, not the project's size, and the rebuildable figure
    // takes the colour of the review classification.
    EXPECT_EQ(offered.offerTitle, s("Add ") + ByteFormat::short_(300) + s(" to the clean"));
    EXPECT_EQ(offered.rebuildableColour, Palette::classificationText(Classification::review));
    // This project lists no artifacts, so all of its 900 bytes stay whatever the clean does.
    EXPECT_EQ(offered.stays, ByteFormat::short_(900) + s(" stays no matter what"));
}

TEST_F(ProjectsScreenLogicTest, GitLines)
{
    // Starting from the backed-up fixture, whose branch the first line shows as main, the case
    // adds a second branch, a second remote, changes and a stash.
    GitState git = backedUpGit();
    git.localBranches = {s("main"), s("feature")};
    git.remotes = {s("origin"), s("backup")};
    git.modifiedFiles = 3;
    git.untrackedFiles = 1;
    git.localOnlyCommits = 2;
    git.hasStashes = true;
    // Always five lines in this order; lists are joined with ", " and the two pairs of counts with
    // " · ".
    EXPECT_EQ(ProjectsScreenLogic::gitLines(git),
              (QStringList{s("Branch: main"), s("Local branches: main, feature"), s("Remotes: origin, backup"),
                           s("Modified: 3 · Untracked: 1"), s("Local-only commits: 2 · Stashes: yes")}));
    // A repository with nothing read: no branch reads "detached / unknown", empty lists leave
    // nothing after the colon, counts show 0 and stashes "no".
    GitState bare;
    bare.isRepository = true;
    EXPECT_EQ(ProjectsScreenLogic::gitLines(bare),
              (QStringList{s("Branch: detached / unknown"), s("Local branches: "), s("Remotes: "),
                           s("Modified: 0 · Untracked: 0"), s("Local-only commits: 0 · Stashes: no")}));
}

TEST_F(ProjectsScreenLogicTest, Verdicts)
{
    // unpushed adds modified files to a backed-up repository; unread marks an inspection that did
    // not finish.
    GitState unpushed = backedUpGit();
    unpushed.modifiedFiles = 2;
    GitState unread = backedUpGit();
    unread.inspectionComplete = false;
    // Only a project kept elsewhere gets the checkmark in accent with a primary headline; each
    // other case gets the warning shield in warn. The consequence is missing only for "only here",
    // and a clone command with its note only for "elsewhere".
    const struct {
        const char* label;
        std::optional<ProjectSafety> safety;
        const char* symbol;
        DynamicColor symbolColour;
        DynamicColor headlineColour;
        bool consequence;
        bool clone;
    } cases[] = {
        {"elsewhere", safetyOf(backedUpGit()), "checkmark.shield", Palette::accent, Palette::primary, true, true},
        {"only here", safetyOf(unpushed), "exclamationmark.shield", Palette::warn, Palette::warn, false, false},
        {"not tracked", safetyOf(GitState::notARepository()), "exclamationmark.shield", Palette::warn, Palette::warn,
         true, false},
        {"unknown", safetyOf(unread), "exclamationmark.shield", Palette::warn, Palette::warn, true, false},
        {"no audit", std::nullopt, "exclamationmark.shield", Palette::warn, Palette::warn, true, false},
    };
    for (const auto& c : cases) {
        const ProjectDisposal disposal =
            ProjectDisposal::assess(makeProject(s("/p/a"), s("a"), 1, std::nullopt, c.safety));
        // The verdict is built from the disposal alone, and its headline is the disposal's own,
        // unchanged.
        const ProjectsScreenLogic::Verdict verdict = ProjectsScreenLogic::verdict(disposal);
        EXPECT_EQ(verdict.symbol, s(c.symbol)) << c.label;
        EXPECT_EQ(verdict.symbolColour, c.symbolColour) << c.label;
        EXPECT_EQ(verdict.headline, disposal.headline()) << c.label;
        EXPECT_EQ(verdict.headlineColour, c.headlineColour) << c.label;
        EXPECT_EQ(verdict.consequence.has_value(), c.consequence) << c.label;
        EXPECT_EQ(verdict.cloneCommand.has_value(), c.clone) << c.label;
        EXPECT_EQ(verdict.note.has_value(), c.clone) << c.label;
    }
    // The clone command is "git clone" followed by the remote address the backed-up fixture sets.
    EXPECT_EQ(ProjectsScreenLogic::verdict(
                  ProjectDisposal::assess(makeProject(s("/p/a"), s("a"), 1, std::nullopt, safetyOf(backedUpGit()))))
                  .cloneCommand,
              s("git clone https://example.com/team/app.git"));
}

TEST_F(ProjectsScreenLogicTest, TheConfirmationSaysWhatRunsAndWhereItGoes)
{
    // Two commits not yet pushed to the remote; with the GitHub CLI forge the next recovery step
    // is a push.
    GitState ahead = backedUpGit(s("https://example.com/team/app.git"));
    ahead.unpushedCommits = 2;
    ahead.localOnlyCommits = 2;
    const Project pushing = makeProject(s("/p/app"), s("app"), 1, std::nullopt, safetyOf(ahead));
    const ProjectRecovery push = ProjectRecovery::next(pushing, Forge::gitHubCLI).value();
    ASSERT_EQ(push.step.kind, ProjectRecovery::Step::Kind::push);
    const ProjectsScreenLogic::Confirmation pushed = ProjectsScreenLogic::confirmation(push);
    // The title names the project and the remote; commands and the run button show the recovery's
    // own command.
    EXPECT_EQ(pushed.title, s("Push every branch of app to origin?"));
    EXPECT_EQ(pushed.commands, push.command());
    EXPECT_EQ(pushed.destination, s("Destination: origin (https://example.com/team/app.git)"));
    EXPECT_EQ(pushed.runTitle, s("Run ") + push.command());

    // Where the whole title does not fit, the command gives way and the verb stays, in every
    // language's own order.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    const std::optional<QString> previous = InterfaceStrings::language();
    const TextStyle style = Type::label;
    for (const char* language : {"en", "de", "fr"}) {
        SCOPED_TRACE(language);
        InterfaceStrings::setLanguage(QString::fromLatin1(language));
        // The whole run title is measured in the label style; given one unit more than it needs,
        // the fitted title comes back unchanged.
        const QString whole = ProjectsScreenLogic::confirmation(push).runTitle;
        EXPECT_EQ(ProjectsScreenLogic::fittedRunTitle(push, style, Type::width(style, whole) + 1), whole);
        // At half that width the title must fit, show the ellipsis, and still hold the start of
        // the command.
        const qreal narrow = Type::width(style, whole) / 2;
        const QString fitted = ProjectsScreenLogic::fittedRunTitle(push, style, narrow);
        EXPECT_LE(Type::width(style, fitted), narrow);
        EXPECT_TRUE(fitted.contains(QChar(0x2026)));
        // The verb is the translated "Run %@" with its placeholder removed, so it may keep a space
        // at one end; whether it starts or ends the fitted text depends on the language's word
        // order.
        const QString verb = InterfaceStrings::localized(s("Run %@")).remove(s("%@"));
        EXPECT_TRUE(verb.trimmed().size() > 0);
        EXPECT_TRUE(fitted.startsWith(verb) || fitted.endsWith(verb)) << fitted.toStdString();
        EXPECT_TRUE(fitted.contains(s("git"))) << fitted.toStdString(); // the command's start is still there
    }
    InterfaceStrings::setLanguage(previous);
    CoreStrings::setApplicationCatalogues(QString());

    ProjectRecovery unknownURL = push;
    // With no known address, the destination names only the remote.
    unknownURL.destination = ProjectRecovery::Destination{s("origin"), std::nullopt};
    EXPECT_EQ(ProjectsScreenLogic::confirmation(unknownURL).destination, s("Destination: origin"));

    // This repository has one commit found nowhere else and nothing in the state to push it to, so
    // with the GitHub CLI forge the next step publishes it.
    GitState local(true, {}, s("main"), std::nullopt, 0, 0, 0, false);
    local.localOnlyCommits = 1;
    const Project unpublished = makeProject(s("/p/tool"), s("tool"), 1, std::nullopt, safetyOf(local));
    const ProjectRecovery publish = ProjectRecovery::next(unpublished, Forge::gitHubCLI).value();
    ASSERT_EQ(publish.step, ProjectRecovery::Step::publish(Forge::gitHubCLI));
    const ProjectsScreenLogic::Confirmation published = ProjectsScreenLogic::confirmation(publish);
    // The publish destination describes the new private repository by the project's name instead
    // of an address.
    EXPECT_EQ(published.title, s("Create a private repository and push this project?"));
    EXPECT_EQ(published.commands, publish.command());
    EXPECT_EQ(published.destination,
              s("Destination: a new private repository named tool on the account the GitHub CLI is signed in to."));

    // The control is a run button until the recovery is running; with plain git, the same
    // project's next step is refused instead.
    EXPECT_EQ(ProjectsScreenLogic::control(publish, false), ProjectsScreenLogic::RecoveryControl::runButton);
    EXPECT_EQ(ProjectsScreenLogic::control(publish, true), ProjectsScreenLogic::RecoveryControl::running);
    EXPECT_EQ(ProjectsScreenLogic::control(ProjectRecovery::next(unpublished, Forge::plainGit).value(), false),
              ProjectsScreenLogic::RecoveryControl::refusal);
}

TEST_F(ProjectsScreenLogicTest, RunningAndOutcomesBelongToOneFolder)
{
    GitState ahead = backedUpGit();
    ahead.unpushedCommits = 1;
    ahead.localOnlyCommits = 1;
    // Both projects have one unpushed commit, so each has a recovery to run.
    const Project a = makeProject(s("/p/a"), s("a"), 2, std::nullopt, safetyOf(ahead));
    const Project b = makeProject(s("/p/b"), s("b"), 1, std::nullopt, safetyOf(ahead));
    ProjectsScreenState state;
    // Only a is running and only a owns the outcome; b shows neither a running control nor a's
    // outcome.
    state.running = {a.path};
    state.outcome = RecoveryOutcome{a.path, s("Done."), true};
    const ScanReport report = projectsReport({a, b});
    const ProjectsScreenLogic logic = logicFor(report, {}, state);
    EXPECT_EQ(logic.detail(a).control, ProjectsScreenLogic::RecoveryControl::running);
    EXPECT_EQ(logic.detail(a).outcome, state.outcome);
    EXPECT_EQ(logic.detail(b).control, ProjectsScreenLogic::RecoveryControl::runButton);
    EXPECT_FALSE(logic.detail(b).outcome);
    // Hidden by the search, a project's outcome does not show.
    const ProjectRecovery forA = ProjectRecovery::next(a, Forge::plainGit).value();
    // A search that hides a also hides its outcome line.
    EXPECT_FALSE(logicFor(report, s("zzz"), state).outcomeLine(forA));
    ProjectsScreenState unowned = state;
    // Once the outcome's path is cleared, it belongs to no project, and no line shows.
    unowned.outcome->path.clear();
    EXPECT_FALSE(logicFor(report, {}, unowned).outcomeLine(forA));

    // A failed outcome is not counted as worked and carries the failure's own text.
    const RecoveryOutcome failed =
        ProjectsScreenLogic::outcome(a.path, ProjectRecovery::Outcome::failed(RecoveryFailure::stopped(s("git push"))));
    EXPECT_FALSE(failed.worked);
    EXPECT_EQ(failed.text, RecoveryFailure::stopped(s("git push")).text());
    // A success with empty text falls back to the stock sentence asking for a new scan.
    EXPECT_EQ(ProjectsScreenLogic::outcome(a.path, ProjectRecovery::Outcome::success(s(""))).text,
              s("Done. Scan again to see it counted as recoverable."));
}

TEST_F(ProjectsScreenLogicTest, WorktreeEntries)
{
    // Every worktree starts on branch "feature"; a last-used date is set only when idle days are
    // given.
    const auto worktree = [](const char* path, const std::optional<qint64>& idleDays) {
        Worktree w;
        w.path = s(path);
        w.branch = s("feature");
        if (idleDays)
            w.lastUsed = daysBefore(*idleDays);
        return w;
    };
    // 90 and 89 days sit on either side of the idle threshold; recent also holds changes.
    Worktree spent = worktree("/home/dana/wt/spent", 90);
    Worktree recent = worktree("/home/dana/wt/recent", 89);
    recent.modifiedFiles = 2;
    recent.untrackedFiles = 1;
    Worktree gone = worktree("/home/dana/wt/gone", std::nullopt);
    // A prunable reason marks a worktree whose folder is gone.
    gone.prunableReason = s("gitdir file points to non-existent location");
    Worktree locked = worktree("/home/dana/wt/locked", std::nullopt);
    locked.isLocked = true;
    // Locked and without a branch, this entry should read "detached".
    locked.branch.reset();
    Worktree unread = worktree("/srv/wt/unread", std::nullopt);
    unread.inspectionComplete = false;

    // Only spent gets the branch symbol in tertiary and an idle text; every other case warns. The
    // state text turns warn only for recent, and only spent and gone get a command.
    const struct {
        Worktree worktree;
        const char* symbol;
        DynamicColor symbolColour;
        DynamicColor stateColour;
        bool idle;
        bool command;
    } cases[] = {
        {spent, "arrow.triangle.branch", Palette::tertiary, Palette::secondary, true, true},
        {recent, "exclamationmark.triangle", Palette::warn, Palette::warn, false, false},
        {gone, "exclamationmark.triangle", Palette::warn, Palette::secondary, false, true},
        {locked, "exclamationmark.triangle", Palette::warn, Palette::secondary, false, false},
        {unread, "exclamationmark.triangle", Palette::warn, Palette::secondary, false, false},
    };
    const ProjectsScreenLogic logic = logicFor(projectsReport({}));
    for (const auto& c : cases) {
        const ProjectsScreenLogic::WorktreeEntry entry = logic.worktree(c.worktree);
        EXPECT_EQ(entry.symbol, s(c.symbol)) << qPrintable(c.worktree.path);
        EXPECT_EQ(entry.symbolColour, c.symbolColour) << qPrintable(c.worktree.path);
        EXPECT_EQ(entry.stateColour, c.stateColour) << qPrintable(c.worktree.path);
        EXPECT_EQ(entry.state, c.worktree.state());
        EXPECT_EQ(entry.idle.has_value(), c.idle) << qPrintable(c.worktree.path);
        EXPECT_EQ(entry.command.has_value(), c.command) << qPrintable(c.worktree.path);
        if (c.command) {
            // The entry's command must be the worktree's own removal command, unchanged.
            EXPECT_EQ(entry.command, c.worktree.removalCommand());
        }
    }
    // Idle text is the plural days-ago phrase for 90; spent is removed by path while gone is
    // pruned.
    EXPECT_EQ(logic.worktree(spent).idle, Plural::daysAgo(90));
    EXPECT_EQ(logic.worktree(spent).shownPath, s("~/wt/spent"));
    EXPECT_EQ(logic.worktree(spent).command, s("git worktree remove /home/dana/wt/spent"));
    EXPECT_EQ(logic.worktree(gone).command, s("git worktree prune"));
    EXPECT_EQ(logic.worktree(locked).branch, s("detached"));
    EXPECT_EQ(logic.worktree(unread).shownPath, s("/srv/wt/unread"));

    // A shared-remote relation shows the branch symbol in accent, and its evidence names the other
    // project and the basis value in brackets.
    const ProjectsScreenLogic::RelationEntry proven =
        logic.relation({s("/home/dana/x"), s("x"), {ProjectRelation::Basis::Kind::sharedRemote, s("r")}});
    EXPECT_EQ(proven.symbol, s("arrow.triangle.branch"));
    EXPECT_EQ(proven.symbolColour, Palette::accent);
    EXPECT_EQ(proven.shownPath, s("~/x"));
    EXPECT_EQ(proven.evidence, s("Checks out the same repository as x (r)"));
    // A same-folder-name relation is only a guess, so it shows a question mark in warn; its path
    // lies outside home and stays whole.
    const ProjectsScreenLogic::RelationEntry guessed =
        logic.relation({s("/srv/y"), s("y"), {ProjectRelation::Basis::Kind::sameFolderName, s("app")}});
    EXPECT_EQ(guessed.symbol, s("questionmark.circle"));
    EXPECT_EQ(guessed.symbolColour, Palette::warn);
    EXPECT_EQ(guessed.shownPath, s("/srv/y"));
}

TEST_F(ProjectsScreenLogicTest, TheNameKeepsItsWidthFirstAndTheRelationMarkGoesBeforeTheKinds)
{
    // Each case gives the measured name and kinds widths and the room on the line; widths holds
    // the expected name, kinds and mark widths.
    struct Case {
        const char* name;
        qreal nameWidth;
        qreal kindsWidth;
        qreal available;
        std::array<qreal, 3> widths;
    };
    // The mark is 80 wide, its first word and "…" 30; 7 between the texts.
    const Case cases[] = {
        {"room for all", 100, 40, 300, {100, 40, 80}},
        {"a long name takes the line", 400, 0, 200, {200, 0, 0}},
        {"what the name leaves goes to the mark", 100, 0, 160, {100, 0, 53}},
        {"room for the mark's first word shows it cut", 100, 40, 137, {100, 0, 30}},
        {"less room than its first word leaves the mark out", 100, 0, 136, {100, 0, 0}},
        {"long kinds give way to the whole mark", 100, 200, 200, {100, 0, 80}},
        {"kinds keep what is left beside the mark", 100, 200, 240, {100, 46, 80}},
        {"a line narrower than the name", 100, 40, 20, {20, 0, 0}},
    };
    // Traced with spacing 7: 160 − 100 − 7 = 53 for the mark; 137 − 107 = 30 meets the mark's 30
    // minimum and shows it cut, while 136 − 107 = 29 falls short and drops it; 240 − 100 − 7 − 80
    // − 7 = 46 for the kinds beside the whole mark.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProjectRow::titleWidths(c.nameWidth, c.kindsWidth, 80, c.available, 7, 30), c.widths);
    }
    // Without a mark nothing is kept back.
    EXPECT_EQ(ProjectRow::titleWidths(400, 0, 0, 200, 7, 30), (std::array<qreal, 3>{200, 0, 0}));

    // A row whose long name fills the line shows the name whole; its tooltip names the mark and
    // the kinds that gave way.
    ProjectsScreenLogic::Row row;
    row.name = s("a-project-with-a-long-name");
    row.kinds = s("Node · Rust · Python · Go");
    row.relation = ProjectsScreenLogic::Mark{s("Same repository"), Palette::accent};
    row.shownPath = s("~/code/x");
    // slots gives the column width that the name, kinds and mark share on a 700-wide row.
    const qreal width = 700;
    const ProjectRow::Slots slots = ProjectRow::slots(width);
    // Measured with the fonts the row uses: title3 for the name, caps for the kinds and the mark.
    const auto widths = ProjectRow::titleWidths(Type::width(Type::title3, row.name), Type::width(Type::caps, row.kinds),
                                                Type::width(Type::caps, row.relation->text), slots.columnWidth,
                                                ProjectRow::kTitleSpacing, ProjectRow::markMinimum(row.relation->text));
    EXPECT_EQ(widths[0], Type::width(Type::title3, row.name));
    // cutTexts lists, one per line, the texts that do not show whole; the name is not among them,
    // while the mark and the kinds are.
    const QStringList cutTexts = ProjectRow::cutTexts(row, width).split(u'\n');
    EXPECT_FALSE(cutTexts.contains(row.name));
    EXPECT_TRUE(cutTexts.contains(s("Same repository")));
    EXPECT_TRUE(cutTexts.contains(row.kinds));

    // At the width the list has beside the detail at the window's default size, a name and
    // kinds as the sample's read the mark whole; what gives way is the kinds, named by the tooltip.
    row.name = s("orbit-web-pricing");
    row.kinds = s("Node · Swift · Python");
    // At a 760-wide list, the whole mark fits, so only the kinds appear among the cut texts.
    const qreal listWidth = 760;
    const auto shown =
        ProjectRow::titleWidths(Type::width(Type::title3, row.name), Type::width(Type::caps, row.kinds),
                                Type::width(Type::caps, row.relation->text), ProjectRow::slots(listWidth).columnWidth,
                                ProjectRow::kTitleSpacing, ProjectRow::markMinimum(row.relation->text));
    EXPECT_EQ(shown[2], Type::width(Type::caps, row.relation->text));
    const QStringList cut = ProjectRow::cutTexts(row, listWidth).split(u'\n');
    EXPECT_FALSE(cut.contains(s("Same repository")));
    EXPECT_TRUE(cut.contains(row.kinds));
}

} // namespace
} // namespace plenwick
