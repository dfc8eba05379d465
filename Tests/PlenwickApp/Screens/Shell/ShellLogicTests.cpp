// The shell's rules without drawing: the toolbar item, the clean sheet's dismissal, the chip's
// wording and details, the scanning panel's height and looks, the tray label and panel texts, the
// sidebar's footer and its typing rule.
#include "Screens/MenuBar/MenuBar.h"
#include "Screens/Frame/PartialScanChip.h"
#include "Screens/Shell/RootView.h"
#include "Screens/Frame/ScanningState.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/Shell/Sidebar.h"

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
using Arrange = std::function<void(AppModel&, testkit::FakeSchedule&)>;
using ToolbarKind = RootView::ToolbarItem::Kind;
using Reason = UnreachableLocation::Reason;

class ShellLogic : public testkit::AppFixture {};

TEST_F(ShellLogic, TheToolbarItemFollowsScanningRouteAndCanScan)
{
    struct Case {
        const char* name;
        Route route;
        Arrange arrange;
        ToolbarKind kind;
        bool enabled;
    };
    const Arrange nothing = [](AppModel&, testkit::FakeSchedule&) {};
    const Arrange scanning = [](AppModel& m, testkit::FakeSchedule&) { m.startScan(); };
    const Arrange scheduledRun = [](AppModel& m, testkit::FakeSchedule& s) {
        m.refreshSchedule();
        ASSERT_TRUE(s.canRunFromAnotherThread());
    };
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
         [](AppModel& m, testkit::FakeSchedule&) { m.setAuxiliaryBusy(true); }, ToolbarKind::rescan, false},
        {"overview, clean phase open", Route::overview,
         [](AppModel& m, testkit::FakeSchedule&) { m.setCleanPhase(AppModel::CleanPhase::confirming()); },
         ToolbarKind::rescan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schedule = std::make_shared<testkit::FakeSchedule>();
        AppModel& model = makeModel();
        model.setRoute(c.route);
        c.arrange(model, *schedule);
        const RootView::ToolbarItem item = RootView::toolbarItem(model);
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.enabled, c.enabled);
        if (c.kind == ToolbarKind::cancelScan) {
            EXPECT_EQ(item.text, QStringLiteral("Cancel scan"));
        }
        if (c.kind == ToolbarKind::rescan) {
            EXPECT_EQ(item.text, QStringLiteral("Rescan"));
        }
        scan.open({});
        this->model.reset();
    }
}

TEST_F(ShellLogic, DismissingTheCleanSheetClosesItExceptWhileRunning)
{
    using Phase = AppModel::CleanPhase;
    const std::pair<Phase, Phase::Kind> cases[] = {
        {Phase::confirming(), Phase::Kind::none},
        {Phase::running(CleanProgress{1, 3, QStringLiteral("Derived data"), 10}), Phase::Kind::running},
        {Phase::finished(Receipt()), Phase::Kind::none},
        {Phase::none(), Phase::Kind::none},
    };
    AppModel& model = makeModel();
    for (const auto& [phase, after] : cases) {
        model.setCleanPhase(phase);
        RootView::dismissCleanSheet(model);
        EXPECT_EQ(model.cleanPhase().kind, after);
    }
    EXPECT_EQ(RootView::titleFor(Route::cleanup), QStringLiteral("Clean up — Plenwick"));
    EXPECT_EQ(RootView::titleFor(Route::duplicates), QStringLiteral("Duplicates — Plenwick"));
}

ScanReport reportWith(const QList<UnreachableLocation>& locations, const QList<StorageCategory>& storage = {})
{
    ScanReport report;
    report.modules = {ModuleResult(ModuleID::xcode, {}, locations, true)};
    report.storage = storage;
    return report;
}

