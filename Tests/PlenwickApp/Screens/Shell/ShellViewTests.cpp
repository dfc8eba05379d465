// The shell's views offscreen on the application fixture, found by objectName and driven with
// QTest: the sidebar, the keyboard commands, the route's screen and title, the scanning panel,
// the partial-scan chip, the clean sheet and the tray panel.
#include "PlenwickApp.h"

#include "AppCommands.h"
#include "Demo/DemoReport.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "MainWindow.h"
#include "Desktop/SingleInstance.h"
#include "Screens/MenuBar/TrayItem.h"
#include "Screens/CleanFlow/CleanSheet.h"
#include "Screens/Cleanup/CleanupChecklist.h"
#include "Screens/MenuBar/MenuBar.h"
#include "Screens/Frame/PartialScanChip.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/Shell/RootView.h"
#include "Screens/Frame/ScanningPanel.h"
#include "Screens/Overview/OverviewLogic.h"
#include "Screens/Overview/OverviewView.h"
#include "Screens/Overview/StorageDiscovery.h"
#include "Screens/Shell/Sidebar.h"
#include "SheetPresenter.h"
#include "InterfaceStrings.h"
#include "Platform/FullDiskAccess.h"
#include "Support/AppFixture.h"
#include "Support/FocusTold.h"
#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"
#include "Support/ScreenTestKit.h"
#include "Updater.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace plenwick {
namespace {

using testkit::child;
using testkit::finding;
using testkit::reportOf;

ScanReport partialReport(const QString& home, int locations = 1)
{
    QList<UnreachableLocation> gaps;
    for (int i = 0; i < locations; ++i)
        gaps.append({home + QStringLiteral("/Library/Mail/%1").arg(i), UnreachableLocation::Reason::permissionDenied,
                     QStringLiteral("Grant access and scan again.")});
    ScanReport report =
        reportOf({finding(QStringLiteral("node.npm"), ModuleID::node, Classification::safe, 4'000'000'000ULL),
                  finding(QStringLiteral("xcode.derived"), ModuleID::xcode, Classification::review, 2'000'000'000ULL)},
                 DiskInfo{QStringLiteral("Data"), 500'000'000'000ULL, 50'000'000'000ULL});
    report.modules.first().unreachable = gaps;
    return report;
}

class ShellViews : public testkit::AppFixture {
protected:
    std::unique_ptr<PlenwickApp> makeApp()
    {
        PlenwickApp::Seams seams;
        seams.services = services();
        seams.makeModel = stagedModel;
        seams.steps.exit = [this](int status) { exits.append(status); };
        seams.singleInstance = std::make_unique<SingleInstance>(SingleInstance::Lock{[] { return true; }, [] {}},
                                                                socketDir.filePath(QStringLiteral("s")));
        seams.services.desktop.updater = &updater;
        seams.hasTray = [] { return false; };
        return std::make_unique<PlenwickApp>(LaunchOptions::parse({QStringLiteral("plenwick")}, {}), std::move(seams));
    }
    // The program's window at its usual size, shown over the partial report: its root view.
    RootView* showPartialReport()
    {
        app = makeApp();
        app->mainWindow().resize(1280, 820);
        app->mainWindow().show();
        staged(app->model()).setReport(partialReport(home()));
        return qobject_cast<RootView*>(app->mainWindow().centralWidget());
    }
    void TearDown() override
    {
        app.reset();
        AppFixture::TearDown();
    }

    QTemporaryDir socketDir;
    Updater updater{[](const QString&) { return std::nullopt; }, {}, {}};
    QList<int> exits;
    std::unique_ptr<PlenwickApp> app;
};

TEST_F(ShellViews, TheSidebarGainsFiguresSourcesAndFooterWithAReport)
{
    testkit::StagedModel& model = makeModel();
    Sidebar sidebar(model);
    sidebar.resize(236, 700);
    sidebar.show();
    for (const Route route : allRoutes())
        ASSERT_NE(child(&sidebar, QStringLiteral("sidebarRow.") + routeName(route)), nullptr);
    EXPECT_FALSE(child(&sidebar, QStringLiteral("sourcesSection"))->isVisible());
    EXPECT_EQ(child(&sidebar, QStringLiteral("diskFooter")), nullptr);
    EXPECT_TRUE(child(&sidebar, QStringLiteral("searchHint"))->isVisible());

    model.setReport(partialReport(home()));
    EXPECT_TRUE(child(&sidebar, QStringLiteral("sourcesSection"))->isVisible());
    auto* node = child<QAbstractButton>(&sidebar, QStringLiteral("sourceRow.node"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->accessibleName(), QStringLiteral("Inspect Node"));
    ASSERT_NE(child(&sidebar, QStringLiteral("diskFooter")), nullptr);

    // A source row searches its module on the clean-up screen; the highlighted row follows.
    QTest::mouseClick(node, Qt::LeftButton);
    EXPECT_EQ(model.searchQuery(), QStringLiteral("Node"));
    EXPECT_EQ(model.route(), Route::cleanup);
    EXPECT_TRUE(child<QAbstractButton>(&sidebar, QStringLiteral("sidebarRow.cleanup"))->isChecked());
    EXPECT_FALSE(child<QAbstractButton>(&sidebar, QStringLiteral("sidebarRow.overview"))->isChecked());
    EXPECT_FALSE(child(&sidebar, QStringLiteral("searchHint"))->isVisible());

    // Typing on the history screen switches to clean-up; clearing never moves.
    QTest::mouseClick(child<QAbstractButton>(&sidebar, QStringLiteral("sidebarRow.history")), Qt::LeftButton);
    EXPECT_EQ(model.route(), Route::history);
    model.setSearchQuery(QString());
    EXPECT_EQ(model.route(), Route::history);
    QTest::keyClicks(sidebar.searchField()->entry(), QStringLiteral("d"));
    EXPECT_EQ(model.searchQuery(), QStringLiteral("d"));
    EXPECT_EQ(model.route(), Route::cleanup);
}

// The column starts as wide as the names of this language need, within its bounds; a name
// that still does not fit is cut and named whole by its row's tooltip.
TEST_F(ShellViews, TheSidebarStartsWideEnoughForItsPromptAndNamesOrWrapsTheLongestNames)
{
    testkit::StagedModel& model = makeModel();
    QList<CleanupItem> items;
    for (const ModuleID id : allCases<ModuleID>())
        items.append(finding(rawValue(id), id, Classification::safe, 512'300'000));
    model.setReport(reportOf(items));
    for (const char* code : {"en", "de", "es", "fr", "pt-PT"}) {
        SCOPED_TRACE(code);
        const QString language = QString::fromLatin1(code);
        const testkit::LanguageOverride engine(language);
        const testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>
            interface(language);
        const int width = Sidebar::startWidth();
        EXPECT_GE(width, Sidebar::kIdealWidth);
        EXPECT_LE(width, Sidebar::kMaximumWidth);
        Sidebar sidebar(model);
        sidebar.resize(width, 900);
        sidebar.show();
        QApplication::processEvents();

        // The search prompt shows whole beside the shortcut's hint.
        auto* search = child<SearchField>(&sidebar, QStringLiteral("searchField"));
        ASSERT_NE(search, nullptr);
        EXPECT_GE(search->width(), SearchField::widthFor(QStringLiteral("Search caches, projects…")));
        EXPECT_TRUE(search->toolTip().isEmpty());

        // No source's name is cut: one that does not fit beside its size takes a second line.
        const int oneLine = child<QAbstractButton>(&sidebar, QStringLiteral("sourceRow.go"))->height();
        int wrapped = 0;
        for (const ModuleID id : allCases<ModuleID>()) {
            auto* row = child<QAbstractButton>(&sidebar, QStringLiteral("sourceRow.") + rawValue(id));
            ASSERT_NE(row, nullptr) << rawValue(id).toStdString();
            EXPECT_TRUE(row->toolTip().isEmpty()) << rawValue(id).toStdString();
            if (row->height() > oneLine)
                ++wrapped;
        }
        const Type::CutRecord record;
        sidebar.grab();
        EXPECT_TRUE(record.cuts().isEmpty()) << record.cuts().constFirst().text.toStdString();
        // Only a column at its widest wraps a name; in English every name fits on its line.
        if (wrapped > 0) {
            EXPECT_EQ(width, Sidebar::kMaximumWidth);
        }
        if (language == u"en") {
            EXPECT_EQ(wrapped, 0);
        }
    }
}

// In a window as short as it goes the sidebar's list scrolls, and its scroll bar stands in the
// rows' trailing inset: the rows keep the width the column was made wide enough for.
TEST_F(ShellViews, TheSidebarsScrollBarLeavesItsRowsTheirWidth)
{
    testkit::StagedModel& model = makeModel();
    QList<CleanupItem> items;
    for (const ModuleID id : allCases<ModuleID>())
        items.append(finding(rawValue(id), id, Classification::safe, 512'300'000));
    model.setReport(reportOf(items, DiskInfo{QStringLiteral("Data"), 500'000'000'000ULL, 50'000'000'000ULL}));
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::startWidth(), 1200);
    sidebar.show();
    QApplication::processEvents();
    auto* row = child<QAbstractButton>(&sidebar, QStringLiteral("sidebarRow.overview"));
    auto* source = child<QAbstractButton>(&sidebar, QStringLiteral("sourceRow.leftovers"));
    ASSERT_TRUE(row && source);
    const int rows = row->width();
    const int sources = source->width();
    sidebar.resize(Sidebar::startWidth(), MainWindow::minimumSize.height() - 44);
    QApplication::processEvents();
    auto* bar = child<QAbstractScrollArea>(&sidebar, QStringLiteral("scrollArea"))->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(row->width(), rows);
    EXPECT_EQ(source->width(), sources);
    EXPECT_LE(row->mapTo(&sidebar, QPoint(row->width(), 0)).x(), bar->mapTo(&sidebar, QPoint(0, 0)).x());
    // Tall again, the rows keep their inset on both sides.
    sidebar.resize(Sidebar::startWidth(), 1200);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(row->width(), rows);
}

// However many sources a scan found, the Settings row stands whole above the footer in the
// smallest window, in every language, where a click reaches it; while the sources fit, it stands
// right after them, and only the rows above it scroll.
TEST_F(ShellViews, SettingsStaysInViewAboveTheFooterWithAnyNumberOfSources)
{
    const QList<ModuleID> modules = allCases<ModuleID>();
    for (const char* code : {"en", "de", "es", "fr", "pt-PT"}) {
        const QString language = QString::fromLatin1(code);
        const testkit::LanguageOverride engine(language);
        const testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>
            interface(language);
        for (const qsizetype sources : {qsizetype(0), qsizetype(3), qsizetype(9), modules.size()}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 sources").arg(language).arg(sources).toStdString());
            testkit::StagedModel& model = makeModel();
            QList<CleanupItem> items;
            for (qsizetype i = 0; i < sources; ++i)
                items.append(finding(rawValue(modules.at(i)), modules.at(i), Classification::safe, 512'300'000));
            model.setReport(reportOf(items, DiskInfo{QStringLiteral("Data"), 500'000'000'000ULL, 50'000'000'000ULL}));
            model.setPhase(AppModel::Phase::done());
            RootView root(model);
            root.resize(MainWindow::minimumSize);
            root.show();
            QApplication::processEvents();
            auto* sidebar = root.findChild<Sidebar*>();
            auto* settings = child<QAbstractButton>(sidebar, QStringLiteral("sidebarRow.settings"));
            auto* footer = child(sidebar, QStringLiteral("diskFooter"));
            ASSERT_TRUE(sidebar && settings && footer);
            const QRect row(settings->mapTo(sidebar, QPoint(0, 0)), settings->size());
            EXPECT_TRUE(sidebar->rect().contains(row));
            EXPECT_LE(row.bottom(), footer->mapTo(sidebar, QPoint(0, 0)).y());
            EXPECT_EQ(sidebar->childAt(row.center()), settings);
            if (sources == 3) {
                auto* last = child(sidebar, QStringLiteral("sourceRow.") + rawValue(modules.at(2)));
                ASSERT_NE(last, nullptr);
                EXPECT_LE(row.top() - last->mapTo(sidebar, QPoint(0, last->height())).y(), 14);
            }
            QTest::mouseClick(settings, Qt::LeftButton);
            EXPECT_EQ(model.route(), Route::settings);
        }
    }
}

// Made smaller, the window takes the width from the screen, not from the sidebar, whose names
// would be cut: the sidebar keeps the width it had, its start or where it was dragged.
TEST_F(ShellViews, TheSidebarKeepsItsWidthWhenTheWindowShrinks)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(partialReport(home()));
    model.setPhase(AppModel::Phase::done());
    for (const Route route : allRoutes()) {
        SCOPED_TRACE(routeName(route).toStdString());
        model.setRoute(route);
        RootView root(model);
        root.resize(MainWindow::defaultSize);
        root.show();
        QApplication::processEvents();
        auto* sidebar = root.findChild<Sidebar*>();
        ASSERT_NE(sidebar, nullptr);
        EXPECT_EQ(sidebar->width(), Sidebar::startWidth());
        // A window manager may pass the window a size below its least on the way there.
        root.resize(900, 600);
        QApplication::processEvents();
        root.resize(MainWindow::minimumSize);
        QApplication::processEvents();
        EXPECT_EQ(sidebar->width(), Sidebar::startWidth());
        // Dragged wider, it keeps that width as the window grows again.
        auto* splitter = root.findChild<QSplitter*>(QStringLiteral("splitter"));
        ASSERT_NE(splitter, nullptr);
        splitter->setSizes({Sidebar::kMaximumWidth, MainWindow::minimumSize.width() - Sidebar::kMaximumWidth - 1});
        QApplication::processEvents();
        root.resize(MainWindow::defaultSize);
        QApplication::processEvents();
        EXPECT_EQ(sidebar->width(), Sidebar::kMaximumWidth);
    }
}

TEST_F(ShellViews, KeyboardCommandsReachTheSearchFieldAndTheScan)
{
    app = makeApp();
    ASSERT_TRUE(app->start());
    MainWindow& window = app->mainWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    testkit::StagedModel& model = staged(app->model());
    auto* search = child<SearchField>(&window, QStringLiteral("searchField"));
    ASSERT_NE(search, nullptr);

    for (int press = 1; press <= 2; ++press) {
        window.setFocus();
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(model.searchFocusRequest(), press);
        EXPECT_EQ(model.route(), Route::cleanup);
        EXPECT_TRUE(QTest::qWaitFor([&] { return search->entry()->hasFocus(); }, 2000));
    }

    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(scan.waitStarted(1));
    EXPECT_TRUE(model.isScanning());
    EXPECT_NE(child(&window, QStringLiteral("cancelScanButton")), nullptr);
    QTest::keyClick(&window, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(scan.isCancelled(0));
    EXPECT_EQ(schedule->cancels, 1);
}

// The toolbar's button is pressed with Return as with Space: Rescan starts a scan, and the same
// button, now Cancel scan, stops it.
TEST_F(ShellViews, ReturnPressesTheToolbarsButton)
{
    app = makeApp();
    ASSERT_TRUE(app->start());
    MainWindow& window = app->mainWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    testkit::StagedModel& model = staged(app->model());
    auto* button = child<QAbstractButton>(&window, QStringLiteral("rescanButton"));
    ASSERT_NE(button, nullptr);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(scan.waitStarted(1));
    EXPECT_TRUE(model.isScanning());
    EXPECT_EQ(button->objectName(), QStringLiteral("cancelScanButton"));
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(scan.isCancelled(0));
}

// In dark, what the user types into the sidebar's search field stands light on the dark field:
// nothing the field stands in may take it out of the palette and fill it white.
TEST_F(ShellViews, TheSidebarsSearchFieldIsDarkWithLightTextInTheDarkAppearance)
{
    testkit::StagedModel& model = makeModel();
    ViewEnvironment::setApplicationAppearance(Appearance::dark);
    const auto restore = qScopeGuard([] { ViewEnvironment::setApplicationAppearance(std::nullopt); });
    RootView root(model);
    root.resize(1280, 800);
    root.show();
    auto* search = child<SearchField>(&root, QStringLiteral("searchField"));
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search->entry(), QStringLiteral("cache"));
    const QImage image = search->grab().toImage();
    const QRect entry = search->entry()->geometry();
    // Where no letter is: the field's own fill shows through the text entry.
    EXPECT_EQ(image.pixelColor(entry.right() - 2, entry.center().y()).name(),
              Palette::surface.resolved(Appearance::dark).name());
    int lightest = 0;
    for (int y = entry.top(); y <= entry.bottom(); ++y)
        for (int x = entry.left(); x <= entry.right(); ++x)
            lightest = std::max(lightest, image.pixelColor(x, y).lightness());
    EXPECT_GE(lightest, Palette::primary.resolved(Appearance::dark).lightness() - 8);
}

TEST_F(ShellViews, TheDetailAndTheTitleFollowTheRoute)
{
    app = makeApp();
    testkit::StagedModel& model = staged(app->model());
    MainWindow& window = app->mainWindow();
    auto* root = qobject_cast<RootView*>(window.centralWidget());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->screen()->objectName(), QStringLiteral("overview"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Overview — Plenwick"));
    EXPECT_EQ(root->sidebar()->minimumWidth(), 216);
    EXPECT_EQ(root->sidebar()->maximumWidth(), 300);

    QPointer<QWidget> overview = root->screen();
    model.setRoute(Route::history);
    EXPECT_EQ(root->screen()->objectName(), QStringLiteral("history"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("History — Plenwick"));
    // Out of the window at once, deleted once the loop is back: made anew on every visit.
    ASSERT_FALSE(overview.isNull());
    EXPECT_EQ(overview->parent(), nullptr);
    EXPECT_FALSE(overview->isVisible());
    EXPECT_EQ(child(&window, QStringLiteral("overview")), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overview.isNull());

    QTest::mouseClick(child<QAbstractButton>(&window, QStringLiteral("sidebarRow.duplicates")), Qt::LeftButton);
    EXPECT_EQ(model.route(), Route::duplicates);
    EXPECT_EQ(root->screen()->objectName(), QStringLiteral("duplicates"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Duplicates — Plenwick"));
    EXPECT_FALSE(child(&window, QStringLiteral("rescanButton"))->isVisible());
}

// A route change takes the keyboard into the new screen, on its page named after the screen,
// which a reader hears; typing in the sidebar's search field goes on there; a finding handed over
// to the clean-up screen gets the keyboard on its row. (The window's new name told to readers is
// checked live: offscreen, Qt tells assistive technologies nothing.)
TEST_F(ShellViews, TheKeyboardLandsOnTheNewScreenAndReadersHearItsName)
{
    scan.open(partialReport(home()));
    app = makeApp();
    ASSERT_TRUE(app->start());
    testkit::StagedModel& model = staged(app->model());
    MainWindow& window = app->mainWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.report() && !model.isScanning(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto page = [] {
        auto* area = qobject_cast<QAbstractScrollArea*>(QApplication::focusWidget());
        return area ? area->accessibleName() : QString();
    };

    // A click on a sidebar row.
    QTest::mouseClick(child<QAbstractButton>(&window, QStringLiteral("sidebarRow.history")), Qt::LeftButton);
    EXPECT_EQ(page(), QStringLiteral("History"));

    // The rows by keyboard: Down to the next, Return.
    auto* history = child<QAbstractButton>(&window, QStringLiteral("sidebarRow.history"));
    history->setFocus(Qt::TabFocusReason);
    QTest::keyClick(history, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(model.route(), Route::duplicates);
    EXPECT_EQ(page(), QStringLiteral("Duplicates"));

    // Typing in the search field leads to the clean-up screen and goes on in the field.
    SearchField* search = app->mainWindow().findChild<Sidebar*>()->searchField();
    auto* field = search->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClicks(field, QStringLiteral("np"));
    EXPECT_EQ(model.route(), Route::cleanup);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), QStringLiteral("np"));

    // A finding handed over: its row in the clean-up list.
    model.setSearchQuery(QString());
    model.setRoute(Route::overview);
    child<QWidget>(&window, QStringLiteral("sidebarRow.overview"))->setFocus(Qt::TabFocusReason);
    model.setPendingCleanupFocus(QStringLiteral("node.npm"));
    model.setRoute(Route::cleanup);
    auto* checklist = child<CleanupChecklist>(&window, QStringLiteral("checklist"));
    ASSERT_NE(checklist, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), checklist);
    EXPECT_EQ(checklist->focusedID(), QStringLiteral("node.npm"));
    EXPECT_FALSE(model.pendingCleanupFocus());

    // Handed over from inside the leaving screen (as Add to the clean does on Projects): the
    // keyboard goes from it straight to the row, never to the toolbar's Rescan meanwhile.
    model.setRoute(Route::projects);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_TRUE(window.findChild<RootView*>()->screen()->isAncestorOf(QApplication::focusWidget()));
    QStringList took;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, &window, [&took](QWidget*, QWidget* now) {
            if (now)
                took.append(now->objectName());
        });
    model.setPendingCleanupFocus(QStringLiteral("node.npm"));
    model.setRoute(Route::cleanup);
    QObject::disconnect(watch);
    EXPECT_EQ(took, QStringList{QStringLiteral("checklist")});
}

// A screen the keyboard leaves from inside (Add to the clean on Projects hands a finding to the
// clean-up screen) goes once the keyboard has landed on the new one: a reader is told of the row
// it lands on alone, and the keyboard is never nowhere on the way.
TEST_F(ShellViews, LeavingAScreenFromInsideTellsOnlyWhereTheKeyboardLands)
{
    scan.open(partialReport(home()));
    app = makeApp();
    ASSERT_TRUE(app->start());
    testkit::StagedModel& model = staged(app->model());
    MainWindow& window = app->mainWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.report() && !model.isScanning(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    model.setRoute(Route::projects);
    QWidget* inside = window.findChild<RootView*>()->screen()->findChild<ScreenScaffold*>()->page();
    inside->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), inside);
    testkit::FocusTold told;
    model.setPendingCleanupFocus(QStringLiteral("node.npm"));
    model.setRoute(Route::cleanup);
    EXPECT_EQ(told.names(), QStringList{QStringLiteral("checklist")});
    EXPECT_EQ(told.dropped(), 0);
}

// Tab runs through a screen in reading order, its page first, and then leaves for the window's other
// parts (the toolbar, the sidebar) and comes back to the page, the same on every screen: the parts
// made with the report (the chip, the clean-up's controls) stand where they show, not after the
// sidebar as the order they were made in would have them.
TEST_F(ShellViews, TabRunsThroughTheScreenInReadingOrderThenTheWindowsOtherParts)
{
    RootView* root = showPartialReport();
    testkit::StagedModel& model = staged(app->model());
    app->mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app->mainWindow()));
    for (const Route route :
         {Route::overview, Route::cleanup, Route::projects, Route::history, Route::duplicates, Route::settings}) {
        SCOPED_TRACE(routeName(route).toStdString());
        model.setRoute(route);
        QWidget* screen = root->screen();
        ASSERT_TRUE(screen->findChild<ScreenScaffold*>()->takeKeyboard());
        QWidget* page = QApplication::focusWidget();
        QStringList names;
        QList<bool> inScreen;
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            if (now == page)
                break;
            names.append(now->objectName());
            inScreen.append(screen->isAncestorOf(now));
        }
        const qsizetype leaves = inScreen.indexOf(false);
        ASSERT_GE(leaves, 0) << "Tab never left the screen: " << names.join(u' ').toStdString();
        EXPECT_EQ(inScreen.mid(leaves).count(true), 0)
            << "the screen's stops come in more than one run: " << names.join(u' ').toStdString();
        // On to the toolbar's button where it shows one, then the sidebar.
        const bool rescan = route == Route::overview || route == Route::projects || route == Route::cleanup;
        EXPECT_EQ(names.at(leaves), rescan ? QStringLiteral("rescanButton") : QStringLiteral("searchText"));
        if (route == Route::cleanup || route == Route::projects) {
            EXPECT_EQ(names.first(), QStringLiteral("PartialScanChip")) << names.join(u' ').toStdString();
        }
        // Shift+Tab walks the same way back.
        QStringList back;
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QWidget* now = QApplication::focusWidget();
            if (now == page)
                break;
            back.prepend(now->objectName());
        }
        EXPECT_EQ(back, names);
    }
}

