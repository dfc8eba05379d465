/*
 * Hosts the projects screen: a page inside a scaffold with three alternatives (no match, no
 * projects, and the hero with list and detail). refresh shows the one alternative that the logic's
 * content names, or none while scanning. Every decision goes through a fresh ProjectsScreenLogic
 * that logic() builds from the model's report and search text, the view's own state and the
 * recovery paths running at that moment. m_state keeps the selection, relations and last outcome.
 * Report and search signals run refresh, recovery changes rerun updateDetail, and the confirmation
 * dialog leads through perform to a run whose result lands back in m_state.
 */
#include "Screens/Projects/ProjectsView.h"

#include "AppClock.h"
#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/PaintedView.h"
#include "InterfaceText.h"
#include "Route.h"
#include "Screens/Projects/ProjectDetail.h"
#include "Screens/Projects/ProjectList.h"
#include "Screens/Projects/ProjectsEmptyState.h"
#include "Screens/Projects/ProjectsHero.h"
#include "Operations/ProjectRelationsOperation.h"
#include "Operations/RecoveryOperation.h"
#include "Screens/Projects/RecoverySection.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/SelectableText.h"

#include <QApplication>
#include <QLayout>
#include <QVBoxLayout>

namespace plenwick {

namespace {

constexpr int kContentSpacing = 22;

} // namespace

// --- ProjectsView -------------------------------------------------------------------------------

ProjectsView::ProjectsView(AppModel& model, QWidget* parent, Dependencies dependencies)
    : QWidget(parent), m_model(model),
      m_clock(dependencies.clock ? dependencies.clock : std::function<QDateTime()>(&AppClock::now)),
      m_home(dependencies.home.isEmpty() ? model.services().home : dependencies.home),
      m_reportHome(dependencies.home.isEmpty() ? model.reportHome() : dependencies.home),
      m_runner(*model.services().toolRunner), m_runs(&model.recovery()), m_forge(detectForge(m_runner))
{
    setObjectName(routeName(Route::projects));

    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("projectsContent"));
    // The page is as tall as its content at the width it gets; the stacked arrangement is taller
    // than the size hint (side by side) says, so the scaffold's column may not hold it to that.
    QSizePolicy pagePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    pagePolicy.setHeightForWidth(true);
    m_page->setSizePolicy(pagePolicy);
    auto* page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_noMatch = new ContentUnavailableView(QStringLiteral("magnifyingglass"),
                                           plenwick::text(QStringLiteral("No matching projects")),
                                           plenwick::text(QStringLiteral("Try a different name or path.")), m_page);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    page->addWidget(m_noMatch);

    m_noProjects = new ProjectsEmptyState(m_page);
    // A request from the empty state switches the route to settings.
    connect(m_noProjects, &ProjectsEmptyState::chooseFolders, this, [this] { m_model.showRoute(Route::settings); });
    page->addWidget(m_noProjects);

    m_projects = new QWidget(m_page);
    m_projects->setObjectName(QStringLiteral("projectsColumn"));
    auto* column = new QVBoxLayout(m_projects);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kContentSpacing);
    m_hero = new ProjectsHero(m_projects);
    column->addWidget(m_hero);
    m_list = new ProjectList;
    m_detail = new ProjectDetail(m_showsWhy.binding(), m_showsGenerated.binding());
    m_arrangement = new ListAndDetail(m_list, m_detail, m_projects);
    column->addWidget(m_arrangement);
    page->addWidget(m_projects);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new ScreenScaffold(model, true, true, m_page);
    layout->addWidget(m_scaffold);

    // byPointer tells a pointer click apart from a keyboard choice in the list.
    connect(m_list, &ProjectList::rowClicked, this, [this](const QString& path, bool byPointer) {
        select(path);
        // A click shows the project it chose, wherever the detail stands; from the keyboard the
        // list keeps the page where the keyboard is.
        if (byPointer)
            m_arrangement->revealDetail();
    });
    connect(m_detail, &ProjectDetail::addRequested, this, &ProjectsView::addToClean);
    connect(m_detail, &ProjectDetail::runRequested, this, &ProjectsView::confirm);
    connect(&m_model, &AppModel::reportChanged, this, [this] { refresh(Trigger::report); });
    connect(&m_model, &AppModel::searchQueryChanged, this, [this] { refresh(Trigger::search); });
    // Recovery changes redraw only the detail, whose control reads the running paths.
    connect(m_runs, &RecoveryOperation::changed, this, &ProjectsView::updateDetail);

    // The first pass has no trigger, but because nothing was shown yet it still sets the
    // selection, relations, hero and rows.
    refresh(Trigger::none);
}

