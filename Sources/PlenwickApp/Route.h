#pragma once
// The main window's destinations, in sidebar order. A screen's objectName is its route's name.

#include <QList>
#include <QString>

namespace plenwick {

enum class Route { overview, projects, cleanup, history, duplicates, settings };

// Every route, in order.
QList<Route> allRoutes();
// "overview", "projects", "cleanup", "history", "duplicates", "settings".
QString routeName(Route route);
// The navigation title, localised now through the engine's lookup ("Clean up").
QString routeTitle(Route route);

} // namespace plenwick
