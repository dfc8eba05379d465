// The shell as what it draws follows its state: the sidebar's highlight and keyboard focus, the
// toolbar button's pressed look, and the sheet window fitted to the sheet it shows. Pixels are
// read from the widgets' own pictures, so a state the model holds but the screen does not show
// fails here.
#include "DesignSystem/Palette.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DesignSystem/SearchField.h"
#include "Screens/CleanFlow/CleanSheet.h"
#include "Screens/Shell/RootView.h"
#include "Screens/Shell/Sidebar.h"
#include "SheetPresenter.h"
#include "Support/AppFixture.h"
#include "Support/ScreenTestKit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace plenwick {
namespace {

using testkit::child;
using testkit::finding;
using testkit::pixel;
using testkit::reportOf;

QImage drawn(QWidget* widget)
{
    return widget->grab().toImage();
}

class ShellState : public testkit::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ViewEnvironment::setApplicationAppearance(Appearance::light);
    }
    void TearDown() override
    {
        ViewEnvironment::setApplicationAppearance(std::nullopt);
        AppFixture::TearDown();
    }
};

TEST_F(ShellState, TheSidebarHighlightMovesWithTheRoute)
{
    testkit::StagedModel& model = makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::kIdealWidth, 700);
    sidebar.show();
    const auto row = [&](Route route) {
        return child<QAbstractButton>(&sidebar, QStringLiteral("sidebarRow.") + routeName(route));
    };
    const int kRowMiddle = row(Route::overview)->height() / 2;
    const QColor highlight = Palette::hover.resolved(Appearance::light);
    const auto highlighted = [&](Route route) { return pixel(drawn(row(route)), 3, kRowMiddle) == highlight; };
    ASSERT_TRUE(highlighted(Route::overview));

    // Every way the route changes: the model (a menu command, another screen) and a click.
    model.setRoute(Route::cleanup);
    EXPECT_TRUE(highlighted(Route::cleanup));
    EXPECT_FALSE(highlighted(Route::overview));
    QTest::mouseClick(row(Route::settings), Qt::LeftButton);
    EXPECT_EQ(model.route(), Route::settings);
    for (const Route route : allRoutes())
        EXPECT_EQ(highlighted(route), route == Route::settings) << routeName(route).toStdString();
}

// The row of the screen shown carries an accent edge that stands at 3:1 or more against both
// its own fill and the sidebar around it, in each appearance: the fill alone stands too close
// to the sidebar for a person with low vision to see where they are.
TEST_F(ShellState, TheSelectedRowCarriesAnEdgeThatStandsOutInEachAppearance)
{
    testkit::StagedModel& model = makeModel();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        ViewEnvironment::setApplicationAppearance(appearance);
        Sidebar sidebar(model);
        sidebar.resize(Sidebar::kIdealWidth, 700);
        sidebar.show();
        QCoreApplication::processEvents();
        const QImage picture = drawn(&sidebar);
        const auto at = [&](Route route, int x, int y) {
            const QWidget* row = child<QAbstractButton>(&sidebar, QStringLiteral("sidebarRow.") + routeName(route));
            const QPoint point = row->mapTo(&sidebar, QPoint(x, y < 0 ? row->height() / 2 : y));
            return pixel(picture, point.x(), point.y());
        };
        const QColor edge = at(Route::overview, 1, -1);
        const QColor fill = at(Route::overview, Sidebar::kIdealWidth / 2, 2);
        const QColor ground = at(Route::overview, -4, -1);
        EXPECT_EQ(fill, Palette::hover.resolved(appearance));
        EXPECT_GE(Palette::contrast(edge, fill), 3.0)
            << edge.name().toStdString() << " on " << fill.name().toStdString();
        EXPECT_GE(Palette::contrast(edge, ground), 3.0)
            << edge.name().toStdString() << " on " << ground.name().toStdString();
        // The other rows carry none.
        EXPECT_EQ(at(Route::cleanup, 1, -1), ground);
    }
}

