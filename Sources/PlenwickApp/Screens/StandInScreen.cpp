#include "Screens/StandInScreen.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "Screens/ScreenScaffold.h"

#include <QVBoxLayout>

namespace plenwick {

bool StandInScreen::requiresReport(Route route)
{
    // Only these three routes need a report; every other route gets a scaffold with no report
    // requirement.
    return route == Route::overview || route == Route::projects || route == Route::cleanup;
}

bool StandInScreen::showsPartialChip(Route route)
{
    // Every route but overview shows the chip.
    return route != Route::overview;
}

StandInScreen::StandInScreen(AppModel& model, Route route, QWidget* parent) : QWidget(parent)
{
    setObjectName(routeName(route));
    auto* placeholder = new ContentUnavailableView(QStringLiteral("square.grid.2x2"), routeTitle(route));
    placeholder->setObjectName(QStringLiteral("placeholder"));
    placeholder->setMinimumHeight(240);
    m_scaffold = new ScreenScaffold(model, requiresReport(route), showsPartialChip(route), placeholder, this);
    auto* layout = new QVBoxLayout(this);
    // No margins, so the scaffold fills the whole screen.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

} // namespace plenwick