TEST_F(ShellLogic, TheChipSaysWhetherGapsWereDeliberate)
{
    const QString deliberate = QStringLiteral("Partial scan — some locations were left out on purpose");
    const QString unmeasured = QStringLiteral("Partial scan — some locations could not be measured");
    const QString home = QStringLiteral("/home/al");
    struct Case {
        const char* name;
        ScanReport report;
        QString wording;
    };
    const Case cases[] = {
        {"deliberate only",
         reportWith({{QStringLiteral("/mnt/other"), Reason::differentVolume, QStringLiteral("Scan it separately.")},
                     {home + QStringLiteral("/deep"), Reason::searchDepth, QStringLiteral("Open it.")}}),
         deliberate},
        {"one unreadable among others",
         reportWith({{QStringLiteral("/mnt/other"), Reason::differentVolume, QStringLiteral("r")},
                     {home + QStringLiteral("/Library/Mail"), Reason::permissionDenied, QStringLiteral("r")},
                     {QStringLiteral("/mnt/more"), Reason::differentVolume, QStringLiteral("r")}}),
         unmeasured},
        {"a blocked storage row alone",
         reportWith({}, {StorageCategory(StorageCategory::Kind::developer, 10, true),
                         StorageCategory(StorageCategory::Kind::documents, 0, false,
                                         QStringLiteral("Needs Full Disk Access to measure"))}),
         unmeasured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.report.isPartial());
        EXPECT_EQ(PartialScanChip::wording(c.report), c.wording);
    }

    const QList<PartialScanDetails::Row> storage = PartialScanDetails::rows(cases[2].report, home);
    ASSERT_EQ(storage.size(), 1);
    EXPECT_EQ(storage.first().text, QStringLiteral("Documents & downloads: Needs Full Disk Access to measure"));

    const QList<PartialScanDetails::Row> mixed = PartialScanDetails::rows(cases[1].report, home);
    ASSERT_EQ(mixed.size(), 3);
    EXPECT_EQ(mixed.at(0).text, QStringLiteral("on another volume"));
    EXPECT_TRUE(mixed.at(0).deliberate);
    EXPECT_EQ(mixed.at(0).path, QStringLiteral("/mnt/other"));
    EXPECT_EQ(mixed.at(1).text, QStringLiteral("could not read"));
    EXPECT_FALSE(mixed.at(1).deliberate);
    EXPECT_EQ(mixed.at(1).path, QStringLiteral("~/Library/Mail"));

    // Blocked storage rows come before the locations.
    const QList<PartialScanDetails::Row> both = PartialScanDetails::rows(
        reportWith({{home + QStringLiteral("/x"), Reason::missing, QStringLiteral("r")}},
                   {StorageCategory(StorageCategory::Kind::documents, 0, false, QStringLiteral("Needs Full Disk Access to measure"))}),
        home);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both.at(0).kind, PartialScanDetails::Row::Kind::storage);
    EXPECT_EQ(both.at(1).kind, PartialScanDetails::Row::Kind::location);
}

TEST_F(ShellLogic, ThePanelFillsTheVisiblePageButNeverLessThanItsMinimum)
{
    EXPECT_EQ(ScreenScaffold::panelHeight(400, false), 420);
    EXPECT_EQ(ScreenScaffold::panelHeight(900, false), 856);
    EXPECT_EQ(ScreenScaffold::panelHeight(464, false), 420);
    EXPECT_EQ(ScreenScaffold::panelHeight(900, true), 640);
}

