// The clean-up screen's rules without drawing: visible groups per filter and search, the finding
// inspected after changes, the note on hidden selections, rows and headers, the selection bar,
// the inspector's blocks and how paths are shown.
#include "Screens/Cleanup/CleanupLogic.h"

#include "CleanupFixture.h"
#include "InterfaceStrings.h"
#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"
#include "Support/WidgetTestKit.h"
#include "Tools/ProcessError.h"

namespace plenwick {
namespace {

using namespace testkit;

// The shared base for every clean-up logic test below; the tests that need a report build their
// own with cleanupReport().
class CleanupLogicTest : public WidgetTest {};

TEST_F(CleanupLogicTest, VisibleModulesFollowFilterAndSearch)
{
    const ScanReport report = cleanupReport();
    struct Case {
        const char* name;
        CleanupFilter filter;
        QString search;
        QStringList expected;
    };
    // The expected identifiers follow the report's own order, not size order; rust.target never
    // appears because its module's tool is not installed.
    const Case cases[] = {
        {"all, no search: the uninstalled module never shows",
         CleanupFilter::all,
         QString(),
         {"xcode.derived", "xcode.archives", "xcode.devices", "docker.images", "docker.buildCache", "node.npm",
          "projects.api", "projects.gateway", "projects.lost"}},
        {"safe", CleanupFilter::safe, QString(), {"xcode.derived", "docker.buildCache", "node.npm", "projects.lost"}},
        {"review",
         CleanupFilter::review,
         QString(),
         {"xcode.archives", "docker.images", "projects.api", "projects.gateway"}},
        {"protected", CleanupFilter::protected_, QString(), {"xcode.devices"}},
        {"blank search matches all", CleanupFilter::protected_, QStringLiteral("   "), {"xcode.devices"}},
        {"search by title, any case", CleanupFilter::all, QStringLiteral("DERIVED"), {"xcode.derived"}},
        {"search by module name", CleanupFilter::all, QStringLiteral("docker"), {"docker.images", "docker.buildCache"}},
        {"every word must match", CleanupFilter::all, QStringLiteral("api gateway"), {"projects.gateway"}},
        {"search by a deleted path", CleanupFilter::all, QStringLiteral("/h/code/lost/target"), {"projects.lost"}},
        {"search and filter together", CleanupFilter::safe, QStringLiteral("api"), {}},
        {"nothing matches", CleanupFilter::all, QStringLiteral("zzz"), {}},
        {"uninstalled module stays hidden under search", CleanupFilter::all, QStringLiteral("cargo"), {}},
    };
    // The search texts are folded once for the whole report and reused below, to check that they
    // give the same groups as folding on each call.
    const ReportSearchTexts folded(report);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ModuleResult> visible = CleanupLogic::visibleModules(report, c.filter, c.search);
        EXPECT_EQ(ids(visible), c.expected);
        // Whatever the filter and search remove, no empty group is returned.
        for (const ModuleResult& group : visible)
            EXPECT_FALSE(group.items.isEmpty());
        // The texts folded once per report give the same groups; texts that lack a finding's
        // position fold that finding on the spot.
        EXPECT_EQ(CleanupLogic::visibleModules(report, c.filter, c.search, folded), visible);
        EXPECT_EQ(ids(CleanupLogic::visibleModules(report, c.filter, c.search, ReportSearchTexts(ScanReport()))),
                  c.expected);
    }
    // With no report at all, nothing is visible.
    EXPECT_TRUE(CleanupLogic::visibleModules(std::nullopt, CleanupFilter::all, QString()).isEmpty());
    // A group keeps its module's other fields.
    const QList<ModuleResult> docker =
        CleanupLogic::visibleModules(report, CleanupFilter::all, QStringLiteral("docker"));
    // Both docker findings land in one group, not one group per finding.
    ASSERT_EQ(docker.size(), 1);
    EXPECT_EQ(docker[0].moduleID, ModuleID::docker);
    EXPECT_TRUE(docker[0].isToolchainInstalled);
}

TEST_F(CleanupLogicTest, UpdateInspectorKeepsPointsAndFallsBack)
{
    const ScanReport report = cleanupReport();
    const auto visible = [&](CleanupFilter filter, const QString& search) {
        return CleanupLogic::visibleModules(report, filter, search);
    };
    const auto inspectedID = [](const std::optional<CleanupItem>& item) {
        return item ? item->id : QStringLiteral("none");
    };
    struct Case {
        const char* name;
        CleanupFilter filter;
        QString search;
        std::optional<QString> inspected;
        QString expected;
    };
    // Sizes decide the fallback. Derived data at 5 GB is the largest visible finding, since the 4
    // GB cargo registry is hidden. Under the review filter, archives and images tie at 2 GB, and
    // the xcode group, listed first, wins.
    const Case cases[] = {
        {"nothing held: the largest visible", CleanupFilter::all, QString(), std::nullopt, "xcode.derived"},
        {"held and visible: kept", CleanupFilter::all, QString(), QStringLiteral("node.npm"), "node.npm"},
        {"held but filtered away: the largest visible", CleanupFilter::review, QString(), QStringLiteral("node.npm"),
         "xcode.archives"},
        {"ties between groups: the earlier group", CleanupFilter::review, QString(), std::nullopt, "xcode.archives"},
        {"ties inside a group: the earlier finding", CleanupFilter::all, QStringLiteral("docker"), std::nullopt,
         "docker.images"},
        {"nothing visible", CleanupFilter::all, QStringLiteral("zzz"), QStringLiteral("node.npm"), "none"},
        {"pointing at a title takes that finding, not a larger match", CleanupFilter::all, QStringLiteral("api"),
         std::nullopt, "projects.api"},
        {"pointing keeps the exact title over a held id that left", CleanupFilter::all, QStringLiteral("api"),
         QStringLiteral("node.npm"), "projects.api"},
        {"a held id still visible beats the pointed title", CleanupFilter::all, QStringLiteral("api"),
         QStringLiteral("projects.gateway"), "projects.gateway"},
        {"no exact title: the largest visible", CleanupFilter::all, QStringLiteral("ap"), std::nullopt,
         "projects.gateway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<CleanupItem> held;
        // itemOf returns the held finding exactly as the report stores it.
        if (c.inspected)
            held = itemOf(report, *c.inspected);
        EXPECT_EQ(inspectedID(CleanupLogic::updateInspector(visible(c.filter, c.search), held, c.search)), c.expected);
    }

    // A rescan that keeps the identifier with a new size: the inspector holds the new copy.
    ScanReport rescanned = report;
    // modules[2] is the node group and items[0] is its npm finding; only the size changes, while
    // the identifier stays the same.
    rescanned.modules[2].items[0].measurement.allocatedBytes = 7 * MB;
    const std::optional<CleanupItem> kept =
        CleanupLogic::updateInspector(CleanupLogic::visibleModules(rescanned, CleanupFilter::all, QString()),
                                      itemOf(report, QStringLiteral("node.npm")), QString());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->measurement.allocatedBytes, 7 * MB);

    // The pane's own choice while nothing is held; a held finding shows even when hidden.
    EXPECT_EQ(CleanupLogic::shownFinding(visible(CleanupFilter::safe, QString()), std::nullopt)->id,
              QStringLiteral("xcode.derived"));
    // xcode.devices is protected, so the safe filter hides it, yet it is still the finding shown
    // because it is held.
    EXPECT_EQ(CleanupLogic::shownFinding(visible(CleanupFilter::safe, QString()),
                                         itemOf(report, QStringLiteral("xcode.devices")))
                  ->id,
              QStringLiteral("xcode.devices"));
    // With no groups and nothing held, there is nothing to show.
    EXPECT_FALSE(CleanupLogic::shownFinding({}, std::nullopt));
}

TEST_F(CleanupLogicTest, HiddenSelectionsCountOnlyFindingsOfTheReport)
{
    const ScanReport report = cleanupReport();
    // Only identifiers the report holds become items, so a stale identifier such as gone.away
    // drops out before counting.
    const auto selectedItems = [&](const QSet<QString>& selection) {
        QList<CleanupItem> items;
        for (const CleanupItem& item : report.allItems())
            if (selection.contains(item.id))
                items.append(item);
        return items;
    };
    struct Case {
        const char* name;
        QSet<QString> selection;
        CleanupFilter filter;
        QString search;
        int hidden;
    };
    // Under review, all three safe findings are hidden, giving 3. The npm search hides
    // projects.api but not node.npm, giving 1. Under review, node.npm is hidden while gone.away
    // never becomes an item, giving 1.
    const Case cases[] = {
        {"three safe findings under the review filter",
         {"xcode.derived", "node.npm", "projects.lost"},
         CleanupFilter::review,
         QString(),
         3},
        {"back to all", {"xcode.derived", "node.npm", "projects.lost"}, CleanupFilter::all, QString(), 0},
        {"hidden by the search", {"projects.api", "node.npm"}, CleanupFilter::all, QStringLiteral("npm"), 1},
        {"a finding of an uninstalled module counts", {"rust.target"}, CleanupFilter::all, QString(), 1},
        {"a stale identifier does not count", {"gone.away", "node.npm"}, CleanupFilter::review, QString(), 1},
    };
    const ReportSearchTexts folded(report);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ModuleResult> visible = CleanupLogic::visibleModules(report, c.filter, c.search);
        EXPECT_EQ(CleanupLogic::hiddenSelectionCount(selectedItems(c.selection), CleanupLogic::visibleIDs(visible)),
                  c.hidden);
    }
    // Zero hidden selections give an empty note.
    EXPECT_EQ(CleanupLogic::hiddenSelectionNote(0), QString());
    EXPECT_EQ(CleanupLogic::hiddenSelectionNote(3),
              QStringLiteral("Clean also includes what is selected outside this filter: 3 items."));
}

