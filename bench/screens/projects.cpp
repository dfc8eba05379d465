// The projects screen's states: both arrangements over the sample report, both empty states,
// a single offered project, the detail pane for each verdict (and one with its Why? note open) and
// each recovery state, the confirmation (also in German), and the pane of a
// main checkout with worktrees and related projects.

#include "screens/ScreenStates.h"

#include "AppClock.h"
#include "Demo/DemoReport.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/PaintedView.h"
#include "InterfaceStrings.h"
#include "Screens/Projects/ProjectDetail.h"
#include "Screens/Projects/RecoverySection.h"
#include "Screens/Projects/ProjectsView.h"
#include "Screens/Shell/RootView.h"

#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {
namespace {

constexpr int kDetailWidth = 1044; // the default window less the sidebar's ideal width
// Margin kept on each side of a pane drawn on its own. It widens each pane state by twice its
// value, so with 20 a pane gets 40 pixels more than the list-and-detail pane's width.
constexpr int kPaneInset = 20;

// Builds a sample project's path under the demo home's Projects folder. The sample project, the
// running set in withRun, the recovery outcomes and selecting all use this same path, so the
// screen's lookups by path can find the project.
QString folder(const char* name)
{
    return DemoReport::home() + QStringLiteral("/Projects/") + QString::fromUtf8(name);
}

// The canvas behind a pane drawn on its own.
class Backdrop : public PaintedView {
public:
    // The layout is given this widget as its parent, so the content becomes its child and sits
    // inside the inset on all four sides.
    explicit Backdrop(QWidget* content)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kPaneInset, kPaneInset, kPaneInset, kPaneInset);
        layout->addWidget(content);
    }

protected:
    // Fills the whole rectangle with the canvas colour for the current appearance. This way a pane
    // drawn outside the window is seen against the screen's own background.
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.fillRect(rect(), Palette::canvas.resolved(appearance));
    }
};

// The baseline Git state: one local branch "main", and a remote "origin" with the same fetch and
// push URL. onlyHere, unpushed and unread each copy it and change one or two fields to reach
// another verdict.
GitState repository()
{
    GitState git(true, {QStringLiteral("origin")}, QStringLiteral("main"), QStringLiteral("origin/main"), 0, 0, 0,
                 false);
    git.localBranches = {QStringLiteral("main")};
    git.remoteURLs = {QStringLiteral("https://github.com/dana/ledger.git")};
    git.remotePushURLs.insert(QStringLiteral("origin"), QStringLiteral("https://github.com/dana/ledger.git"));
    return git;
}

// The single sample project "ledger": 1.24 GB in all, with a 610 MB node_modules that "npm
// install" regenerates, and last active 12 days before the anchor. A safety with likely confidence
// is attached only when a Git state is given; with none the project has no safety.
Project sampleProject(const std::optional<GitState>& git)
{
    DirectoryMeasurement whole;
    whole.allocatedBytes = 1'240'000'000;
    ProjectArtifact modules;
    modules.path = folder("ledger") + QStringLiteral("/node_modules");
    modules.name = QStringLiteral("node_modules");
    modules.category = ArtifactCategory::dependencies;
    modules.measurement.allocatedBytes = 610'000'000;
    modules.regeneratedBy = Regeneration::command(QStringLiteral("npm install"));
    const std::optional<ProjectSafety> safety =
        git ? std::optional(ProjectSafety(ProjectSafety::Confidence::likely, {}, *git)) : std::nullopt;
    return Project(folder("ledger"), QStringLiteral("ledger"), {ProjectKind::node}, DemoReport::anchor().addDays(-12),
                   whole, {modules}, safety, std::nullopt);
}

// The detail pane of `project` as the screen would show it, with `state`.
QWidget* pane(const Project& project, const ProjectsScreenState& state = {}, Forge forge = Forge::plainGit,
              bool showsWhy = false)
{
    // A report holding just this project and finished at the sample's anchor, so the logic judges
    // it apart from the full sample.
    ScanReport report;
    report.projects = {project};
    report.finishedAt = DemoReport::anchor();
    const ProjectsScreenLogic logic(report, {}, state, AppClock::now(), DemoReport::home(), forge);
    // The first binding decides whether the Why? note is open; the second stays false in every
    // pane state.
    auto* detail = new ProjectDetail(Binding<bool>::constant(showsWhy), Binding<bool>::constant(false));
    detail->setDetail(logic.detail(project));
    return new Backdrop(detail);
}

