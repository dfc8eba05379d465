/*
 * Works out what the window's shell shows, without touching a widget: the toolbar's item from the
 * scanning state and route, the window title, the route after a search edit, and the sidebar's
 * capacity footer and row figures from a scan report. Each function reads only its arguments (and
 * the interface language for texts) and returns a new value.
 */
#include "Screens/Shell/ShellLogic.h"

#include "AppState.h"
#include "InterfaceText.h"
#include "Support/ByteFormat.h"

#include <QKeySequence>
#include <algorithm>

namespace plenwick::ShellLogic {

ToolbarItem toolbarItem(const AppState& model)
{
    // Checked before the route, so the enabled cancel item wins on every route while a scan runs.
    if (model.isScanning())
        return {ToolbarItem::Kind::cancelScan, plenwick::text(QStringLiteral("Cancel scan")), true};
    const Route route = model.route();
    if (route == Route::overview || route == Route::projects || route == Route::cleanup)
        return {ToolbarItem::Kind::rescan, plenwick::text(QStringLiteral("Rescan")), model.canScan()};
    // Other routes get the default item: kind none, empty text, disabled.
    return {};
}

QString windowTitle(Route route)
{
    return routeTitle(route) + QStringLiteral(" — Plenwick");
}

Route routeAfterTyping(const QString& query, Route route)
{
    // An empty query keeps the route, so clearing the field never navigates away.
    if (query.isEmpty() || route == Route::projects || route == Route::cleanup)
        return route;
    return Route::cleanup;
}

std::optional<SidebarFooter> sidebarFooter(const std::optional<ScanReport>& report)
{
    if (!report || !report->disk)
        return std::nullopt;
    const DiskInfo& disk = *report->disk;
    const quint64 used = disk.usedBytes();
    const quint64 reclaimable = report->reclaimableBytes();
    // Clamped so a reclaimable figure above used cannot wrap the unsigned subtraction: used 100,
    // reclaimable 120 gives 0.
    const quint64 everythingElse = used - std::min(reclaimable, used);
    // A total of 0 divides by 1 instead of by zero.
    const double freeShare = double(disk.freeBytes) / double(std::max<quint64>(disk.totalBytes, 1));
    SidebarFooter f;
    f.volumeName = disk.displayName();
    f.totalBytes = disk.totalBytes;
    f.segments = {{QStringLiteral("used"), everythingElse, Palette::strong, false},
                  {QStringLiteral("safe"), report->reclaimableBytes(Classification::safe), Palette::accent, false},
                  {QStringLiteral("review"), report->reclaimableBytes(Classification::review), Palette::warn, false}};
    f.freeText =
        plenwick::text("%@ free of %@", {ByteFormat::short_(disk.freeBytes), ByteFormat::short_(disk.totalBytes)});
    // Under 15% free, for example 10 of 100 GB (0.10), the free text takes the review colour.
    f.freeColour = freeShare < 0.15 ? Palette::classificationText(Classification::review) : Palette::tertiary;
    return f;
}

std::optional<std::pair<QString, DynamicColor>> rowTrailing(Route route, const std::optional<ScanReport>& report)
{
    if (!report)
        return std::nullopt;
    if (route == Route::cleanup)
        return std::make_pair(ByteFormat::short_(report->reclaimableBytes(Classification::safe)),
                              Palette::classificationText(Classification::safe));
    if (route == Route::projects)
        return std::make_pair(QString::number(report->projects.size()), Palette::tertiary);
    return std::nullopt;
}

QString searchHint()
{
    // NativeText writes the shortcut as the desktop does: ⌘K on macOS, Ctrl+K elsewhere.
    return QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText);
}

} // namespace plenwick::ShellLogic