// The rows that point at a finding: on the overview's "What can go" list, and among the storage
// discovery's largest items.
struct PointingRow {
    const char* name;
    const char* mode; // the storage discovery's mode to choose first, if any
    const char* prefix;
};

class RowsThatPoint : public ShellViews, public ::testing::WithParamInterface<PointingRow> {};

// A click on such a row leaves the overview from inside the row's own handler (its query takes
// the route to Clean up). The overview must outlive that handler: it goes only once the event
// loop is back, and the click lands on Clean up with the finding searched.
TEST_P(RowsThatPoint, LeaveTheOverviewOnlyAfterTheirOwnClickReturns)
{
    const PointingRow& row = GetParam();
    RootView* root = showPartialReport();
    testkit::StagedModel& model = staged(app->model());
    QPointer<QWidget> overview = root->screen();
    ASSERT_EQ(overview->objectName(), QStringLiteral("overview"));
    // Layouts kept for other widths hold copies of the same controls: the one shown counts.
    auto shownButton = [&](const QString& name) -> QAbstractButton* {
        for (QAbstractButton* button : overview->findChildren<QAbstractButton*>(name))
            if (button->isVisible())
                return button;
        return nullptr;
    };
    if (row.mode) {
        ASSERT_NE(shownButton(QString::fromLatin1(row.mode)), nullptr);
        QTest::mouseClick(shownButton(QString::fromLatin1(row.mode)), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QAbstractButton* shown = shownButton(QString::fromLatin1(row.prefix) + QStringLiteral("node.npm"));
    ASSERT_NE(shown, nullptr);
    QPointer<QAbstractButton> clicked = shown;
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->rect().center());

    EXPECT_EQ(model.route(), Route::cleanup);
    EXPECT_EQ(model.searchQuery(), QStringLiteral("node.npm"));
    EXPECT_EQ(root->screen()->objectName(), QStringLiteral("cleanup"));
    EXPECT_FALSE(overview.isNull());
    EXPECT_FALSE(clicked.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overview.isNull());
    EXPECT_TRUE(clicked.isNull());
}

INSTANTIATE_TEST_SUITE_P(Table, RowsThatPoint,
                         ::testing::Values(PointingRow{"whatCanGo", nullptr, "removableRow."},
                                           PointingRow{"largestItems", "mode.largestItems", "largestRow."}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every stop of the keyboard on every screen, as the root view makes them over the sample
// report: a reader hears a name and a role that says what it is; the page that scrolls is named
// after its screen.
TEST_F(ShellViews, EveryStopOfTheKeyboardOnEveryScreenIsNamedAndSaysWhatItIs)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(DemoReport::report());
    const QSet<QAccessible::Role> controls{QAccessible::Button,       QAccessible::CheckBox,
                                           QAccessible::RadioButton,  QAccessible::PageTab,
                                           QAccessible::PageTabList,  QAccessible::ComboBox,
                                           QAccessible::EditableText, QAccessible::List,
                                           QAccessible::ListItem,     QAccessible::ProgressBar,
                                           QAccessible::Link,         QAccessible::Grouping};
    for (const Route route : allRoutes()) {
        SCOPED_TRACE(routeName(route).toStdString());
        std::unique_ptr<QWidget> screen(RootView::makeScreen(route, model));
        screen->resize(1100, 800);
        screen->show();
        QCoreApplication::processEvents();
        auto* page = child<QWidget>(screen.get(), QStringLiteral("scrollArea"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(page)->text(QAccessible::Name), routeTitle(route));
        int stops = 0;
        for (QWidget* widget : screen->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(screen.get()) || !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy())
                continue;
            ++stops;
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget);
            ASSERT_NE(reader, nullptr);
            const QString what = QStringLiteral("%1 '%2'").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                               widget->objectName());
            EXPECT_FALSE(reader->text(QAccessible::Name).trimmed().isEmpty()) << what.toStdString();
            // A page that scrolls is a container; selectable text reads as its words.
            const auto* label = qobject_cast<QLabel*>(widget);
            const bool fits = controls.contains(reader->role()) || qobject_cast<QAbstractScrollArea*>(widget)
                || (label && (label->textInteractionFlags() & Qt::TextSelectableByKeyboard));
            EXPECT_TRUE(fits) << what.toStdString() << " reads as role " << int(reader->role());
        }
        EXPECT_GE(stops, 1);
    }
}

