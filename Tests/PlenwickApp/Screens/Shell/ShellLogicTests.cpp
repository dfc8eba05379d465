// The shell's rules without drawing: the toolbar item, the clean sheet's dismissal and the window's
// title, the sidebar's footer, figures and typing rule.
#include "Screens/Shell/RootView.h"
#include "Screens/Shell/ShellLogic.h"

#include "DesignSystem/Palette.h"
#include "InterfaceStrings.h"
#include "Support/AppFixture.h"
#include "Support/LanguageOverride.h"

#include <QScopeGuard>
#include <QTimeZone>
#include <cmath>

namespace plenwick {
namespace {

using testkit::finding;
using testkit::reportOf;
using Arrange = std::function<void(testkit::StagedModel&, testkit::FakeSchedule&)>;
using ToolbarKind = ShellLogic::ToolbarItem::Kind;

// Adds nothing to AppFixture; the tests below stage their models through makeModel.
class ShellLogicTest : public testkit::AppFixture {};

TEST_F(ShellLogicTest, TheToolbarItemFollowsScanningRouteAndCanScan)
{
    struct Case {
        const char* name;
        Route route;
        Arrange arrange;
        ToolbarKind kind;
        bool enabled;
    };
    // Arrangements that bring the model into a state after its route is set: idle, scanning, or
    // with a scheduled run refreshed.
    const Arrange nothing = [](testkit::StagedModel&, testkit::FakeSchedule&) {};
    const Arrange scanning = [](testkit::StagedModel& m, testkit::FakeSchedule&) { m.startScan(); };
    // The scheduled run is only staged when the fake schedule reports it can run from another
    // thread; the case expects Cancel scan even on the cleanup route.
    const Arrange scheduledRun = [](testkit::StagedModel& m, testkit::FakeSchedule& s) {
        m.refreshSchedule();
        ASSERT_TRUE(s.canRunFromAnotherThread());
    };
    // When idle, only overview, projects and cleanup offer Rescan. A running scan shows Cancel
    // scan on any route, settings included. Auxiliary work or an open clean phase keeps Rescan in
    // place but disabled.
    const Case cases[] = {
        {"overview, idle", Route::overview, nothing, ToolbarKind::rescan, true},
        {"projects, idle", Route::projects, nothing, ToolbarKind::rescan, true},
        {"cleanup, idle", Route::cleanup, nothing, ToolbarKind::rescan, true},
        {"history, idle", Route::history, nothing, ToolbarKind::none, false},
        {"duplicates, idle", Route::duplicates, nothing, ToolbarKind::none, false},
        {"settings, idle", Route::settings, nothing, ToolbarKind::none, false},
        {"settings, scanning", Route::settings, scanning, ToolbarKind::cancelScan, true},
        {"cleanup, scheduled run", Route::cleanup, scheduledRun, ToolbarKind::cancelScan, true},
        {"overview, duplicates busy", Route::overview,
         [](testkit::StagedModel& m, testkit::FakeSchedule&) { m.setAuxiliaryBusy(true); }, ToolbarKind::rescan, false},
        {"overview, clean phase open", Route::overview,
         [](testkit::StagedModel& m, testkit::FakeSchedule&) { m.setCleanPhase(AppModel::CleanPhase::confirming()); },
         ToolbarKind::rescan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass gets a new FakeSchedule, and that one is the schedule handed to the
        // arrangement.
        schedule = std::make_shared<testkit::FakeSchedule>();
        testkit::StagedModel& model = makeModel();
        model.setRoute(c.route);
        c.arrange(model, *schedule);
        const ShellLogic::ToolbarItem item = ShellLogic::toolbarItem(model);
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.enabled, c.enabled);
        if (c.kind == ToolbarKind::cancelScan) {
            EXPECT_EQ(item.text, QStringLiteral("Cancel scan"));
        }
        if (c.kind == ToolbarKind::rescan) {
            EXPECT_EQ(item.text, QStringLiteral("Rescan"));
        }
        // The fixture's scan and model are reset at the end of each pass, so the next case's
        // makeModel does not start from this case's state.
        scan.open({});
        this->model.reset();
    }
}

TEST_F(ShellLogicTest, DismissingTheCleanSheetClosesItExceptWhileRunning)
{
    using Phase = AppModel::CleanPhase;
    // Each pair is a phase and the kind it should have after dismissal: only a running clean
    // survives; every other phase closes to none.
    const std::pair<Phase, Phase::Kind> cases[] = {
        {Phase::confirming(), Phase::Kind::none},
        {Phase::running(CleanProgress{1, 3, QStringLiteral("Derived data"), 10}), Phase::Kind::running},
        {Phase::finished(Receipt()), Phase::Kind::none},
        {Phase::none(), Phase::Kind::none},
    };
    testkit::StagedModel& model = makeModel();
    for (const auto& [phase, after] : cases) {
        model.setCleanPhase(phase);
        RootView::dismissCleanSheet(model);
        EXPECT_EQ(model.cleanPhase().kind, after);
    }
    // A window title is the screen's name, an em dash, then the program's name.
    EXPECT_EQ(ShellLogic::windowTitle(Route::cleanup), QStringLiteral("Clean up — Plenwick"));
    EXPECT_EQ(ShellLogic::windowTitle(Route::duplicates), QStringLiteral("Duplicates — Plenwick"));
}

TEST_F(ShellLogicTest, TheFooterSplitsTheVolumeAndColoursTheFreeText)
{
    struct Case {
        const char* name;
        quint64 total;
        quint64 free;
        quint64 safe;
        quint64 review;
        quint64 used; // the "used" segment
        DynamicColor colour;
    };
    // The footer's free text takes the review text colour when free space runs low, and tertiary
    // otherwise.
    const DynamicColor low = Palette::classificationText(Classification::review);
    // Used is total minus free minus reclaimable. For example, 1,000 GB - 100 GB - (20 + 10) GB =
    // 870 GB. Free at a 0.10 share is low; at 0.15 it is not. When reclaimable exceeds used, or
    // free exceeds total, used clamps to 0. A total of 0 counts as low.
    const Case cases[] = {
        {"share 0.10", 1'000'000'000'000ULL, 100'000'000'000ULL, 20'000'000'000ULL, 10'000'000'000ULL,
         870'000'000'000ULL, low},
        {"share 0.15", 1'000'000'000'000ULL, 150'000'000'000ULL, 0, 0, 850'000'000'000ULL, Palette::tertiary},
        {"reclaimable above used", 1'000ULL, 900ULL, 300ULL, 0, 0, Palette::tertiary},
        {"free above total", 100ULL, 200ULL, 0, 0, 0, Palette::tertiary},
        {"total 0", 0, 0, 0, 0, 0, low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<CleanupItem> items{finding(QStringLiteral("node.a"), ModuleID::node, Classification::safe, c.safe),
                                 finding(QStringLiteral("node.b"), ModuleID::node, Classification::review, c.review)};
        const auto footer =
            ShellLogic::sidebarFooter(reportOf(items, DiskInfo{QStringLiteral("Data"), c.total, c.free}));
        ASSERT_TRUE(footer.has_value());
        ASSERT_EQ(footer->segments.size(), 3);
        EXPECT_EQ(footer->segments.at(0).id, QStringLiteral("used"));
        EXPECT_EQ(footer->segments.at(0).bytes, c.used);
        EXPECT_EQ(footer->segments.at(1).bytes, c.safe);
        EXPECT_EQ(footer->segments.at(2).bytes, c.review);
        EXPECT_EQ(footer->totalBytes, c.total);
        EXPECT_EQ(footer->freeColour, c.colour);
        EXPECT_EQ(footer->volumeName, QStringLiteral("Data"));
    }
    // Free and total are each given in their own unit, here GB and TB.
    EXPECT_EQ(ShellLogic::sidebarFooter(
                  reportOf({}, DiskInfo{QStringLiteral("Data"), 1'000'000'000'000ULL, 84'800'000'000ULL}))
                  ->freeText,
              QStringLiteral("84.8 GB free of 1.0 TB"));
    // There is no footer without a report, or for a report that carries no disk information.
    EXPECT_FALSE(ShellLogic::sidebarFooter(reportOf({})).has_value());
    EXPECT_FALSE(ShellLogic::sidebarFooter(std::nullopt).has_value());
}

TEST_F(ShellLogicTest, AFindingWhoseToolCannotRunHereIsNotInTheFootersOrTheRowsFigures)
{
    // 20 GB that its tool cannot remove here counts as used space, not as reclaimable.
    CleanupItem engine =
        finding(QStringLiteral("docker.buildCache"), ModuleID::docker, Classification::safe, 20'000'000'000ULL);
    engine.toolUnavailable = QStringLiteral("Not an engine of your own.");
    const ScanReport report =
        reportOf({engine, finding(QStringLiteral("node.a"), ModuleID::node, Classification::safe, 5'000'000'000ULL),
                  finding(QStringLiteral("node.b"), ModuleID::node, Classification::review, 3'000'000'000ULL)},
                 DiskInfo{QStringLiteral("Data"), 1'000'000'000'000ULL, 100'000'000'000ULL});
    const auto footer = ShellLogic::sidebarFooter(report);
    ASSERT_TRUE(footer.has_value());
    ASSERT_EQ(footer->segments.size(), 3);
    // 1,000 GB - 100 GB free - 5 GB safe - 3 GB review leaves 892 GB, and that includes the docker
    // 20 GB.
    EXPECT_EQ(footer->segments.at(0).bytes, 892'000'000'000ULL);
    EXPECT_EQ(footer->segments.at(1).bytes, 5'000'000'000ULL);
    EXPECT_EQ(footer->segments.at(2).bytes, 3'000'000'000ULL);
    // The cleanup row's figure is the 5 GB safe finding only: neither the review bytes nor the
    // held-back docker bytes are in it.
    EXPECT_EQ(ShellLogic::rowTrailing(Route::cleanup, report)->first, QStringLiteral("5.0 GB"));
}

TEST_F(ShellLogicTest, TypingRoutesToCleanUpOutsideProjectsAndCleanUp)
{
    // Any non-empty text, even a single space, sends every route but projects and cleanup to
    // cleanup; empty text changes nothing.
    for (const Route route : allRoutes()) {
        SCOPED_TRACE(routeName(route).toStdString());
        const bool stays = route == Route::projects || route == Route::cleanup;
        EXPECT_EQ(ShellLogic::routeAfterTyping(QStringLiteral("d"), route), stays ? route : Route::cleanup);
        EXPECT_EQ(ShellLogic::routeAfterTyping(QStringLiteral(" "), route), stays ? route : Route::cleanup);
        EXPECT_EQ(ShellLogic::routeAfterTyping(QString(), route), route);
    }
    // With no report the row has no figure, while an empty report shows "0 B" for cleanup and a
    // count of "0" for projects. History never shows one.
    EXPECT_FALSE(ShellLogic::rowTrailing(Route::cleanup, std::nullopt).has_value());
    const ScanReport empty = reportOf({});
    EXPECT_EQ(ShellLogic::rowTrailing(Route::cleanup, empty)->first, QStringLiteral("0 B"));
    EXPECT_EQ(ShellLogic::rowTrailing(Route::projects, empty)->first, QStringLiteral("0"));
    EXPECT_FALSE(ShellLogic::rowTrailing(Route::history, empty).has_value());
    EXPECT_EQ(ShellLogic::searchHint(), QStringLiteral("Ctrl+K"));
}

} // namespace
} // namespace plenwick
