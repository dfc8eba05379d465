// The duplicates screen's rules without widgets: keeper, ticks, enablement, the resets of a new
// comparison, the texts and the guards of the move to the Trash.
#include "Screens/Duplicates/DuplicatesScreenLogic.h"

#include "InterfaceStrings.h"
#include "Support/CoreStrings.h"
#include "Support/NumberLocaleOverride.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

using namespace DuplicatesScreenLogic;

// A file of `bytes` logical bytes at `path`; the default of 1000 is what groupName later reads
// back as "1.0 KB each".
DuplicateFile file(const QString& path, quint64 bytes = 1000)
{
    DuplicateFile f;
    f.path = path;
    f.logicalBytes = bytes;
    return f;
}

// A group under `hash` holding `paths` in the given order, each of the same size; order matters,
// because with no keeper chosen the first file is the keeper.
DuplicateGroup group(const QString& hash, const QStringList& paths, quint64 bytes = 1000)
{
    DuplicateGroup g;
    g.hash = hash;
    for (const QString& path : paths)
        g.files.append(file(path, bytes));
    return g;
}

// The aggregate's fields go in order (root, groups, skipped, cancelled), so `skipped` feeds the
// summary's count of locations and `cancelled` feeds both the summary's suffix and the clean
// guard.
DuplicateReport reportOf(const QList<DuplicateGroup>& groups, const QStringList& skipped = {}, bool cancelled = false)
{
    return DuplicateReport{QStringLiteral("/home/u/Exports"), groups, skipped, cancelled};
}

TEST(DuplicatesScreenLogic, TickableOnlyForExportsThatAreNotTheKeeperWhileIdle)
{
    const DuplicateGroup g = group(QStringLiteral("h"),
                                   {QStringLiteral("/h/a.ipa"), QStringLiteral("/h/b.IPA"), QStringLiteral("/h/c.txt"),
                                    QStringLiteral("/h/d.whl")});
    struct Case {
        int file;
        QHash<QString, QString> keepers;
        bool busy;
        bool tickable;
    };
    // No keeper chosen for any group, so each group's first file keeps.
    const QHash<QString, QString> none;
    // Keepers map a group's hash to the path chosen to stay, here the second file.
    const QHash<QString, QString> keepB{{QStringLiteral("h"), QStringLiteral("/h/b.IPA")}};
    // Each case names its file by index in g: 0 a.ipa, 1 b.IPA, 2 c.txt, 3 d.whl.
    const Case cases[] = {
        {0, none, false, false},                          // the first file keeps without a choice
        {1, none, false, true},                           // .IPA in capitals is an export
        {2, none, false, false},                          // plain text is inspection-only
        {3, none, false, true},   {3, none, true, false}, // nothing while busy
        {0, keepB, false, true},                          // the former keeper becomes tickable
        {1, keepB, false, false},                         // the new keeper is not
    };
    for (const Case& c : cases) {
        // Arguments go file, group, keepers, busy; the optional staying map comes last and
        // defaults to none.
        EXPECT_EQ(isTickable(g.files.at(c.file), g, c.keepers, c.busy), c.tickable) << c.file << " busy " << c.busy;
    }
    EXPECT_EQ(keeper(g, none), QStringLiteral("/h/a.ipa"));
    EXPECT_EQ(keeper(g, keepB), QStringLiteral("/h/b.IPA"));

    // A copy the move to the Trash would always refuse is never tickable.
    const QHash<QString, QString> staying{{QStringLiteral("/h/d.whl"), QStringLiteral("why")}};
    // The same state as case {3, none, false, true}, so only the staying entry turns d.whl off.
    EXPECT_FALSE(isTickable(g.files.at(3), g, none, false, staying));
    EXPECT_TRUE(isTickable(g.files.at(1), g, none, false, staying));
    State state;
    state.report = reportOf({g});
    state.staying = staying;
    // Ticking applies the same rule as isTickable, so a staying copy never enters the selection.
    setTicked(state, g, g.files.at(3), true);
    EXPECT_TRUE(state.selection.isEmpty());
}