// The sidebar's rows are tabs, the one of the screen shown chosen; the storage views are radio
// buttons, the one shown checked.
TEST_F(ShellViews, NavigationReadsAsTabsAndTheStorageViewsAsRadioButtons)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(DemoReport::report());
    Sidebar sidebar(model);
    sidebar.show();
    const auto tab = [&](Route route) {
        return QAccessible::queryAccessibleInterface(child(&sidebar, QStringLiteral("sidebarRow.") + routeName(route)));
    };
    for (const Route shown : {Route::overview, Route::history}) {
        model.setRoute(shown);
        for (const Route route : allRoutes()) {
            SCOPED_TRACE(routeName(route).toStdString());
            EXPECT_EQ(tab(route)->role(), QAccessible::PageTab);
            EXPECT_EQ(tab(route)->text(QAccessible::Name), routeTitle(route));
            EXPECT_EQ(bool(tab(route)->state().selected), route == shown);
            EXPECT_FALSE(tab(route)->state().checkable);
        }
    }

    std::unique_ptr<QWidget> overview(RootView::makeScreen(Route::overview, model));
    overview->resize(1100, 800);
    overview->show();
    QStringList modes;
    QStringList checked;
    for (QAbstractButton* button : overview->findChildren<QAbstractButton*>()) {
        if (!button->objectName().startsWith(QStringLiteral("mode.")) || !button->isVisibleTo(overview.get()))
            continue;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(reader->role(), QAccessible::RadioButton) << button->text().toStdString();
        modes.append(reader->text(QAccessible::Name));
        if (reader->state().checked)
            checked.append(reader->text(QAccessible::Name));
    }
    EXPECT_EQ(modes.size(), 4);
    EXPECT_EQ(checked, QStringList{QStringLiteral("Size map")});
}