ProjectsView::~ProjectsView()
{
    // An open confirmation belongs to this screen: it may not outlive it and start a run.
    delete m_dialog;
}

RecoveryConfirmation* ProjectsView::confirmation() const
{
    return m_dialog;
}

ProjectsScreenLogic ProjectsView::logic() const
{
    // A copy of the state, with the running paths read from the recovery operation at this moment.
    // That way the logic also sees runs that began before this screen existed.
    ProjectsScreenState state = m_state;
    state.running = m_runs->runningPaths();
    return ProjectsScreenLogic(m_model.report(), m_model.searchQuery(), state, m_clock(), m_reportHome, m_forge);
}

void ProjectsView::refresh(Trigger trigger)
{
    const ProjectsScreenLogic current = logic();
    m_content = current.content();
    m_noMatch->setVisible(m_content == ProjectsScreenLogic::Content::noMatch);
    m_noProjects->setVisible(m_content == ProjectsScreenLogic::Content::noProjects);
    m_projects->setVisible(m_content == ProjectsScreenLogic::Content::projects);
    // Leaving the projects state clears m_contentShown, so coming back counts as coming into view
    // and redoes the selection, relations, hero and rows.
    if (m_content != ProjectsScreenLogic::Content::projects) {
        m_contentShown = false;
        return;
    }

    const std::optional<QDateTime> finishedAt = m_model.report()->finishedAt;
    const bool comesIntoView = !m_contentShown;
    // A report counts as new when its finish time differs from the last one seen. A signal for a
    // report with the same finishedAt keeps the selection and relations.
    const bool newReport = finishedAt != m_finishedAt;
    m_contentShown = true;
    m_finishedAt = finishedAt;
    if (comesIntoView || newReport) {
        m_state.selected = current.updatedSelection();
        updateRelations();
    } else if (trigger == Trigger::search) {
        m_state.selected = current.updatedSelection();
    }

    // A second logic is built because the selection may just have changed. The rows come from this
    // updated pass.
    const ProjectsScreenLogic updated = logic();
    // The hero and rows are rebuilt only on coming into view or on a report signal. A search
    // changes neither, because the rows cover the whole report and the list hides them by path.
    if (comesIntoView || trigger == Trigger::report) {
        m_hero->setHero(ProjectsScreenLogic::hero(*m_model.report()));
        showRows(updated);
    }
    // The search shows the same folders whatever the selection: the first pass's filter stands.
    QSet<QString> visible;
    for (const Project& project : current.visibleProjects())
        visible.insert(project.path);
    m_list->setVisiblePaths(visible);
    m_list->setSelectedPath(m_state.selected ? std::optional<QString>(m_state.selected->path) : std::nullopt);
    updateDetail();
}

void ProjectsView::updateRelations()
{
    // The generation number lets takeRelations drop answers to earlier requests.
    const quint64 generation = ++m_relationsGeneration;
    const QList<Project> projects = m_model.report()->projects;
    // Small sets are related at once, on this thread. Larger ones go to the relations operation,
    // and the answer comes back through the callback.
    if (projects.size() <= kImmediateRelations) {
        m_state.relations = ProjectRelationsOperation::now(projects);
        ++m_relationUpdates;
        return;
    }
    // Until they arrive, the marks of the last relations stand.
    m_model.projectRelations().relate(projects, this,
                                      [this, generation](const ProjectRelationsOperation::Relations& relations) {
                                          takeRelations(generation, relations);
                                      });
}

