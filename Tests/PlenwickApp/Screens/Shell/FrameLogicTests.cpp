// The frame's rules without drawing: the partial-scan chip's wording and details, whether a
// screen carries it, the scanning panel's height, looks and count, and its dial's sweep.
#include "Screens/Frame/FrameLogic.h"
#include "Screens/Frame/ScanningPanel.h"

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
using Reason = UnreachableLocation::Reason;

// Checks the frame's drawing-free rules against fixed tables: each test builds inputs (reports
// from `reportWith`, page heights, module sets, instants, rectangles), calls one `FrameLogic` or
// `SweepDial` function per row and compares the result under `SCOPED_TRACE`, so a failure names
// its row. The sweep is checked two ways: by sampling alpha at points on the disc, and by matching
// `SweepDial::sweepFrame` pixel for pixel against the slow `sweepByDefinition`, both into a fresh
// image and into one reused across angles. The spoken-progress rows load the interface catalogues
// and switch language per row; a scope guard clears the catalogues afterwards. The
// details-placement test needs no app state and so runs without the fixture.
class FrameLogicTest : public testkit::AppFixture {};

// Puts every given location into one module result, so a test varies only the unreachable
// locations and the storage rows; with neither given, the report comes out whole (not partial), as
// the chip-visibility test asserts.
ScanReport reportWith(const QList<UnreachableLocation>& locations, const QList<StorageCategory>& storage = {})
{
    ScanReport report;
    report.modules = {ModuleResult(ModuleID::xcode, {}, locations, true)};
    report.storage = storage;
    return report;
}

TEST_F(FrameLogicTest, TheChipSaysWhetherGapsWereDeliberate)
{
    const QString deliberate = QStringLiteral("Partial scan — some locations were left out on purpose");
    const QString unmeasured = QStringLiteral("Partial scan — some locations could not be measured");
    const QString home = QStringLiteral("/home/al");
    struct Case {
        const char* name;
        ScanReport report;
        QString wording;
    };
    // One permission-denied location among deliberate ones is enough to switch to the "could not
    // be measured" wording. A storage category with no size and a message makes the report partial
    // on its own.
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
         reportWith({},
                    {StorageCategory(StorageCategory::Kind::developer, 10, true),
                     StorageCategory(StorageCategory::Kind::documents, 0, false,
                                     QStringLiteral("Needs Full Disk Access to measure"))}),
         unmeasured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.report.isPartial());
        EXPECT_EQ(FrameLogic::partialScanWording(c.report), c.wording);
    }

    // Only the blocked storage category gives a row; the measured developer category (10, true)
    // gives none. The row's text is the category's label, a colon, then its message.
    const QList<FrameLogic::PartialScanRow> storage = FrameLogic::partialScanRows(cases[2].report, home);
    ASSERT_EQ(storage.size(), 1);
    EXPECT_EQ(storage.first().text, QStringLiteral("Documents & downloads: Needs Full Disk Access to measure"));

    // Each location gives one row, in report order. A path under `home` is shown with `~` in place
    // of the home folder; a path outside it, such as `/mnt/other`, is kept whole.
    const QList<FrameLogic::PartialScanRow> mixed = FrameLogic::partialScanRows(cases[1].report, home);
    ASSERT_EQ(mixed.size(), 3);
    EXPECT_EQ(mixed.at(0).text, QStringLiteral("on another volume"));
    EXPECT_TRUE(mixed.at(0).deliberate);
    EXPECT_EQ(mixed.at(0).path, QStringLiteral("/mnt/other"));
    EXPECT_EQ(mixed.at(1).text, QStringLiteral("could not read"));
    EXPECT_FALSE(mixed.at(1).deliberate);
    EXPECT_EQ(mixed.at(1).path, QStringLiteral("~/Library/Mail"));

    // Blocked storage rows come before the locations.
    const QList<FrameLogic::PartialScanRow> both =
        FrameLogic::partialScanRows(reportWith({{home + QStringLiteral("/x"), Reason::missing, QStringLiteral("r")}},
                                               {StorageCategory(StorageCategory::Kind::documents, 0, false,
                                                                QStringLiteral("Needs Full Disk Access to measure"))}),
                                    home);
    // Storage rows come first even though the location is the only entry in the report's modules.
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both.at(0).kind, FrameLogic::PartialScanRow::Kind::storage);
    EXPECT_EQ(both.at(1).kind, FrameLogic::PartialScanRow::Kind::location);
}

