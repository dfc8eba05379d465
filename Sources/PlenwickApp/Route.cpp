/*
 * Maps each main-window route to its fixed identifier and to a title looked up through the
 * engine's texts. Each switch covers every enumerator.
 */
#include "Route.h"

#include "InterfaceText.h"

namespace plenwick {

QList<Route> allRoutes()
{
    // The order here is the sidebar's order, and allRoutes is the only place that sets it.
    return {Route::overview, Route::projects, Route::cleanup, Route::history, Route::duplicates, Route::settings};
}

QString routeName(Route route)
{
    switch (route) {
    case Route::overview:
        return QStringLiteral("overview");
    case Route::projects:
        return QStringLiteral("projects");
    case Route::cleanup:
        return QStringLiteral("cleanup");
    case Route::history:
        return QStringLiteral("history");
    case Route::duplicates:
        return QStringLiteral("duplicates");
    case Route::settings:
        return QStringLiteral("settings");
    }
    // Reached only for a value outside the enumerators, such as a cast integer; the name is then
    // empty.
    return {};
}

QString routeTitle(Route route)
{
    // The English words are the engine's lookup keys. A title is translated each time it is asked
    // for, so it follows the languages in force at the call.
    switch (route) {
    case Route::overview:
        return engineText(QStringLiteral("Overview"));
    case Route::projects:
        return engineText(QStringLiteral("Projects"));
    case Route::cleanup:
        return engineText(QStringLiteral("Clean up"));
    case Route::history:
        return engineText(QStringLiteral("History"));
    case Route::duplicates:
        return engineText(QStringLiteral("Duplicates"));
    case Route::settings:
        return engineText(QStringLiteral("Settings"));
    }
    return {};
}

} // namespace plenwick