void ProjectsView::takeRelations(quint64 generation, const QHash<QString, QList<ProjectRelation>>& relations)
{
    // Only the relations of the last report asked for.
    if (generation != m_relationsGeneration)
        return;
    m_state.relations = relations;
    ++m_relationUpdates;
    // The relations are kept even while another state shows. Rows and detail are redrawn only
    // while the projects state is in view.
    if (m_content != ProjectsScreenLogic::Content::projects || !m_contentShown)
        return;
    showRows(logic());
    updateDetail();
}

void ProjectsView::showRows(const ProjectsScreenLogic& logic)
{
    QList<ProjectsScreenLogic::Row> rows;
    // There is one row for every project in the report, not only the visible ones; the list hides
    // the rest by path.
    rows.reserve(m_model.report()->projects.size());
    for (const Project& project : m_model.report()->projects)
        rows.append(logic.row(project));
    m_list->setRows(rows);
}

void ProjectsView::updateDetail()
{
    // Outside the projects state the detail is hidden, so nothing is worked out for it.
    if (m_content != ProjectsScreenLogic::Content::projects)
        return;
    const ProjectsScreenLogic current = logic();
    const std::optional<Project> shown = current.shownProject();
    m_detail->setDetail(shown ? std::optional<ProjectsScreenLogic::Detail>(current.detail(*shown)) : std::nullopt);
}

void ProjectsView::select(const QString& path)
{
    if (!m_model.report())
        return;
    // A path not in the report leaves the previous selection as it was.
    for (const Project& project : m_model.report()->projects) {
        if (project.path == path) {
            m_state.selected = project;
            break;
        }
    }
    m_list->setSelectedPath(m_state.selected ? std::optional<QString>(m_state.selected->path) : std::nullopt);
    updateDetail();
}

void ProjectsView::addToClean(const QString& id)
{
    // The keyboard follows the finding onto the clean-up screen. Leaving the route deletes this
    // screen: nothing of it is touched after this.
    m_model.addToCleanup(id);
}

void ProjectsView::confirm(const ProjectRecovery& recovery)
{
    // Only one confirmation at a time: a request while one is open is ignored.
    if (m_dialog)
        return;
    m_confirming = recovery;
    auto* dialog = new RecoveryConfirmation(recovery, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    // m_confirming is cleared however the dialog closes, confirmed or cancelled.
    connect(dialog, &QDialog::finished, this, [this] { m_confirming.reset(); });
    connect(dialog, &RecoveryConfirmation::confirmed, this, &ProjectsView::perform);
    dialog->open();
}

void ProjectsView::landOnOutcome()
{
    // Where the keyboard waited for the run (its progress line, or the run button that took the
    // line's place), it goes on to the outcome, which a reader then hears; the keyboard that went
    // elsewhere meanwhile stays there.
    RecoverySection* section = m_detail->recoverySection();
    // Nothing happens without a recovery section that shows an outcome.
    if (!section || !section->outcome())
        return;
    QWidget* keyboard = window()->focusWidget();
    // Focus on anything other than the run button or the progress line named recoveryRunning stays
    // where it is. When no widget has focus, the focus moves to the outcome.
    if (keyboard && keyboard != static_cast<QWidget*>(section->runButton())
        && keyboard->objectName() != QLatin1String("recoveryRunning"))
        return;
    section->outcome()->setFocus(Qt::OtherFocusReason);
}

void ProjectsView::perform(const ProjectRecovery& recovery)
{
    m_confirming.reset();
    // The owner is looked up before the run so the outcome can record its folder. A project the
    // search hides gives an empty path.
    const std::optional<Project> owner = logic().project(recovery);
    const QString path = owner ? owner->path : QString();
    // The run can finish after this view is deleted. The guarded pointer makes the callback do
    // nothing then.
    QPointer<ProjectsView> self(this);
    m_runs->start(recovery, m_home, this, [self, path](const ProjectRecovery::Outcome& result) {
        if (!self)
            return;
        self->m_state.outcome = ProjectsScreenLogic::outcome(path, result);
        self->updateDetail();
        self->landOnOutcome();
    });
}

} // namespace plenwick
