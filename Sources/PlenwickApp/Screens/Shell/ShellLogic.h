#pragma once
// What the main window's shell decides without drawing: the toolbar's one item, the window's
// title, where typing in the search field leads, the sidebar's figures beside its rows and its
// capacity footer, and the search shortcut's hint. Pure functions of their arguments (and the
// current interface language for texts); GUI thread, though nothing here touches a widget.

#include "DesignSystem/Palette.h"
#include "DesignSystem/Ribbon.h"
#include "Model/ScanReport.h"
#include "Route.h"

#include <QString>
#include <optional>
#include <utility>

namespace plenwick {
class AppState;
}

namespace plenwick::ShellLogic {

// The toolbar's one item.
struct ToolbarItem {
    enum class Kind { none, rescan, cancelScan };
    Kind kind = Kind::none;
    QString text; // localised
    bool enabled = false;
    bool operator==(const ToolbarItem&) const = default;
};

// "Cancel scan" while scanning (on every route), "Rescan" on the overview, projects and clean-up
// screens (enabled while the model can scan), else nothing.
ToolbarItem toolbarItem(const AppState& model);
// "<route title> — Plenwick", the title localised now.
QString windowTitle(Route route);

// The route after the search text became `query` on `route`: clean-up for a non-empty query
// outside the projects and clean-up screens, else `route` unchanged.
Route routeAfterTyping(const QString& query, Route route);

struct SidebarFooter {
    QString volumeName;
    QList<Ribbon::Segment> segments; // "used", "safe", "review"
    quint64 totalBytes = 0;
    QString freeText;
    DynamicColor freeColour;
    bool operator==(const SidebarFooter&) const = default;
};
// The sidebar's capacity footer of a report; none without a report or without disk figures.
std::optional<SidebarFooter> sidebarFooter(const std::optional<ScanReport>& report);
// A navigation row's trailing text and colour; none before the first report and for rows without
// one.
std::optional<std::pair<QString, DynamicColor>> rowTrailing(Route route, const std::optional<ScanReport>& report);
// The hint beside the empty search field: the search shortcut as the desktop writes it.
QString searchHint();

} // namespace plenwick::ShellLogic