// The panel takes the visible height less 44 (both margins), but never less than 420: 465 − 44 =
// 421 and 900 − 44 = 856. While snapshotting it is always 640, whatever the visible height.
TEST_F(FrameLogicTest, ThePanelFillsTheVisiblePageButNeverLessThanItsMinimum)
{
    const struct {
        int visible;
        bool snapshotting;
        int height;
    } cases[] = {
        {400, false, 420},                   // below the minimum
        {464, false, 420},                   // the minimum plus both margins
        {465, false, 421},                   // one above it
        {900, false, 856}, {900, true, 640}, // a snapshot's page is as tall as its content
        {300, true, 640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visible << (c.snapshotting ? " snapshotting" : ""));
        EXPECT_EQ(FrameLogic::panelHeight(c.visible, c.snapshotting), c.height);
    }
}

TEST_F(FrameLogicTest, TheScanningPanelsLooksAndCount)
{
    using Kind = FrameLogic::PanelKind;
    // As the rows show, the first argument is true only for the working look; with it false, the
    // second argument picks the cancelled look over the idle one.
    const FrameLogic::PanelLook working = FrameLogic::panelLook(true, true);
    EXPECT_EQ(working.kind, Kind::working);
    EXPECT_EQ(working.title, QStringLiteral("Looking through your toolchains"));
    EXPECT_EQ(working.button, QStringLiteral("Cancel scan"));
    EXPECT_FALSE(working.prominent);
    EXPECT_TRUE(working.showsChips);
    const FrameLogic::PanelLook cancelled = FrameLogic::panelLook(false, true);
    EXPECT_EQ(cancelled.symbol, QStringLiteral("stop.circle"));
    EXPECT_EQ(cancelled.title, QStringLiteral("Scan cancelled"));
    EXPECT_EQ(cancelled.sentence, QStringLiteral("Start a scan to see what occupies your disk."));
    const FrameLogic::PanelLook idle = FrameLogic::panelLook(false, false);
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
    // Holds every identifier, so the "none enabled" row disables all of them and expects an empty
    // list and a count of 0.
    QSet<ModuleID> everything;
    for (const ModuleID id : allCases<ModuleID>())
        everything.insert(id);
    // Xcode's and the logs' identifiers have no place on Linux: listed nowhere, counted never.
    const Case cases[] = {
        {"shared identifier counts once",
         {},
         {ModuleID::node, ModuleID::python, ModuleID::node, ModuleID::python},
         2,
         12},
        {"disabled identifier is neither counted nor listed",
         {ModuleID::docker},
         {ModuleID::docker, ModuleID::node},
         1,
         11},
        {"an identifier with no place here", {}, {ModuleID::xcode, ModuleID::system, ModuleID::go}, 1, 12},
        {"none enabled", everything, {ModuleID::node}, 0, 0},
    };
    // With nothing disabled, 12 identifiers are listed. Finished identifiers count only if they
    // are listed, and each counts once: node and python reported twice give 2. Disabling docker
    // drops the total to 11, and its finish is ignored. Of xcode, system and go, only go is
    // listed, so the count is 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ModuleID> listed = FrameLogic::panelModules(c.disabled);
        EXPECT_EQ(listed.size(), c.total);
        EXPECT_EQ(FrameLogic::finishedCount(listed, FrameLogic::finishedModules(AppModel::Phase::scanning(c.finished))),
                  c.done);
    }
    // Docker leads the list, and system is never listed even with nothing disabled.
    EXPECT_EQ(FrameLogic::panelModules({}).first(), ModuleID::docker);
    EXPECT_FALSE(FrameLogic::panelModules({}).contains(ModuleID::system));
    // A finished scan reports no finished modules for the panel.
    EXPECT_TRUE(FrameLogic::finishedModules(AppModel::Phase::done()).isEmpty());
    // A zero total gives 0 rather than dividing by zero; 7 of 14 gives 0.5.
    EXPECT_EQ(FrameLogic::progressFraction(0, 0), 0.0);
    EXPECT_EQ(FrameLogic::progressFraction(7, 14), 0.5);

    // What a reader hears the dial called: the noun goes with the total, in each language.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    // Runs when the test ends, so tests that follow see no catalogue folder set.
    const auto noCatalogues = qScopeGuard([] { CoreStrings::setApplicationCatalogues(QString()); });
    using InterfaceLanguage =
        testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>;
    const struct {
        const char* language;
        qint64 done, total;
        const char* spoken;
    } spoken[] = {
        {"en", 1, 1, "1 of 1 tool scanned"},       {"en", 0, 1, "0 of 1 tool scanned"},
        {"en", 1, 12, "1 of 12 tools scanned"},    {"en", 0, 0, "0 of 0 tools scanned"},
        {"de", 1, 1, "1 von 1 Werkzeug gescannt"}, {"fr", 1, 1, "1 sur 1 outil analysé"},
        {"fr", 3, 12, "3 sur 12 outils analysés"},
    };
    for (const auto& c : spoken) {
        SCOPED_TRACE(c.spoken);
        // Built inside the loop, so each row sets its own language.
        InterfaceLanguage language(QString::fromLatin1(c.language));
        // The noun's number follows the total, not the count done: "0 of 1 tool" is singular,
        // while "0 of 0 tools" is plural.
        EXPECT_EQ(FrameLogic::spokenProgress(c.done, c.total), QString::fromUtf8(c.spoken));
    }

    // The first of January 2001, UTC, gives angle 0. 600 ms gives a quarter turn, so one turn
    // takes 2400 ms. 2,401,800 ms is 1000 whole turns plus 1800 ms, i.e. three quarters, so 270°;
    // the looser tolerance allows for the larger time value.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_DOUBLE_EQ(FrameLogic::sweepAngle(reference), 0.0);
    EXPECT_NEAR(FrameLogic::sweepAngle(reference.addMSecs(600)), 90.0, 1e-9);
    EXPECT_NEAR(FrameLogic::sweepAngle(reference.addMSecs(2400 * 1000 + 1800)), 270.0, 1e-6);
}