// Four modified and two untracked files in the working tree: the state behind both verdictOnlyHere
// and recoveryNotOurs.
GitState onlyHere()
{
    GitState git = repository();
    git.modifiedFiles = 4;
    git.untrackedFiles = 2;
    return git;
}

// Three commits counted both as unpushed and as local-only; every recovery state except
// recoveryNotOurs starts from this.
GitState unpushed()
{
    GitState git = repository();
    git.unpushedCommits = 3;
    git.localOnlyCommits = 3;
    return git;
}

// Marks the inspection as incomplete, which the verdictUnknown state shows.
GitState unread()
{
    GitState git = repository();
    git.inspectionComplete = false;
    return git;
}

// When running, ledger's path goes into the running set, so its pane shows a recovery in progress.
// The outcome, if any, is passed through unchanged.
ProjectsScreenState withRun(bool running, const std::optional<RecoveryOutcome>& outcome)
{
    ProjectsScreenState state;
    if (running)
        state.running = {folder("ledger")};
    state.outcome = outcome;
    return state;
}

QWidget* screen(ScreenStage& stage)
{
    return RootView::makeScreen(Route::projects, stage.model());
}

// The pictures never depend on the machine's tools.
void withoutTools(AppModel::Services& services)
{
    services.toolRunner = ProcessRunner(QStringList{});
}

QWidget* selecting(ScreenStage& stage, const char* name)
{
    // Builds the projects view directly rather than through the shell, and opens the pane of the
    // project at that path.
    auto* view = new ProjectsView(stage.model());
    view->select(folder(name));
    return view;
}

void publishSample(ScreenStage& stage)
{
    stage.publishSampleReport();
}

// The sample with a single project offered: its figure stands alone, with no "between them".
void publishOneOffer(ScreenStage& stage)
{
    // Keeps only the first finding of the projects module; mid(0, 1) leaves an empty list empty.
    // The phase is set to done after the report is in place.
    ScanReport report = DemoReport::report();
    for (ModuleResult& result : report.modules) {
        if (result.moduleID == ModuleID::projects)
            result.items = result.items.mid(0, 1);
    }
    stage.model().setReport(report);
    stage.model().setPhase(AppModel::Phase::done());
}

