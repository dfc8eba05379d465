/*
 * Turns the app state and a scan report into what the tray item shows: the label text and its
 * spoken name, the panel's summary, and where the panel opens on screen. Each function reads only
 * its arguments, plus the current languages through the text lookups, so they can be called in any
 * order.
 */
#include "Screens/MenuBar/MenuBarLogic.h"

#include "AppState.h"
#include "DesignSystem/FindingStanding.h"
#include "DesignSystem/Palette.h"
#include "InterfaceText.h"
#include "Support/ByteFormat.h"

#include <algorithm>

namespace plenwick::MenuBarLogic {

QString labelText(const AppState& model)
{
    // Scanning wins over any report still held, so the dots show even while an older result
    // exists.
    if (model.isScanning())
        return QStringLiteral("\u00B7\u00B7\u00B7");
    // Below kShownFrom the label stays empty: 999,999,999 bytes shows nothing, 1,000,000,000 shows
    // the short amount.
    if (model.report() && model.report()->reclaimableBytes() >= kShownFrom)
        return ByteFormat::short_(model.report()->reclaimableBytes());
    return {};
}

QString accessibilityLabel(const AppState& model)
{
    if (model.isScanning())
        return engineText(QStringLiteral("Plenwick, scanning"));
    if (model.report() && model.report()->reclaimableBytes() >= kShownFrom)
        return engineText(QStringLiteral("Plenwick, %@ reclaimable"),
                          {ByteFormat::short_(model.report()->reclaimableBytes())});
    return engineText(QStringLiteral("Plenwick"));
}

Summary summary(const ScanReport& report)
{
    Summary s;
    // The held-back note is filled before the zero check, so a report with nothing reclaimable can
    // still carry it.
    s.heldBack = FindingStanding::heldBackNote(report.heldBackBytes(), report.heldBackTools());
    const quint64 reclaimable = report.reclaimableBytes();
    if (reclaimable == 0) {
        s.nothingWorthCleaning = true;
        return s;
    }
    s.headline = ByteFormat::short_(reclaimable);
    // Modules keep the report's order, and zero-byte modules are skipped for both lists. With
    // seven non-empty modules, segments gets seven entries and categories gets the first five.
    for (const ModuleResult& module : report.installedModules()) {
        const quint64 bytes = module.reclaimableBytes();
        if (bytes == 0)
            continue;
        s.segments.append({rawValue(module.moduleID), bytes, Palette::category(module.moduleID), false});
        if (s.categories.size() < kListedCategories)
            s.categories.append({module.moduleID, displayName(module.moduleID), ByteFormat::short_(bytes)});
    }
    return s;
}

QPoint popoverOrigin(const QRect& anchor, const QSize& size, const QRect& screen)
{
    // Centred under the anchor, one pixel below its last row. An anchor at x 100..119 has centre
    // 109, so a 300-wide panel starts at 109 − 150 = −41 before clamping.
    QPoint origin(anchor.center().x() - size.width() / 2, anchor.bottom() + 1);
    // A tray at the foot of the screen: open upwards.
    if (origin.y() + size.height() > screen.bottom() + 1)
        origin.setY(anchor.top() - size.height());
    // The upper bound never falls below the lower one, so a panel wider than the screen pins to
    // its left edge instead of handing std::clamp an inverted range.
    origin.setX(std::clamp(origin.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    origin.setY(std::clamp(origin.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return origin;
}

} // namespace plenwick::MenuBarLogic