TEST_F(CleanupLogicTest, RowsAndHeadersOfAGroup)
{
    const ScanReport report = cleanupReport();
    // all[0] to all[3] are the xcode, docker, node and projects groups, since the rust group is
    // never visible.
    const QList<ModuleResult> all = CleanupLogic::visibleModules(report, CleanupFilter::all, QString());
    // Largest first; equal sizes keep the group's order.
    EXPECT_EQ(ids(CleanupLogic::rowOrder(all[0])), (QStringList{"xcode.derived", "xcode.devices", "xcode.archives"}));
    // Images and build cache are both 2 GB, so they keep the group's order.
    EXPECT_EQ(ids(CleanupLogic::rowOrder(all[1])), (QStringList{"docker.images", "docker.buildCache"}));
    // The order follows the sizes: 900 MB, then 300 MB, then 100 MB.
    EXPECT_EQ(ids(CleanupLogic::rowOrder(all[3])), (QStringList{"projects.gateway", "projects.api", "projects.lost"}));

    struct Case {
        const char* name;
        CleanupFilter filter;
        QString search;
        QSet<QString> selection;
        QStringList headers;
    };
    // The totals count only removable findings: xcode is 5 + 2 GB, leaving out the 3 GB protected
    // device support; docker is 2 + 2 GB; node is 1 GB; projects is 900 + 300 + 100 MB = 1.3 GB.
    // In the search case, the selected but hidden projects.api adds its 300 MB to neither amount.
    const Case cases[] = {
        {"nothing selected",
         CleanupFilter::all,
         QString(),
         {},
         {"0 B of 7.0 GB selected", "0 B of 4.0 GB selected", "0 B of 1.0 GB selected", "0 B of 1.3 GB selected"}},
        {"every removable finding of a group selected",
         CleanupFilter::all,
         QStringLiteral("docker"),
         {"docker.images", "docker.buildCache"},
         {"4.0 GB of 4.0 GB selected"}},
        {"a search leaves one finding: both amounts cover it alone",
         CleanupFilter::all,
         QStringLiteral("api-gateway"),
         {"projects.api", "projects.gateway"},
         {"900.0 MB of 900.0 MB selected"}},
        {"only protected findings", CleanupFilter::protected_, QString(), {"xcode.devices"}, {"nothing to reclaim"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList headers;
        for (const ModuleResult& group : CleanupLogic::visibleModules(report, c.filter, c.search))
            headers.append(CleanupLogic::headerSummary(group, c.selection));
        EXPECT_EQ(headers, c.headers);
    }
}

TEST_F(CleanupLogicTest, SelectionBarColourAndCleanEnabling)
{
    const ScanReport report = cleanupReport();
    const CleanupItem safe = itemOf(report, QStringLiteral("node.npm"));
    const CleanupItem review = itemOf(report, QStringLiteral("xcode.archives"));
    // An empty or all-safe selection takes the accent colour; adding one review finding switches
    // it to primary.
    EXPECT_EQ(CleanupLogic::amountColour({}), Palette::accent);
    EXPECT_EQ(CleanupLogic::amountColour({safe}), Palette::accent);
    EXPECT_EQ(CleanupLogic::amountColour({safe, review}), Palette::primary);
    EXPECT_FALSE(CleanupLogic::cleanEnabled({}, true)); // a stale identifier alone selects nothing
    // Even a safe finding leaves Clean disabled while the second argument is false.
    EXPECT_FALSE(CleanupLogic::cleanEnabled({safe}, false));
    EXPECT_TRUE(CleanupLogic::cleanEnabled({safe}, true));
}

// The selection bar narrows: the amount keeps its width, the buttons close in on their words
// (the same padding on each, in whole pixels, down to 8), and only then does the phrase wrap.
TEST_F(CleanupLogicTest, TheSelectionBarKeepsItsAmountWholeThenNarrowsItsButtonsThenWrapsItsPhrase)
{
    using Layout = CleanupLogic::SelectionBarLayout;
    // Each expected layout gives the phrase width, whether the phrase wraps, and the padding on
    // each side of a button.
    struct Case {
        const char* name;
        qreal width;
        Layout layout;
    };
    // An amount 80 wide, a phrase of 200 and three buttons' words of 100 each: at full padding
    // the row needs 80 + 7 + 200 + 3 × 14 + 3 × (100 + 2 × 16) = 725.
    const Case cases[] = {
        {"room to spare", 800, {200, false, 16}},
        {"just fits", 725, {200, false, 16}},
        {"twelve short: two pixels off each padding", 713, {200, false, 14}},
        {"one short: one pixel off each", 724, {200, false, 15}},
        {"forty-eight short: the least padding", 677, {200, false, 8}},
        {"one more: the phrase wraps in what is left", 676, {199, true, 8}},
        {"narrow: the phrase wraps narrower", 500, {23, true, 8}},
        {"too narrow for the phrase: it gets nothing", 300, {0, true, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every pixel of padding removed frees six pixels: two sides on each of three buttons. So
        // 12 short takes 2 off, 1 short rounds up to 1, and 48 short reaches 8. Below 677, the
        // fixed part at padding 8 is 80 + 7 + 42 + 3 × 116 = 477, so the phrase gets the width
        // minus 477: 199 at 676, 23 at 500, and nothing at 300.
        EXPECT_EQ(CleanupLogic::selectionBarLayout(c.width, 80, 200, {100, 100, 100}), c.layout);
    }
}

TEST_F(CleanupLogicTest, InspectorBlocksFollowTheFinding)
{
    const ScanReport report = cleanupReport();
    // Each inspection is built against the fixture report, which the project lookups need.
    const auto of = [&](const char* id) {
        return CleanupLogic::inspection(itemOf(report, QString::fromUtf8(id)), report);
    };

    const CleanupLogic::Inspection derived = of("xcode.derived");
    EXPECT_EQ(derived.title, QStringLiteral("Derived data"));
    EXPECT_EQ(derived.size, QStringLiteral("5.0 GB"));
    // A safe finding shows its size in accent; deleting its paths reads as permanent deletion,
    // while the same strategy on the review archives below reads as a move to Trash.
    EXPECT_EQ(derived.sizeColour, Palette::accent);
    EXPECT_EQ(derived.classHeadline, QStringLiteral("Safe to remove"));
    EXPECT_EQ(derived.classFill, Palette::accentSoft);
    EXPECT_EQ(derived.consequenceSymbol, QStringLiteral("xmark.bin"));
    EXPECT_EQ(derived.consequence, QStringLiteral("Delete permanently"));
    // Only a command removal has a command line.
    EXPECT_FALSE(derived.commandLine);
    ASSERT_TRUE(derived.regeneration);
    EXPECT_EQ(derived.regenerationFill, Palette::accentSoft);
    EXPECT_EQ(derived.disclosureTitleKey, QStringLiteral("Why?"));
    EXPECT_EQ(derived.whySuggested, QStringLiteral("Nothing has used it for weeks."));
    EXPECT_EQ(derived.facts.size(), 1);
    // The two sizes differ because the fixture raised the logical size to 6 GB.
    EXPECT_EQ(derived.measurement,
              QStringLiteral("Allocated: 5.0 GB · Logical: 6.0 GB — measured on disk. Shared hard links "
                             "counted once within the measurement; savings can differ."));
    // Only the two ends are checked, so the formatted time in between can vary.
    EXPECT_TRUE(derived.activity.startsWith(QStringLiteral("Latest filesystem modification: ")));
    EXPECT_TRUE(derived.activity.endsWith(QStringLiteral(". This does not prove the item is unused.")));
    EXPECT_EQ(derived.paths, QStringLiteral("/h/Library/Developer/Xcode/DerivedData"));
    EXPECT_FALSE(derived.safety);

    const CleanupLogic::Inspection archives = of("xcode.archives");
    EXPECT_EQ(archives.sizeColour, Palette::warn);
    EXPECT_EQ(archives.classHeadline, QStringLiteral("Decide for yourself"));
    EXPECT_EQ(archives.consequenceSymbol, QStringLiteral("trash"));
    EXPECT_EQ(archives.consequence, QStringLiteral("Move to Trash"));
    // A review finding's regeneration block is sunken, where the safe one above was accentSoft.
    EXPECT_EQ(archives.regenerationFill, Palette::sunken);
    // Archives carries no modification time, so its activity text says in-use status is unknown.
    EXPECT_EQ(archives.activity,
              QStringLiteral("No filesystem activity timestamp is available. In-use status is unknown."));

    const CleanupLogic::Inspection devices = of("xcode.devices");
    // The protected size is text in the class's text colour, the dot its quiet grey.
    EXPECT_EQ(devices.sizeColour, Palette::classificationText(Classification::protected_));
    EXPECT_EQ(devices.classDot, Palette::strong);
    // Every class's size reads on the inspector's card in both appearances.
    for (const CleanupLogic::Inspection* shown : {&derived, &archives, &devices}) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            EXPECT_GE(Palette::contrast(shown->sizeColour.resolved(appearance), Palette::surface.resolved(appearance)),
                      Palette::kTextContrast)
                << shown->title.toStdString();
        }
    }
    EXPECT_EQ(devices.classHeadline, QStringLiteral("Never removed"));
    EXPECT_EQ(devices.classFill, Palette::hover);
    EXPECT_TRUE(devices.consequence.isEmpty());
    EXPECT_TRUE(devices.consequenceSymbol.isEmpty());
    EXPECT_EQ(devices.disclosureTitleKey, QStringLiteral("Details"));
    // The fixture gives device support no regeneration, so that block is absent.
    EXPECT_FALSE(devices.regeneration);

    const CleanupLogic::Inspection images = of("docker.images");
    // A tool command reads as permanent removal through the tool, and its command line joins the
    // program and arguments with spaces.
    EXPECT_EQ(images.consequenceSymbol, QStringLiteral("terminal"));
    EXPECT_EQ(images.consequence, QStringLiteral("Permanent removal through the tool; no Trash undo"));
    EXPECT_EQ(images.commandLine, QStringLiteral("docker image prune -a -f"));
    EXPECT_FALSE(images.paths); // a command has no paths block
    // The reported source set in the fixture appears in the measurement text.
    EXPECT_TRUE(images.measurement.contains(QStringLiteral("reported by the tool; Plenwick did not measure it")));

    const CleanupLogic::Inspection npm = of("node.npm");
    EXPECT_EQ(npm.paths, QStringLiteral("Packages npm downloaded")); // no paths: the detail
    // The unreadable lock folder makes the size read as a floor.
    EXPECT_TRUE(
        npm.measurement.contains(QStringLiteral("measured on disk, with locations skipped — treat it as a floor")));

    const CleanupLogic::Inspection api = of("projects.api");
    ASSERT_TRUE(api.safety);
    // Of the audited project's two signals, only the reassuring one lands in this list.
    ASSERT_EQ(api.reassuring.size(), 1);
    EXPECT_EQ(api.reassuring[0].text(), QStringLiteral("The lockfile is committed."));
    const CleanupLogic::Inspection gateway = of("projects.gateway"); // a project without an audit
    EXPECT_FALSE(gateway.safety);
    EXPECT_TRUE(gateway.reassuring.isEmpty());
    EXPECT_FALSE(of("projects.lost").safety); // a project the report does not hold

    // project() matches the finding's project path against the report's projects; without a
    // report, or for a finding with no project path, it finds nothing.
    EXPECT_EQ(CleanupLogic::project(itemOf(report, QStringLiteral("projects.api")), report)->name,
              QStringLiteral("api"));
    EXPECT_FALSE(CleanupLogic::project(itemOf(report, QStringLiteral("projects.api")), std::nullopt));
    EXPECT_FALSE(CleanupLogic::project(itemOf(report, QStringLiteral("node.npm")), report));
}

// A finding held back says so before anything is confirmed: its row's second line is the reason,
// in the warning colour, and its inspector's verdict is "Held back", in the size map's look, with
// what that means, true of every cause, and the reason under it.
TEST_F(CleanupLogicTest, AFindingWhoseToolCannotRunSaysSoInItsRowAndInspector)
{
    const ScanReport report = cleanupReport();
    CleanupItem buildCache = itemOf(report, QStringLiteral("docker.buildCache"));
    // With no tool problem, the row's second line is the stored detail and does not warn.
    EXPECT_EQ(CleanupLogic::rowDetail(buildCache),
              (CleanupLogic::RowDetail{QStringLiteral("Docker build cache"), false}));
    EXPECT_FALSE(CleanupLogic::inspection(buildCache, report).toolNote);

    const QString reason =
        QStringLiteral("Plenwick did not run docker from /opt/shared/bin: an account other than yours or the "
                       "system's can change what is there.");
    // Setting a reason turns the finding into one that is held back.
    buildCache.toolUnavailable = reason;
    EXPECT_EQ(CleanupLogic::rowDetail(buildCache), (CleanupLogic::RowDetail{reason, true}));
    const CleanupLogic::Inspection shown = CleanupLogic::inspection(buildCache, report);
    EXPECT_EQ(shown.toolNote,
              QStringLiteral("Plenwick will not run the command that removes it here, so it cannot be selected and "
                             "an automatic clean-up passes it over."));
    EXPECT_EQ(shown.toolReason, reason);
    // "Held back" replaces the safe verdict, with a sunken fill, a tertiary dashed edge and the
    // size in secondary.
    EXPECT_EQ(shown.classHeadline, QStringLiteral("Held back"));
    EXPECT_EQ(shown.classFill, Palette::sunken);
    EXPECT_EQ(shown.classDashedEdge, std::optional<DynamicColor>(Palette::tertiary));
    EXPECT_EQ(shown.sizeColour, Palette::secondary);
    // The command line is still shown alongside the note.
    EXPECT_EQ(shown.commandLine, QStringLiteral("docker builder prune -f"));

    // A protected finding is never removed: nothing to say about its tool.
    CleanupItem devices = itemOf(report, QStringLiteral("xcode.devices"));
    // The same reason on a protected finding changes neither its row nor its inspector.
    devices.toolUnavailable = reason;
    EXPECT_FALSE(CleanupLogic::rowDetail(devices).warns);
    EXPECT_FALSE(CleanupLogic::inspection(devices, report).toolNote);
}

// The note above a finding held back names it by a word of its own, whatever the finding's title:
// German's "npm-Cache" is "der Cache", which "es" does not stand for.
TEST_F(CleanupLogicTest, TheNoteAboveAFindingHeldBackAgreesWithNoTitle)
{
    const ScanReport report = cleanupReport();
    CleanupItem npm = itemOf(report, QStringLiteral("node.npm"));
    // The reason comes from a not-found process error for npm.
    npm.toolUnavailable = ProcessError::notFound(QStringLiteral("npm")).description();
    // The catalogues built into the program, as it reads them, for this test only.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    const auto withoutCatalogues = qScopeGuard([] { CoreStrings::setApplicationCatalogues(QString()); });
    // Both the string engine's language and the interface language are switched to German for this
    // scope.
    const testkit::LanguageOverride engine(QStringLiteral("de"));
    const testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>
        german(QStringLiteral("de"));
    EXPECT_EQ(CleanupLogic::inspection(npm, report).toolNote,
              QStringLiteral(
                  "Plenwick führt den Befehl, der diesen Eintrag entfernt, hier nicht aus. Deshalb lässt sich "
                  "der Eintrag nicht auswählen, und eine automatische Bereinigung lässt ihn aus."));
}

TEST_F(CleanupLogicTest, PathsShowOneLineEachWithHiddenCharactersEscaped)
{
    // U+202E, the right-to-left override, changes how the characters after it display, so it must
    // show as an escape.
    const QString rlo = QString(QChar(0x202E));
    struct Case {
        const char* name;
        QString raw;
        QString shown;
    };
    const Case cases[] = {
        {"plain path", QStringLiteral("/h/Library/Caches/pip"), QStringLiteral("/h/Library/Caches/pip")},
        {"line feed", QStringLiteral("/h/a\n/h/etc"), QStringLiteral("/h/a\\n/h/etc")},
        {"tab and carriage return", QStringLiteral("/h/a\tb\rc"), QStringLiteral("/h/a\\tb\\rc")},
        {"right-to-left override", QStringLiteral("/h/gpj.") + rlo + QStringLiteral("exe"),
         QStringLiteral("/h/gpj.\\u202Eexe")},
        {"isolates and marks", QString(QChar(0x2066)) + QChar(0x200F) + QChar(0x061C),
         QStringLiteral("\\u2066\\u200F\\u061C")},
        {"other controls", QStringLiteral("a") + QChar(0x1B) + QChar(0x7F) + QChar(0x85),
         QStringLiteral("a\\u001B\\u007F\\u0085")},
        {"line separators", QString(QChar(0x2028)) + QChar(0x2029), QStringLiteral("\\u2028\\u2029")},
        {"a literal backslash cannot fake an escape", QStringLiteral("/h/a\\nb"), QStringLiteral("/h/a\\\\nb")},
        {"accents and other scripts stay", QStringLiteral("/h/café/日本"), QStringLiteral("/h/café/日本")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanupLogic::escapedForDisplay(c.raw), c.shown);
    }
    // Entries stay on their own lines; each entry is one line.
    EXPECT_EQ(CleanupLogic::escapedLines({QStringLiteral("/h/a\n/h/b"), QStringLiteral("/h/c")}),
              QStringLiteral("/h/a\\n/h/b\n/h/c"));

    // In the inspector, the detail, the command line and the paths are all shown escaped.
    ScanReport report = cleanupReport();
    CleanupItem crafted = itemOf(report, QStringLiteral("xcode.derived"));
    // The path holds a real line feed; unescaped, it would show as two lines, the second looking
    // like a separate path.
    crafted.removal = RemovalStrategy::deletePaths({QStringLiteral("/h/x\n/h/Documents")});
    crafted.storedDetail = QStringLiteral("/h/x\n/h/Documents");
    const CleanupLogic::Inspection shown = CleanupLogic::inspection(crafted, report);
    EXPECT_EQ(shown.paths, QStringLiteral("/h/x\\n/h/Documents"));
    EXPECT_EQ(shown.detail, QStringLiteral("/h/x\\n/h/Documents"));
    // Command arguments are escaped too, after they are joined with the program name.
    crafted.removal = RemovalStrategy::runCommand(QStringLiteral("docker"), {QStringLiteral("rm\n/h")});
    EXPECT_EQ(CleanupLogic::inspection(crafted, report).commandLine, QStringLiteral("docker rm\\n/h"));
}

} // namespace
} // namespace plenwick
