#pragma once
// The overview's last section, "Explore developer storage": four ways to look at the report's
// findings, chosen with mode buttons (a size map, an age map, the largest items, the free-space
// trend), and a scope switch (removable only, or everything) in the first three. Every finding it
// shows points the clean-up screen at itself (search text = its title as shown, route =
// cleanup). Mode and scope are the panel's own state, handed in as bindings so that the
// overview keeps them while it rebuilds for a new report; without bindings the panel keeps
// them itself. The trend reads the free-space samples and the low-space threshold from the
// model's preferences each time it is shown. GUI thread only.
//
// Children by objectName: "storageDiscovery" (the panel), "mode.sizeMap", "mode.ageMap",
// "mode.largestItems", "mode.trend", "scopeSwitch" with "scope.removable" and "scope.everything",
// "discoveryContent", "sizeMap", "largestRow.<id>", "largestSummary", "footnote", "trend",
// "trendForecast", "trendNote", "sampleRow.<position>", "nothingRemovable".

#include "DesignSystem/Binding.h"
#include "Model/ScanReport.h"
#include "Screens/Overview/SizeMap.h"

#include <QWidget>

class QVBoxLayout;

namespace plenwick {

class AppModel;
class SizeMapView;
struct StorageSample;
class ScopeSwitch;
class AccentButton;
class ViewThatFits;

class StorageDiscovery : public QWidget {
    Q_OBJECT
public:
    StorageDiscovery(AppModel& model, const ScanReport& report, Binding<QString> mode, Binding<SizeMap::Scope> scope,
                     QWidget* parent = nullptr);
    // The panel with its own mode and scope, starting at "Size map" and removable.
    StorageDiscovery(AppModel& model, const ScanReport& report, QWidget* parent = nullptr);
    ~StorageDiscovery() override;

    QString mode() const { return m_mode.value(); }
    void setMode(const QString& mode) { m_mode.setValue(mode); }
    SizeMap::Scope scope() const { return m_scope.value(); }
    void setScope(SizeMap::Scope scope) { m_scope.setValue(scope); }

    // The findings the current scope lists, largest first.
    QList<CleanupItem> listed() const;
    // Points the clean-up screen at `item`.
    void inspect(const CleanupItem& item);
    // The map while a map mode shows, else nullptr.
    SizeMapView* map() const { return m_map; }

private:
    void build();
    void refresh();
    void refreshControls();
    void refreshContent();
    QWidget* makeControls(bool wide);
    QWidget* makeLargest(const QList<CleanupItem>& listed);
    QWidget* makeFootnote(const QList<CleanupItem>& listed);
    QWidget* makeTrend();
    void fillTrend(QVBoxLayout* layout, const QList<StorageSample>& samples);

    AppModel& m_model;
    ScanReport m_report;
    std::unique_ptr<Observable<QString>> m_ownMode;
    std::unique_ptr<Observable<SizeMap::Scope>> m_ownScope;
    Binding<QString> m_mode;
    Binding<SizeMap::Scope> m_scope;

    QList<AccentButton*> m_modeButtons;
    QList<ScopeSwitch*> m_scopeSwitches;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    SizeMapView* m_map = nullptr;
    SizeMap::Scope m_mapScope = SizeMap::Scope::removable;
};

} // namespace plenwick