TEST_F(ShellLogic, TheScanningPanelsLooksAndCount)
{
    using Kind = ScanningState::Kind;
    const ScanningState::Look working = ScanningState::look(true, true);
    EXPECT_EQ(working.kind, Kind::working);
    EXPECT_EQ(working.title, QStringLiteral("Looking through your toolchains"));
    EXPECT_EQ(working.button, QStringLiteral("Cancel scan"));
    EXPECT_FALSE(working.prominent);
    EXPECT_TRUE(working.showsChips);
    const ScanningState::Look cancelled = ScanningState::look(false, true);
    EXPECT_EQ(cancelled.symbol, QStringLiteral("stop.circle"));
    EXPECT_EQ(cancelled.title, QStringLiteral("Scan cancelled"));
    EXPECT_EQ(cancelled.sentence, QStringLiteral("Start a scan to see what occupies your disk."));
    const ScanningState::Look idle = ScanningState::look(false, false);
    EXPECT_EQ(idle.symbol, QStringLiteral("magnifyingglass"));
    EXPECT_EQ(idle.title, QStringLiteral("Ready to scan"));
    EXPECT_EQ(idle.button, QStringLiteral("Start scan"));
    EXPECT_TRUE(idle.prominent);

    struct Case {
        const char* name;
        QSet<ModuleID> disabled;
        QList<ModuleID> finished;
        int done;
        int total;
    };
    QSet<ModuleID> everything;
    for (const ModuleID id : allCases<ModuleID>())
        everything.insert(id);
    // Xcode's and the logs' identifiers have no place on Linux: listed nowhere, counted never.
    const Case cases[] = {
        {"shared identifier counts once", {}, {ModuleID::node, ModuleID::python, ModuleID::node, ModuleID::python}, 2, 12},
        {"disabled identifier is neither counted nor listed", {ModuleID::docker}, {ModuleID::docker, ModuleID::node}, 1, 11},
        {"an identifier with no place here", {}, {ModuleID::xcode, ModuleID::system, ModuleID::go}, 1, 12},
        {"none enabled", everything, {ModuleID::node}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ModuleID> listed = ScanningState::modules(c.disabled);
        EXPECT_EQ(listed.size(), c.total);
        EXPECT_EQ(ScanningState::done(listed, ScanningState::finished(AppModel::Phase::scanning(c.finished))), c.done);
    }
    EXPECT_EQ(ScanningState::modules({}).first(), ModuleID::docker);
    EXPECT_FALSE(ScanningState::modules({}).contains(ModuleID::system));
    EXPECT_TRUE(ScanningState::finished(AppModel::Phase::done()).isEmpty());
    EXPECT_EQ(SweepDial::fraction(0, 0), 0.0);
    EXPECT_EQ(SweepDial::fraction(7, 14), 0.5);

    // What a reader hears the dial called: the noun goes with the total, in each language.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    const auto noCatalogues = qScopeGuard([] { CoreStrings::setApplicationCatalogues(QString()); });
    using InterfaceLanguage =
        testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>;
    const struct {
        const char* language;
        qint64 done, total;
        const char* spoken;
    } spoken[] = {
        {"en", 1, 1, "1 of 1 tool scanned"},
        {"en", 0, 1, "0 of 1 tool scanned"},
        {"en", 1, 12, "1 of 12 tools scanned"},
        {"en", 0, 0, "0 of 0 tools scanned"},
        {"de", 1, 1, "1 von 1 Werkzeug gescannt"},
        {"fr", 1, 1, "1 sur 1 outil analysé"},
        {"fr", 3, 12, "3 sur 12 outils analysés"},
    };
    for (const auto& c : spoken) {
        SCOPED_TRACE(c.spoken);
        InterfaceLanguage language(QString::fromLatin1(c.language));
        EXPECT_EQ(SweepDial::spokenProgress(c.done, c.total), QString::fromUtf8(c.spoken));
    }

    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_DOUBLE_EQ(SweepDial::sweepAngle(reference), 0.0);
    EXPECT_NEAR(SweepDial::sweepAngle(reference.addMSecs(600)), 90.0, 1e-9);
    EXPECT_NEAR(SweepDial::sweepAngle(reference.addMSecs(2400 * 1000 + 1800)), 270.0, 1e-6);
}

// The sweep is computed, not drawn turned: clear from its trailing end round to 70 % of the
// turn, then brightening to 26 % of the accent at its leading edge, which the angle turns
// clockwise from the top.
TEST_F(ShellLogic, TheSweepBrightensTowardsItsLeadingEdgeAndTurnsWithTheAngle)
{
    const qreal radius = 64;
    const SweepDial::SweepMap map = SweepDial::sweepMap(radius, 2);
    ASSERT_EQ(map.pixels, QSize(256, 256));
    const QColor accent(20, 160, 100);
    // A point at half the radius, `turns` of the turn clockwise from the top.
    const auto alphaAt = [&](const QImage& frame, double turns) {
        const double centre = radius * 2;
        const double x = centre + std::sin(turns * 2 * M_PI) * centre / 2;
        const double y = centre - std::cos(turns * 2 * M_PI) * centre / 2;
        return qAlpha(frame.pixel(int(x), int(y))) / 255.0;
    };
    struct Case {
        double angle;
        double turns; // where the point lies
        double alpha; // the accent's share there
    };
    const Case cases[] = {
        {0, 0.95, 0.26 * 0.25 / 0.3}, // just behind the leading edge at the top
        {0, 0.75, 0.26 * 0.05 / 0.3},
        {0, 0.60, 0},                  // in the clear part
        {0, 0.05, 0},                  // just ahead of the leading edge
        {90, 0.20, 0.26 * 0.25 / 0.3}, // the same, a quarter turn on
        {90, 0.30, 0},
        {270, 0.70, 0.26 * 0.25 / 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << "° at " << c.turns);
        const QImage frame = SweepDial::sweepFrame(map, accent, c.angle);
        EXPECT_EQ(frame.devicePixelRatio(), 2);
        EXPECT_NEAR(alphaAt(frame, c.turns), c.alpha, 0.01);
    }
    // Premultiplied accent inside the disc, nothing outside it.
    const QImage frame = SweepDial::sweepFrame(map, accent, 0);
    const QRgb bright = frame.pixel(int(radius * 2 - 20), int(radius));
    ASSERT_GT(qAlpha(bright), 0);
    EXPECT_NEAR(double(qGreen(bright)) / qAlpha(bright), accent.greenF(), 0.05);
    EXPECT_NEAR(double(qRed(bright)) / qAlpha(bright), accent.redF(), 0.05);
    EXPECT_EQ(frame.pixel(0, 0), 0u);
    EXPECT_EQ(frame.pixel(255, 255), 0u);
}

// The sweep worked out pixel by pixel, each pixel's opacity averaged over the directions it spans:
// the picture every faster way of making a frame must give exactly.
QImage sweepByDefinition(const SweepDial::SweepMap& map, QColor accent, double angle)
{
    const auto integral = [](double f) {
        constexpr double clear = SweepDial::kClearPart;
        const double whole = std::floor(f);
        const double part = f - whole;
        const double rise =
            part > clear ? SweepDial::kLeadingAlpha * (part - clear) * (part - clear) / (2 * (1 - clear)) : 0;
        return whole * (SweepDial::kLeadingAlpha * (1 - clear) / 2) + rise;
    };
    QImage frame(map.pixels, QImage::Format_ARGB32_Premultiplied);
    const int width = map.pixels.width();
    for (int y = 0; y < map.pixels.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            double alpha = 0;
            if (map.cover[at] > 0) {
                const double f = double(map.turns[at]) - angle / 360.0;
                const double half = double(map.spans[at]) / 2;
                alpha = (integral(f + half) - integral(f - half)) / (2 * half) * (map.cover[at] / 255.0);
            }
            const int a = int(std::lround(alpha * 255));
            frame.setPixel(x, y,
                           qRgba(int(std::lround(accent.redF() * a)), int(std::lround(accent.greenF() * a)),
                                 int(std::lround(accent.blueF() * a)), a));
        }
    }
    return frame;
}