TEST(DuplicatesScreenLogic, KeepMovesTheKeeperAndUnticksOnlyTheNewOne)
{
    const DuplicateGroup g =
        group(QStringLiteral("h"),
              {QStringLiteral("/h/a.ipa"), QStringLiteral("/h/b.ipa"), QStringLiteral("/h/c.ipa")});
    State state;
    state.report = reportOf({g});
    setTicked(state, g, g.files.at(1), true);
    setTicked(state, g, g.files.at(2), true);
    // Ticking the keeper is a no-op, so the selection below holds only b and c.
    setTicked(state, g, g.files.at(0), true); // the keeper: ignored
    EXPECT_EQ(state.selection, (QSet<QString>{QStringLiteral("/h/b.ipa"), QStringLiteral("/h/c.ipa")}));

    // Making a ticked copy the keeper drops it from the selection and leaves the other ticks
    // alone.
    keep(state, g, QStringLiteral("/h/b.ipa"));
    EXPECT_EQ(state.keepers.value(QStringLiteral("h")), QStringLiteral("/h/b.ipa"));
    EXPECT_EQ(state.selection, QSet<QString>{QStringLiteral("/h/c.ipa")});
    // The old keeper is tickable now, but stays unticked.
    EXPECT_TRUE(isTickable(g.files.at(0), g, state.keepers, false));
    EXPECT_FALSE(state.selection.contains(QStringLiteral("/h/a.ipa")));
}

TEST(DuplicatesScreenLogic, SelectedFilesComeInReportOrder)
{
    const DuplicateGroup g1 = group(QStringLiteral("1"), {QStringLiteral("/h/a.ipa"), QStringLiteral("/h/b.ipa")});
    const DuplicateGroup g2 = group(QStringLiteral("2"), {QStringLiteral("/h/c.apk"), QStringLiteral("/h/d.apk")});
    // The set has no order; selectedFiles walks the report group by group and file by file, so
    // b.ipa comes before d.apk.
    const QSet<QString> ticked{QStringLiteral("/h/d.apk"), QStringLiteral("/h/b.ipa")};
    QStringList paths;
    for (const DuplicateFile& f : selectedFiles(reportOf({g1, g2}), ticked))
        paths.append(f.path);
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/h/b.ipa"), QStringLiteral("/h/d.apk")}));
    // With no report there is nothing to select from, whatever is ticked.
    EXPECT_TRUE(selectedFiles(std::nullopt, ticked).isEmpty());
}

TEST(DuplicatesScreenLogic, EnablementFollowsBusyCanScanAndSelection)
{
    struct Case {
        bool busy;
        bool canScan;
        bool selected;
        bool compare;
        bool review;
    };
    // Columns are busy, canScan, selected, then the expected compare and review; review needs all
    // three of idle, canScan and a tick, compare only the first two.
    const Case cases[] = {
        {false, true, false, true, false},  {false, true, true, true, true},    {true, true, true, false, false},
        {false, false, true, false, false}, {true, false, false, false, false},
    };
    for (const Case& c : cases) {
        State state;
        state.busy = c.busy;
        if (c.selected)
            state.selection.insert(QStringLiteral("/h/b.ipa"));
        EXPECT_EQ(canCompare(c.busy, c.canScan), c.compare);
        EXPECT_EQ(canReview(state, c.canScan), c.review);
        // Keeping depends on busy alone, not on canScan or the selection.
        EXPECT_EQ(canKeep(c.busy), !c.busy);
    }
}

TEST(DuplicatesScreenLogic, ANewComparisonResetsChoicesButKeepsTheOldReport)
{
    State state;
    state.report = reportOf({});
    state.keepers.insert(QStringLiteral("h"), QStringLiteral("/h/b.ipa"));
    state.selection.insert(QStringLiteral("/h/c.ipa"));
    state.message = QStringLiteral("earlier");

    // The second argument is whether the application can scan; when it is false the call returns
    // false before touching any field.
    EXPECT_FALSE(beginComparison(state, false)); // the application is busy: nothing changes
    EXPECT_EQ(state.message, QStringLiteral("earlier"));
    EXPECT_EQ(state.selection.size(), 1);

    EXPECT_TRUE(beginComparison(state, true));
    EXPECT_TRUE(state.busy);
    EXPECT_TRUE(state.selection.isEmpty());
    EXPECT_TRUE(state.keepers.isEmpty());
    // The message is cleared, but the old report stays so it shows until the new one arrives.
    EXPECT_FALSE(state.message);
    EXPECT_TRUE(state.report);

    // A comparison already running refuses a second one.
    EXPECT_FALSE(beginComparison(state, true)); // already busy
}

