/*
 * Pure helpers for the scan frame: the rows and headline of a partial scan, where a details popup
 * goes beside its chip, the angle of a sweeping indicator taken from the clock, the progress
 * fraction and spoken progress, the look of the idle, working or cancelled panel, which modules
 * the panel lists and how many have finished, the panel's height, and whether the partial chip
 * shows. Each function reads only its arguments, the interface texts and the home locations, and
 * returns a value.
 */
#include "Screens/Frame/FrameLogic.h"

#include "InterfaceText.h"
#include "Platform/HomeLocations.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace plenwick::FrameLogic {

// Storage rows come first, one for each blocked category in report order, followed by one row per
// unreachable location.
QList<PartialScanRow> partialScanRows(const ScanReport& report, const QString& home)
{
    using Row = PartialScanRow;
    QList<Row> rows;
    const QString format = plenwick::text(QStringLiteral("%@: %@"));
    for (const StorageCategory& category : report.storage) {
        if (const auto reason = category.blockedReason()) {
            Row row;
            row.kind = Row::Kind::storage;
            row.id = category.id();
            row.text = CoreStrings::format(format, {displayName(category.kind), *reason});
            rows.append(row);
        }
    }
    const QList<UnreachableLocation> locations = report.unreachable();
    for (qsizetype i = 0; i < locations.size(); ++i) {
        const UnreachableLocation& location = locations.at(i);
        Row row;
        row.kind = Row::Kind::location;
        // A location row's id is its index in unreachable(): three locations get "0", "1", "2".
        // The ids hold only while that list keeps its order.
        row.id = QString::number(i);
        row.text = label(location.reason);
        row.deliberate = isDeliberate(location.reason);
        row.path = HomePath::display(location.path, home);
        row.remedy = location.remedy();
        rows.append(row);
    }
    return rows;
}

// Any blocked storage category, or any location not left out deliberately, picks the "could not be
// measured" wording. A report with neither gets the "on purpose" wording.
QString partialScanWording(const ScanReport& report)
{
    bool deliberateOnly = true;
    for (const StorageCategory& category : report.storage)
        deliberateOnly = deliberateOnly && !category.blockedReason();
    for (const UnreachableLocation& location : report.unreachable())
        deliberateOnly = deliberateOnly && isDeliberate(location.reason);
    return plenwick::text(deliberateOnly ? PLENWICK_TEXT("Partial scan — some locations were left out on purpose")
                                         : PLENWICK_TEXT("Partial scan — some locations could not be measured"));
}

QPoint detailsOrigin(const QRect& chip, const QSize& size, int gap, const QRect& window, const QRect& screen)
{
    // `start` moved just enough for `length` to stand between `low` and `end`, or at `low`
    // where it cannot.
    const auto within = [](int start, int length, int low, int end) {
        // Example: start 800, length 300, low 0, end 1000 → clamp(800, 0, 700) = 700. When length
        // exceeds end − low, the upper bound becomes low.
        return std::clamp(start, low, std::max(low, end - length));
    };
    const QRect windowRect = window.normalized();
    int x = chip.left();
    // The popup starts at the chip's left edge. It is kept inside the window only when it fits
    // there, and always kept on the screen; right() + 1 turns QRect's inclusive edge into an end.
    if (windowRect.width() >= size.width())
        x = within(x, size.width(), windowRect.left(), windowRect.right() + 1);
    x = within(x, size.width(), screen.left(), screen.right() + 1);

    int y = chip.bottom() + 1 + gap;
    // Below the chip by default. If that overflows the window's bottom, the popup goes above the
    // chip when it fits there, else it is clamped within the window when the window is tall
    // enough. The screen clamp comes last.
    if (y + size.height() > windowRect.bottom() + 1) {
        const int above = chip.top() - gap - size.height();
        if (above >= windowRect.top())
            y = above;
        else if (windowRect.height() >= size.height())
            y = within(y, size.height(), windowRect.top(), windowRect.bottom() + 1);
    }
    y = within(y, size.height(), screen.top(), screen.bottom() + 1);
    return QPoint(x, y);
}

double sweepAngle(const QDateTime& now)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // Counting from a fixed UTC instant makes the angle depend only on the wall time, so every
    // sweep drawn at the same moment stands at the same angle.
    const double t = double(reference.msecsTo(now)) / 1000.0;
    double phase = std::fmod(t, kSweepPeriodSeconds);
    // fmod keeps the sign of t, so a time before the reference gets a negative phase that this
    // shift brings back into one period.
    if (phase < 0)
        phase += kSweepPeriodSeconds;
    return 360.0 * (phase / kSweepPeriodSeconds);
}

double progressFraction(qint64 done, qint64 total)
{
    // A total of zero gives 0 instead of dividing by zero.
    return total == 0 ? 0.0 : double(done) / double(total);
}

QString spokenProgress(qint64 done, qint64 total)
{
    // The noun goes with the total: "1 of 1 tool scanned", "1 of 12 tools scanned".
    return plenwick::text("%lld of %lld tools scanned", total, {done, total});
}

PanelLook panelLook(bool working, bool scanWasCancelled)
{
    using plenwick::text;
    // The working look wins over the cancelled one, so a scan started after a cancellation shows
    // as working.
    if (working)
        return {PanelKind::working,
                QString(),
                text("Looking through your toolchains"),
                text("Measuring what each cache actually occupies"),
                true,
                text("Cancel scan"),
                false};
    if (scanWasCancelled)
        return {PanelKind::cancelled,
                QStringLiteral("stop.circle"),
                text("Scan cancelled"),
                text("Start a scan to see what occupies your disk."),
                false,
                text("Start scan"),
                true};
    return {PanelKind::idle,
            QStringLiteral("magnifyingglass"),
            text("Ready to scan"),
            text("Start a scan to see what occupies your disk."),
            false,
            text("Start scan"),
            true};
}

QList<ModuleID> panelModules(const QSet<ModuleID>& disabled, const QSet<ModuleID>& foundHere)
{
    QList<ModuleID> list = HomeLocations::modulesWithPlaceHere(foundHere);
    // Keeps the order of the home locations and drops only the disabled modules.
    list.removeIf([&disabled](ModuleID id) { return disabled.contains(id); });
    return list;
}

QSet<ModuleID> finishedModules(const AppState::Phase& phase)
{
    // Outside a scan no module counts as finished, whatever the phase holds.
    if (!phase.isScanning())
        return {};
    return QSet<ModuleID>(phase.finished.begin(), phase.finished.end());
}

int finishedCount(const QList<ModuleID>& modules, const QSet<ModuleID>& finished)
{
    return int(std::count_if(modules.begin(), modules.end(), [&](ModuleID id) { return finished.contains(id); }));
}

int panelHeight(int visibleHeight, bool snapshotting)
{
    if (snapshotting)
        return kSnapshotPanelMinimumHeight;
    // Example: a visible height of 500 with a margin of 20 → 460, unless that falls below the
    // minimum. A snapshot always gets its own fixed minimum instead.
    return std::max(visibleHeight - 2 * kVerticalMargin, kPanelMinimumHeight);
}

bool showsChip(bool requiresReport, bool showsPartialChip, const std::optional<ScanReport>& report)
{
    return requiresReport && showsPartialChip && report && report->isPartial();
}

} // namespace plenwick::FrameLogic
