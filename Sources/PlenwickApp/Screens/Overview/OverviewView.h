#pragma once
// The landing screen: when the scan ran, how much can go now (one button cleans it, one opens
// the review findings), how the measured bytes split into safe, review and protected, the largest
// removable findings beside the protected ones and the notes before cleaning, and the storage
// discovery panel. It lives in the screen scaffold (which shows the scanning panel until there is
// a report and adds no chip: the header carries its own). The column is built anew for every
// report; the panel's mode and scope stay while the screen is shown, and the header's scan line
// is formed again every 60 seconds from the interface clock. The screen writes the model only
// through its actions: pointing at a finding, handing over a filter, the clean request.
// GUI thread only.
//
// Children by objectName: "overview" (the screen), "ScreenScaffold", "overviewSections",
// "scanLine", "headerTimer", "PartialScanChip", "hero" (a ViewThatFits: "heroWide",
// "heroStacked"), "heroTitle", "heroSubtitle", "reviewButton", "cleanButton", "composition",
// "ribbon", "legend.<class>", "totalLine", "columns" ("columnsWide", "columnsStacked"),
// "whatCanGo", "removableRow.<id>", "removableSummary", "seeEverythingLink", "rail",
// "protectedCard", "protectedLine.<id>", "protectedSummary", "beforeYouClean", "privacyNote",
// and the panel's own ("storageDiscovery", see StorageDiscovery.h).

#include "DesignSystem/Binding.h"
#include "Desktop/Appearance.h"
#include "Model/CleanupFilter.h"
#include "Model/ScanReport.h"
#include "Screens/Overview/SizeMap.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace plenwick {

class AppModel;
class ScreenScaffold;
class StorageDiscovery;
class StyledLabel;

class OverviewView : public QWidget {
    Q_OBJECT
public:
    // How often the header's relative time is formed again.
    static constexpr int kHeaderInterval = 60'000;
    // How many removable findings the list names one by one.
    static constexpr int kListed = 10;

    // How a screen makes its sections before it is first shown: at once, or (a screen made
    // ahead, out of sight) in steps at the event loop's turns, laid out and painted ahead at the
    // size it was given; shown before it is done, it finishes at once.
    enum class Making { atOnce, inSteps };

    explicit OverviewView(AppModel& model, QWidget* parent = nullptr, Making making = Making::atOnce);
    ~OverviewView() override;

    ScreenScaffold* scaffold() const { return m_scaffold; }
    StorageDiscovery* discovery() const { return m_discovery; }
    QTimer* headerTimer() { return &m_headerTimer; }

    // The actions, as the buttons and links call them.
    // Whether nothing is left to make before it is shown.
    bool isMade() const { return !m_draft; }

    void reviewFindings();
    void seeEverything();
    void cleanSafe();
    void point(const CleanupItem& item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The sections of one report, made beside the shown ones: in steps while a scan's report is
    // on its way (laid out and painted ahead too, so that showing them is little more than a
    // copy), or all at once when a report is set.
    struct Draft {
        quint64 serial = 0;
        ScanReport report;
        QWidget* sections = nullptr;
        QVBoxLayout* layout = nullptr;
        QList<StyledLabel*> scanLines;
        StorageDiscovery* discovery = nullptr;
        QWidget* wideColumns = nullptr;
        int built = 0;
        int width = -1;
        int paintedTo = 0;
        // The environment it was told of, when it was.
        std::optional<std::pair<Appearance, bool>> notified;
        // Holds the report's publication back while the draft is made.
        std::shared_ptr<void> hold;
    };
    static constexpr int kBuildSteps = 6;
    // How long one step of making a draft ahead may take, and the stripe it paints at a time.
    static constexpr int kStepBudgetMs = 6;
    static constexpr int kStripeHeight = 64;

    void rebuild();
    void reportArriving();
    std::unique_ptr<Draft> startDraft(const ScanReport& report, quint64 serial);
    void buildStep(Draft& draft);
    // One step of making the arriving report's sections ahead; false once nothing is left.
    bool prepareStep(Draft& draft);
    void install(std::unique_ptr<Draft> draft);
    void dropDraft();
    void refreshHeader();
    // The scan line and, for a partial report, its chip: side by side where both fit, else the
    // chip under the line, so that neither is cut.
    // Each arrangement's scan line goes into `scanLines`.
    QWidget* makeHeader(const ScanReport& report, QList<StyledLabel*>& scanLines);
    QWidget* makeHeaderArrangement(const ScanReport& report, bool sideBySide, QList<StyledLabel*>& scanLines);
    QWidget* makeHero(const ScanReport& report, bool wide);
    QWidget* makeComposition(const ScanReport& report);
    QWidget* makeLegend(const ScanReport& report, bool wide);
    // The columns; `wide`, when given, is their wide arrangement made already.
    QWidget* makeColumns(const ScanReport& report, QWidget* wide = nullptr);
    QWidget* makeWideColumns(const ScanReport& report, const QList<CleanupItem>& removable);
    QWidget* makeRemovable(const QList<CleanupItem>& removable);
    QWidget* makeRail(const ScanReport& report, bool stacked);
    QWidget* makeProtectedCard(const ScanReport& report);
    QWidget* makeBeforeYouClean();
    void handOver(CleanupFilter filter);

    AppModel& m_model;
    ScreenScaffold* m_scaffold;
    QWidget* m_holder;
    QVBoxLayout* m_holderLayout;
    QWidget* m_sections = nullptr;
    // The scan line of each of the header's arrangements.
    QList<StyledLabel*> m_scanLines;
    StorageDiscovery* m_discovery = nullptr;
    std::unique_ptr<Draft> m_draft;
    Making m_making;
    bool m_appeared = false;
    QTimer m_prepare;
    QImage m_stripe;
    QTimer m_headerTimer;
    Observable<QString> m_mode;
    Observable<SizeMap::Scope> m_scope{SizeMap::Scope::removable};
};

} // namespace plenwick
