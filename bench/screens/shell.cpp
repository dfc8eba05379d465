// The shell's own states: the sidebar, the scanning panel, the partial-scan chip and its
// details, the tray panel and label, the root window (also in each language), the screen
// stand-ins and the clean sheets.

#include "screens/ScreenStates.h"

#include "Demo/DemoReport.h"
#include "DesignSystem/Palette.h"
#include "MainWindow.h"
#include "Platform/DefaultsStore.h"
#include "Screens/CleanFlow/CleaningSheet.h"
#include "Screens/CleanFlow/ConfirmSheet.h"
#include "Screens/CleanFlow/DoneSheet.h"
#include "Screens/MenuBar/MenuBar.h"
#include "Screens/Frame/PartialScanChip.h"
#include "Screens/Shell/RootView.h"
#include "Screens/Frame/ScanningPanel.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/Shell/Sidebar.h"
#include "Tools/ProcessError.h"

#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {
namespace {

constexpr int kDetailWidth = 1044; // the default window less the sidebar's ideal width

void scanning(ScreenStage& stage)
{
    stage.model().setPhase(AppModel::Phase::scanning(
        {ModuleID::xcode, ModuleID::node, ModuleID::docker, ModuleID::xcode, ModuleID::rust}));
}

// The elevated surface a popup or a panel stands on.
class Surface : public PaintedView {
protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.fillRect(rect(), Palette::elevated.resolved(appearance));
    }
};

QWidget* inset(QWidget* content, int margin)
{
    auto* box = new Surface;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    return box;
}

QWidget* screen(Route route, ScreenStage& stage)
{
    return RootView::makeScreen(route, stage.model());
}

// The window at its default size over the sample report, as it stands on the screen: its page
// scrolls, showing its top. A still picture shows every row of a view whole and scrolls nothing,
// which a window of fixed size cannot: the overview's content was squeezed into the window's
// height, What can go's rows drawn over one another and the side cards' words over their edges.
ScreenState window(const QString& language = {})
{
    ScreenState state{language.isEmpty() ? QStringLiteral("window") : QStringLiteral("window-") + language,
                      MainWindow::defaultSize.width(), MainWindow::defaultSize.height(),
                      [](ScreenStage& s) { s.publishSampleReport(); },
                      [](ScreenStage& s) { return new RootView(s.model()); }};
    state.language = language;
    state.snapshotting = false;
    return state;
}

const ScreenStates::Registrar shell(QStringLiteral("shell"), [] {
    QList<ScreenState> states{
        window(),
        {QStringLiteral("windowFirstScan"), 1280, 820, scanning,
         [](ScreenStage& s) { return new RootView(s.model()); }},
        {QStringLiteral("sidebarBeforeReport"), 0, 760, {}, [](ScreenStage& s) { return new Sidebar(s.model()); }},
        {QStringLiteral("sidebarReport"), 0, 760, [](ScreenStage& s) { s.publishSampleReport(); },
         [](ScreenStage& s) { return new Sidebar(s.model()); }},
        {QStringLiteral("scanningIdle"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) { return screen(Route::overview, s); }},
        {QStringLiteral("scanningWorking"), kDetailWidth, std::nullopt, scanning,
         [](ScreenStage& s) { return screen(Route::overview, s); }},
        {QStringLiteral("scanningCancelled"), kDetailWidth, std::nullopt,
         [](ScreenStage& s) { s.model().setScanWasCancelled(true); },
         [](ScreenStage& s) { return screen(Route::projects, s); }},
        {QStringLiteral("partialChip"),
         0,
         std::nullopt,
         {},
         [](ScreenStage&) { return inset(new PartialScanChip(DemoReport::report(), DemoReport::home()), 12); }},
        {QStringLiteral("partialDetails"),
         PartialScanChip::kPopoverWidth,
         std::nullopt,
         {},
         [](ScreenStage&) {
             return inset(new PartialScanDetails(DemoReport::report(), DemoReport::home()),
                          PartialScanChip::kPopoverInset);
         }},
        {QStringLiteral("trayReport"), MenuBarPopover::kWidth, std::nullopt,
         [](ScreenStage& s) { s.publishSampleReport(); },
         [](ScreenStage& s) { return new MenuBarPopover(s.model(), {}); }},
        {QStringLiteral("trayHeldBack"), MenuBarPopover::kWidth, std::nullopt,
         [](ScreenStage& s) {
             // The uv cache stays: uv cannot be found here.
             ScanReport report = DemoReport::report();
             for (ModuleResult& module : report.modules)
                 for (CleanupItem& item : module.items)
                     if (item.id == QLatin1String("uv-cache"))
                         item.toolUnavailable = ProcessError::notFound(QStringLiteral("uv")).description();
             s.model().setReport(report);
             s.model().setPhase(AppModel::Phase::done());
         },
         [](ScreenStage& s) { return new MenuBarPopover(s.model(), {}); }},
        {QStringLiteral("trayScanning"), MenuBarPopover::kWidth, std::nullopt,
         [](ScreenStage& s) {
             s.publishSampleReport();
             scanning(s);
         },
         [](ScreenStage& s) { return new MenuBarPopover(s.model(), {}); }},
        {QStringLiteral("trayNoReport"),
         MenuBarPopover::kWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) { return new MenuBarPopover(s.model(), {}); }},
        {QStringLiteral("label"), 0, std::nullopt, [](ScreenStage& s) { s.publishSampleReport(); },
         [](ScreenStage& s) { return new MenuBarLabel(s.model()); }},
        {QStringLiteral("labelScanning"), 0, std::nullopt, scanning,
         [](ScreenStage& s) { return new MenuBarLabel(s.model()); }},
        {QStringLiteral("confirmSheet"), 0, std::nullopt, [](ScreenStage& s) { s.publishSampleReport(); },
         [](ScreenStage& s) { return new ConfirmSheet(s.model()); }},
        {QStringLiteral("cleaningSheet"),
         0,
         std::nullopt,
         {},
         [](ScreenStage&) {
             return new CleaningSheet(CleanProgress{3, 7, QStringLiteral("Derived data"), 12'400'000'000ULL});
         }},
        {QStringLiteral("doneSheet"),
         0,
         std::nullopt,
         {},
         [](ScreenStage& s) { return new DoneSheet(s.model(), Receipt()); }},
    };
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"),
                                    QStringLiteral("fr"), QStringLiteral("pt-PT")})
        states.append(window(language));
    for (const Route route : allRoutes())
        states.append({QStringLiteral("standIn.") + routeName(route), kDetailWidth, std::nullopt,
                       [](ScreenStage& s) { s.publishSampleReport(); },
                       [route](ScreenStage& s) { return screen(route, s); }});
    return states;
});

} // namespace
} // namespace plenwick