TEST(DuplicatesScreenLogic, SummaryAndHeaderTexts)
{
    // Figures are grouped as en_US groups them, whatever the machine's locale is.
    testkit::NumberLocaleOverride locale(QLocale(QStringLiteral("en_US")));
    const DuplicateGroup g = group(QStringLiteral("h"), {QStringLiteral("/a"), QStringLiteral("/b")});
    // The same group three times still counts as three; one skipped location takes the singular.
    EXPECT_EQ(summary(reportOf({g, g, g}, {QStringLiteral("/h/x")})), QStringLiteral("Groups: 3 · 1 skipped location"));
    EXPECT_EQ(summary(reportOf({}, {}, true)),
              QStringLiteral("Groups: 0 · 0 skipped locations · cancelled; partial results"));
    const DuplicateGroup three =
        group(QStringLiteral("h"), {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}, 1'234'000);
    // 1,234,000 bytes is 1.234 decimal megabytes, shown rounded to one place as 1.2 MB.
    EXPECT_EQ(groupHeader(three), QStringLiteral("3 identical files · 1.2 MB each"));
    EXPECT_EQ(reviewTitle(0), QStringLiteral("Review selected copies (0)"));
}

// What a reader hears of a long report: how many groups, which one, and a card's own name; each
// figure grouped as the locale groups it, the summary's count too.
TEST(DuplicatesScreenLogic, TextsForAReaderCountAndPlaceTheGroups)
{
    testkit::NumberLocaleOverride locale(QLocale(QStringLiteral("en_US")));
    // The program's catalogues hold the singular forms; they are reset at the end so later tests
    // see none.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    const DuplicateGroup g = group(QStringLiteral("h"), {QStringLiteral("/a/x-1.apk"), QStringLiteral("/b/y.apk")});
    EXPECT_EQ(summary(reportOf(QList<DuplicateGroup>(20'000, g))),
              QStringLiteral("Groups: 20,000 · 0 skipped locations"));
    EXPECT_EQ(groupListName(), QStringLiteral("Groups of identical files"));
    EXPECT_EQ(groupCount(1), QStringLiteral("1 group"));
    EXPECT_EQ(groupCount(20'000), QStringLiteral("20,000 groups"));
    EXPECT_EQ(groupPlace(0, 1), QStringLiteral("group 1 of 1"));
    // The place is zero-based on input: index 4,000 reads as group 4,001.
    EXPECT_EQ(groupPlace(4'000, 5'000), QStringLiteral("group 4,001 of 5,000"));
    // The name starts with the first file's name, not its folder, then the count and the size
    // (1000 bytes as 1.0 KB).
    EXPECT_EQ(groupName(g), QStringLiteral("x-1.apk · 2 identical files · 1.0 KB each"));
    CoreStrings::setApplicationCatalogues(QString());
}

TEST(DuplicatesScreenLogic, RefreshComparesAgainChoosesOrDoesNothing)
{
    struct Case {
        bool report;
        bool busy;
        bool canScan;
        Refresh expected;
    };
    // Columns are report, busy, canScan, expected; a report present always asks to compare again,
    // even while busy.
    const Case cases[] = {
        {true, false, true, Refresh::compareAgain},
        {true, true, false, Refresh::compareAgain}, // scan()'s own guards then refuse it
        {false, false, true, Refresh::choose},
        {false, true, true, Refresh::nothing},
        {false, false, false, Refresh::nothing},
    };
    for (const Case& c : cases) {
        State state;
        if (c.report)
            state.report = reportOf({});
        state.busy = c.busy;
        EXPECT_EQ(refresh(state, c.canScan), c.expected);
    }
}

TEST(DuplicatesScreenLogic, CleanGuardsInOrder)
{
    const QString incomplete = QStringLiteral("Scan the folder completely before cleanup.");
    const QString settings = QStringLiteral("The protected paths in /cfg/preferences.json are not a list.");
    struct Case {
        bool canScan;
        std::optional<DuplicateReport> report;
        std::optional<QString> problem;
        std::optional<QString> expected;
        bool settingsAsked;
    };
    // canScan false refuses first; with no report, or a cancelled one, the settings are never
    // asked and the refusal is the same sentence.
    const Case cases[] = {
        {false, reportOf({}), std::nullopt, incomplete, false},
        {true, std::nullopt, settings, incomplete, false},
        {true, reportOf({}, {}, true), settings, incomplete, false}, // cancelled: the settings are not even read
        // Settings that cannot say what is protected come last, with their own sentence.
        {true, reportOf({}), settings, settings, true},
        {true, reportOf({}), std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        State state;
        state.report = c.report;
        bool asked = false;
        // The lambda stands for reading the settings; `asked` records whether the earlier guards
        // let the call reach it.
        EXPECT_EQ(cleanRefusal(state, c.canScan,
                               [&] {
                                   asked = true;
                                   return c.problem;
                               }),
                  c.expected);
        EXPECT_EQ(asked, c.settingsAsked);
    }
}

} // namespace
} // namespace plenwick
