#pragma once
// What the interface shows, and nothing that acts: the current scan report, the scan and clean
// phases, the main window's route, the shared search text, the selection of findings and the
// flags that keep one engine operation at a time, each with its change signal. A screen that only
// reads takes this. Its setters are the model's: AppModel (this state and the face that acts on
// it) and the two operations it runs the scan and clean roads with write it; a screen asks the
// model for what the user wants, through AppModel's intents.
//
// GUI thread only (every setter asserts it). Every property has a change signal, emitted only
// when the value changes, except `report`, `scanCancellation` and the two request counters,
// which notify on every assignment.

#include "Model/CleanupFilter.h"
#include "Route.h"
#include "Scheduling/AutomaticCleanHeldBack.h"
#include "Settings/PreferencesSoundness.h"
#include "StatePhases.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace plenwick {

class CancellationFlag;
class CleaningOperation;
class ScanningOperation;
struct ScanReport;

namespace Snapshot {
struct Stage;
}

class AppState : public QObject {
    Q_OBJECT
public:
    // The values it holds (StatePhases.h), by the names the screens know them.
    using Phase = ScanPhase;
    using CleanPhase = plenwick::CleanPhase;
    using ModuleSelection = plenwick::ModuleSelection;

    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    // --- State, in declaration order --------------------------------------------------------
    std::shared_ptr<CancellationFlag> scanCancellation() const { return m_scanCancellation; }
    bool scanWasCancelled() const { return m_scanWasCancelled; }
    QString searchQuery() const { return m_searchQuery; }
    int searchFocusRequest() const { return m_searchFocusRequest; }
    bool historySaveFailed() const { return m_historySaveFailed; }
    // The last clean-up removed nothing because someone else kept the history's lock (told with
    // historySaveFailedChanged).
    bool historyBusy() const { return m_historyBusy; }
    // The last clean-up removed nothing because the history belongs to another account: that
    // file's path (told with historySaveFailedChanged).
    const std::optional<QString>& historyOfAnother() const { return m_historyOfAnother; }
    // The last clean-up removed nothing because changes the user made to the settings were not
    // saved: those changes, as the user would name them, for the finished sheet to tell. Told
    // with historySaveFailedChanged.
    const std::optional<QStringList>& cleanStoppedForSettings() const { return m_cleanStoppedForSettings; }
    bool backgroundBusy() const { return m_backgroundBusy; }
    Phase phase() const { return m_phase; }
    const std::optional<ScanReport>& report() const;
    Route route() const { return m_route; }
    QSet<QString> selection() const { return m_selection; }
    std::optional<CleanupFilter> pendingCleanupFilter() const { return m_pendingCleanupFilter; }
    // A finding the clean-up screen puts the keyboard on when it next comes into view, handed
    // over by the screen that sent the user there (the projects' offer); cleared as it is taken.
    std::optional<QString> pendingCleanupFocus() const { return m_pendingCleanupFocus; }
    CleanPhase cleanPhase() const { return m_cleanPhase; }
    bool showOnboarding() const { return m_showOnboarding; }
    quint64 freeBytesBeforeClean() const { return m_freeBytesBeforeClean; }
    int duplicateRefreshRequest() const { return m_duplicateRefreshRequest; }
    bool auxiliaryBusy() const { return m_auxiliaryBusy; }
    // The last scheduled run broke off with an error (not a cancellation); false again once a
    // later run ends any other way.
    bool scheduledRunFailed() const { return m_scheduledRunFailed; }
    // Whether the settings can be trusted to say what a removal must leave alone, as last read
    // (AppModel::checkPreferences). While its problem is set no clean-up runs and no duplicate
    // moves; the confirm sheet and Settings say why.
    const PreferencesSoundness& preferencesSoundness() const { return m_preferencesSoundness; }
    // Why the last scheduled run's automatic clean removed nothing; none once a later run with
    // automatic clean on got past the history (or cleaned).
    const std::optional<AutomaticCleanHeldBack>& automaticCleanHeldBack() const { return m_automaticCleanHeldBack; }
    // Every report set, and every report that arrives, gets a number of its own: the number of
    // the report set now. A view tells by it whether the report set is the one it prepared for.
    quint64 reportSerial() const { return m_reportSerial; }

    // --- Derived ----------------------------------------------------------------------------
    // Nothing else under way: no duplicates work, no scheduled run, no scan, no clean phase.
    bool canScan() const;
    // A scan of the model runs or a scheduled run holds the engine.
    bool isScanning() const;
    // The report's findings of `classification`, largest first; equal sizes keep report order.
    QList<CleanupItem> items(Classification classification) const;

