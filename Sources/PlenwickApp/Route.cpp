#include "Route.h"

#include "Support/CoreStrings.h"

namespace plenwick {

QList<Route> allRoutes()
{
    return {Route::overview, Route::projects, Route::cleanup, Route::history, Route::duplicates, Route::settings};
}

QString routeName(Route route)
{
    switch (route) {
    case Route::overview: return QStringLiteral("overview");
    case Route::projects: return QStringLiteral("projects");
    case Route::cleanup: return QStringLiteral("cleanup");
    case Route::history: return QStringLiteral("history");
    case Route::duplicates: return QStringLiteral("duplicates");
    case Route::settings: return QStringLiteral("settings");
    }
    return {};
}

QString routeTitle(Route route)
{
    switch (route) {
    case Route::overview: return CoreStrings::localized(QStringLiteral("Overview"));
    case Route::projects: return CoreStrings::localized(QStringLiteral("Projects"));
    case Route::cleanup: return CoreStrings::localized(QStringLiteral("Clean up"));
    case Route::history: return CoreStrings::localized(QStringLiteral("History"));
    case Route::duplicates: return CoreStrings::localized(QStringLiteral("Duplicates"));
    case Route::settings: return CoreStrings::localized(QStringLiteral("Settings"));
    }
    return {};
}

} // namespace plenwick
