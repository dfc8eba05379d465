// The projects screen as a widget, offscreen: which state shows, what a click on a row, a
// keystroke in the search and a new report change, the disclosures across projects, the offer
// button and the two arrangements of list and detail.

#include "Screens/Projects/ProjectsView.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/WhyDisclosure.h"
#include "ProjectsFixtures.h"
#include "Screens/Projects/LinkedSections.h"
#include "Screens/Projects/ProjectDetail.h"
#include "Screens/Projects/ProjectList.h"
#include "Screens/Projects/ProjectRow.h"
#include "Screens/Projects/ProjectRows.h"
#include "Screens/Projects/ProjectsEmptyState.h"
#include "Operations/RecoveryOperation.h"
#include "Screens/Frame/ScanningPanel.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Support/AppFixture.h"
#include "ViewPicture.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using namespace testkit;

// Each test builds a model through AppFixture, feeds it reports and search queries, and reads the
// screen back through the view's state(), list(), detailPane() and arrangement(). The helpers
// below pin the clock and the home, so that selections, ages and row texts come out the same on
// any machine and at any moment.
class ProjectsViewTest : public AppFixture {
protected:
    // The screen's tests never depend on the machine's tools.
    AppModel::Services services() override
    {
        // Starts from the fixture's services and swaps only the tool runner, for one built from an
        // empty list; every other service stays as the fixture set it.
        AppModel::Services s = AppFixture::services();
        s.toolRunner = ProcessRunner(QStringList{});
        return s;
    }

    // The default width of 1100 is above ListAndDetail::kSideBySideWidth, which the arrangement
    // test puts at 860, so list and detail sit side by side. Tests that want them stacked pass 700
    // or 760. The height is always 900 here, and a test that needs a shorter window resizes
    // afterwards.
    std::unique_ptr<ProjectsView> makeView(int width = 1100)
    {
        ProjectsView::Dependencies dependencies;
        // Returns the same instant that threeProjects finishes its report at by default, so ages
        // built with daysBefore() read the same on every run.
        dependencies.clock = [] { return projectsNow(); };
        dependencies.home = s("/home/dana");
        // The null parent makes the view a top-level window, owned only by the returned
        // unique_ptr, so it is destroyed at the end of each test.
        auto view = std::make_unique<ProjectsView>(*model, nullptr, dependencies);
        view->resize(width, 900);
        // Shown before the events are processed, because isVisible() stays false for any widget
        // whose window was never shown, and several checks rely on it.
        view->show();
        QApplication::processEvents(); // the layouts settle
        return view;
    }

    // Three projects, largest first; alpha and gamma check out the same remote.
    static ScanReport threeProjects(const QDateTime& finishedAt = projectsNow(), quint64 betaBytes = 200)
    {
        // The sizes 300, 200 and 100 give the largest-first order alpha, beta, gamma that the row
        // tests expect. Alpha alone carries an offer, of 120 bytes classed safe, so only its
        // detail has the add button. Beta is given no safety state.
        const Project alpha = makeProject(s("/home/dana/code/alpha"), s("alpha"), 300, daysBefore(200),
                                          safetyOf(backedUpGit()), {}, {ProjectKind::node});
        const Project beta = makeProject(s("/home/dana/code/beta"), s("beta"), betaBytes, daysBefore(3));
        const Project gamma =
            makeProject(s("/home/dana/other/gamma"), s("gamma"), 100, daysBefore(5), safetyOf(backedUpGit()));
        return projectsReport({alpha, beta, gamma}, {projectOffer(alpha, Classification::safe, 120)}, finishedAt);
    }

    // Gives an empty string when nothing is selected, so a comparison with a path just fails
    // instead of reading through an empty selection.
    static QString selectedPath(const ProjectsView& view)
    {
        return view.state().selected ? view.state().selected->path : QString();
    }

