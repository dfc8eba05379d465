#pragma once
// How wide a screen stands in the window as its user has it: the window, `size`, made over the
// model on its route, and the width of the screen's page there, that is the detail beside the
// sidebar less the page's scroll bar where the page scrolls. A still picture of the screen drawn
// at this width lays its content out as the window does. Header-only, for the tests and the
// screens' pictures; GUI thread.

#include "AppModel.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/Shell/RootView.h"

#include <QCoreApplication>
#include <QSize>

namespace plenwick::testkit {

inline int shownScreenWidth(AppModel& model, const QSize& size)
{
    RootView root(model);
    root.resize(size);
    root.show();
    // Laid out, the page's scroll range found, and laid out again beside its scroll bar.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    QWidget* screen = root.screen();
    const auto* column = screen ? screen->findChild<QWidget*>(QStringLiteral("screenColumn")) : nullptr;
    return column ? column->width() : 0;
}

} // namespace plenwick::testkit
