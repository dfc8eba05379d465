// What the overview and its storage discovery panel say, without drawing: the header's line,
// the headline and its buttons, the ribbon and the legend, the list of what can go, the rail's
// protected lines, the panel's content and footnote per mode and scope, and the trend.
#include "Screens/Overview/OverviewLogic.h"

#include "AppClock.h"
#include "DateText.h"
#include "InterfaceStrings.h"
#include "Support/AppFixture.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/Findings.h"
#include "Support/NumberLocaleOverride.h"
#include "Support/Plural.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::finding;
using testkit::reportOf;
namespace Logic = OverviewLogic;

constexpr quint64 GB = 1'000'000'000ULL;

// Collects the ids in list order, so comparing against a QStringList checks both which findings
// were kept and their order.
QStringList ids(const QList<CleanupItem>& items)
{
    QStringList result;
    for (const CleanupItem& item : items)
        result.append(item.id);
    return result;
}

// Only the file count is changed, which lets the header tests vary it apart from size and class.
CleanupItem withFiles(CleanupItem item, qint64 files)
{
    item.measurement.fileCount = files;
    return item;
}

TEST(OverviewHeader, FileCountIncludesProtectedAndEmptyFindings)
{
    // An empty report counts 0 files. In the report below, 10 + 5 + 7 = 22: the protected finding
    // and the zero-byte finding are counted too.
    EXPECT_EQ(Logic::fileCount(reportOf({})), 0);
    const ScanReport report = reportOf({withFiles(finding("a", ModuleID::node, Classification::safe, GB), 10),
                                        withFiles(finding("b", ModuleID::node, Classification::protected_, GB), 5),
                                        withFiles(finding("c", ModuleID::rust, Classification::review, 0), 7)});
    EXPECT_EQ(Logic::fileCount(report), 22);
}

TEST(OverviewHeader, ScanLineNamesFilesOrOnlyTheDuration)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'790'000'000, QTimeZone::utc());
    // Finished 300 seconds before `now`; `when` is built with the same DateText call, so the test
    // does not depend on how relative dates are worded.
    ScanReport report = reportOf({withFiles(finding("a", ModuleID::node, Classification::safe, GB), 1204)},
                                 std::nullopt, now.addSecs(-300));
    report.duration = 2.5;
    const QString when = DateText::relative(report.finishedAt, now);
    EXPECT_EQ(Logic::scanLine(report, now),
              QStringLiteral("Scanned ") + when + QStringLiteral(" · ") + Plural::files(1204) + QStringLiteral(" in ")
                  + ByteFormat::seconds(2.5));
    // With a file count of 0, the line drops the file clause and falls back to "took <duration>".
    report.modules.first().items.first().measurement.fileCount = 0;
    EXPECT_EQ(Logic::scanLine(report, now),
              QStringLiteral("Scanned ") + when + QStringLiteral(" · took ") + ByteFormat::seconds(2.5));
}