    // --- Selection --------------------------------------------------------------------------
    // The report's findings that the selection names and that can go from here, in report
    // order: a protected or held-back finding a selection may still name (chosen before a scan
    // held it back, say) is neither counted, confirmed nor cleaned.
    QList<CleanupItem> selectedItems() const;
    quint64 selectedBytes() const;
    QList<ModuleSelection> selectionByModule() const;
    // Selected review findings removed by deleting paths: what goes to the Trash.
    quint64 selectedTrashBytes() const;
    // Every other selected finding: deleted outright or removed by its tool.
    quint64 selectedPermanentBytes() const;
    // The name of the report's volume, unchanged (even empty); empty without disk figures.
    QString volumeName() const;
    // Growth of the volume's free space since the last clean-up started; the receipt is not read.
    std::optional<quint64> freedOnDisk(const Receipt& receipt) const;

    void assertThread() const;

Q_SIGNALS:
    void scanCancellationChanged();
    void scanWasCancelledChanged();
    void searchQueryChanged();
    void searchFocusRequestChanged();
    void historySaveFailedChanged();
    void backgroundBusyChanged();
    void phaseChanged();
    void reportChanged();
    // A scan's report is on its way (AppModel::arrivingReport).
    void reportArriving();
    void routeChanged();
    void selectionChanged();
    void pendingCleanupFilterChanged();
    void pendingCleanupFocusChanged();
    void cleanPhaseChanged();
    void showOnboardingChanged();
    void freeBytesBeforeCleanChanged();
    void duplicateRefreshRequestChanged();
    void auxiliaryBusyChanged();
    void canScanChanged();
    void isScanningChanged();
    void scheduledRunFailedChanged();
    void preferencesSoundnessChanged();
    void automaticCleanHeldBackChanged();

protected:
    // --- Writes, in declaration order ------------------------------------------------------
    // The model and its operations write the state (the scan and clean roads and the settings
    // changes, as friends); a
    // screen asks the model for what the user wants (AppModel's intents), and a picture poses the
    // state through Snapshot::Stage.
    void setScanCancellation(const std::shared_ptr<CancellationFlag>& flag);
    void setScanWasCancelled(bool value);
    void setSearchQuery(const QString& value);
    void setSearchFocusRequest(int value);
    void setHistorySaveFailed(bool value);
    void setHistoryBusy(bool value);
    void setHistoryOfAnother(const std::optional<QString>& value);
    void setCleanStoppedForSettings(const std::optional<QStringList>& value);
    void setBackgroundBusy(bool value);
    void setPhase(const Phase& value);
    void setReport(const std::optional<ScanReport>& value);
    void setRoute(Route value);
    void setSelection(const QSet<QString>& value);
    void setPendingCleanupFilter(const std::optional<CleanupFilter>& value);
    void setPendingCleanupFocus(const std::optional<QString>& value);
    void setCleanPhase(const CleanPhase& value);
    void setShowOnboarding(bool value);
    void setFreeBytesBeforeClean(quint64 value);
    void setDuplicateRefreshRequest(int value);
    void setAuxiliaryBusy(bool value);
    void setScheduledRunFailed(bool value);
    void setPreferencesSoundness(const PreferencesSoundness& value);
    void setAutomaticCleanHeldBack(const std::optional<AutomaticCleanHeldBack>& value);
    // The number the next report (set or arriving) takes.
    quint64 takeReportSerial() { return ++m_lastSerial; }
    // Sets `value` under the number it took.
    void installReport(const std::optional<ScanReport>& value, quint64 serial);
    // Selects every safe finding of the report whose tool can run (nothing without a report).
    void selectAllSafe();

private:
    friend class CleaningOperation;
    friend class ScanningOperation;
    friend class SettingsChanges;
    friend struct Snapshot::Stage;

    // Stores an equal value silently; otherwise emits `changed`, then the derived signals.
    template <typename T>
    void assign(T& field, const T& value, void (AppState::*changed)());
    // Emits canScanChanged / isScanningChanged when the derived values moved.
    void derivedMayHaveChanged();

    std::shared_ptr<CancellationFlag> m_scanCancellation;
    bool m_scanWasCancelled = false;
    QString m_searchQuery;
    int m_searchFocusRequest = 0;
    bool m_historySaveFailed = false;
    bool m_historyBusy = false;
    std::optional<QString> m_historyOfAnother;
    std::optional<QStringList> m_cleanStoppedForSettings;
    bool m_backgroundBusy = false;
    Phase m_phase;
    // Behind a pointer, so a screen that only reads needs not know the report.
    std::unique_ptr<std::optional<ScanReport>> m_report;
    quint64 m_reportSerial = 0;
    quint64 m_lastSerial = 0;
    Route m_route = Route::overview;
    QSet<QString> m_selection;
    std::optional<CleanupFilter> m_pendingCleanupFilter;
    std::optional<QString> m_pendingCleanupFocus;
    CleanPhase m_cleanPhase;
    bool m_showOnboarding = false;
    quint64 m_freeBytesBeforeClean = 0;
    int m_duplicateRefreshRequest = 0;
    bool m_auxiliaryBusy = false;
    bool m_scheduledRunFailed = false;
    PreferencesSoundness m_preferencesSoundness;
    std::optional<AutomaticCleanHeldBack> m_automaticCleanHeldBack;

    bool m_lastCanScan = true;
    bool m_lastIsScanning = false;
};

} // namespace plenwick