    // Finds a descendant by object name. It gives null when no child has that name or that type,
    // which is why callers assert on the result before they use it.
    template <typename T>
    static T* child(const QWidget& parent, const char* name)
    {
        return parent.findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(ProjectsViewTest, BeforeTheFirstReportTheScanningPanelShows)
{
    makeModel();
    const auto view = makeView();
    EXPECT_EQ(view->objectName(), s("projects"));
    // No report has reached the model yet, so the scanning content is chosen and no relations have
    // been worked out.
    EXPECT_EQ(view->shownContent(), ProjectsScreenLogic::Content::scanning);
    auto* scaffold = child<ScreenScaffold>(*view, "ScreenScaffold");
    ASSERT_TRUE(scaffold && scaffold->scanningPanel());
    EXPECT_TRUE(scaffold->scanningPanel()->isVisible());
    EXPECT_FALSE(view->state().selected);
    EXPECT_EQ(view->relationUpdates(), 0);
}

TEST_F(ProjectsViewTest, EmptyStatesAndTheWayToTheProjectFolders)
{
    makeModel();
    // A report with no projects, set before the view exists, so the view is built straight into
    // its empty state.
    model->setReport(projectsReport({}));
    const auto view = makeView();
    auto* empty = child<ProjectsEmptyState>(*view, "noProjects");
    auto* noMatch = child<ContentUnavailableView>(*view, "noMatch");
    ASSERT_TRUE(empty && noMatch);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(noMatch->isVisible());
    EXPECT_EQ(view->relationUpdates(), 0);
    // The frame is at least 320 high, and its column sits in the middle of it.
    QApplication::processEvents();
    EXPECT_GE(empty->height(), ProjectsEmptyState::kMinimumHeight);
    const QWidget* column = child<QWidget>(*view, "noProjectsTitle")->parentWidget();
    const int above = column->y();
    // The gap below the centred column is the frame's height less the column's bottom edge. The
    // two gaps may differ by one pixel when the spare height is odd.
    const int below = empty->height() - column->y() - column->height();
    EXPECT_GT(above, 0);
    EXPECT_NEAR(above, below, 1);

    // A query of a single space, with no projects at all, still switches to the no-match view.
    // While a query is set, that view is the one shown, not the empty state.
    model->setSearchQuery(s(" "));
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(noMatch->isVisible());
    EXPECT_EQ(noMatch->title(), s("No matching projects"));
    EXPECT_EQ(noMatch->description(), s("Try a different name or path."));

    // The query is cleared first so that the empty state, and with it its choose button, shows
    // again and can take the click.
    model->setSearchQuery({});
    QTest::mouseClick(empty->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(model->route(), Route::settings);
    EXPECT_EQ(view->relationUpdates(), 0);
}

TEST_F(ProjectsViewTest, ARowClickSelectsItsProject)
{
    makeModel();
    model->setReport(threeProjects());
    const auto view = makeView();
    EXPECT_EQ(selectedPath(*view), s("/home/dana/code/alpha"));
    ProjectRows* rows = view->list()->rows();
    ASSERT_EQ(rows, child<ProjectRows>(*view, "projectRows"));
    EXPECT_EQ(rows->visiblePaths(),
              (QStringList{s("/home/dana/code/alpha"), s("/home/dana/code/beta"), s("/home/dana/other/gamma")}));
    // The rows widget is as tall as all of its rows, here 3 × rowHeight. Scrolling is left to the
    // page around it, not done inside the list.
    EXPECT_EQ(rows->height(), 3 * ProjectRow::rowHeight());
    EXPECT_EQ(rows->selectedPath(), s("/home/dana/code/alpha"));

    const QRect second = rows->rowRect(1);
    // The click lands 8 pixels below the top of row 1, inside that row and clear of row 0's bottom
    // edge.
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(second.center().x(), second.top() + 8));
    EXPECT_EQ(selectedPath(*view), s("/home/dana/code/beta"));
    EXPECT_EQ(rows->selectedPath(), s("/home/dana/code/beta"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), s("Projects"));
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_TRUE(list->child(0)->state().selectable);
    EXPECT_FALSE(list->child(0)->state().selected);
    EXPECT_EQ(list->indexOfChild(list->child(2)), 2);
    // The accessible name of a row starts with the project's name and a comma; only that prefix is
    // checked.
    EXPECT_TRUE(list->child(1)->text(QAccessible::Name).startsWith(s("beta, ")));
    EXPECT_EQ(view->detailPane()->detail()->name, s("beta"));
    EXPECT_EQ(model->route(), Route::overview); // a click selects; nothing else moves

    // Pressing a row through assistive technologies selects it too.
    QAccessibleActionInterface* press = list->child(2)->actionInterface();
    ASSERT_TRUE(press);
    // The press goes through the accessibility action interface, so it takes the same path a
    // screen reader's action would.
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selectedPath(*view), s("/home/dana/other/gamma"));
    EXPECT_TRUE(list->child(2)->state().selected);
    EXPECT_FALSE(list->child(1)->state().selected);

    // A press on one row and a release on another is no click.
    QTest::mousePress(rows, Qt::LeftButton, {}, rows->rowRect(0).center());
    QTest::mouseRelease(rows, Qt::LeftButton, {}, rows->rowRect(1).center());
    EXPECT_EQ(selectedPath(*view), s("/home/dana/other/gamma"));
}

TEST_F(ProjectsViewTest, TheKeyboardMovesTheSelectionAlongTheShownRows)
{
    makeModel();
    model->setReport(threeProjects());
    const auto view = makeView();
    ProjectRows* rows = view->list()->rows();
    rows->setFocus();
    // Each Down moves one shown row: alpha is selected on entry, so the first Down lands on beta.
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(selectedPath(*view), s("/home/dana/code/beta"));
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Down); // the last row stays
    EXPECT_EQ(selectedPath(*view), s("/home/dana/other/gamma"));
    QTest::keyClick(rows, Qt::Key_Home);
    EXPECT_EQ(selectedPath(*view), s("/home/dana/code/alpha"));
    QTest::keyClick(rows, Qt::Key_Up); // the first row stays
    EXPECT_EQ(selectedPath(*view), s("/home/dana/code/alpha"));
    QTest::keyClick(rows, Qt::Key_End);
    EXPECT_EQ(selectedPath(*view), s("/home/dana/other/gamma"));