// The overview is made ahead while another screen shows: out of sight, in steps, laid out and
// painted at the detail's size. A visit takes it as it is, from its initial state, and its first
// frame draws nothing again; a new report meanwhile is made in steps too.
TEST_F(ShellViews, TheOverviewIsMadeAheadAndTheNextVisitTakesIt)
{
    RootView* root = showPartialReport();
    testkit::StagedModel& model = staged(app->model());
    MainWindow& window = app->mainWindow();
    EXPECT_EQ(root->preparedOverview(), nullptr) << "nothing is made ahead of the screen shown";
    model.setRoute(Route::projects);
    EXPECT_EQ(root->preparedOverview(), nullptr) << "made at an idle moment, not in the route's change";
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->preparedOverview() != nullptr; }, 5000));
    auto* prepared = qobject_cast<OverviewView*>(root->preparedOverview());
    ASSERT_NE(prepared, nullptr);
    EXPECT_FALSE(prepared->isMade()) << "made in steps";
    ASSERT_TRUE(QTest::qWaitFor([&] { return prepared->isMade(); }, 5000));
    EXPECT_FALSE(prepared->isVisible());
    EXPECT_EQ(root->screen()->objectName(), QStringLiteral("projects"));

    // A report set meanwhile is made in steps as well.
    model.setReport(partialReport(home(), 3));
    EXPECT_FALSE(prepared->isMade());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prepared->isMade(); }, 5000));
    auto* ribbon = prepared->findChild<PaintedView*>(QStringLiteral("ribbon"));
    ASSERT_NE(ribbon, nullptr);
    const int drawn = ribbon->renderCount();
    EXPECT_GE(drawn, 1) << "painted ahead";

    QTest::mouseClick(child<QAbstractButton>(&window, QStringLiteral("sidebarRow.overview")), Qt::LeftButton);
    EXPECT_EQ(root->screen(), prepared);
    EXPECT_EQ(root->preparedOverview(), nullptr);
    EXPECT_TRUE(prepared->isVisible());
    EXPECT_EQ(prepared->discovery()->mode(), OverviewLogic::Mode::sizeMap);
    // Named for a reader as a screen made on the visit is.
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(child(prepared, QStringLiteral("scrollArea")));
    EXPECT_EQ(page->text(QAccessible::Name), routeTitle(Route::overview));
    (void)window.grab();
    EXPECT_EQ(ribbon->renderCount(), drawn) << "its first frame draws nothing again";
    EXPECT_TRUE(child(prepared, QStringLiteral("heroTitle"))->isVisible());
}