TEST_F(ShellState, TheSidebarIsOneTabStopWalkedWithTheArrowKeys)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(
        reportOf({finding(QStringLiteral("node.npm"), ModuleID::node, Classification::safe, 4'000'000'000ULL),
                  finding(QStringLiteral("go.build"), ModuleID::go, Classification::safe, 1'000'000'000ULL)}));
    QWidget window;
    auto* sidebar = new Sidebar(model);
    auto* after = new QLineEdit;
    after->setObjectName(QStringLiteral("after"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(sidebar);
    layout->addWidget(after);
    window.resize(Sidebar::kIdealWidth, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto focused = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };

    // Tab from the search field reaches the list at its highlighted row, which wears the ring.
    auto* overview = child<QAbstractButton>(sidebar, QStringLiteral("sidebarRow.overview"));
    const QImage unfocused = drawn(overview);
    sidebar->searchField()->entry()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focused(), QStringLiteral("sidebarRow.overview"));
    const QImage ringed = drawn(overview);
    // The selected row's accent edge stands on its leading side either way: the ring shows along
    // its trailing side.
    bool ringShows = false;
    for (int x = overview->width() / 2; x < overview->width() && !ringShows; ++x)
        ringShows = pixel(ringed, x, overview->height() / 2) != pixel(unfocused, x, overview->height() / 2);
    EXPECT_TRUE(ringShows);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(overview)->state().focused);

    struct Step {
        Qt::Key key;
        const char* focus;
        Route route;
    };
    // The arrows move the focus only; Return or Space presses the row it is on.
    const Step steps[] = {
        {Qt::Key_Down, "sidebarRow.cleanup", Route::overview},
        {Qt::Key_Down, "sidebarRow.projects", Route::overview},
        {Qt::Key_Return, "sidebarRow.projects", Route::projects},
        {Qt::Key_Up, "sidebarRow.cleanup", Route::projects},
        {Qt::Key_Home, "sidebarRow.overview", Route::projects},
        {Qt::Key_Up, "sidebarRow.overview", Route::projects},
        {Qt::Key_End, "sidebarRow.settings", Route::projects},
        {Qt::Key_Down, "sidebarRow.settings", Route::projects},
        {Qt::Key_Up, "sourceRow.go", Route::projects},
        {Qt::Key_Up, "sourceRow.node", Route::projects},
        {Qt::Key_Up, "sidebarRow.duplicates", Route::projects},
        {Qt::Key_Space, "sidebarRow.duplicates", Route::duplicates},
        {Qt::Key_Down, "sourceRow.node", Route::duplicates},
        {Qt::Key_Enter, "sourceRow.node", Route::cleanup},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.focus);
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(focused(), QString::fromLatin1(step.focus));
        EXPECT_EQ(model.route(), step.route);
        // A row the arrows reached says it takes the keyboard, as it holds it; and it is the
        // list's one stop of the Tab chain meanwhile.
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->state().focusable);
        int stops = 0;
        for (const QAbstractButton* row : sidebar->findChildren<QAbstractButton*>()) {
            const bool isRow = row->objectName().startsWith(QLatin1String("sidebarRow."))
                || row->objectName().startsWith(QLatin1String("sourceRow."));
            stops += isRow && row->isVisibleTo(sidebar) && (row->focusPolicy() & Qt::TabFocus);
        }
        EXPECT_EQ(stops, 1);
    }
    EXPECT_EQ(model.searchQuery(), displayName(ModuleID::node)); // the source row searched its module

    // Tab leaves the list at once; Shift+Tab comes back to the highlighted row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("after"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), QStringLiteral("sidebarRow.cleanup"));
}

TEST_F(ShellState, TheToolbarButtonShowsItsPressedLookWhileHeld)
{
    testkit::StagedModel& model = makeModel();
    RootView root(model);
    root.resize(1280, 820);
    root.show();
    auto* rescan = child<QAbstractButton>(&root, QStringLiteral("rescanButton"));
    ASSERT_NE(rescan, nullptr);
    ASSERT_TRUE(rescan->isEnabled());
    const QImage resting = drawn(rescan);
    QTest::mousePress(rescan, Qt::LeftButton);
    const QImage held = drawn(rescan);
    EXPECT_NE(held, resting);
    // Held, the face itself changes (drawn fainter), not only its surroundings.
    const QPoint face(4, rescan->height() / 2);
    EXPECT_NE(pixel(held, face.x(), face.y()), pixel(resting, face.x(), face.y()));
    // Let go outside: no rescan starts, and the button stands as before.
    QTest::mouseRelease(rescan, Qt::LeftButton, {}, QPoint(-4, -4));
    EXPECT_FALSE(model.isScanning());
    EXPECT_EQ(drawn(rescan), resting);
}

TEST_F(ShellState, TheSheetWindowTakesTheSizeOfEachSheetItShows)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(reportOf(
        {finding(QStringLiteral("node.npm"), ModuleID::node, Classification::safe, 4'000'000'000ULL),
         finding(QStringLiteral("go.build"), ModuleID::go, Classification::safe, 900'000'000ULL),
         finding(QStringLiteral("xcode.derived"), ModuleID::xcode, Classification::review, 2'000'000'000ULL)}));
    QWidget window;
    window.resize(1280, 820);
    SheetPresenter sheets(&window);
    auto* root = new RootView(model, &sheets, &window);
    root->resize(window.size());
    window.show();
    model.selectAllSafe();

    ReceiptEntry failed;
    failed.itemID = QStringLiteral("node.npm");
    failed.title = QStringLiteral("npm cache");
    failed.method = RemovalMethod::failed;
    Receipt receipt;
    receipt.entries = {failed};
    struct Step {
        const char* sheet;
        AppModel::CleanPhase phase;
    };
    // The order of a clean-up, then a second run from a short sheet to a tall one.
    const Step steps[] = {
        {"ConfirmSheet", AppModel::CleanPhase::confirming()},
        {"CleaningSheet", AppModel::CleanPhase::running(CleanProgress{0, 2, QString(), 0})},
        {"DoneSheet", AppModel::CleanPhase::finished(receipt)},
        {"ConfirmSheet", AppModel::CleanPhase::none()},
        {"CleaningSheet", AppModel::CleanPhase::running(CleanProgress{1, 2, QStringLiteral("npm cache"), 0})},
        {"ConfirmSheet", AppModel::CleanPhase::confirming()},
    };
    QList<int> heights;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sheet);
        if (step.phase.kind == AppModel::CleanPhase::Kind::none) {
            model.setCleanPhase(step.phase);
            model.requestClean();
        } else {
            model.setCleanPhase(step.phase);
        }
        ASSERT_TRUE(sheets.isPresented());
        auto* sheet = qobject_cast<CleanSheet*>(sheets.content());
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->content()->objectName(), QString::fromLatin1(step.sheet));
        QDialog* dialog = sheets.sheet();
        const QSize fitted = sheet->content()->sizeHint();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->size() == fitted; }, 2000))
            << dialog->width() << "x" << dialog->height() << " for " << fitted.width() << "x" << fitted.height();
        heights.append(dialog->height());

        // The sheet's own colour reaches every edge of the window: no band of the dialog's grey.
        const QImage image = dialog->grab().toImage();
        const QColor sheetColour = Palette::elevated.resolved(Appearance::light);
        ASSERT_NE(dialog->palette().color(QPalette::Window), sheetColour);
        for (const QPoint at : {QPoint(2, 2), QPoint(dialog->width() / 2, dialog->height() - 2),
                                QPoint(dialog->width() - 2, dialog->height() - 2)})
            EXPECT_EQ(pixel(image, at.x(), at.y()), sheetColour) << at.x() << "," << at.y();
    }
    // The sheets differ in height, so each step above resized the window.
    EXPECT_LT(heights[1], heights[0]);
    EXPECT_LT(heights[1], heights[2]);
}

} // namespace
} // namespace plenwick
