#pragma once
// The projects screen (route "projects"): a summary of what idle projects hold, the list of the
// scanned projects under the sidebar's search, and the detail pane of the selected one, side by
// side from 860 pixels of width, else the pane under the list. In the screen scaffold, which
// shows the scanning panel until a report exists; with a report, the no-match state when the
// search hides every project, the no-projects state when the scan found none, else the content.
//
// The screen keeps the selected project, the relations among the report's projects, the last
// recovery outcome and the two disclosure flags. Selection and relations are brought up to date
// when the content comes into view and when a scan publishes a report with another finish time;
// only the selection when the search text changes; nothing while an empty state shows. Rows are
// kept by folder: a keystroke only shows and hides them. The relations of a large report are
// worked out by the model off the GUI thread and come back by a queued call; a screen gone by
// then gets none.
//
// Guided recovery runs outlive the screen: the model's RecoveryOperation keeps them by project folder,
// so a screen made anew still shows a project's run as running, and one project's run never stands
// for another's. A run's outcome comes back to the screen that started it, if it still exists.
//
// What the screen works with is injected, with the program's own as defaults: the clock and the
// home folder (to run recovery in, and to shorten paths: by default those of the report's own
// home, which for the sample is not the user's). The tool runner (its search path also decides
// whether the forge's tool is there) and the registry of runs are the model's. GUI thread only.
//
// Children by objectName: "projects" (the screen), "ScreenScaffold", "projectsContent",
// "noMatch", "noProjects", "hero", "listAndDetail", "projectList", "projectDetail",
// "recoveryConfirmation" (while open).

#include "Screens/ListAndDetail.h"
#include "Screens/Projects/ProjectsScreenLogic.h"
#include "DesignSystem/Binding.h"
#include "Tools/ProcessRunner.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace plenwick {

class AppModel;
class ContentUnavailableView;
class ProjectDetail;
class ProjectList;
class ProjectsEmptyState;
class ProjectsHero;
class RecoveryConfirmation;
class RecoveryOperation;
class ScreenScaffold;

// What the projects screen works with; each left empty is the program's own.
struct ProjectsViewDependencies {
    std::function<QDateTime()> clock; // empty: AppClock::now
    QString home;                     // empty: the model's home folder, and its report home for "~"
};

class ProjectsView : public QWidget {
    Q_OBJECT
public:
    using Dependencies = ProjectsViewDependencies;

    explicit ProjectsView(AppModel& model, QWidget* parent = nullptr, Dependencies dependencies = {});
    ~ProjectsView() override;

    // The screen's state, for its tests.
    const ProjectsScreenState& state() const { return m_state; }
    const std::optional<ProjectRecovery>& confirming() const { return m_confirming; }
    Forge forge() const { return m_forge; }
    bool showsWhy() const { return m_showsWhy.value(); }
    bool showsGenerated() const { return m_showsGenerated.value(); }
    ProjectsScreenLogic::Content shownContent() const { return m_content; }
    // How many times worked-out relations were taken in.
    int relationUpdates() const { return m_relationUpdates; }
    // Up to this many projects the relations are worked out at once; the work grows with the
    // square of the count, so beyond it they are worked out on a worker and arrive a moment later.
    static constexpr int kImmediateRelations = 64;

    ProjectList* list() const { return m_list; }
    ProjectDetail* detailPane() const { return m_detail; }
    ListAndDetail* arrangement() const { return m_arrangement; }
    // The confirmation while it is open.
    RecoveryConfirmation* confirmation() const;

    // Makes the project of `path` the selected one, as a click on its row does.
    void select(const QString& path);

private:
    enum class Trigger { none, report, search };

    ProjectsScreenLogic logic() const;
    void refresh(Trigger trigger);
    void showRows(const ProjectsScreenLogic& logic);
    void updateRelations();
    void takeRelations(quint64 generation, const QHash<QString, QList<ProjectRelation>>& relations);
    void updateDetail();
    void addToClean(const QString& id);
    void confirm(const ProjectRecovery& recovery);
    void perform(const ProjectRecovery& recovery);
    // The keyboard from where it waited for a run onto the run's outcome.
    void landOnOutcome();

    AppModel& m_model;
    std::function<QDateTime()> m_clock;
    QString m_home;       // where recovery runs
    QString m_reportHome; // what the report's paths are shortened by ("~")
    ProcessRunner m_runner;
    RecoveryOperation* m_runs;
    Forge m_forge;

    ProjectsScreenState m_state;
    std::optional<ProjectRecovery> m_confirming;
    Observable<bool> m_showsWhy{false};
    Observable<bool> m_showsGenerated{false};
    ProjectsScreenLogic::Content m_content = ProjectsScreenLogic::Content::scanning;
    bool m_contentShown = false;
    std::optional<QDateTime> m_finishedAt;
    int m_relationUpdates = 0;
    quint64 m_relationsGeneration = 0;

    ScreenScaffold* m_scaffold;
    QWidget* m_page;
    ContentUnavailableView* m_noMatch;
    ProjectsEmptyState* m_noProjects;
    QWidget* m_projects;
    ProjectsHero* m_hero;
    ProjectList* m_list;
    ProjectDetail* m_detail;
    ListAndDetail* m_arrangement;
    QPointer<RecoveryConfirmation> m_dialog;
};

} // namespace plenwick