TEST(OverviewHero, HeadlineAndButtonsBySafeAndReview)
{
    const QString safe = ByteFormat::short_(4 * GB);
    const QString review = ByteFormat::short_(2 * GB);
    struct Case {
        quint64 safe, review;
        QString title, subtitle;
        std::optional<QString> reviewButton, cleanButton;
    };
    const QList<Case> cases{
        {4 * GB, 2 * GB, safe + " can go now",
         "Your tools rebuild all of it when they need it. Another " + review + " is worth reviewing first.",
         "Review " + review, "Clean the safe " + safe},
        {4 * GB, 0, safe + " can go now", "Your tools rebuild all of it when they need it.", std::nullopt,
         "Clean the safe " + safe},
        {0, 2 * GB, "Nothing is safe to remove right now", review + " can go once you have reviewed it.",
         "Review " + review, std::nullopt},
        {0, 0, "Nothing to clean right now",
         "This scan found nothing that can be removed. Protected data always stays.", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(Logic::title(c.safe, c.review), c.title);
        EXPECT_EQ(Logic::subtitle(c.safe, c.review), c.subtitle);
        // A button is absent (nullopt) when its amount is 0, as the second to fourth cases show.
        EXPECT_EQ(Logic::actions(c.safe, c.review), (Logic::Actions{c.reviewButton, c.cleanButton}));
    }
}

// `item` removed by `tool`'s command, which cannot run here.
CleanupItem heldBack(CleanupItem item, const QString& tool = QStringLiteral("uv"))
{
    // The command goes through /usr/bin/env. Setting toolUnavailable is what marks the finding as
    // held back in the cases below, but the fourth case shows that a protected finding stays
    // protected even with it set.
    item.removal = RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"), {tool, QStringLiteral("prune")});
    item.toolUnavailable = QStringLiteral("Could not find %1 on this computer.").arg(tool);
    return item;
}

// What a screen that names what can go counts: the same findings in the hero, the buttons, the
// ribbon and its legend; what is safe or for review but held back (its tool cannot run here) in
// a figure and an entry of its own, said with why.
TEST(OverviewFigures, EveryFigureCountsWhatCanGoAndWhatIsHeldBackApart)
{
    struct Case {
        const char* what;
        QList<CleanupItem> items;
        Logic::Amounts amounts;
        QStringList segments;
        QStringList legend; // "<class or heldBack> <amount>"
    };
    // Second case traced: 3 GB safe, 400 MB safe but held back and 1 GB protected give {3 GB, 0,
    // 400 MB, 1 GB}. Segments appear only for non-zero amounts, while the legend always lists
    // safe, review and protected, adding heldBack only when it is above 0.
    const QList<Case> cases{
        {"nothing held back",
         {finding("a", ModuleID::node, Classification::safe, 3 * GB),
          finding("b", ModuleID::node, Classification::review, 2 * GB),
          finding("c", ModuleID::node, Classification::protected_, GB)},
         {3 * GB, 2 * GB, 0, GB},
         {"safe", "review", "protected"},
         {"safe 3.0 GB", "review 2.0 GB", "protected 1.0 GB"}},
        {"a safe cache whose tool is missing",
         {finding("a", ModuleID::node, Classification::safe, 3 * GB),
          heldBack(finding("uv", ModuleID::python, Classification::safe, 400'000'000)),
          finding("c", ModuleID::node, Classification::protected_, GB)},
         {3 * GB, 0, 400'000'000, GB},
         {"safe", "heldBack", "protected"},
         {"safe 3.0 GB", "review 0 B", "heldBack 400.0 MB", "protected 1.0 GB"}},
        {"review held back too, nothing left to go",
         {heldBack(finding("a", ModuleID::docker, Classification::safe, 3 * GB), QStringLiteral("docker")),
          heldBack(finding("b", ModuleID::docker, Classification::review, 2 * GB), QStringLiteral("docker"))},
         {0, 0, 5 * GB, 0},
         {"heldBack"},
         {"safe 0 B", "review 0 B", "heldBack 5.0 GB", "protected 0 B"}},
        {"a protected finding with a reason stays protected",
         {heldBack(finding("p", ModuleID::docker, Classification::protected_, GB))},
         {0, 0, 0, GB},
         {"protected"},
         {"safe 0 B", "review 0 B", "protected 1.0 GB"}},
    };
    // Pins number formatting so that amounts read "3.0 GB" with a decimal point, whatever the
    // machine's locale is.
    const testkit::NumberLocaleOverride english(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScanReport report = reportOf(c.items);
        const Logic::Amounts amounts = Logic::amounts(report);
        EXPECT_EQ(amounts, c.amounts);
        // The four amounts split the developer bytes with no overlap: 3 GB + 0 + 400 MB + 1 GB
        // equals the report's total in the second case.
        EXPECT_EQ(amounts.safe + amounts.review + amounts.heldBack + amounts.protected_, report.developerBytes());
        QStringList segments;
        for (const Ribbon::Segment& segment : Logic::segments(report))
            segments.append(segment.id);
        EXPECT_EQ(segments, c.segments);
        QStringList legend;
        for (const Logic::LegendEntry& entry : Logic::legendEntries(report))
            legend.append((entry.classification ? rawValue(*entry.classification) : QStringLiteral("heldBack")) + u' '
                          + entry.amount);
        EXPECT_EQ(legend, c.legend);
        // When nothing is held back the note is an empty string, not a sentence about 0 B.
        EXPECT_EQ(Logic::heldBackNote(amounts.heldBack, report.heldBackTools()),
                  amounts.heldBack > 0 ? ByteFormat::short_(amounts.heldBack)
                          + " is held back: Plenwick will not run the command that removes it here."
                                       : QString());
    }
}

// The note says "its tool" of one tool and speaks of the tools when several are missing (two
// commands of one tool are one tool), in each language.
TEST(OverviewFigures, TheHeldBackNoteSpeaksOfOneToolOrOfSeveral)
{
    // The catalogues are loaded and the current language saved here; both are restored at the end,
    // so later tests see the previous language.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    const std::optional<QString> previous = InterfaceStrings::language();
    const CleanupItem uv = heldBack(finding("uv", ModuleID::python, Classification::safe, 400'000'000));
    const CleanupItem pnpm =
        heldBack(finding("pnpm", ModuleID::node, Classification::review, 600'000'000), QStringLiteral("pnpm"));
    const CleanupItem brew =
        heldBack(finding("brew.a", ModuleID::homebrew, Classification::safe, 600'000'000), QStringLiteral("brew"));
    const CleanupItem brewToo =
        heldBack(finding("brew.b", ModuleID::homebrew, Classification::review, 400'000'000), QStringLiteral("brew"));
    struct Case {
        const char* language;
        QList<CleanupItem> items;
        const char* note;
    };
    // brew and brewToo are two commands of one tool, so their note keeps the singular. uv with
    // pnpm are two tools and take the plural. The amounts add up: 400 MB + 600 MB = 1.0 GB.
    const Case cases[] = {
        {"en", {uv}, "400.0 MB is held back: Plenwick will not run the command that removes it here."},
        {"en", {uv, pnpm}, "1.0 GB is held back: Plenwick will not run the commands that remove it here."},
        {"en", {brew, brewToo}, "1.0 GB is held back: Plenwick will not run the command that removes it here."},
        {"de",
         {uv, pnpm},
         "1.0 GB werden zurückgehalten: Plenwick führt die Befehle, die sie entfernen, hier nicht aus."},
        {"es", {uv}, "400.0 MB quedan retenidos: Plenwick no ejecuta aquí el comando que los elimina."},
        {"es", {uv, pnpm}, "1.0 GB quedan retenidos: Plenwick no ejecuta aquí los comandos que los eliminan."},
        {"fr", {uv, pnpm}, "1.0 GB sont retenus\u00a0: Plenwick n’exécute pas ici les commandes qui les suppriment."},
        {"pt-PT", {uv, pnpm}, "1.0 GB ficam retidos: o Plenwick não executa aqui os comandos que os removem."},
    };
    // Numbers stay in the English format in every language, which is why the German and French
    // sentences still read "1.0 GB".
    const testkit::NumberLocaleOverride english(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.items.size()));
        InterfaceStrings::setLanguage(QString::fromLatin1(c.language));
        const ScanReport report = reportOf(c.items);
        EXPECT_EQ(Logic::heldBackNote(report.heldBackBytes(), report.heldBackTools()), QString::fromUtf8(c.note));
    }
    InterfaceStrings::setLanguage(previous);
    CoreStrings::setApplicationCatalogues(QString());
}