// The sweep is computed, not drawn turned: clear from its trailing end round to 70 % of the
// turn, then brightening to 26 % of the accent at its leading edge, which the angle turns
// clockwise from the top.
TEST_F(FrameLogicTest, TheSweepBrightensTowardsItsLeadingEdgeAndTurnsWithTheAngle)
{
    // A 64-point radius at ratio 2 gives a 128-point diameter, doubled to 256×256 pixels.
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
    // Opacity rises linearly over the last 0.3 of the turn to 0.26 at the leading edge. At angle
    // 0, the point at 0.95 turns is 0.25 into that rise, so about 0.217; the point at 0.75 gives
    // about 0.043. At 90°, everything moves on 0.25 turns: 0.95 + 0.25 wraps to 0.20.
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
        // The frame carries the map's pixel ratio, so it is drawn at point size.
        EXPECT_EQ(frame.devicePixelRatio(), 2);
        EXPECT_NEAR(alphaAt(frame, c.turns), c.alpha, 0.01);
    }
    // Premultiplied accent inside the disc, nothing outside it.
    const QImage frame = SweepDial::sweepFrame(map, accent, 0);
    // This point is 20 pixels left of centre and 64 above it, about 0.95 of the turn round, so
    // inside the brightening part and the disc.
    const QRgb bright = frame.pixel(int(radius * 2 - 20), int(radius));
    ASSERT_GT(qAlpha(bright), 0);
    // Dividing a premultiplied channel by alpha recovers the accent's own channel fraction.
    EXPECT_NEAR(double(qGreen(bright)) / qAlpha(bright), accent.greenF(), 0.05);
    EXPECT_NEAR(double(qRed(bright)) / qAlpha(bright), accent.redF(), 0.05);
    // The corners lie outside the disc, so every channel is zero, not just alpha.
    EXPECT_EQ(frame.pixel(0, 0), 0u);
    EXPECT_EQ(frame.pixel(255, 255), 0u);
}