    // Only the rows the search shows are stepped through.
    model->setSearchQuery(s("code"));
    EXPECT_EQ(selectedPath(*view), s("/home/dana/code/alpha"));
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(selectedPath(*view), s("/home/dana/code/beta"));
    QSignalSpy clicked(rows, &ProjectRows::rowClicked);
    // Return emits rowClicked with the selected path, as a click on that row would.
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first().first().toString(), s("/home/dana/code/beta"));
}

TEST_F(ProjectsViewTest, ALongListDrawsTheRowsInViewAndKeepsTheChosenRowInView)
{
    QList<Project> projects;
    // 200 projects with sizes 1000 down to 801, so the list keeps the order unit-0 to unit-199.
    for (int i = 0; i < 200; ++i)
        projects.append(makeProject(s("/home/dana/p/unit-") + QString::number(i), s("unit-") + QString::number(i),
                                    quint64(1000 - i), daysBefore(3)));
    makeModel();
    model->setReport(projectsReport(projects));
    const auto view = makeView();
    ProjectRows* rows = view->list()->rows();
    ASSERT_EQ(rows->count(), 200);
    EXPECT_EQ(rows->height(), 200 * ProjectRow::rowHeight());
    rows->repaint();
    EXPECT_GT(rows->paintedRows(), 0);
    // Only rows that meet the visible region are painted. With a 900-high window that is at most
    // 900 / rowHeight rows, plus one partly cut row at each edge.
    EXPECT_LT(rows->paintedRows(), 900 / ProjectRow::rowHeight() + 2);

    // Walking down past the window's bottom scrolls the screen to the chosen row.
    rows->setFocus();
    // 40 Downs from unit-0, the first row, select unit-40. The row must then be wholly inside the
    // visible region: the bounding rect of the overlap equals the row's own rect.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(selectedPath(*view), projects.at(40).path);
    const QRect chosen = rows->rowRect(40);
    EXPECT_FALSE(rows->visibleRegion().intersected(chosen).isEmpty());
    EXPECT_EQ(rows->visibleRegion().intersected(chosen).boundingRect(), chosen);
}