TEST(OverviewList, TheRestSaysHowMuchOfItIsHeldBack)
{
    QList<CleanupItem> items;
    for (int i = 0; i < 12; ++i)
        items.append(finding(QString::number(i), ModuleID::node, Classification::safe, quint64(20 - i) * GB));
    // Sizes run from 20 GB down to 9 GB. The ten shown are 20 to 11 GB, and the last one (9 GB) is
    // made held back.
    items[11] = heldBack(items[11]);
    const Logic::Listing listing = Logic::listing(items, Logic::kListed);
    // The rest is items 10 (10 GB) and 11 (9 GB). restBytes counts only the part that can go, 10
    // GB, while the held-back 9 GB is counted in restHeldBackBytes and named in the summary.
    EXPECT_EQ(listing.restCount, 2);
    EXPECT_EQ(listing.restBytes, 10 * GB);
    EXPECT_EQ(listing.restHeldBackBytes, 9 * GB);
    EXPECT_EQ(listing.summary(),
              Plural::smallerItems(2) + " · " + ByteFormat::short_(10 * GB) + " · " + ByteFormat::short_(9 * GB)
                  + " held back");
    // A held-back finding among the ten shown is named by its row, not by the summary.
    items[11] = finding("11", ModuleID::node, Classification::safe, 9 * GB);
    // Now the held-back finding is the largest one, shown as its own row. The rest is 10 + 9 = 19
    // GB with nothing held back, so the summary has no held-back clause.
    items[0] = heldBack(items[0]);
    EXPECT_EQ(Logic::listing(items, Logic::kListed).summary(),
              Plural::smallerItems(2) + " · " + ByteFormat::short_(19 * GB));
}