// A frame is made every 16 ms while a scan runs: only the pixels of the brightening part are
// worked out, into the frame of the turn before, and the picture is exactly the definition's.
TEST_F(ShellLogic, EveryFrameOfTheSweepIsExactlyItsDefinition)
{
    const QColor accent(61, 220, 151);
    for (const qreal ratio : {1.0, 2.0}) {
        const SweepDial::SweepMap map = SweepDial::sweepMap(64, ratio);
        QImage kept;
        for (const double angle : {0.0, 0.3, 37.5, 90.0, 179.99, 252.0, 270.0, 359.999, 725.0, -45.0}) {
            SCOPED_TRACE(testing::Message() << angle << "° at " << ratio << "×");
            const QImage expected = sweepByDefinition(map, accent, angle);
            EXPECT_EQ(SweepDial::sweepFrame(map, accent, angle), expected);
            SweepDial::sweepFrame(map, accent, angle, kept);
            EXPECT_EQ(kept, expected);
        }
    }
}

TEST_F(ShellLogic, TheTrayLabelAndItsAccessibilityText)
{
    struct Case {
        const char* name;
        quint64 reclaimable;
        quint64 protectedBytes;
        QString text;
        QString accessible;
    };
    const Case cases[] = {
        {"below the threshold", 999'999'999ULL, 0, QString(), QStringLiteral("Plenwick")},
        {"at the threshold", 1'000'000'000ULL, 0, QStringLiteral("1.0 GB"), QStringLiteral("Plenwick, 1.0 GB reclaimable")},
        {"all protected", 0, 40'000'000'000ULL, QString(), QStringLiteral("Plenwick")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel& model = makeModel();
        QList<CleanupItem> items;
        if (c.reclaimable)
            items.append(finding(QStringLiteral("node.npm"), ModuleID::node, Classification::safe, c.reclaimable));
        if (c.protectedBytes)
            items.append(finding(QStringLiteral("xcode.archives"), ModuleID::xcode, Classification::protected_, c.protectedBytes));
        model.setReport(reportOf(items));
        EXPECT_EQ(MenuBarLabel::text(model), c.text);
        EXPECT_EQ(MenuBarLabel::accessibilityLabel(model), c.accessible);
    }
    AppModel& model = makeModel();
    EXPECT_EQ(MenuBarLabel::accessibilityLabel(model), QStringLiteral("Plenwick"));
    model.startScan();
    EXPECT_EQ(MenuBarLabel::text(model), QStringLiteral("\u00B7\u00B7\u00B7"));
    EXPECT_EQ(MenuBarLabel::accessibilityLabel(model), QStringLiteral("Plenwick, scanning"));
}

TEST_F(ShellLogic, TheTrayPanelSummarisesTheFirstFiveCategories)
{
    QList<CleanupItem> items;
    const QList<ModuleID> six{ModuleID::xcode, ModuleID::docker, ModuleID::node, ModuleID::python, ModuleID::rust, ModuleID::go};
    for (qsizetype i = 0; i < six.size(); ++i)
        items.append(finding(rawValue(six.at(i)) + QStringLiteral(".a"), six.at(i), Classification::safe,
                             quint64(6 - i) * 1'000'000'000ULL));
    items.append(finding(QStringLiteral("ai.a"), ModuleID::ai, Classification::protected_, 9'000'000'000ULL));
    ScanReport report = reportOf(items);
    // An uninstalled module's bytes count in the headline but not in the rows.
    report.modules.append(ModuleResult(ModuleID::homebrew,
                                       {finding(QStringLiteral("homebrew.a"), ModuleID::homebrew, Classification::review,
                                                500'000'000ULL)},
                                       {}, false));
    const MenuBarPopover::Summary summary = MenuBarPopover::summary(report);
    EXPECT_FALSE(summary.nothingWorthCleaning);
    EXPECT_EQ(summary.headline, QStringLiteral("21.5 GB"));
    ASSERT_EQ(summary.segments.size(), 6);
    ASSERT_EQ(summary.categories.size(), 5);
    EXPECT_EQ(summary.categories.first().name, QStringLiteral("Xcode"));
    EXPECT_EQ(summary.categories.first().bytes, QStringLiteral("6.0 GB"));
    EXPECT_EQ(summary.categories.last().id, ModuleID::rust);

    const MenuBarPopover::Summary lean =
        MenuBarPopover::summary(reportOf({finding(QStringLiteral("ai.a"), ModuleID::ai, Classification::protected_, 10)}));
    EXPECT_TRUE(lean.nothingWorthCleaning);
    EXPECT_TRUE(lean.segments.isEmpty());
    EXPECT_TRUE(lean.categories.isEmpty());
}

TEST_F(ShellLogic, TheFooterSplitsTheVolumeAndColoursTheFreeText)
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
    const DynamicColor low = Palette::classificationText(Classification::review);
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
        const auto footer = Sidebar::footer(reportOf(items, DiskInfo{QStringLiteral("Data"), c.total, c.free}));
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
    EXPECT_EQ(Sidebar::footer(reportOf({}, DiskInfo{QStringLiteral("Data"), 1'000'000'000'000ULL, 84'800'000'000ULL}))->freeText,
              QStringLiteral("84.8 GB free of 1.0 TB"));
    EXPECT_FALSE(Sidebar::footer(reportOf({})).has_value());
    EXPECT_FALSE(Sidebar::footer(std::nullopt).has_value());
}

TEST_F(ShellLogic, TypingRoutesToCleanUpOutsideProjectsAndCleanUp)
{
    for (const Route route : allRoutes()) {
        SCOPED_TRACE(routeName(route).toStdString());
        const bool stays = route == Route::projects || route == Route::cleanup;
        EXPECT_EQ(Sidebar::routeAfterTyping(QStringLiteral("d"), route), stays ? route : Route::cleanup);
        EXPECT_EQ(Sidebar::routeAfterTyping(QStringLiteral(" "), route), stays ? route : Route::cleanup);
        EXPECT_EQ(Sidebar::routeAfterTyping(QString(), route), route);
    }
    EXPECT_FALSE(Sidebar::trailing(Route::cleanup, std::nullopt).has_value());
    const ScanReport empty = reportOf({});
    EXPECT_EQ(Sidebar::trailing(Route::cleanup, empty)->first, QStringLiteral("0 B"));
    EXPECT_EQ(Sidebar::trailing(Route::projects, empty)->first, QStringLiteral("0"));
    EXPECT_FALSE(Sidebar::trailing(Route::history, empty).has_value());
    EXPECT_EQ(Sidebar::searchHint(), QStringLiteral("Ctrl+K"));
}

} // namespace
} // namespace plenwick