TEST_F(ProjectsViewTest, ARowWhoseTextsAreCutShowsThemWholeInItsTooltip)
{
    const QString longName = s("a-project-name-far-too-long-for-the-room-a-narrow-list-gives-it");
    const QString longPath = s("/home/dana/code/") + longName;
    makeModel();
    model->setReport(projectsReport({makeProject(longPath, longName, 300, daysBefore(3)),
                                     makeProject(s("/home/dana/code/short"), s("short"), 100, daysBefore(3))}));
    // At 700 wide the long name can't fit its row, so that row's tooltip gives the name whole, a
    // newline, then the path shortened with "~". The short row, and a point 5 pixels below the
    // last row, give no tooltip.
    const auto view = makeView(700);
    ProjectRows* rows = view->list()->rows();
    EXPECT_EQ(rows->toolTipAt(rows->rowRect(0).center()), longName + u'\n' + s("~/code/") + longName);
    EXPECT_EQ(rows->toolTipAt(rows->rowRect(1).center()), QString());
    EXPECT_EQ(rows->toolTipAt(QPoint(5, rows->height() + 5)), QString());
}

TEST_F(ProjectsViewTest, PathsAreShortenedByTheHomeTheReportLiesUnder)
{
    // A sample report brings its own home: its rows show "~" for it, not for the user's home.
    AppModel::Services sample = services();
    // The report's home is set to the same folder the report's projects lie under, so the rows
    // shorten paths against it.
    sample.reportHome = s("/home/dana");
    makeModel(sample);
    model->setReport(threeProjects());
    ProjectsView::Dependencies dependencies;
    dependencies.clock = [] { return projectsNow(); };
    {
        // These views are built without a home in their dependencies and never shown. The first
        // sits in a block so it is destroyed before makeModel replaces the model it refers to.
        ProjectsView view(*model, nullptr, dependencies);
        EXPECT_EQ(view.list()->rowFor(s("/home/dana/code/alpha"))->shownPath, s("~/code/alpha"));
        // Alpha's first related project is gamma, which checks out the same remote, and its path
        // is shortened the same way.
        EXPECT_EQ(view.detailPane()->detail()->related.first().shownPath, s("~/other/gamma"));
    }

    // Outside that home a path shows whole.
    sample.reportHome = home();
    makeModel(sample);
    model->setReport(threeProjects());
    ProjectsView user(*model, nullptr, dependencies);
    EXPECT_EQ(user.list()->rowFor(s("/home/dana/code/alpha"))->shownPath, s("/home/dana/code/alpha"));
}

TEST_F(ProjectsViewTest, ASearchKeepsRelationsAndANewReportRecomputesThem)
{
    makeModel();
    model->setReport(threeProjects());
    const auto view = makeView();
    // relationUpdates counts how many times relations were worked out from a report. One report so
    // far gives one.
    EXPECT_EQ(view->relationUpdates(), 1);
    EXPECT_FALSE(view->state().relations.value(s("/home/dana/code/alpha")).isEmpty());
    ASSERT_TRUE(view->list()->rowFor(s("/home/dana/code/alpha")));

    view->select(s("/home/dana/code/beta"));
    // Beta's path holds no "other", so beta is hidden and the selection moves to gamma, the only
    // shown row, without the relations being worked out again.
    model->setSearchQuery(s("other"));
    EXPECT_EQ(view->relationUpdates(), 1);
    EXPECT_EQ(selectedPath(*view), s("/home/dana/other/gamma"));
    EXPECT_EQ(view->list()->visiblePaths(), QStringList{s("/home/dana/other/gamma")});
    QApplication::processEvents(); // the layouts settle
    EXPECT_EQ(view->list()->rows()->height(), ProjectRow::rowHeight());
    model->setSearchQuery({});
    // The selection moved for the search is not given back when the search is cleared.
    EXPECT_EQ(selectedPath(*view), s("/home/dana/other/gamma")); // clearing does not bring beta back
    EXPECT_EQ(view->list()->visiblePaths().size(), 3);           // rows are kept, only shown and hidden

    // A scan that keeps the folder keeps it selected, with its fresh figures.
    view->select(s("/home/dana/code/beta"));
    // A report one minute later with beta at 250 bytes. 250 is still between alpha's 300 and
    // gamma's 100, so the order is unchanged, and only the relation count and beta's figures move.
    model->setReport(threeProjects(projectsNow().addSecs(60), 250));
    EXPECT_EQ(view->relationUpdates(), 2);
    EXPECT_EQ(selectedPath(*view), s("/home/dana/code/beta"));
    EXPECT_EQ(view->state().selected->measurement.allocatedBytes, 250u);
    EXPECT_EQ(view->list()->visiblePaths().size(), 3);
    EXPECT_EQ(view->list()->rowFor(s("/home/dana/code/beta"))->size, ByteFormat::short_(250));

    // A scan without the folder selects the first project.
    ScanReport without = threeProjects(projectsNow().addSecs(120));
    // Index 1 is beta, in the order threeProjects builds the report.
    without.projects.removeAt(1);
    model->setReport(without);
    EXPECT_EQ(view->relationUpdates(), 3);
    EXPECT_EQ(selectedPath(*view), s("/home/dana/code/alpha"));
    EXPECT_FALSE(view->list()->rowFor(s("/home/dana/code/beta")));
    EXPECT_EQ(view->list()->visiblePaths(), (QStringList{s("/home/dana/code/alpha"), s("/home/dana/other/gamma")}));
}