// The sweep worked out pixel by pixel, each pixel's opacity averaged over the directions it spans:
// the picture every faster way of making a frame must give exactly.
QImage sweepByDefinition(const SweepDial::SweepMap& map, QColor accent, double angle)
{
    // This is the running integral of opacity over turns. Each whole turn adds the ramp's
    // triangle, kLeadingAlpha·(1 − clear)/2; the partial turn adds the triangle from `clear` up to
    // `part`. With the 0.7 and 0.26 checked above, a whole turn adds 0.039.
    const auto integral = [](double f) {
        constexpr double clear = SweepDial::kClearPart;
        // `floor` makes negative positions fold the same way: −0.1 gives whole −1 and part 0.9.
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
                // The pixel's position in turns, measured back from the leading edge. Angles
                // beyond 360 or below 0 fold inside `integral`.
                const double f = double(map.turns[at]) - angle / 360.0;
                const double half = double(map.spans[at]) / 2;
                // The difference of the integral across the pixel's span, divided by the span's
                // width, is the mean opacity over the directions the pixel covers. That mean is
                // then scaled by the pixel's coverage, a 0–255 value.
                alpha = (integral(f + half) - integral(f - half)) / (2 * half) * (map.cover[at] / 255.0);
            }
            // Alpha is rounded to a byte first, and each colour is the accent's fraction of that
            // byte, so the channels stay premultiplied and never exceed alpha.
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
TEST_F(FrameLogicTest, EveryFrameOfTheSweepIsExactlyItsDefinition)
{
    const QColor accent(61, 220, 151);
    // Ratio 2 has more pixels per direction than ratio 1, so each pixel's span differs between the
    // two.
    for (const qreal ratio : {1.0, 2.0}) {
        const SweepDial::SweepMap map = SweepDial::sweepMap(64, ratio);
        QImage kept;
        // The angles include near-zero, near-full-turn, over-a-turn and negative values, to test
        // the folding as well as the ordinary case.
        for (const double angle : {0.0, 0.3, 37.5, 90.0, 179.99, 252.0, 270.0, 359.999, 725.0, -45.0}) {
            SCOPED_TRACE(testing::Message() << angle << "° at " << ratio << "×");
            const QImage expected = sweepByDefinition(map, accent, angle);
            EXPECT_EQ(SweepDial::sweepFrame(map, accent, angle), expected);
            // `kept` starts as a null image and then holds the previous angle's frame, so this
            // overload must give the exact picture whatever it is drawing into.
            SweepDial::sweepFrame(map, accent, angle, kept);
            EXPECT_EQ(kept, expected);
        }
    }
}

TEST_F(FrameLogicTest, OnlyAReportingScreenWithTheChipCarriesItAndOnlyOverAPartialReport)
{
    const ScanReport partial =
        reportWith({{QStringLiteral("/mnt/other"), Reason::differentVolume, QStringLiteral("Scan it separately.")}});
    const ScanReport whole = reportWith({});
    ASSERT_TRUE(partial.isPartial());
    ASSERT_FALSE(whole.isPartial());
    const struct {
        const char* name;
        bool requiresReport;
        bool showsPartialChip;
        std::optional<ScanReport> report;
        bool shows;
    } cases[] = {
        {"partial report", true, true, partial, true},
        {"whole report", true, true, whole, false},
        {"no report", true, true, std::nullopt, false},
        {"screen without the chip", true, false, partial, false},
        {"screen that needs no report", false, true, partial, false},
    };
    // The chip shows only when the screen requires a report, the screen carries the chip, a report
    // is present, and that report is partial.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameLogic::showsChip(c.requiresReport, c.showsPartialChip, c.report), c.shows);
    }
}

// The details hang under the chip and stay inside the chip's window (and on its screen): a chip
// at the trailing end of a narrow window opens them leftwards, one near the window's foot above.
TEST(FrameLogicDetails, TheDetailsHangUnderTheChipInsideItsWindow)
{
    // Worked rows, with gap 4: 150 + 26 + 4 = 180 below the chip. The window's right edge is 1160,
    // so 1160 − 440 = 720. Below a chip at 620 the details would end at 950, past the window's
    // foot at 730, so they go above: 620 − 4 − 300 = 316. A window narrower than 440 yields to the
    // screen's right edge, 1920 − 440 = 1480, and a window past the screen's left edge yields to
    // 0.
    const QSize size(440, 300);
    const QRect screen(0, 0, 1920, 1080);
    const QRect window(100, 50, 1060, 680);
    struct Case {
        const char* name;
        QRect chip;
        QRect window;
        QPoint origin;
    };
    const Case cases[] = {
        {"room to the right: under the chip's leading edge", QRect(400, 150, 300, 26), window, QPoint(400, 180)},
        {"at the window's trailing end: as far left as the window needs", QRect(840, 150, 294, 26), window,
         QPoint(720, 180)},
        {"no room below: above the chip", QRect(400, 620, 300, 26), window, QPoint(400, 316)},
        {"a window narrower than the details: on the screen", QRect(1700, 150, 200, 26), QRect(1650, 50, 300, 680),
         QPoint(1480, 180)},
        {"a window off the screen's edge: the screen wins", QRect(-40, 150, 200, 26), QRect(-200, 50, 1060, 680),
         QPoint(0, 180)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint origin = FrameLogic::detailsOrigin(c.chip, size, 4, c.window, screen);
        EXPECT_EQ(origin, c.origin);
        // Whatever the window, every origin keeps the whole details rectangle on the screen.
        EXPECT_TRUE(screen.contains(QRect(origin, size)));
    }
}

} // namespace
} // namespace plenwick