// The objects a reader is told are showing, below one it is told is not: what a hidden screen,
// or a closed list, would have a reader find though nothing of it is on the screen.
static QStringList showingUnderHidden(QAccessibleInterface* node, bool hiddenAbove = false)
{
    QStringList found;
    const bool hidden = node->state().invisible;
    if (hiddenAbove && !hidden)
        found.append(QStringLiteral("%1 %2 (%3)")
                         .arg(int(node->role()))
                         .arg(node->text(QAccessible::Name),
                              node->object() ? node->object()->objectName() : QStringLiteral("-")));
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* child = node->child(i))
            found += showingUnderHidden(child, hiddenAbove || hidden);
    return found;
}

// Nothing of a screen that is not shown reads as showing: not the overview made ahead while
// another screen shows, nor the items of a picker's closed list.
TEST_F(ShellViews, ObjectsOfScreensNotShownDoNotReadAsShowing)
{
    RootView* root = showPartialReport();
    testkit::StagedModel& model = staged(app->model());
    MainWindow& window = app->mainWindow();
    for (Route route : {Route::history, Route::settings, Route::projects, Route::duplicates, Route::cleanup}) {
        SCOPED_TRACE(routeTitle(route).toStdString());
        model.setRoute(route);
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->preparedOverview() != nullptr; }, 5000));
        auto* prepared = qobject_cast<OverviewView*>(root->preparedOverview());
        ASSERT_TRUE(QTest::qWaitFor([&] { return prepared->isMade(); }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(showingUnderHidden(QAccessible::queryAccessibleInterface(&window)).join(u'\n').toStdString(), "");
    }
    model.setRoute(Route::overview);
    EXPECT_EQ(showingUnderHidden(QAccessible::queryAccessibleInterface(&window)).join(u'\n').toStdString(), "");
}

TEST_F(ShellViews, TheScanningPanelStartsShowsProgressAndCancels)
{
    testkit::StagedModel& model = makeModel();
    std::unique_ptr<QWidget> screen(RootView::makeScreen(Route::overview, model));
    screen->resize(900, 700);
    screen->show();
    auto* panel = child<ScanningPanel>(screen.get(), QStringLiteral("ScanningState"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->height(), 700 - 44);
    EXPECT_EQ(panel->currentLook().kind, ScanningPanel::Kind::idle);
    EXPECT_TRUE(child(panel, QStringLiteral("scanEmblem"))->isVisible());

    QTest::mouseClick(child<QAbstractButton>(panel, QStringLiteral("startScanButton")), Qt::LeftButton);
    ASSERT_TRUE(scan.waitStarted(1));
    EXPECT_EQ(panel->currentLook().kind, ScanningPanel::Kind::working);
    EXPECT_TRUE(panel->dial()->isVisible());
    EXPECT_TRUE(panel->dial()->isAnimatingSweep());
    // Xcode's data has no place on Linux: no chip, and its report counts for nothing.
    EXPECT_EQ(child<ModuleChip>(panel, QStringLiteral("moduleChip.xcode")), nullptr);
    auto* docker = child<ModuleChip>(panel, QStringLiteral("moduleChip.docker"));
    ASSERT_NE(docker, nullptr);
    EXPECT_FALSE(docker->done());
    scan.finishModule(0, ModuleID::xcode);
    scan.finishModule(0, ModuleID::docker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return docker->done(); }, 5000));
    EXPECT_EQ(panel->dial()->done(), 1);
    EXPECT_EQ(panel->dial()->total(), 12);
    // A reader meets the dial as a progress bar of the share done, and each chip by its module
    // and whether it is done.
    QAccessibleInterface* dial = QAccessible::queryAccessibleInterface(panel->dial());
    EXPECT_EQ(dial->role(), QAccessible::ProgressBar);
    EXPECT_EQ(dial->text(QAccessible::Name), QStringLiteral("1 of 12 tools scanned"));
    ASSERT_NE(dial->valueInterface(), nullptr);
    EXPECT_EQ(dial->valueInterface()->currentValue().toInt(), 8);
    EXPECT_EQ(dial->text(QAccessible::Value), QStringLiteral("8%"));
    const struct {
        const char* module;
        const char* name;
        const char* state;
    } chips[] = {{"docker", "Docker", "Scanned"}, {"node", "Node", "Not scanned yet"}};
    for (const auto& c : chips) {
        SCOPED_TRACE(c.module);
        QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(
            child(panel, QStringLiteral("moduleChip.") + QLatin1String(c.module)));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->text(QAccessible::Name), QLatin1String(c.name));
        EXPECT_EQ(chip->text(QAccessible::Description), QLatin1String(c.state));
    }

    QTest::mouseClick(child<QAbstractButton>(panel, QStringLiteral("cancelScanButton")), Qt::LeftButton);
    EXPECT_TRUE(scan.isCancelled(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isScanning(); }, 5000));
    EXPECT_EQ(panel->currentLook().kind, ScanningPanel::Kind::cancelled);
    EXPECT_FALSE(panel->dial()->isAnimatingSweep());

    // The first report replaces the panel with the screen's content.
    model.setReport(reportOf({}));
    EXPECT_EQ(child(screen.get(), QStringLiteral("ScanningState")), nullptr);
    QWidget* content = child(screen.get(), QStringLiteral("overviewSections"));
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->isVisible());
}