TEST_F(ProjectsViewTest, OpenDisclosuresStayOpenAcrossProjects)
{
    makeModel();
    model->setReport(threeProjects());
    const auto view = makeView();
    auto* why = child<WhyDisclosure>(*view->detailPane(), "whyDisclosure");
    ASSERT_TRUE(why);
    EXPECT_FALSE(why->isExpanded());
    QTest::mouseClick(child<QWidget>(*why, "disclosureTitle"), Qt::LeftButton);
    // showsWhy() is held by the view, not by the disclosure widget, so it survives the detail
    // being built again for another project.
    EXPECT_TRUE(view->showsWhy());

    view->select(s("/home/dana/other/gamma"));
    // Looked up again, since the detail shown for gamma need not hold the same widgets as alpha's.
    auto* next = child<WhyDisclosure>(*view->detailPane(), "whyDisclosure");
    ASSERT_TRUE(next);
    EXPECT_EQ(view->detailPane()->detail()->name, s("gamma"));
    EXPECT_TRUE(next->isExpanded());
    // Each disclosure keeps its own state: opening the why disclosure leaves the generated-files
    // one closed.
    EXPECT_FALSE(child<WhyDisclosure>(*view->detailPane(), "generatedDisclosure")->isExpanded());
    EXPECT_EQ(child<QWidget>(*next, "gitLines")->findChildren<QWidget*>(s("gitLine")).size(), 5);
}

TEST_F(ProjectsViewTest, AddingTheFindingSelectsItAndOpensTheCleanup)
{
    makeModel();
    model->setReport(threeProjects());
    // A selection that already holds an item shows the add joins the existing selection instead of
    // replacing it.
    model->setSelection({s("other")});
    auto view = makeView();
    auto* add = child<AccentButton>(*view->detailPane(), "addToClean");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->text(), s("Add ") + ByteFormat::short_(120) + s(" to the clean"));
    QTest::mouseClick(add, Qt::LeftButton);
    // The finding enters the selection keyed as "projects:" followed by the project's path.
    EXPECT_EQ(model->selection(), (QSet<QString>{s("other"), s("projects:/home/dana/code/alpha")}));
    EXPECT_EQ(model->route(), Route::cleanup);
    // The keyboard follows the finding: the clean-up screen puts it on the finding's row.
    EXPECT_EQ(model->pendingCleanupFocus(), s("projects:/home/dana/code/alpha"));

    // Beta has no offer: its reason shows instead.
    view->select(s("/home/dana/code/beta"));
    EXPECT_FALSE(child<AccentButton>(*view->detailPane(), "addToClean"));
    EXPECT_TRUE(child<QWidget>(*view->detailPane(), "inactiveReason"));
}

