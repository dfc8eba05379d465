#pragma once
// What a main screen is until its own issue replaces it: the screen's scaffold, with the route's
// two flags, around a placeholder that names the screen. Each route's view (OverviewView, …)
// derives from it in its own file, so replacing one touches nothing else. GUI thread only.
//
// Children by objectName: the route's name (the screen), "ScreenScaffold", "placeholder".

#include "Route.h"

#include <QWidget>

namespace plenwick {

class AppModel;
class ScreenScaffold;

class StandInScreen : public QWidget {
    Q_OBJECT
public:
    // The scaffold's flags of each route: whether it needs a report, whether it shows the chip.
    static bool requiresReport(Route route);
    static bool showsPartialChip(Route route);

    StandInScreen(AppModel& model, Route route, QWidget* parent = nullptr);

    ScreenScaffold* scaffold() const { return m_scaffold; }

private:
    ScreenScaffold* m_scaffold;
};

} // namespace plenwick
