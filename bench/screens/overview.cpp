// The overview's states: the sample report wide and narrow, no findings, only protected ones,
// findings held back (their tools missing) in each language, and the storage discovery panel in
// each of its modes, with what is held back in both scopes (and in Largest items, in each
// language), with a cut key, and the trend with
// and without a forecast.

#include "screens/ScreenStates.h"

#include "AppClock.h"
#include "Demo/DemoReport.h"
#include "Screens/Overview/OverviewLogic.h"
#include "Screens/Overview/OverviewView.h"
#include "Screens/Shell/RootView.h"
#include "Screens/Overview/StorageDiscovery.h"
#include "Support/Findings.h"
#include "Storage/StorageTrend.h"
#include "Tools/ProcessError.h"

namespace plenwick {
namespace {

constexpr int kDetailWidth = 1044; // the default window less the sidebar's ideal width
constexpr int kNarrowWidth = 640;
constexpr int kPanelWidth = 980; // the panel within the overview's margins
constexpr quint64 GB = 1'000'000'000ULL;

QWidget* overview(ScreenStage& stage)
{
    return RootView::makeScreen(Route::overview, stage.model());
}

// A test kit finding, last modified a number of days before the sample's scan that its size
// decides (so that the age map shows every band).
CleanupItem sampleFinding(const QString& id, ModuleID module, Classification classification, quint64 bytes)
{
    CleanupItem item = testkit::finding(id, module, classification, bytes);
    item.measurement.newestModified = DemoReport::anchor().addDays(-int(bytes % 200));
    return item;
}

// The sample report with its findings replaced by `modules`'.
void publish(ScreenStage& stage, const QList<ModuleResult>& modules)
{
    ScanReport report = DemoReport::report();
    report.modules = modules;
    stage.model().setReport(report);
}

// One large finding and many small ones: the key needs more than its three rows.
void manySmall(ScreenStage& stage)
{
    QList<CleanupItem> small;
    for (int i = 0; i < 80; ++i)
        small.append(sampleFinding(QStringLiteral("node_modules of project %1").arg(i + 1), ModuleID::node,
                                   i % 3 ? Classification::safe : Classification::review,
                                   quint64(400 - 4 * i) * 1'000'000));
    publish(stage,
            {ModuleResult(ModuleID::xcode,
                          {sampleFinding("DerivedData", ModuleID::xcode, Classification::safe, 300 * GB)}, {}, true),
             ModuleResult(ModuleID::docker,
                          {sampleFinding("Docker images", ModuleID::docker, Classification::review, 90 * GB)}, {},
                          true),
             ModuleResult(ModuleID::node, small, {}, true)});
}

// Twenty days of free space, falling 1 GB a day, or rising when `falls` is false.
void samples(ScreenStage& stage, bool falls)
{
    const StorageTrend trend(stage.model().preferences().defaults, &AppClock::now);
    for (int day = 19; day >= 0; --day) {
        const quint64 free = falls ? (60 + quint64(day)) * GB : (60 + quint64(19 - day) % 4) * GB;
        trend.record(DiskInfo{QStringLiteral("Macintosh HD"), 1000 * GB, free}, DemoReport::anchor().addDays(-day));
    }
}

// The sample as a machine without uv and pnpm scans it: their caches are held back.
void publishHeldBack(ScreenStage& stage)
{
    ScanReport report = DemoReport::report();
    for (ModuleResult& module : report.modules) {
        for (CleanupItem& item : module.items) {
            const QString tool = item.id == QLatin1String("uv-cache") ? QStringLiteral("uv")
                : item.id == QLatin1String("pnpm-store")              ? QStringLiteral("pnpm")
                                                                      : QString();
            if (tool.isEmpty())
                continue;
            item.removal = RemovalStrategy::runCommand(tool, {QStringLiteral("cache"), QStringLiteral("clean")});
            item.toolUnavailable = ProcessError::notFound(tool).description();
        }
    }
    stage.model().setReport(report);
    stage.model().selectAllSafe();
}

std::function<QWidget*(ScreenStage&)> panel(const QString& mode, SizeMap::Scope scope = SizeMap::Scope::removable)
{
    return [mode, scope](ScreenStage& s) {
        auto* discovery = new StorageDiscovery(s.model(), *s.model().report());
        discovery->setMode(mode);
        discovery->setScope(scope);
        return discovery;
    };
}

const ScreenStates::Registrar states(QStringLiteral("overview"), [] {
    const auto sample = [](ScreenStage& s) { s.publishSampleReport(); };
    QList<ScreenState> all{
        {QStringLiteral("full"), kDetailWidth, std::nullopt, sample, overview},
        {QStringLiteral("narrow"), kNarrowWidth, std::nullopt, sample, overview},
        {QStringLiteral("noFindings"), kDetailWidth, std::nullopt, [](ScreenStage& s) { publish(s, {}); }, overview},
        {QStringLiteral("onlyProtected"), kDetailWidth, std::nullopt,
         [](ScreenStage& s) {
             publish(
                 s,
                 {ModuleResult(ModuleID::docker,
                               {sampleFinding("Docker volumes", ModuleID::docker, Classification::protected_, 48 * GB)},
                               {}, true),
                  ModuleResult(ModuleID::xcode,
                               {sampleFinding("Simulator devices with a name long enough to wrap onto a second line",
                                              ModuleID::xcode, Classification::protected_, 21 * GB)},
                               {}, true)});
         },
         overview},
        {QStringLiteral("sizeMap"), kPanelWidth, std::nullopt, sample, panel(OverviewLogic::Mode::sizeMap)},
        {QStringLiteral("sizeMapEverything"), kPanelWidth, std::nullopt, sample,
         panel(OverviewLogic::Mode::sizeMap, SizeMap::Scope::everything)},
        {QStringLiteral("ageMap"), kPanelWidth, std::nullopt, sample, panel(OverviewLogic::Mode::ageMap)},
        {QStringLiteral("largestItems"), kPanelWidth, std::nullopt, sample, panel(OverviewLogic::Mode::largestItems)},
        {QStringLiteral("cutKey"), kPanelWidth, std::nullopt, manySmall, panel(OverviewLogic::Mode::sizeMap)},
        {QStringLiteral("cutKeyAgeMap"), kPanelWidth, std::nullopt, manySmall, panel(OverviewLogic::Mode::ageMap)},
        {QStringLiteral("trendForecast"), kPanelWidth, std::nullopt,
         [](ScreenStage& s) {
             s.publishSampleReport();
             samples(s, true);
         },
         panel(OverviewLogic::Mode::trend)},
        {QStringLiteral("trendNoForecast"), kPanelWidth, std::nullopt,
         [](ScreenStage& s) {
             s.publishSampleReport();
             samples(s, false);
         },
         panel(OverviewLogic::Mode::trend)},
    };
    // What is held back (uv and pnpm missing): at the window's usual width in each language, and
    // the size map in both scopes.
    for (const char* language : {"en", "de", "es", "fr", "pt-PT"}) {
        ScreenState state{QStringLiteral("heldBack-%1").arg(QLatin1String(language)), kDetailWidth, std::nullopt,
                          publishHeldBack, overview};
        state.language = QString::fromLatin1(language);
        all.append(state);
    }
    all.append({QStringLiteral("sizeMapHeldBack"), kPanelWidth, std::nullopt, publishHeldBack,
                panel(OverviewLogic::Mode::sizeMap)});
    all.append({QStringLiteral("sizeMapEverythingHeldBack"), kPanelWidth, std::nullopt, publishHeldBack,
                panel(OverviewLogic::Mode::sizeMap, SizeMap::Scope::everything)});
    // Largest items with everything listed: what is held back wears the map's look, not its
    // class's, in each language (the held-back badge is the longest word some have).
    for (const char* language : {"en", "de", "es", "fr", "pt-PT"}) {
        ScreenState state{QStringLiteral("largestItemsHeldBack-%1").arg(QLatin1String(language)), kPanelWidth,
                          std::nullopt, publishHeldBack,
                          panel(OverviewLogic::Mode::largestItems, SizeMap::Scope::everything)};
        state.language = QString::fromLatin1(language);
        all.append(state);
    }
    return all;
});

} // namespace
} // namespace plenwick