TEST_F(ProjectsViewTest, ListAndDetailSitSideBySideFrom860PointsWide)
{
    makeModel();
    model->setReport(threeProjects());
    const auto view = makeView(1200);
    ListAndDetail* arrangement = view->arrangement();
    QApplication::processEvents();
    ASSERT_GE(arrangement->width(), ListAndDetail::kSideBySideWidth);
    EXPECT_TRUE(arrangement->sideBySide());
    // Side by side, the detail is 320 wide and the list takes the rest less 340, that is 320 for
    // the detail and a 20 gap.
    EXPECT_EQ(view->detailPane()->width(), 320);
    EXPECT_EQ(view->detailPane()->y(), 0);
    EXPECT_EQ(view->list()->width(), arrangement->width() - 340);

    // 860 is the first width that sits side by side, so that the list gets 860 − 340 = 520. At 859
    // both panes take the full width, and the detail sits 20 below the list.
    for (const int width : {860, 859}) {
        arrangement->resize(width, arrangement->height());
        const bool side = width >= 860;
        EXPECT_EQ(arrangement->sideBySide(), side) << width;
        EXPECT_EQ(view->detailPane()->width(), side ? 320 : width) << width;
        EXPECT_EQ(view->list()->width(), side ? 520 : width) << width;
        EXPECT_EQ(view->detailPane()->y(), side ? 0 : view->list()->height() + 20) << width;
    }
    // The window narrowed: decided again.
    view->resize(700, 900);
    QApplication::processEvents();
    EXPECT_FALSE(arrangement->sideBySide());
    EXPECT_EQ(view->detailPane()->width(), arrangement->width());
}

// Where the detail stands below a long list, a row clicked brings the detail into view, the
// keyboard staying on the list; a row chosen from the keyboard keeps the page on that row.
TEST_F(ProjectsViewTest, ARowClickedBringsTheStackedDetailIntoView)
{
    QList<Project> projects;
    // 40 rows in a 760 × 620 window, with the panes stacked, put the detail below the list and out
    // of view at first.
    for (int i = 0; i < 40; ++i)
        projects.append(makeProject(s("/home/dana/p/unit-") + QString::number(i), s("unit-") + QString::number(i),
                                    quint64(1000 - i), daysBefore(3)));
    makeModel();
    model->setReport(projectsReport(projects));
    const auto view = makeView(760);
    view->resize(760, 620);
    view->activateWindow();
    // Waits until the window is active, since QApplication::focusWidget() reports no widget while
    // the application has no focused window, and the focus checks below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QApplication::processEvents();
    ASSERT_FALSE(view->arrangement()->sideBySide());
    auto* area = qobject_cast<QScrollArea*>(view->findChild<ScreenScaffold*>()->page());
    ASSERT_NE(area, nullptr);
    ProjectRows* rows = view->list()->rows();
    QWidget* detail = view->detailPane();
    const auto detailShows = [&] {
        const int top = detail->mapTo(area->viewport(), QPoint(0, 0)).y();
        // The detail counts as shown when its top is inside the viewport and so is its first 100
        // pixels, or all of it if shorter.
        return top >= 0 && top + std::min(detail->height(), 100) <= area->viewport()->height();
    };
    ASSERT_FALSE(detailShows());

    const QRect second = rows->rowRect(1);
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(second.center().x(), second.top() + 8));
    EXPECT_EQ(selectedPath(*view), projects.at(1).path);
    EXPECT_TRUE(detailShows());
    EXPECT_EQ(QApplication::focusWidget(), rows);

    // Back at the top of the page, a Down from the keyboard moves the selection and keeps the page
    // on the list, so the detail stays out of view.
    area->verticalScrollBar()->setValue(0);
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(selectedPath(*view), projects.at(2).path);
    EXPECT_FALSE(detailShows());
    EXPECT_EQ(QApplication::focusWidget(), rows);
}