TEST_F(ShellViews, ThePartialChipOpensItsScrollingDetails)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(partialReport(home(), 40));
    // The overview's scaffold adds no chip: the one it shows is its header's.
    std::unique_ptr<QWidget> overview(RootView::makeScreen(Route::overview, model));
    // The header has one arrangement with the chip beside the scan line and one with it below,
    // each with its chip; every chip there is the header's.
    const QList<QWidget*> overviewChips = overview->findChildren<QWidget*>(QStringLiteral("PartialScanChip"));
    ASSERT_EQ(overviewChips.size(), 2);
    for (const QWidget* chip : overviewChips)
        EXPECT_EQ(chip->parentWidget()->parentWidget()->objectName(), QStringLiteral("header"));
    std::unique_ptr<QWidget> history(RootView::makeScreen(Route::history, model));
    EXPECT_EQ(child(history.get(), QStringLiteral("PartialScanChip")), nullptr);

    std::unique_ptr<QWidget> cleanup(RootView::makeScreen(Route::cleanup, model));
    cleanup->resize(900, 700);
    cleanup->show();
    auto* chip = child<PartialScanChip>(cleanup.get(), QStringLiteral("PartialScanChip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("Partial scan — some locations could not be measured"));
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(chip->showingDetails());
    QWidget* popover = chip->popover();
    EXPECT_EQ(popover->width(), 440);
    EXPECT_EQ(popover->height(), 420);
    auto* path = child<QLabel>(popover, QStringLiteral("locationPath"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->text(), QStringLiteral("~/Library/Mail/0"));
    EXPECT_TRUE(path->textInteractionFlags() & Qt::TextSelectableByMouse);
    popover->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chip->showingDetails(); }, 2000));

    // A report without gaps takes the chip away.
    model.setReport(reportOf({}));
    EXPECT_EQ(child(cleanup.get(), QStringLiteral("PartialScanChip")), nullptr);
}

// The details opened, closed and opened again at once stay the chip's, however soon the closed
// ones go; and the chip may go with them open (a new report without gaps) or just closed.
TEST_F(ShellViews, ThePartialChipKeepsTheDetailsItOpenedAndMayGoWithThem)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(partialReport(home()));
    std::unique_ptr<QWidget> cleanup(RootView::makeScreen(Route::cleanup, model));
    cleanup->resize(900, 700);
    cleanup->show();
    auto* chip = child<PartialScanChip>(cleanup.get(), QStringLiteral("PartialScanChip"));
    ASSERT_NE(chip, nullptr);
    for (int click = 0; click < 3; ++click)
        QTest::mouseClick(chip, Qt::LeftButton);
    QPointer<QWidget> open = chip->popover();
    ASSERT_NE(open, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed one goes
    EXPECT_TRUE(chip->showingDetails());
    EXPECT_EQ(chip->popover(), open.data());
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_FALSE(chip->showingDetails());
    QTest::mouseClick(chip, Qt::LeftButton);
    open = chip->popover();
    ASSERT_NE(open, nullptr);

    QPointer<QWidget> gone(chip);
    model.setReport(reportOf({}));
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(open.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The details open inside the window in every language: from the overview's chip at the
// trailing end of its header in a window narrower than the screen, and from each chip of the
// smallest window.
TEST_F(ShellViews, ThePartialDetailsStayInsideTheWindow)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(partialReport(home(), 3));
    model.setPhase(AppModel::Phase::done());
    const auto opensInside = [](QWidget& window, const QString& where) {
        window.show();
        QApplication::processEvents();
        PartialScanChip* chip = nullptr;
        for (auto* candidate : window.findChildren<PartialScanChip*>())
            if (candidate->isVisible())
                chip = candidate;
        ASSERT_NE(chip, nullptr) << where.toStdString();
        chip->setShowingDetails(true);
        QWidget* popover = chip->popover();
        ASSERT_NE(popover, nullptr);
        const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
        EXPECT_TRUE(inside.contains(popover->geometry()))
            << where.toStdString() << ": at " << popover->x() << "," << popover->y() << ", " << popover->width()
            << " × " << popover->height() << " in " << inside.width() << " × " << inside.height();
        chip->setShowingDetails(false);
    };
    for (const char* code : {"en", "de", "es", "fr", "pt-PT"}) {
        SCOPED_TRACE(code);
        const QString language = QString::fromLatin1(code);
        const testkit::LanguageOverride engine(language);
        const testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>
            interface(language);
        // Narrower than the screen, so that the screen's edge alone would let the details out.
        std::unique_ptr<QWidget> overview(RootView::makeScreen(Route::overview, model));
        overview->setGeometry(0, 0, 700, 560);
        opensInside(*overview, QStringLiteral("the overview 700 wide"));
        for (const Route route : {Route::overview, Route::cleanup}) {
            model.setRoute(route);
            RootView root(model);
            root.resize(MainWindow::minimumSize);
            opensInside(root, QStringLiteral("the smallest window on ") + routeName(route));
        }
    }
}

// A few gaps fit the details whole in every language: no scroll bar for them, and every line of
// their wrapping texts shown, the height taken at the width the texts wrap at.
TEST_F(ShellViews, ThePartialDetailsFitTheirTextInEveryLanguage)
{
    testkit::StagedModel& model = makeModel();
    ScanReport report = partialReport(home(), 1);
    // The longest remedy the engine gives, read in each language as the details show it.
    report.modules.first().unreachable = {{home() + QStringLiteral("/Library/Mail"),
                                           UnreachableLocation::Reason::permissionDenied, FullDiskAccess::remedy()}};
    model.setReport(report);
    for (const char* code : {"en", "de", "es", "fr", "pt-PT"}) {
        SCOPED_TRACE(code);
        const QString language = QString::fromLatin1(code);
        const testkit::LanguageOverride engine(language);
        const testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>
            interface(language);
        std::unique_ptr<QWidget> cleanup(RootView::makeScreen(Route::cleanup, model));
        cleanup->resize(900, 700);
        cleanup->show();
        auto* chip = child<PartialScanChip>(cleanup.get(), QStringLiteral("PartialScanChip"));
        ASSERT_NE(chip, nullptr);
        chip->setShowingDetails(true);
        QWidget* popover = chip->popover();
        ASSERT_NE(popover, nullptr);
        QApplication::processEvents();
        auto* area = popover->findChild<QAbstractScrollArea*>();
        ASSERT_NE(area, nullptr);
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        EXPECT_LT(popover->height(), PartialScanChip::kPopoverMaxHeight);
        for (QWidget* text : popover->findChildren<QWidget*>()) {
            if (!text->hasHeightForWidth() || !text->isVisible() || text->findChildren<QWidget*>().size() > 0)
                continue;
            SCOPED_TRACE(text->objectName().toStdString());
            EXPECT_GE(text->height(), text->heightForWidth(text->width()));
            EXPECT_LE(text->mapTo(popover, QPoint(0, text->height())).y(), popover->height());
        }
        chip->setShowingDetails(false);
    }
}

// Qt's bridge to readers leaves popup windows out: the details are a tool window that a reader
// finds among the program's windows, named as the chip, holding the keyboard on their named list;
// they close as a popup does, and Escape gives the keyboard back to the chip.
TEST_F(ShellViews, ThePartialDetailsReachAReaderAndGiveTheKeyboardBack)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(partialReport(home(), 3));
    std::unique_ptr<QWidget> cleanup(RootView::makeScreen(Route::cleanup, model));
    cleanup->resize(900, 700);
    cleanup->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(cleanup.get()));
    auto* chip = child<PartialScanChip>(cleanup.get(), QStringLiteral("PartialScanChip"));
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton);
    QWidget* popover = chip->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->windowType(), Qt::Tool);

    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* details = QAccessible::queryAccessibleInterface(popover);
    ASSERT_NE(details, nullptr);
    EXPECT_GE(application->indexOfChild(details), 0);
    EXPECT_EQ(details->role(), QAccessible::Window);
    EXPECT_EQ(details->text(QAccessible::Name), chip->text());
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->isAncestorOf(QApplication::focusWidget()); }, 2000));
    QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    EXPECT_EQ(focused->text(QAccessible::Name), chip->text());
    EXPECT_TRUE(focused->state().focusable);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chip->showingDetails(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == chip; }, 2000));

    // A press elsewhere closes them; the press on the chip that closes them opens nothing.
    const struct {
        const char* where;
        bool onChip;
    } presses[] = {{"elsewhere", false}, {"on the chip", true}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.where);
        QTest::mouseClick(chip, Qt::LeftButton);
        ASSERT_TRUE(chip->showingDetails());
        QWidget* target = press.onChip ? static_cast<QWidget*>(chip) : cleanup.get();
        const QPoint at = press.onChip ? chip->rect().center() : QPoint(5, cleanup->height() - 5);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chip->showingDetails(); }, 2000));
        QTest::qWait(50);
        EXPECT_FALSE(chip->showingDetails());
    }
    // The page scrolling under them leaves them pointing at nothing: they close too.
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(chip->showingDetails());
    QWheelEvent wheel(QPointF(5, 5), cleanup->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(cleanup.get(), &wheel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chip->showingDetails(); }, 2000));
}

