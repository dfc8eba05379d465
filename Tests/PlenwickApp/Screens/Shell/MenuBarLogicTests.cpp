// The tray item's rules without drawing: the label and what a reader hears, the panel's summary
// and where it opens.
#include "Screens/MenuBar/MenuBarLogic.h"

#include "DesignSystem/Palette.h"
#include "InterfaceStrings.h"
#include "Support/AppFixture.h"
#include "Support/CoreStrings.h"
#include "Support/LanguageOverride.h"

#include <QScopeGuard>
#include <QTimeZone>
#include <cmath>

namespace plenwick {
namespace {

using testkit::finding;
using testkit::reportOf;

// Adds nothing to AppFixture; each test below takes the model it stages a report on from
// makeModel.
class MenuBarLogicTest : public testkit::AppFixture {};

TEST_F(MenuBarLogicTest, TheTrayLabelAndItsAccessibilityText)
{
    // Each case puts up to one safe node finding and one protected xcode finding into the report,
    // and gives the label and the spoken text expected for it.
    struct Case {
        const char* name;
        quint64 reclaimable;
        quint64 protectedBytes;
        QString text;
        QString accessible;
    };
    // The label appears from one decimal gigabyte: 999,999,999 bytes give an empty label and the
    // bare name, while 1,000,000,000 give "1.0 GB". Protected bytes alone, even 40 GB of them,
    // give no label.
    const Case cases[] = {
        {"below the threshold", 999'999'999ULL, 0, QString(), QStringLiteral("Plenwick")},
        {"at the threshold", 1'000'000'000ULL, 0, QStringLiteral("1.0 GB"),
         QStringLiteral("Plenwick, 1.0 GB reclaimable")},
        {"all protected", 0, 40'000'000'000ULL, QString(), QStringLiteral("Plenwick")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::StagedModel& model = makeModel();
        QList<CleanupItem> items;
        // Zero bytes leaves a finding out, so "all protected" holds only the xcode finding and
        // "below the threshold" only the node one.
        if (c.reclaimable)
            items.append(finding(QStringLiteral("node.npm"), ModuleID::node, Classification::safe, c.reclaimable));
        if (c.protectedBytes)
            items.append(finding(QStringLiteral("xcode.archives"), ModuleID::xcode, Classification::protected_,
                                 c.protectedBytes));
        model.setReport(reportOf(items));
        EXPECT_EQ(MenuBarLogic::labelText(model), c.text);
        EXPECT_EQ(MenuBarLogic::accessibilityLabel(model), c.accessible);
    }
    // With no report staged, the reader hears only the name.
    testkit::StagedModel& model = makeModel();
    EXPECT_EQ(MenuBarLogic::accessibilityLabel(model), QStringLiteral("Plenwick"));
    // While a scan runs, the label is three middle dots rather than a figure, and the spoken text
    // says so.
    model.startScan();
    EXPECT_EQ(MenuBarLogic::labelText(model), QStringLiteral("\u00B7\u00B7\u00B7"));
    EXPECT_EQ(MenuBarLogic::accessibilityLabel(model), QStringLiteral("Plenwick, scanning"));
}

TEST_F(MenuBarLogicTest, TheTrayPanelSummarisesTheFirstFiveCategories)
{
    QList<CleanupItem> items;
    // The six modules are listed largest first, so the expected order of the categories can be
    // read off this list.
    const QList<ModuleID> six{ModuleID::xcode,  ModuleID::docker, ModuleID::node,
                              ModuleID::python, ModuleID::rust,   ModuleID::go};
    // For i from 0 to 5 the safe finding is (6 - i) GB, so xcode has 6 GB and go 1 GB; the six
    // come to 21 GB in all. Each id is the module's raw value plus ".a".
    for (qsizetype i = 0; i < six.size(); ++i)
        items.append(finding(rawValue(six.at(i)) + QStringLiteral(".a"), six.at(i), Classification::safe,
                             quint64(6 - i) * 1'000'000'000ULL));
    // The 9 GB protected ai finding counts neither in the headline nor in the rows.
    items.append(finding(QStringLiteral("ai.a"), ModuleID::ai, Classification::protected_, 9'000'000'000ULL));
    ScanReport report = reportOf(items);
    // An uninstalled module's bytes count in the headline but not in the rows.
    report.modules.append(ModuleResult(ModuleID::homebrew,
                                       {finding(QStringLiteral("homebrew.a"), ModuleID::homebrew,
                                                Classification::review, 500'000'000ULL)},
                                       {}, false));
    // The 21 GB of safe findings plus the 0.5 GB review finding of the uninstalled homebrew module
    // give "21.5 GB". There is one segment for each of the six installed modules, but only the
    // five largest categories, from xcode at 6 GB down to rust at 2 GB; go's 1 GB is left out.
    const MenuBarLogic::Summary summary = MenuBarLogic::summary(report);
    EXPECT_FALSE(summary.nothingWorthCleaning);
    EXPECT_EQ(summary.headline, QStringLiteral("21.5 GB"));
    ASSERT_EQ(summary.segments.size(), 6);
    ASSERT_EQ(summary.categories.size(), 5);
    EXPECT_EQ(summary.categories.first().name, QStringLiteral("Xcode"));
    EXPECT_EQ(summary.categories.first().bytes, QStringLiteral("6.0 GB"));
    EXPECT_EQ(summary.categories.last().id, ModuleID::rust);

    // Ten protected bytes are all this report holds, so nothing is worth cleaning and the panel
    // draws no bar and no rows.
    const MenuBarLogic::Summary lean = MenuBarLogic::summary(
        reportOf({finding(QStringLiteral("ai.a"), ModuleID::ai, Classification::protected_, 10)}));
    EXPECT_TRUE(lean.nothingWorthCleaning);
    EXPECT_TRUE(lean.segments.isEmpty());
    EXPECT_TRUE(lean.categories.isEmpty());
    // No finding above has a tool that cannot run, so there is no held-back note.
    EXPECT_TRUE(summary.heldBack.isEmpty());
}

// The panel counts what can go as the window does, and says how much stays because its tool
// cannot run here, whether or not anything else can go.
TEST_F(MenuBarLogicTest, ThePanelSaysHowMuchIsHeldBackAndWhy)
{
    // A safe finding whose toolUnavailable is set is held back: its 400 MB leaves the headline and
    // goes into the note instead.
    CleanupItem uv = finding(QStringLiteral("python.uv"), ModuleID::python, Classification::safe, 400'000'000ULL);
    uv.toolUnavailable = QStringLiteral("Could not find uv on this computer.");
    const QString note =
        QStringLiteral("400.0 MB is held back: Plenwick will not run the command that removes it here.");

    // Beside a 2 GB npm finding, the headline is 2.0 GB and python gets no category row, since its
    // only finding is held back.
    const MenuBarLogic::Summary beside = MenuBarLogic::summary(
        reportOf({uv, finding(QStringLiteral("node.npm"), ModuleID::node, Classification::safe, 2'000'000'000ULL)}));
    EXPECT_EQ(beside.headline, QStringLiteral("2.0 GB"));
    ASSERT_EQ(beside.categories.size(), 1);
    EXPECT_EQ(beside.categories.first().id, ModuleID::node);
    EXPECT_EQ(beside.heldBack, note);

    // With only the held-back finding, nothing is worth cleaning, yet the note still says how much
    // stays.
    const MenuBarLogic::Summary alone = MenuBarLogic::summary(reportOf({uv}));
    EXPECT_TRUE(alone.nothingWorthCleaning);
    EXPECT_EQ(alone.heldBack, note);

    // Two tools missing: said of both, in the program's English.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    const std::optional<QString> previous = InterfaceStrings::language();
    InterfaceStrings::setLanguage(QStringLiteral("en"));
    // 400 MB plus pnpm's 600 MB gives the "1.0 GB" in the note. pnpm is a review finding, which is
    // still counted as held back.
    uv.removal =
        RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"), {QStringLiteral("uv"), QStringLiteral("cache")});
    CleanupItem pnpm = finding(QStringLiteral("node.pnpm"), ModuleID::node, Classification::review, 600'000'000ULL);
    pnpm.removal =
        RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"), {QStringLiteral("pnpm"), QStringLiteral("store")});
    pnpm.toolUnavailable = QStringLiteral("Could not find pnpm on this computer.");
    EXPECT_EQ(MenuBarLogic::summary(reportOf({uv, pnpm})).heldBack,
              QStringLiteral("1.0 GB is held back: Plenwick will not run the commands that remove it here."));
    InterfaceStrings::setLanguage(previous);
    CoreStrings::setApplicationCatalogues(QString());
}

// The expected origins work out this way. A 300-wide panel is centred under the anchor: its centre
// at 510.5 gives x 360. Its top is the anchor's top plus its height, 0 + 20. Near the right edge,
// x 1760 is clamped to 1920 - 300 = 1620. Near the left edge, x -130 is clamped to 0. A tray at
// the foot puts the panel 400 above the icon, at 1060 - 400 = 660.
TEST(MenuBarLogicOrigin, ThePanelOpensUnderTheIconInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(300, 400);
    const struct {
        const char* name;
        QRect anchor;
        QPoint origin;
    } cases[] = {
        {"centred under the icon", QRect(500, 0, 21, 20), QPoint(360, 20)},
        {"kept off the right edge", QRect(1900, 0, 20, 20), QPoint(1620, 20)},
        {"kept off the left edge", QRect(10, 0, 20, 20), QPoint(0, 20)},
        {"a tray at the foot opens upwards", QRect(100, 1060, 20, 20), QPoint(0, 660)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarLogic::popoverOrigin(c.anchor, size, screen), c.origin);
    }
}

} // namespace
} // namespace plenwick
