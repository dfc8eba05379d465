#pragma once
// What the tray item's views decide without drawing: the label's text and what a reader hears
// it called, the panel's summary of a report, and where the panel opens under the icon. Pure
// functions of their arguments (and the current languages for texts); GUI thread, though nothing
// here touches a widget.

#include "DesignSystem/Ribbon.h"
#include "Model/ScanReport.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace plenwick {
class AppState;
}

namespace plenwick::MenuBarLogic {

// The label shows the amount from this many reclaimable bytes on.
constexpr quint64 kShownFrom = 1'000'000'000ULL;
// How many categories the panel lists.
constexpr int kListedCategories = 5;

// "···" while scanning, the short reclaimable amount from 1,000,000,000 bytes on, else "".
QString labelText(const AppState& model);
// "Plenwick, scanning", "Plenwick, 12.3 GB reclaimable" or "Plenwick".
QString accessibilityLabel(const AppState& model);

struct Category {
    ModuleID id = ModuleID::xcode;
    QString name;
    QString bytes;
    bool operator==(const Category&) const = default;
};
struct Summary {
    bool nothingWorthCleaning = false;
    QString headline; // the short reclaimable amount
    QList<Ribbon::Segment> segments;
    QList<Category> categories; // the first five
    // "217.1 KB is held back: Plenwick will not run the command that removes it here.", when
    // safe or review findings stay because their command will not run here; empty otherwise.
    QString heldBack;
    bool operator==(const Summary&) const = default;
};
// What the panel says of a report when nothing is running.
Summary summary(const ScanReport& report);

// The top-left corner of a `size` popup under `anchor` (the icon's rectangle, or a point at the
// cursor), moved inside `screen`: above the anchor where it would run past the screen's foot.
QPoint popoverOrigin(const QRect& anchor, const QSize& size, const QRect& screen);

} // namespace plenwick::MenuBarLogic
