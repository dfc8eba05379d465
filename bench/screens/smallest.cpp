// Every screen in the smallest window the program allows, in each of its five languages, with
// numbers and dates as that language's users have them: the whole window as a user sees it (the
// sidebar beside the top of the screen), and the screen's whole content at the width the window
// gives it (beside the sidebar, less the page's scroll bar where the page scrolls). Run
// `plenwick-screens OUTDIR smallest` (or "smallest-<what>-<language>",
// "smallest-window-<what>-<language>").

#include "screens/DuplicateSamples.h"
#include "screens/ScreenStates.h"

#include "MainWindow.h"
#include "Screens/Cleanup/CleanupChecklist.h"
#include "Screens/Duplicates/DuplicatesView.h"
#include "Screens/Shell/RootView.h"
#include "Demo/DemoReport.h"
#include "Support/Findings.h"
#include "Support/ShownScreenWidth.h"
#include "Tools/ProcessError.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>

namespace plenwick {
namespace {

const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"),
                             QStringLiteral("pt-PT")};

// The root view as a user makes it: opened at the window's default size, then made as small as
// the window goes.
QWidget* shrunkWindow(ScreenStage& stage)
{
    auto* root = new RootView(stage.model());
    root->resize(MainWindow::defaultSize);
    root->show();
    QCoreApplication::processEvents();
    root->resize(MainWindow::minimumSize);
    QCoreApplication::processEvents();
    return root;
}

const ScreenStates::Registrar smallest(QStringLiteral("smallest"), [] {
    QList<ScreenState> states;
    for (const QString& language : kLanguages) {
        for (const Route route : allRoutes()) {
            const QString what = routeName(route);
            ScreenState window{QStringLiteral("window-%1-%2").arg(what, language), MainWindow::minimumSize.width(),
                               MainWindow::minimumSize.height(),
                               [route](ScreenStage& s) {
                                   s.publishSampleReport();
                                   s.model().setRoute(route);
                               },
                               [](ScreenStage& s) { return shrunkWindow(s); }};
            window.language = language;
            window.snapshotting = false;
            states.append(window);
            ScreenState screen{QStringLiteral("%1-%2").arg(what, language), 0, std::nullopt,
                               [route](ScreenStage& s) {
                                   s.publishSampleReport();
                                   s.model().setRoute(route);
                               },
                               [route](ScreenStage& s) { return RootView::makeScreen(route, s.model()); }};
            screen.language = language;
            screen.widthIn = [](ScreenStage& s) {
                return testkit::shownScreenWidth(s.model(), MainWindow::minimumSize);
            };
            states.append(screen);
        }
    }
    return states;
});

// The sample as a machine without two of its tools scans it: the uv cache with uv missing, the
// npm cache with npm found only where another account can change it.
void publishHeldBack(ScreenStage& stage)
{
    ScanReport report = DemoReport::report();
    for (ModuleResult& module : report.modules) {
        for (CleanupItem& item : module.items) {
            const QString tool = item.id == QLatin1String("uv-cache") ? QStringLiteral("uv")
                : item.id == QLatin1String("npm-cache")               ? QStringLiteral("npm")
                                                                      : QString();
            if (tool.isEmpty())
                continue;
            item.removal = RemovalStrategy::runCommand(tool, {QStringLiteral("cache"), QStringLiteral("clean")});
            item.toolUnavailable = tool == QLatin1String("uv")
                ? ProcessError::notFound(tool).description()
                : ProcessError::untrusted(tool, QStringLiteral("/opt/shared/bin")).description();
        }
    }
    stage.model().setReport(report);
    stage.model().setPhase(AppModel::Phase::done());
    stage.model().selectAllSafe();
}

// A scan that found every source there is.
void publishEverySource(ScreenStage& stage)
{
    ScanReport report = DemoReport::report();
    for (const ModuleID id : allCases<ModuleID>()) {
        const bool found = std::any_of(report.modules.cbegin(), report.modules.cend(),
                                       [id](const ModuleResult& module) { return module.moduleID == id; });
        if (!found)
            report.modules.append(
                ModuleResult(id, {testkit::finding(rawValue(id), id, Classification::safe, 512'300'000)}, {}, true));
    }
    stage.model().setReport(report);
    stage.model().setPhase(AppModel::Phase::done());
    stage.model().setRoute(Route::settings);
}

// The duplicates screen having compared copies whose paths outrun their lines.
void compareLongPaths(ScreenStage& stage)
{
    DuplicateSamples::install(stage, DuplicateSamples::longPaths());
    stage.model().setRoute(Route::duplicates);
}

// `root`'s duplicates screen once its comparison has come back.
QWidget* compared(QWidget* root)
{
    auto* view = root->findChild<DuplicatesView*>();
    if (!view)
        return root;
    view->scan(DuplicateSamples::longPaths().root);
    QElapsedTimer timer;
    timer.start();
    while ((view->state().busy || !view->state().report) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return root;
}

// A click of the pointer on the clean-up screen's row of the second finding in the list, in view
// at the page's top, as a user chooses a finding to read about.
QWidget* clickedFinding(QWidget* root)
{
    auto* list = root->findChild<CleanupChecklist*>(QStringLiteral("checklist"));
    if (!list || list->rowIDs().size() < 2)
        return root;
    const QRect row = list->rowRect(list->rowIDs().at(1));
    const QPointF at(row.left() + 80, row.center().y());
    const QPointF global = list->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list, &release);
    QCoreApplication::processEvents();
    return root;
}

// The clean-up screen after the user tried to tick the uv cache, held back, by hand and then
// chose its row: its box stays empty and nothing is counted, and the inspector says why.
QWidget* heldBackTicked(QWidget* screen, ScreenStage& stage)
{
    auto* list = screen->findChild<CleanupChecklist*>(QStringLiteral("checklist"));
    if (!list || !stage.model().report())
        return screen;
    for (const CleanupItem& item : stage.model().report()->allItems()) {
        if (item.id != QLatin1String("uv-cache"))
            continue;
        // What a press of its box and a click on its row ask of the screen.
        Q_EMIT list->toggleRequested(item);
        Q_EMIT list->inspectRequested(item);
    }
    return screen;
}

// The smallest window's harder cases, in each language: what the overview says of findings held
// back (the window, and its whole content at the width the window gives it), the clean-up screen
// after a held-back finding was ticked by hand (the same two), the sidebar with every source, the
// duplicates of copies whose paths outrun their lines (the window, and the whole screen), and the
// clean-up screen after a click on a finding, its inspector below the list. Run
// `plenwick-screens OUTDIR smallestCases`.
const ScreenStates::Registrar smallestCases(QStringLiteral("smallestCases"), [] {
    QList<ScreenState> states;
    for (const QString& language : kLanguages) {
        ScreenState window{QStringLiteral("heldBack-window-%1").arg(language), MainWindow::minimumSize.width(),
                           MainWindow::minimumSize.height(), publishHeldBack,
                           [](ScreenStage& s) { return shrunkWindow(s); }};
        window.language = language;
        window.snapshotting = false;
        states.append(window);
        ScreenState screen{QStringLiteral("heldBack-overview-%1").arg(language), 0, std::nullopt, publishHeldBack,
                           [](ScreenStage& s) { return RootView::makeScreen(Route::overview, s.model()); }};
        screen.language = language;
        screen.widthIn = [](ScreenStage& s) { return testkit::shownScreenWidth(s.model(), MainWindow::minimumSize); };
        states.append(screen);
        ScreenState tickedWindow{QStringLiteral("heldBackTicked-window-%1").arg(language),
                                 MainWindow::minimumSize.width(), MainWindow::minimumSize.height(),
                                 [](ScreenStage& s) {
                                     publishHeldBack(s);
                                     s.model().setRoute(Route::cleanup);
                                 },
                                 [](ScreenStage& s) {
                                     QWidget* root = shrunkWindow(s);
                                     heldBackTicked(root, s);
                                     QCoreApplication::processEvents();
                                     return root;
                                 }};
        tickedWindow.language = language;
        tickedWindow.snapshotting = false;
        states.append(tickedWindow);
        ScreenState ticked{QStringLiteral("heldBackTicked-cleanup-%1").arg(language), 0, std::nullopt, publishHeldBack,
                           [](ScreenStage& s) {
                               return heldBackTicked(RootView::makeScreen(Route::cleanup, s.model()), s);
                           }};
        ticked.language = language;
        ticked.widthIn = [](ScreenStage& s) { return testkit::shownScreenWidth(s.model(), MainWindow::minimumSize); };
        states.append(ticked);
        ScreenState sources{QStringLiteral("everySource-window-%1").arg(language), MainWindow::minimumSize.width(),
                            MainWindow::minimumSize.height(), publishEverySource,
                            [](ScreenStage& s) { return shrunkWindow(s); }};
        sources.language = language;
        sources.snapshotting = false;
        states.append(sources);
        ScreenState copies{QStringLiteral("longPaths-window-%1").arg(language), MainWindow::minimumSize.width(),
                           MainWindow::minimumSize.height(), compareLongPaths,
                           [](ScreenStage& s) { return compared(shrunkWindow(s)); }};
        copies.language = language;
        copies.snapshotting = false;
        states.append(copies);
        ScreenState copiesScreen{QStringLiteral("longPaths-duplicates-%1").arg(language), 0, std::nullopt,
                                 compareLongPaths, [](ScreenStage& s) {
                                     QWidget* view = RootView::makeScreen(Route::duplicates, s.model());
                                     auto* duplicates = qobject_cast<DuplicatesView*>(view);
                                     if (duplicates)
                                         duplicates->scan(DuplicateSamples::longPaths().root);
                                     QElapsedTimer timer;
                                     timer.start();
                                     while (duplicates && !duplicates->state().report && timer.elapsed() < 5000)
                                         QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                                     return view;
                                 }};
        copiesScreen.language = language;
        copiesScreen.widthIn = [](ScreenStage& s) {
            return testkit::shownScreenWidth(s.model(), MainWindow::minimumSize);
        };
        states.append(copiesScreen);
        ScreenState inspector{QStringLiteral("inspectorAfterClick-window-%1").arg(language),
                              MainWindow::minimumSize.width(), MainWindow::minimumSize.height(),
                              [](ScreenStage& s) {
                                  s.publishSampleReport();
                                  s.model().setRoute(Route::cleanup);
                              },
                              [](ScreenStage& s) { return clickedFinding(shrunkWindow(s)); }};
        inspector.language = language;
        inspector.snapshotting = false;
        states.append(inspector);
    }
    return states;
});

} // namespace
} // namespace plenwick
