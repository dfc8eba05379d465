// Every screen in the smallest window the program allows, in each of its five languages: the
// whole window as a user sees it (the sidebar beside the top of the screen), and the screen's
// whole content at the width the window leaves it. Run `plenwick-screens OUTDIR smallest` (or
// "smallest-<what>-<language>", "smallest-window-<what>-<language>").

#include "screens/ScreenStates.h"

#include "MainWindow.h"
#include "Screens/Shell/RootView.h"
#include "Screens/Shell/Sidebar.h"

#include <QCoreApplication>

namespace plenwick {
namespace {

const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"),
                             QStringLiteral("pt-PT")};

// The detail's width in the smallest window: the window less the sidebar's start (which grows
// with the language's words) and the one-pixel line between them.
int smallestDetailWidth()
{
    return MainWindow::minimumSize.width() - Sidebar::startWidth() - 1;
}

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
                               [](ScreenStage& s) { s.publishSampleReport(); },
                               [route](ScreenStage& s) { return RootView::makeScreen(route, s.model()); }};
            screen.language = language;
            screen.widthNow = smallestDetailWidth;
            states.append(screen);
        }
    }
    return states;
});

} // namespace
} // namespace plenwick
