/*
 * Holds the interface's state and emits a Qt change signal for each property written on the GUI
 * thread. Most setters go through assign, which stores the value, signals only a real change, then
 * rechecks canScan and isScanning so their signals stay in step. The report sits behind a pointer
 * that is allocated once in the constructor, and each report installed carries a serial. The
 * selection queries filter the report's findings by the selected ids, and the byte totals are
 * built from those filtered findings.
 */
#include "AppState.h"

#include "Model/ScanReport.h"
#include "Support/CancellationFlag.h"

#include <QThread>
#include <algorithm>

namespace plenwick {

namespace {

// A value assigned to a property: stored, and true when observers must hear of it.
template <typename T>
bool store(T& field, const T& value)
{
    // Relies on the type's operator==, so an equal optional, set or phase counts as no change.
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

quint64 ModuleSelection::bytes() const
{
    // Sums allocated bytes, so a group's total matches the figures selectedBytes adds up.
    quint64 total = 0;
    for (const CleanupItem& item : items)
        total += item.measurement.allocatedBytes;
    return total;
}

// The optional is allocated here and never replaced, so m_report is never null and report() can
// dereference it; it starts out with no report.
AppState::AppState(QObject* parent) : QObject(parent), m_report(std::make_unique<std::optional<ScanReport>>()) {}

AppState::~AppState() = default;

const std::optional<ScanReport>& AppState::report() const
{
    return *m_report;
}

void AppState::assertThread() const
{
    // Q_ASSERT_X is compiled out in release builds, so this check only stops debug builds.
    Q_ASSERT_X(QThread::currentThread() == thread(), "AppModel", "used off the GUI thread");
}

// --- Properties ------------------------------------------------------------------------------

template <typename T>
void AppState::assign(T& field, const T& value, void (AppState::*changed)())
{
    assertThread();
    // The property's own signal goes out before any derived signal, so a slot on canScanChanged
    // already sees the new value.
    if (store(field, value))
        Q_EMIT(this->*changed)();
    // Runs even for an equal value; it emits only when canScan or isScanning actually moved.
    derivedMayHaveChanged();
}

void AppState::setScanCancellation(const std::shared_ptr<CancellationFlag>& flag)
{
    m_scanCancellation = flag;
    Q_EMIT scanCancellationChanged();
}

void AppState::setScanWasCancelled(bool value)
{
    assign(m_scanWasCancelled, value, &AppState::scanWasCancelledChanged);
}

void AppState::setSearchQuery(const QString& value)
{
    assign(m_searchQuery, value, &AppState::searchQueryChanged);
}

void AppState::setSearchFocusRequest(int value)
{
    // A request counter: every assignment is a request, equal or not.
    assertThread();
    m_searchFocusRequest = value;
    Q_EMIT searchFocusRequestChanged();
}

void AppState::setHistorySaveFailed(bool value)
{
    assign(m_historySaveFailed, value, &AppState::historySaveFailedChanged);
}

void AppState::setHistoryBusy(bool value)
{
    assign(m_historyBusy, value, &AppState::historySaveFailedChanged);
}

void AppState::setHistoryOfAnother(const std::optional<QString>& value)
{
    assign(m_historyOfAnother, value, &AppState::historySaveFailedChanged);
}

void AppState::setCleanStoppedForSettings(const std::optional<QStringList>& value)
{
    assign(m_cleanStoppedForSettings, value, &AppState::historySaveFailedChanged);
}

void AppState::setBackgroundBusy(bool value)
{
    assign(m_backgroundBusy, value, &AppState::backgroundBusyChanged);
}

void AppState::setPhase(const Phase& value)
{
    assign(m_phase, value, &AppState::phaseChanged);
}

void AppState::setReport(const std::optional<ScanReport>& value)
{
    assertThread();
    // Each call takes a fresh serial, e.g. m_lastSerial 3 gives this report 4, even when the same
    // report is set again.
    installReport(value, takeReportSerial());
}

void AppState::installReport(const std::optional<ScanReport>& value, quint64 serial)
{
    *m_report = value;
    // The serial is stored as given, so a number taken when a report began arriving can be
    // installed later.
    m_reportSerial = serial;
    Q_EMIT reportChanged();
}

void AppState::setRoute(Route value)
{
    assign(m_route, value, &AppState::routeChanged);
}

void AppState::setSelection(const QSet<QString>& value)
{
    assign(m_selection, value, &AppState::selectionChanged);
}

void AppState::setPendingCleanupFilter(const std::optional<CleanupFilter>& value)
{
    assign(m_pendingCleanupFilter, value, &AppState::pendingCleanupFilterChanged);
}

void AppState::setPendingCleanupFocus(const std::optional<QString>& value)
{
    assign(m_pendingCleanupFocus, value, &AppState::pendingCleanupFocusChanged);
}

void AppState::setCleanPhase(const CleanPhase& value)
{
    assign(m_cleanPhase, value, &AppState::cleanPhaseChanged);
}

void AppState::setShowOnboarding(bool value)
{
    assign(m_showOnboarding, value, &AppState::showOnboardingChanged);
}

void AppState::setFreeBytesBeforeClean(quint64 value)
{
    assign(m_freeBytesBeforeClean, value, &AppState::freeBytesBeforeCleanChanged);
}

void AppState::setDuplicateRefreshRequest(int value)
{
    assertThread();
    // This is a request counter like searchFocusRequest, so it signals on every assignment. It
    // skips the derived check because neither derived value reads it.
    m_duplicateRefreshRequest = value;
    Q_EMIT duplicateRefreshRequestChanged();
}

void AppState::setAuxiliaryBusy(bool value)
{
    assign(m_auxiliaryBusy, value, &AppState::auxiliaryBusyChanged);
}

void AppState::setScheduledRunFailed(bool value)
{
    assign(m_scheduledRunFailed, value, &AppState::scheduledRunFailedChanged);
}

void AppState::setPreferencesSoundness(const PreferencesSoundness& value)
{
    assign(m_preferencesSoundness, value, &AppState::preferencesSoundnessChanged);
}

void AppState::setAutomaticCleanHeldBack(const std::optional<AutomaticCleanHeldBack>& value)
{
    assign(m_automaticCleanHeldBack, value, &AppState::automaticCleanHeldBackChanged);
}

void AppState::derivedMayHaveChanged()
{
    const bool can = canScan();
    const bool scanning = isScanning();
    // Compared with the last emitted values rather than the old fields, so several setters in a
    // row emit each derived signal only when it flips.
    if (store(m_lastCanScan, can))
        Q_EMIT canScanChanged();
    if (store(m_lastIsScanning, scanning))
        Q_EMIT isScanningChanged();
}

// --- Derived ---------------------------------------------------------------------------------

bool AppState::canScan() const
{
    // Any clean phase other than none blocks a scan, as do duplicates work, a scheduled run or a
    // running scan.
    return !m_auxiliaryBusy && !m_backgroundBusy && !m_phase.isScanning()
        && m_cleanPhase.kind == CleanPhase::Kind::none;
}

bool AppState::isScanning() const
{
    return m_backgroundBusy || m_phase.isScanning();
}

QList<CleanupItem> AppState::items(Classification classification) const
{
    // With no report every finding list is empty; ordering and filtering are left to
    // ScanReport::largestFirst.
    if (!*m_report)
        return {};
    return (*m_report)->largestFirst(
        [classification](const CleanupItem& item) { return item.classification == classification; });
}

// --- Selection -------------------------------------------------------------------------------

QList<CleanupItem> AppState::selectedItems() const
{
    QList<CleanupItem> result;
    if (!*m_report)
        return result;
    // Walks the report, not the selection, so ids with no matching finding drop out and the result
    // keeps report order.
    for (const CleanupItem& item : (*m_report)->allItems()) {
        if (item.isSelectable() && m_selection.contains(item.id))
            result.append(item);
    }
    return result;
}

quint64 AppState::selectedBytes() const
{
    quint64 total = 0;
    for (const CleanupItem& item : selectedItems())
        total += item.measurement.allocatedBytes;
    return total;
}

QList<AppState::ModuleSelection> AppState::selectionByModule() const
{
    QList<ModuleSelection> groups;
    for (const CleanupItem& item : selectedItems()) {
        // A linear search per item; groups are created in the order their modules are first met.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ModuleSelection& g) { return g.module == item.moduleID; });
        if (group == groups.end())
            groups.append(ModuleSelection{item.moduleID, {item}});
        else
            group->items.append(item);
    }
    for (ModuleSelection& group : groups)
        group.items = ScanReport::largestFirst(group.items);
    // Groups of equal totals follow the modules' declared order, not the order the report
    // happened to list them in, so the same selection always reads the same.
    std::sort(groups.begin(), groups.end(), [](const ModuleSelection& a, const ModuleSelection& b) {
        const quint64 ab = a.bytes();
        const quint64 bb = b.bytes();
        // Larger totals come first. Ties fall back to the module's enum value: with two modules at
        // 5 GB each, the lower enum value comes first.
        return ab != bb ? ab > bb : int(a.module) < int(b.module);
    });
    return groups;
}

quint64 AppState::selectedTrashBytes() const
{
    quint64 total = 0;
    for (const CleanupItem& item : selectedItems()) {
        // Only review findings removed by deleting paths count; a review finding removed by a
        // command is counted as permanent.
        if (item.classification == Classification::review && !item.removal.isCommand())
            total += item.measurement.allocatedBytes;
    }
    return total;
}

quint64 AppState::selectedPermanentBytes() const
{
    // Cannot underflow, because the trash total sums a subset of the same selectedItems.
    return selectedBytes() - selectedTrashBytes();
}

void AppState::selectAllSafe()
{
    assertThread();
    QSet<QString> safe;
    for (const CleanupItem& item : items(Classification::safe)) {
        if (item.isSelectedByDefault())
            safe.insert(item.id);
    }
    // Replaces the whole selection, so any review findings chosen earlier are dropped;
    // setSelection signals only if the set actually differs.
    setSelection(safe);
}

QString AppState::volumeName() const
{
    return *m_report && (*m_report)->disk ? (*m_report)->disk->displayName() : QString();
}

std::optional<quint64> AppState::freedOnDisk(const Receipt&) const
{
    // A zero baseline means no clean-up recorded its starting free space.
    if (m_freeBytesBeforeClean == 0 || !*m_report || !(*m_report)->disk)
        return std::nullopt;
    // Shrunk or unchanged free space gives no figure rather than a negative one: 10 GB before and
    // 12 GB now gives 2 GB, while 12 before and 10 now gives nothing.
    if ((*m_report)->disk->freeBytes <= m_freeBytesBeforeClean)
        return std::nullopt;
    return (*m_report)->disk->freeBytes - m_freeBytesBeforeClean;
}

} // namespace plenwick