const ScreenStates::Registrar projects(QStringLiteral("projects"), [] {
    // Equals the detail pane's width plus the inset on both sides of the Backdrop.
    const int paneWidth = ListAndDetail::kDetailWidth + 2 * kPaneInset;
    // The true marks the success outcome; the failed one below carries a rejected push's output,
    // newlines included, with false.
    const RecoveryOutcome done{folder("ledger"), QStringLiteral("Done. Scan again to see it counted as recoverable."),
                               true};
    const RecoveryOutcome failed{folder("ledger"),
                                 QStringLiteral(
                                     "! [rejected] main -> main (fetch first)\nerror: failed to push some refs"),
                                 false};
    // Each state gives a name, a width, a third field (620 only in the two empty states), a
    // preparation of the model, the widget factory and, for two states, a change to the services.
    return QList<ScreenState>{
        {QStringLiteral("sideBySide"), kDetailWidth, std::nullopt, publishSample, screen},
        {QStringLiteral("stacked"), 760, std::nullopt, publishSample, screen},
        {QStringLiteral("oneOffer"), kDetailWidth, std::nullopt, publishOneOffer, screen},
        {QStringLiteral("noProjects"), kDetailWidth, 620,
         [](ScreenStage& s) {
             // A report with no projects at all, still finished at the sample's anchor.
             ScanReport empty;
             empty.finishedAt = DemoReport::anchor();
             s.model().setReport(empty);
         },
         screen},
        {QStringLiteral("noMatch"), kDetailWidth, 620,
         [](ScreenStage& s) {
             s.publishSampleReport();
             s.model().setSearchQuery(QStringLiteral("quasar"));
         },
         screen},
        {QStringLiteral("worktreesAndRelations"), kDetailWidth, std::nullopt, publishSample,
         [](ScreenStage& s) { return selecting(s, "orbit-web"); }, withoutTools},
        {QStringLiteral("linkedWorktree"), kDetailWidth, std::nullopt, publishSample,
         [](ScreenStage& s) { return selecting(s, "orbit-web-pricing"); }, withoutTools},
        {QStringLiteral("verdictElsewhere"),
         paneWidth,
         std::nullopt,
         {},
         [](ScreenStage&) { return pane(sampleProject(repository())); }},
        // The Why? note open: where the activity dates come from.
        {QStringLiteral("verdictWhy"),
         paneWidth,
         std::nullopt,
         {},
         [](ScreenStage&) { return pane(sampleProject(repository()), {}, Forge::plainGit, true); }},
        {QStringLiteral("verdictOnlyHere"),
         paneWidth,
         std::nullopt,
         {},
         [](ScreenStage&) { return pane(sampleProject(onlyHere())); }},
        {QStringLiteral("verdictNotTracked"),
         paneWidth,
         std::nullopt,
         {},
         [](ScreenStage&) { return pane(sampleProject(GitState::notARepository())); }},
        {QStringLiteral("verdictUnknown"),
         paneWidth,
         std::nullopt,
         {},
         [](ScreenStage&) { return pane(sampleProject(unread())); }},
        {QStringLiteral("recoveryNotOurs"),
         paneWidth,
         std::nullopt,
         {},
         [](ScreenStage&) { return pane(sampleProject(onlyHere())); }},
        {QStringLiteral("recoveryIdle"),
         paneWidth,
         std::nullopt,
         {},
         [](ScreenStage&) { return pane(sampleProject(unpushed())); }},
        {QStringLiteral("recoveryConfirming"),
         0,
         std::nullopt,
         {},
         [](ScreenStage&) {
             // value() throws if no recovery step is offered, so the unpushed state must yield
             // one.
             return new RecoveryConfirmation(ProjectRecovery::next(sampleProject(unpushed()), Forge::plainGit).value());
         }},
        // German puts its verb after the command: a long command gives way, "ausführen" stays.
        {QStringLiteral("recoveryConfirmingGerman"),
         0,
         std::nullopt,
         {},
         [](ScreenStage&) {
             // The previous language is restored only after the dialog is built, so German applies
             // to this dialog alone and does not carry over into later states.
             const std::optional<QString> previous = InterfaceStrings::language();
             InterfaceStrings::setLanguage(QStringLiteral("de"));
             auto* dialog =
                 new RecoveryConfirmation(ProjectRecovery::next(sampleProject(unpushed()), Forge::plainGit).value());
             InterfaceStrings::setLanguage(previous);
             return dialog;
         }},
        {QStringLiteral("recoveryConfirmingPublish"),
         0,
         std::nullopt,
         {},
         [](ScreenStage&) {
             // No remotes and no upstream, with two local-only commits. With the GitHub CLI forge,
             // the next step is to publish the repository.
             GitState local(true, {}, QStringLiteral("main"), std::nullopt, 0, 0, 0, false);
             local.localOnlyCommits = 2;
             return new RecoveryConfirmation(ProjectRecovery::next(sampleProject(local), Forge::gitHubCLI).value());
         }},
        {QStringLiteral("recoveryRunning"),
         paneWidth,
         std::nullopt,
         {},
         [](ScreenStage&) { return pane(sampleProject(unpushed()), withRun(true, std::nullopt)); }},
        {QStringLiteral("recoverySuccess"),
         paneWidth,
         std::nullopt,
         {},
         [done](ScreenStage&) { return pane(sampleProject(unpushed()), withRun(false, done)); }},
        {QStringLiteral("recoveryFailure"),
         paneWidth,
         std::nullopt,
         {},
         [failed](ScreenStage&) { return pane(sampleProject(unpushed()), withRun(false, failed)); }},
    };
});

} // namespace
} // namespace plenwick