TEST(OverviewComposition, SegmentsOnlyForClassesWithBytesLegendForAll)
{
    const ScanReport report = reportOf({finding("a", ModuleID::node, Classification::safe, 3 * GB),
                                        finding("b", ModuleID::node, Classification::protected_, GB),
                                        finding("c", ModuleID::node, Classification::review, 0)});
    QStringList segmentIds;
    for (const Ribbon::Segment& segment : Logic::segments(report))
        segmentIds.append(segment.id);
    // The review finding has 0 bytes and gets no segment; an empty report gives no segments at
    // all.
    EXPECT_EQ(segmentIds, QStringList({"safe", "protected"}));
    EXPECT_TRUE(Logic::segments(reportOf({})).isEmpty());

    const QList<Logic::LegendEntry> legend = Logic::legendEntries(report);
    ASSERT_EQ(legend.size(), 3);
    EXPECT_EQ(legend[0], (Logic::LegendEntry{Classification::safe, ByteFormat::short_(3 * GB), "safe"}));
    // The legend still lists review at 0 B and labels it "to review", unlike its segment id.
    EXPECT_EQ(legend[1], (Logic::LegendEntry{Classification::review, ByteFormat::short_(0), "to review"}));
    EXPECT_EQ(legend[2], (Logic::LegendEntry{Classification::protected_, ByteFormat::short_(GB), "protected"}));
    // The total adds up all classes: 3 GB + 1 GB + 0 = 4 GB.
    EXPECT_TRUE(Logic::totalLine(report).startsWith(ByteFormat::short_(4 * GB) + " of developer data on this "));
}

TEST(OverviewList, RemovableIsLargestFirstWithoutProtectedOrEmptyTiesInReportOrder)
{
    const ScanReport report = reportOf({finding("tieFirst", ModuleID::xcode, Classification::safe, 2 * GB),
                                        finding("big", ModuleID::xcode, Classification::review, 5 * GB),
                                        finding("locked", ModuleID::xcode, Classification::protected_, 9 * GB),
                                        finding("empty", ModuleID::node, Classification::safe, 0),
                                        finding("aTieSecond", ModuleID::node, Classification::review, 2 * GB)});
    // Protected (locked) and zero-byte (empty) findings are dropped. tieFirst comes before
    // aTieSecond although it sorts after it by name, so ties keep report order rather than name
    // order.
    EXPECT_EQ(ids(Logic::removable(report)), QStringList({"big", "tieFirst", "aTieSecond"}));
}

TEST(OverviewList, ListingSummarisesTheRest)
{
    QList<CleanupItem> items;
    for (int i = 0; i < 11; ++i)
        items.append(finding(QString::number(i), ModuleID::node, Classification::safe, quint64(20 - i) * GB));
    // Exactly ten findings fit in the listing, leaving no rest and an empty summary.
    const Logic::Listing ten = Logic::listing(items.mid(0, 10), Logic::kListed);
    EXPECT_EQ(ten.shown.size(), 10);
    EXPECT_EQ(ten.restCount, 0);
    EXPECT_TRUE(ten.summary().isEmpty());

    const Logic::Listing eleven = Logic::listing(items, Logic::kListed);
    EXPECT_EQ(eleven.shown.size(), 10);
    // The eleventh finding is index 10, sized 20 − 10 = 10 GB, and it becomes the one smaller item
    // in the summary.
    EXPECT_EQ(eleven.summary(), Plural::smallerItems(1) + QStringLiteral(" · ") + ByteFormat::short_(10 * GB));
}

