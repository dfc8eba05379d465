#pragma once
// What the frame around the screens decides without drawing: the partial-scan chip's wording
// and details, the scanning panel's looks, modules and count, its dial's angle, share and spoken
// name, the panel's height and whether a screen carries the chip. Pure functions of their
// arguments (and the current interface language for texts); GUI thread, though nothing here
// touches a widget.

#include "AppState.h"
#include "Model/ModuleID.h"
#include "Model/ScanReport.h"

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace plenwick::FrameLogic {

// --- The partial-scan chip --------------------------------------------------------------------
struct PartialScanRow {
    enum class Kind { storage, location };
    Kind kind = Kind::storage;
    QString id;              // the storage kind's raw value, or the location's index
    QString text;            // storage: "<name>: <reason>"; location: the reason's label
    bool deliberate = false; // location: left out on purpose
    QString path;            // location: the path, "~" for the home folder
    QString remedy;          // location
    bool operator==(const PartialScanRow&) const = default;
};

// Blocked storage categories in report order, then unreachable locations in report order.
QList<PartialScanRow> partialScanRows(const ScanReport& report, const QString& home);
// "Partial scan — some locations were left out on purpose" when every gap is a location left out
// deliberately, else "Partial scan — some locations could not be measured".
QString partialScanWording(const ScanReport& report);
// The top-left corner of the details, `size`, hung `gap` under `chip`: moved left as far as the
// window's right edge needs, and above the chip where there is no room below it, both within
// `window` where it has the room and within `screen` in any case (all rectangles in one space).
QPoint detailsOrigin(const QRect& chip, const QSize& size, int gap, const QRect& window, const QRect& screen);

// --- The scanning panel -----------------------------------------------------------------------
constexpr double kSweepPeriodSeconds = 2.4;

// The sweep's rotation in degrees at `now`: 360 × ((t mod 2.4) ÷ 2.4), t in seconds since
// 2001-01-01 00:00:00 UTC.
double sweepAngle(const QDateTime& now);
// done ÷ total, 0 for a total of 0.
double progressFraction(qint64 done, qint64 total);
// What a reader hears the dial called: "<done> of <total> tools scanned", the noun in the form
// the total takes.
QString spokenProgress(qint64 done, qint64 total);

enum class PanelKind { working, cancelled, idle };
struct PanelLook {
    PanelKind kind = PanelKind::idle;
    QString symbol;   // the emblem's symbol; empty while working (the dial)
    QString title;    // localised
    QString sentence; // localised
    bool showsChips = false;
    QString button; // localised
    bool prominent = true;
    bool operator==(const PanelLook&) const = default;
};

// The look for whether the model is scanning and whether its last scan was cancelled.
PanelLook panelLook(bool working, bool scanWasCancelled);
// Every module in declaration order whose tools can keep data on this system, or whose folders
// this home holds though they have none here (`foundHere`), less the disabled ones: the modules
// Settings lists, by the same rule.
QList<ModuleID> panelModules(const QSet<ModuleID>& disabled, const QSet<ModuleID>& foundHere = {});
// The modules that have reported in a scanning phase (none in any other phase).
QSet<ModuleID> finishedModules(const AppState::Phase& phase);
// How many of `modules` have finished.
int finishedCount(const QList<ModuleID>& modules, const QSet<ModuleID>& finished);

// --- The scaffold -----------------------------------------------------------------------------
constexpr int kVerticalMargin = 22;
constexpr int kPanelMinimumHeight = 420;
constexpr int kSnapshotPanelMinimumHeight = 640;

// The scanning panel's height for a visible page height: the page less both margins, never below
// 420; while snapshotting 640 (the page is as tall as its content).
int panelHeight(int visibleHeight, bool snapshotting);
// Whether a screen with these flags carries the chip over `report`: it requires a report, shows
// the chip, and the report is partial.
bool showsChip(bool requiresReport, bool showsPartialChip, const std::optional<ScanReport>& report);

} // namespace plenwick::FrameLogic