TEST_F(ShellViews, OneSheetCarriesTheWholeCleanFlow)
{
    scan.open(partialReport(home()));
    app = makeApp();
    ASSERT_TRUE(app->start());
    testkit::StagedModel& model = staged(app->model());
    SheetPresenter& sheets = app->mainWindow().sheets();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.report() && !model.isScanning(); }, 5000)); // the first scan
    model.selectAllSafe();
    model.requestClean();
    ASSERT_TRUE(sheets.isPresented());
    QDialog* dialog = sheets.sheet();
    auto* sheet = qobject_cast<CleanSheet*>(sheets.content());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->content()->objectName(), QStringLiteral("ConfirmSheet"));

    model.setCleanPhase(AppModel::CleanPhase::running(CleanProgress{0, 1, QString(), 0}));
    EXPECT_EQ(sheets.sheet(), dialog);
    EXPECT_EQ(sheet->content()->objectName(), QStringLiteral("CleaningSheet"));
    EXPECT_EQ(child<StyledLabel>(sheet, QStringLiteral("cleaningCurrent"))->text(), QStringLiteral("Finishing up"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    EXPECT_EQ(model.cleanPhase().kind, AppModel::CleanPhase::Kind::running);
    EXPECT_TRUE(sheets.isPresented());

    model.setCleanPhase(AppModel::CleanPhase::finished(Receipt()));
    EXPECT_EQ(sheets.sheet(), dialog);
    EXPECT_EQ(sheet->content()->objectName(), QStringLiteral("DoneSheet"));
    // The container between the dialog and the done sheet says what the done sheet says, not
    // what the confirmation it held first said.
    for (const QWidget* carrier : {static_cast<QWidget*>(sheet), static_cast<QWidget*>(dialog)}) {
        SCOPED_TRACE(carrier->objectName().toStdString());
        EXPECT_EQ(carrier->windowTitle(), sheet->content()->windowTitle());
        EXPECT_EQ(carrier->accessibleDescription(), sheet->content()->accessibleDescription());
    }
    EXPECT_FALSE(sheet->accessibleDescription().isEmpty());
    QTest::mouseClick(child<QAbstractButton>(sheet, QStringLiteral("doneButton")), Qt::LeftButton);
    EXPECT_EQ(model.cleanPhase().kind, AppModel::CleanPhase::Kind::none);
    EXPECT_FALSE(sheets.isPresented());

    // Escape on the confirm sheet cancels it; its own cancel does the same.
    model.requestClean();
    ASSERT_TRUE(sheets.isPresented());
    QTest::keyClick(sheets.sheet(), Qt::Key_Escape);
    EXPECT_EQ(model.cleanPhase().kind, AppModel::CleanPhase::Kind::none);
    EXPECT_FALSE(sheets.isPresented());
    model.requestClean();
    QTest::mouseClick(child<QAbstractButton>(sheets.content(), QStringLiteral("cancelButton")), Qt::LeftButton);
    EXPECT_FALSE(sheets.isPresented());
}

TEST_F(ShellViews, TheTrayPanelRowsFollowTheModel)
{
    testkit::StagedModel& model = makeModel();
    int opened = 0;
    int quits = 0;
    MenuBarPopover panel(model, {[&] { ++opened; }, [&] { ++quits; }});
    panel.show();
    EXPECT_EQ(child<StyledLabel>(&panel, QStringLiteral("stateText"))->text(), QStringLiteral("Ready to scan"));
    EXPECT_TRUE(child(&panel, QStringLiteral("scanAgainRow"))->isEnabled());

    model.setCleanPhase(AppModel::CleanPhase::confirming());
    EXPECT_FALSE(child(&panel, QStringLiteral("scanAgainRow"))->isEnabled());
    model.setCleanPhase(AppModel::CleanPhase::none());

    QTest::mouseClick(child<QAbstractButton>(&panel, QStringLiteral("scanAgainRow")), Qt::LeftButton);
    ASSERT_TRUE(scan.waitStarted(1));
    EXPECT_NE(child(&panel, QStringLiteral("scanningState")), nullptr);
    QTest::mouseClick(child<QAbstractButton>(&panel, QStringLiteral("cancelScanRow")), Qt::LeftButton);
    EXPECT_TRUE(scan.isCancelled(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isScanning(); }, 5000));
    EXPECT_EQ(child<StyledLabel>(&panel, QStringLiteral("stateText"))->text(), QStringLiteral("Scan cancelled"));

    model.setReport(partialReport(home()));
    EXPECT_NE(child(&panel, QStringLiteral("categoryRow.node")), nullptr);
    EXPECT_NE(child(&panel, QStringLiteral("popoverTime")), nullptr);
    QTest::mouseClick(child<QAbstractButton>(&panel, QStringLiteral("reviewButton")), Qt::LeftButton);
    EXPECT_EQ(model.route(), Route::cleanup);
    EXPECT_EQ(opened, 1);
    QTest::mouseClick(child<QAbstractButton>(&panel, QStringLiteral("openRow")), Qt::LeftButton);
    EXPECT_EQ(opened, 2);
    QTest::mouseClick(child<QAbstractButton>(&panel, QStringLiteral("quitRow")), Qt::LeftButton);
    EXPECT_EQ(quits, 1);

    // The tray's menu repeats the rows for desktops that only show menus.
    TrayItem tray(model, {[&] { ++opened; }, [&] { ++quits; }});
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Plenwick, 6.0 GB reclaimable"));
    ASSERT_NE(tray.menu()->findChild<QAction*>(QStringLiteral("trayScanAgainAction")), nullptr);
    tray.menu()->findChild<QAction*>(QStringLiteral("trayQuitAction"))->trigger();
    EXPECT_EQ(quits, 2);
    model.startScan();
    ASSERT_TRUE(scan.waitStarted(2));
    EXPECT_NE(tray.menu()->findChild<QAction*>(QStringLiteral("trayCancelScanAction")), nullptr);
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Plenwick, scanning"));
}