// Beside the list, the detail stays in view as the page scrolls down a long list: a row clicked
// far down is shown beside it, the page staying where it is, where it jumped back up to the
// detail and took the row out of view.
TEST_F(ProjectsViewTest, TheDetailBesideTheListStaysInViewBesideARowClickedFarDown)
{
    // Names with nothing in common, so that no project lists the others as related.
    QList<Project> projects;
    for (int i = 0; i < 60; ++i) {
        // The names are built from i / 26 and i % 26: i = 27 gives the letters b and b after
        // "svc".
        const QString name = s("svc") + QChar(u'a' + i / 26) + QChar(u'a' + i % 26);
        projects.append(makeProject(s("/home/dana/p/") + name, name, quint64(1000 - i), daysBefore(3)));
    }
    makeModel();
    model->setReport(projectsReport(projects));
    const auto view = makeView(1100);
    view->resize(1100, 700);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QApplication::processEvents();
    ASSERT_TRUE(view->arrangement()->sideBySide());
    auto* area = qobject_cast<QScrollArea*>(view->findChild<ScreenScaffold*>()->page());
    ASSERT_NE(area, nullptr);
    ProjectRows* rows = view->list()->rows();
    QWidget* detail = view->detailPane();
    QScrollBar* bar = area->verticalScrollBar();
    const auto shows = [&](QWidget* widget, const QRect& rect) {
        return area->viewport()->rect().contains(QRect(widget->mapTo(area->viewport(), rect.topLeft()), rect.size()));
    };
    // Scrolled to the bottom of a 60-row list, more than 1000 pixels down, with row 58 in view.
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 1000);
    const QRect far = rows->rowRect(58);
    ASSERT_TRUE(shows(rows, far));
    // While the page is scrolled, the detail stays pinned kPinMargin below the viewport's top.
    EXPECT_EQ(detail->mapTo(area->viewport(), QPoint(0, 0)).y(), ListAndDetail::kPinMargin);

    const int before = bar->value();
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(far.center().x(), far.top() + 8));
    QApplication::processEvents();
    EXPECT_EQ(selectedPath(*view), projects.at(58).path);
    // The scroll value is unchanged by the click, so row 58 stays where it was clicked and the
    // pinned detail shows beside it.
    EXPECT_EQ(bar->value(), before);
    EXPECT_TRUE(shows(rows, far));
    EXPECT_EQ(detail->mapTo(area->viewport(), QPoint(0, 0)).y(), ListAndDetail::kPinMargin);
    EXPECT_EQ(QApplication::focusWidget(), rows);
}

// Where a page goes to bring the detail into view: nowhere while its top shows with enough of it
// below; else just far enough to show all of a detail that fits the view, else to its top.
TEST(ListAndDetailReveal, TheDetailsTopComesIntoViewWithAsMuchOfItAsFits)
{
    // value is the current scroll, view the viewport's height, top and bottom the detail's edges
    // in page coordinates. expected is the new scroll, and 0 means the page stays put.
    struct Case {
        const char* what;
        int value, view, top, bottom;
        int expected;
    };
    constexpr int margin = ListAndDetail::kRevealMargin;
    for (const Case c : {
             // Worked through: a detail below spanning 1600–2000 fits a 600 view, so the page
             // scrolls to 2000 + margin − 600, leaving its bottom margin above the view's bottom.
             // With top 500 in a 600 view, only 100 of a tall detail shows, so the page scrolls to
             // 500 − margin. With top 400, the 200 left below is a third of the view, and the page
             // stays.
             Case{"wholly in view", 0, 600, 100, 400, 0},
             Case{"top in view, a third of the view of it below", 0, 600, 400, 1400, 0},
             Case{"top in view, too little of a tall one below", 0, 600, 500, 1400, 500 - margin},
             Case{"a short one whose top shows whole", 0, 600, 540, 590, 0},
             Case{"below, fitting the view", 0, 600, 1600, 2000, 2000 + margin - 600},
             Case{"below, taller than the view", 0, 600, 1600, 2600, 1600 - margin},
             Case{"scrolled away above, fitting", 1500, 600, 150, 650, 150 - margin},
             Case{"scrolled away above, taller", 1500, 600, 150, 1100, 150 - margin},
             Case{"top just above the view", 200, 600, 190, 1000, 190 - margin},
         }) {
        EXPECT_EQ(ListAndDetail::detailScroll(c.value, c.view, c.top, c.bottom, margin), c.expected) << c.what;
    }
}