TEST(OverviewRail, ProtectedLinesNameThreeAndSumTheRestWithoutEmptyOnes)
{
    const auto protectedOf = [](std::initializer_list<quint64> sizes) {
        QList<CleanupItem> items;
        int i = 0;
        for (quint64 size : sizes)
            items.append(finding(QStringLiteral("p%1").arg(i++), ModuleID::docker, Classification::protected_, size));
        return items;
    };
    const Logic::Listing three = Logic::protectedLines(protectedOf({5 * GB, 4 * GB, 0, 3 * GB}));
    // The zero-byte p2 is skipped, so the three named lines are p0, p1 and p3, with nothing left
    // over.
    EXPECT_EQ(ids(three.shown), QStringList({"p0", "p1", "p3"}));
    EXPECT_TRUE(three.summary().isEmpty());

    const Logic::Listing five = Logic::protectedLines(protectedOf({5 * GB, 4 * GB, 3 * GB, 2 * GB, GB}));
    EXPECT_EQ(five.shown.size(), 3);
    // The two beyond the three named ones are 2 GB + 1 GB = 3 GB. Protected findings that are all
    // empty give no lines.
    EXPECT_EQ(five.summary(), Plural::smallerItems(2) + QStringLiteral(" · ") + ByteFormat::short_(3 * GB));
    EXPECT_TRUE(Logic::protectedLines(protectedOf({0, 0})).shown.isEmpty());
}