// The tray's panel is a window a reader finds, named as the item, not a popup (which Qt's bridge
// to readers leaves out); the keyboard goes in on its first control, Tab and the arrow keys walk
// its controls top to bottom and keep their place as the model changes them, Return presses one,
// and Escape closes the panel.
TEST_F(ShellViews, TheTrayPanelIsAWindowAReaderEntersAndWalksByKeyboard)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(partialReport(home()));
    int opened = 0;
    TrayItem tray(model, {[&] { ++opened; }, {}});
    tray.togglePopover(QRect(600, 0, 20, 20));
    MenuBarPopover* panel = tray.popover();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->windowType(), Qt::Popup);
    EXPECT_EQ(panel->windowType(), Qt::Tool);
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(window, nullptr);
    EXPECT_GE(application->indexOfChild(window), 0);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Plenwick, 6.0 GB reclaimable"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));

    const auto focusedName = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("reviewButton"); }, 2000));
    const struct {
        Qt::Key key;
        const char* lands;
    } walk[] = {
        {Qt::Key_Down, "openRow"},     {Qt::Key_Down, "scanAgainRow"}, {Qt::Key_Down, "quitRow"},
        {Qt::Key_Down, "quitRow"},     {Qt::Key_Up, "scanAgainRow"},   {Qt::Key_Home, "reviewButton"},
        {Qt::Key_End, "quitRow"},      {Qt::Key_Up, "scanAgainRow"},   {Qt::Key_Up, "openRow"},
        {Qt::Key_Up, "reviewButton"},  {Qt::Key_Up, "reviewButton"},   {Qt::Key_Tab, "openRow"},
        {Qt::Key_Tab, "scanAgainRow"},
    };
    for (const auto& step : walk) {
        SCOPED_TRACE(step.lands);
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(focusedName(), QString::fromLatin1(step.lands));
    }
    // A scan turns "Scan again" into "Cancel scan": the keyboard stays in its place, going
    // straight there from the row it was on (a reader is told of nothing in between: the panel
    // itself took it while its rows were made anew).
    QStringList took;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, panel, [&took](QWidget*, QWidget* now) {
            if (now)
                took.append(now->objectName());
        });
    model.startScan();
    ASSERT_TRUE(scan.waitStarted(1));
    EXPECT_EQ(focusedName(), QStringLiteral("cancelScanRow"));
    EXPECT_TRUE(!took.isEmpty() && took.count(QStringLiteral("cancelScanRow")) == took.size())
        << took.join(u' ').toStdString();
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Plenwick, scanning"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(scan.isCancelled(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isScanning(); }, 5000));
    EXPECT_EQ(focusedName(), QStringLiteral("scanAgainRow"));
    took.removeAll(QStringLiteral("cancelScanRow"));
    EXPECT_TRUE(!took.isEmpty() && took.count(QStringLiteral("scanAgainRow")) == took.size())
        << took.join(u' ').toStdString();
    QObject::disconnect(watch);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(opened, 1);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.popover(); }, 2000));
}

// A scan that starts or ends changes the panel's rows at once, and its summary and time as it
// ends: a reader is told each move of the keyboard once, from "Scan again" to "Cancel scan" and
// back, however many changes the model tells of meanwhile.
TEST_F(ShellViews, TheTrayPanelTellsEachMoveOfTheKeyboardOnce)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(partialReport(home()));
    TrayItem tray(model, {[] {}, {}});
    tray.togglePopover(QRect(600, 0, 20, 20));
    MenuBarPopover* panel = tray.popover();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    auto* again = child<QAbstractButton>(panel, QStringLiteral("scanAgainRow"));
    ASSERT_NE(again, nullptr);
    again->setFocus(Qt::TabFocusReason);
    testkit::FocusTold told;
    QTest::keyClick(again, Qt::Key_Return);
    ASSERT_TRUE(scan.waitStarted(1));
    EXPECT_EQ(told.names(), QStringList{QStringLiteral("cancelScanRow")});
    scan.open(partialReport(home()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isScanning(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(told.names(), (QStringList{QStringLiteral("cancelScanRow"), QStringLiteral("scanAgainRow")}));
    EXPECT_EQ(told.dropped(), 0);
}

// The panel closes as the keyboard leaves it. Only when it leaves the program can the next click
// on the icon be the one that took it away (that click opens nothing); when it goes to another
// of the program's windows, as Open Plenwick brings the main window forward, the next click on
// the icon opens the panel again, however soon it comes.
TEST_F(ShellViews, TheTrayPanelOpensAgainAtOnceAfterTheKeyboardWentToTheMainWindow)
{
    testkit::StagedModel& model = makeModel();
    model.setReport(partialReport(home()));
    TrayItem tray(model, {{}, {}});
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();
    const QRect icon(600, 0, 20, 20);

    tray.togglePopover(icon);
    ASSERT_NE(tray.popover(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(tray.popover()));
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.popover(); }, 2000));
    tray.togglePopover(icon);
    ASSERT_NE(tray.popover(), nullptr) << "the click on the icon after the main window took the keyboard";

    ASSERT_TRUE(QTest::qWaitForWindowActive(tray.popover()));
    QApplication::setActiveWindow(nullptr); // another program takes the keyboard
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.popover(); }, 2000));
    tray.togglePopover(icon);
    EXPECT_EQ(tray.popover(), nullptr) << "the click that took the keyboard away opens nothing";
    tray.togglePopover(icon);
    EXPECT_NE(tray.popover(), nullptr);
}

// The desktop's preference as a portal would give it (1 dark, 2 light), changed by hand.
class HandSetScheme : public ColorSchemeSource {
public:
    QVariant read() override { return value; }
    void change(quint32 scheme)
    {
        value = QVariant(scheme);
        Q_EMIT changed(value);
    }
    QVariant value{quint32(2)};
};

// The colours of the fully drawn pixels of the icon at twice the density.
QSet<QRgb> inkOf(const QIcon& icon)
{
    QSet<QRgb> colours;
    const QImage image = icon.pixmap(QSize(17, 12), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return colours;
}

TEST_F(ShellViews, TheTrayGlyphStandsOnThePanelAsTheDesktopsAppearanceChanges)
{
    testkit::StagedModel& model = makeModel();
    auto source = std::make_unique<HandSetScheme>();
    HandSetScheme& scheme = *source;
    SystemAppearance system(std::move(source));
    ViewEnvironment::setSystemAppearance(&system);
    TrayItem tray(model, {});
    EXPECT_EQ(tray.iconAppearance(), Appearance::light);
    EXPECT_EQ(inkOf(tray.icon()->icon()), QSet<QRgb>{0x0B0D10}); // dark glyph on a light panel

    scheme.change(1);
    EXPECT_EQ(tray.iconAppearance(), Appearance::dark);
    EXPECT_EQ(inkOf(tray.icon()->icon()), QSet<QRgb>{0xF2F5F8}); // light glyph on a dark panel

    // The program's own choice for its windows does not reach the desktop's panel.
    ViewEnvironment::setApplicationAppearance(Appearance::light);
    EXPECT_EQ(tray.iconAppearance(), Appearance::dark);
    ViewEnvironment::setApplicationAppearance(std::nullopt);
    scheme.change(2);
    EXPECT_EQ(tray.iconAppearance(), Appearance::light);
    ViewEnvironment::setSystemAppearance(nullptr);
}

} // namespace
} // namespace plenwick