TEST_F(ProjectsViewTest, TheDetailShowsWorktreesAndRelatedProjects)
{
    GitState main = backedUpGit();
    Worktree spent;
    spent.path = s("/home/dana/wt/spent");
    spent.branch = s("old");
    main.worktrees = {spent};
    makeModel();
    ScanReport report = threeProjects();
    // Index 0 is alpha, the project selected on entry, so its detail lists the one worktree added
    // here.
    report.projects[0].safety->git = main;
    model->setReport(report);
    const auto view = makeView();
    auto* worktrees = child<WorktreesSection>(*view->detailPane(), "worktreesSection");
    ASSERT_TRUE(worktrees);
    EXPECT_EQ(worktrees->findChildren<QWidget*>(s("worktreeEntry")).size(), 1);
    EXPECT_TRUE(child<QWidget>(*worktrees, "worktreeCommand"));
    auto* related = child<RelatedProjectsSection>(*view->detailPane(), "relatedSection");
    ASSERT_TRUE(related);
    // Gamma shares alpha's remote, so it is the first related entry.
    EXPECT_EQ(related->findChildren<QWidget*>(s("relatedEntry")).first()->property("path").toString(),
              s("/home/dana/other/gamma"));
}

TEST_F(ProjectsViewTest, TheRelationsOfALargeReportArriveFromAWorker)
{
    QList<Project> projects;
    // One more project than kImmediateRelations, so the relations are worked out off the main
    // thread and the test waits up to 10 seconds for them. Each project gets its own remote, apart
    // from the last two.
    for (int i = 0; i <= ProjectsView::kImmediateRelations; ++i)
        projects.append(makeProject(s("/home/dana/p/unit-") + QString::number(i), s("unit-") + QString::number(i),
                                    quint64(1000 - i), daysBefore(3),
                                    safetyOf(backedUpGit(s("https://example.com/") + QString::number(i)))));
    // The last two check out the same repository.
    projects.last().safety = safetyOf(backedUpGit(s("https://example.com/shared")));
    projects[projects.size() - 2].safety = safetyOf(backedUpGit(s("https://example.com/shared")));
    makeModel();
    model->setReport(projectsReport(projects));
    const auto view = makeView();
    const QString last = projects.last().path;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->relationUpdates() == 1; }, 10000));
    EXPECT_EQ(view->list()->rowFor(last)->relation->text, s("Same repository"));

    // A report that comes before the worker is done: only the last one's relations are taken.
    model->setReport(projectsReport(projects, {}, projectsNow().addSecs(60)));
    model->setReport(projectsReport(projects.mid(0, projects.size() - 1), {}, projectsNow().addSecs(120)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->relationUpdates() == 2; }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(view->relationUpdates(), 2);
    // Its partner gone, the other one no longer checks out the same repository as anything.
    const auto mark = view->list()->rowFor(projects[projects.size() - 2].path)->relation;
    EXPECT_FALSE(mark && mark->text == s("Same repository"));
}

TEST_F(ProjectsViewTest, APictureOfTheStackedScreenHoldsAllOfIt)
{
    makeModel();
    model->setReport(threeProjects());
    ProjectsView view(*model);
    // 760 is below the side-by-side width, so the picture is taken with the panes stacked.
    ViewPicture::render(view, {Appearance::light, 760, std::nullopt, 1.0, true});
    auto* page = child<QWidget>(view, "projectsContent");
    ASSERT_FALSE(view.arrangement()->sideBySide());
    // Stacked, the page is taller than its side-by-side size hint: it gets all of it.
    EXPECT_EQ(page->height(), page->heightForWidth(page->width()));
    EXPECT_LE(view.detailPane()->geometry().bottom(), view.arrangement()->height());
    EXPECT_EQ(view.detailPane()->height(), view.detailPane()->heightForWidth(view.detailPane()->width()));
}

} // namespace
} // namespace plenwick