TEST(OverviewDiscovery, ContentAndFootnoteByModeScopeAndList)
{
    const QDateTime finished = QDateTime::fromSecsSinceEpoch(1'790'000'000, QTimeZone::utc());
    CleanupItem old = finding("old", ModuleID::node, Classification::review, 2 * GB);
    // Last modified 100 days before the scan ended, which the age map treats as old. `unknown` has
    // no modification date and falls in the unknown step.
    old.measurement.newestModified = finished.addDays(-100);
    const CleanupItem unknown = finding("unknown", ModuleID::node, Classification::safe, GB);
    const CleanupItem locked = finding("locked", ModuleID::docker, Classification::protected_, 3 * GB);
    // The uv cache with uv missing: safe by class, but it cannot go from here.
    CleanupItem held = finding("held", ModuleID::python, Classification::safe, 4 * GB,
                               RemovalStrategy::runCommand(QStringLiteral("uv"), {QStringLiteral("cache")}));
    held.toolUnavailable = QStringLiteral("Could not find uv on this computer.");
    const ScanReport withProtected = reportOf({old, unknown, locked}, std::nullopt, finished);
    const ScanReport withHeldBack = reportOf({old, unknown, locked, held}, std::nullopt, finished);
    const ScanReport heldBackAlone = reportOf({held, unknown}, std::nullopt, finished);
    const ScanReport onlyProtected = reportOf({locked}, std::nullopt, finished);
    const ScanReport empty = reportOf({}, std::nullopt, finished);

    using Scope = SizeMap::Scope;
    using Legend = Logic::Footnote::Legend;
    // The 3 GB here is the `locked` finding, which the removable scope leaves out.
    const QString leftOut =
        "Shows only what can be removed. " + ByteFormat::short_(3 * GB) + " of protected data is left out.";
    const QString everything = "Shows everything measured, protected data included.";
    const QString mapSelect =
        "Select an item to inspect its evidence. Areas are allocated bytes, not guaranteed savings.";
    struct Case {
        const char* name;
        QString mode;
        Scope scope;
        const ScanReport* report;
        Logic::Content content;
        Legend legend;
        QList<Classification> classes;
        QList<SizeMap::AgeStep> ages;
        QString scopeSentence;
        QString selectLine;
        bool heldBack = false; // the legend has an entry for what is held back
    };
    const QList<Case> cases{
        {"size map, removable",
         Logic::Mode::sizeMap,
         Scope::removable,
         &withProtected,
         Logic::Content::map,
         Legend::classes,
         {Classification::safe, Classification::review},
         {},
         leftOut,
         mapSelect},
        {"size map, everything",
         Logic::Mode::sizeMap,
         Scope::everything,
         &withProtected,
         Logic::Content::map,
         Legend::classes,
         {Classification::safe, Classification::review, Classification::protected_},
         {},
         everything,
         mapSelect},
        {"age map",
         Logic::Mode::ageMap,
         Scope::removable,
         &withProtected,
         Logic::Content::map,
         Legend::ages,
         {},
         {SizeMap::AgeStep::old, SizeMap::AgeStep::unknown},
         leftOut,
         mapSelect},
        {"largest items",
         Logic::Mode::largestItems,
         Scope::everything,
         &withProtected,
         Logic::Content::largest,
         Legend::none,
         {},
         {},
         everything,
         "Select an item to inspect its evidence."},
        {"only protected, removable",
         Logic::Mode::sizeMap,
         Scope::removable,
         &onlyProtected,
         Logic::Content::nothingRemovable,
         Legend::none,
         {},
         {},
         leftOut,
         {}},
        {"no findings, removable",
         Logic::Mode::ageMap,
         Scope::removable,
         &empty,
         Logic::Content::nothingRemovable,
         Legend::none,
         {},
         {},
         "Shows only what can be removed.",
         {}},
        {"no findings, everything",
         Logic::Mode::largestItems,
         Scope::everything,
         &empty,
         Logic::Content::nothing,
         Legend::none,
         {},
         {},
         everything,
         {}},
        // What is held back is not what can be removed: left out, and said to be, with the
        // protected data; shown in everything, in its own look with its own legend entry.
        {"held back, removable",
         Logic::Mode::sizeMap,
         Scope::removable,
         &withHeldBack,
         Logic::Content::map,
         Legend::classes,
         {Classification::safe, Classification::review},
         {},
         "Shows only what can be removed. " + ByteFormat::short_(4 * GB) + " held back and "
             + ByteFormat::short_(3 * GB) + " of protected data are left out.",
         mapSelect},
        {"held back without protected data, removable",
         Logic::Mode::largestItems,
         Scope::removable,
         &heldBackAlone,
         Logic::Content::largest,
         Legend::none,
         {},
         {},
         "Shows only what can be removed. " + ByteFormat::short_(4 * GB) + " held back is left out.",
         "Select an item to inspect its evidence."},
        {"held back, everything",
         Logic::Mode::sizeMap,
         Scope::everything,
         &withHeldBack,
         Logic::Content::map,
         Legend::classes,
         {Classification::safe, Classification::review, Classification::protected_},
         {},
         everything,
         mapSelect,
         true},
        {"held back alone, everything",
         Logic::Mode::sizeMap,
         Scope::everything,
         &heldBackAlone,
         Logic::Content::map,
         Legend::classes,
         {Classification::safe},
         {},
         everything,
         mapSelect,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The listing is built the same way the panel builds it, from the scope. Under removable
        // it drops protected and held-back findings, which the check at the end of the loop
        // asserts.
        const QList<CleanupItem> listed = SizeMap::items(c.report->allItems(), c.scope);
        EXPECT_EQ(Logic::content(c.mode, c.scope, listed), c.content);
        const std::optional<Logic::Footnote> note = Logic::footnote(c.mode, c.scope, listed, *c.report);
        ASSERT_TRUE(note);
        EXPECT_EQ(note->legend, c.legend);
        EXPECT_EQ(note->classes, c.classes);
        EXPECT_EQ(note->ages, c.ages);
        // The age caveat appears exactly when the legend shows age steps.
        EXPECT_EQ(note->ageCaveat, c.legend == Legend::ages);
        EXPECT_EQ(note->scopeSentence, c.scopeSentence);
        EXPECT_EQ(note->selectLine, c.selectLine);
        EXPECT_EQ(note->heldBack, c.heldBack);
        if (c.scope == Scope::removable) {
            EXPECT_FALSE(
                std::any_of(listed.begin(), listed.end(), [](const CleanupItem& item) { return item.isHeldBack(); }));
        }
    }
    // A reader hears a held-back tile as held back, and its tooltip says why.
    EXPECT_EQ(Logic::tileAccessibleName(held), "held, " + ByteFormat::short_(4 * GB) + ", held back");
    EXPECT_EQ(Logic::tileAccessibleName(unknown), "unknown, " + ByteFormat::short_(GB) + ", safe");
    EXPECT_EQ(Logic::tileHelp(held), "held: " + ByteFormat::short_(4 * GB) + "\nCould not find uv on this computer.");
    // Trend mode shows its own content for any scope and list, and it has no footnote.
    EXPECT_EQ(Logic::content(Logic::Mode::trend, Scope::removable, {}), Logic::Content::trend);
    EXPECT_FALSE(Logic::footnote(Logic::Mode::trend, Scope::everything, {}, withProtected));
}

// Spreads `count` samples evenly over `spanDays`. Each sample's free space is lastFree plus the
// drop of the days still to come, so the last sample holds lastFree. With count 3, span 10 and a
// drop of 1,000 a day, the samples fall on days 0, 5 and 10 with lastFree + 10,000, + 5,000 and +
// 0. A single sample sits on day 0, which avoids dividing by zero.
QList<StorageSample> falling(quint64 lastFree, quint64 dailyDrop, int count = 3, int spanDays = 10)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'790'000'000, QTimeZone::utc());
    QList<StorageSample> samples;
    for (int i = 0; i < count; ++i) {
        const double day = count == 1 ? 0 : double(spanDays) * i / (count - 1);
        const quint64 free = lastFree + quint64((spanDays - day) * double(dailyDrop));
        // Capacity is the same 900 GB in every sample, so all samples come from one volume.
        samples.append({start.addSecs(qint64(day * 86400)), free, 900 * GB});
    }
    return samples;
}

TEST(OverviewTrend, ForecastIsCutToWholeDaysAndCapped)
{
    constexpr quint64 threshold = 20 * GB;
    struct Case {
        quint64 aboveThreshold;
        qint64 days;
    };
    // A fall of 1,000 bytes a day: the days left are the bytes above the threshold / 1,000.
    for (const Case& c : QList<Case>{{40'000'000, 36'500}, {12'900, 12}, {500, 0}}) {
        SCOPED_TRACE(c.days);
        // 40,000,000 / 1,000 is 40,000 days, which is capped at 36,500. 12,900 / 1,000 = 12.9 is
        // cut down to 12, and 500 / 1,000 gives 0.
        const Logic::TrendDisplay display = Logic::trend(falling(threshold + c.aboveThreshold, 1000), threshold);
        ASSERT_TRUE(display.forecast);
        EXPECT_EQ(*display.forecast,
                  "At the observed rate, available space could reach the low-space threshold in about "
                      + Plural::days(c.days) + ".");
        EXPECT_EQ(display.note,
                  "Estimate from the first and latest samples. Builds, cleanup and purgeable storage can "
                  "change the trend.");
    }
}

TEST(OverviewTrend, ListsTheNewestFourteenOldestFirstAndForecastsFromAll)
{
    constexpr quint64 threshold = 20 * GB;
    // Twenty samples over 19 days land one day apart, on days 0 to 19.
    const QList<StorageSample> samples = falling(threshold + 19'000, 1000, 20, 19);
    const Logic::TrendDisplay display = Logic::trend(samples, threshold);
    ASSERT_EQ(display.rows.size(), 14);
    for (int i = 0; i < 14; ++i) {
        // The newest fourteen of twenty are samples 6 to 19, listed oldest first.
        EXPECT_EQ(display.rows[i].date, DateText::abbreviatedDate(samples[6 + i].date));
        EXPECT_EQ(display.rows[i].available, ByteFormat::short_(samples[6 + i].freeBytes) + " available");
    }
    // The first and the last of all twenty: 19,000 bytes above the threshold at 1,000 a day.
    ASSERT_TRUE(display.forecast);
    EXPECT_TRUE(display.forecast->contains(Plural::days(19)));

    // Two samples are below the three needed, so there is no forecast. Both still get rows, and no
    // samples give no rows.
    const Logic::TrendDisplay none = Logic::trend(samples.mid(0, 2), threshold);
    EXPECT_FALSE(none.forecast);
    EXPECT_EQ(none.note,
              "No declining trend established. A forecast needs at least three daily samples spanning a "
              "week on the same capacity volume.");
    EXPECT_EQ(none.rows.size(), 2);
    EXPECT_TRUE(Logic::trend({}, threshold).rows.isEmpty());
}

} // namespace
} // namespace plenwick
