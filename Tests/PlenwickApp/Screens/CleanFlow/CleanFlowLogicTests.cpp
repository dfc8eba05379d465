// The clean-up sheets' rules without drawing: the confirm sheet's ending, guarantees and
// consequence lines, Remove's gate, the cleaning fraction, and the done sheet's outcome, status
// words, badge, warnings, Trash line and ways back.
#include "Screens/CleanFlow/CleanFlowLogic.h"

#include "PlenwickApp/Screens/Cleanup/CleanupFixture.h"
#include "Operations/SettingsChanges.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Support/ByteFormat.h"
#include "Support/Plural.h"
#include "Support/QtValues.h"
#include "Support/WidgetTestKit.h"
#include "Tools/ProcessError.h"

namespace plenwick {
namespace {

using namespace testkit;

// Adds nothing to WidgetTest, so each test here gets only the setup and teardown that WidgetTest
// provides.
class CleanFlowLogicTest : public WidgetTest {};

// The subtitle's last sentence when the selection goes only by paths, to the Trash or deleted. The
// subtitle is checked only with endsWith, so the wording before it is not pinned.
constexpr const char* kPlainEnding = "This is the complete list — nothing else is touched.";
// The ending expected once any selected finding is removed through a command. In the cases below,
// one command finding is enough to replace the plain ending.
constexpr const char* kCommandEnding = "a command removes what its own tool decides.";

// The totals passed to guarantees are set by each case, not summed from the items. The guarantee
// rows are therefore tested on the figures the caller hands in, whatever the items measure.
TEST_F(CleanFlowLogicTest, ConfirmRulesFollowHowEachFindingGoes)
{
    // The shared cleanup fixture report. itemOf looks up findings in it by id, so every id used in
    // these tests must exist in that report.
    const ScanReport report = cleanupReport();
    // Turns ids into items in the order given, so the consequence list below is compared in the
    // same order as the case lists them.
    const auto items = [&](const QStringList& ids) {
        QList<CleanupItem> list;
        for (const QString& id : ids)
            list.append(itemOf(report, id));
        return list;
    };
    struct Case {
        const char* name;
        QStringList selected;
        // Bytes bound for the Trash and bytes removed for good. Going by the cases, a Trash row
        // appears only when the first is non-zero and a warning row only when the second is.
        quint64 trash;
        quint64 permanent;
        const char* ending;
        QStringList guarantees;
        QStringList consequences;
    };
    // Read across the cases, the symbols start with a checkmark, add "trash" when bytes go to the
    // Trash, and add "terminal" when a command finding is selected. The warning triangle is added
    // when anything is permanent, so the command case gets both terminal and triangle.
    const Case cases[] = {
        {"only review paths",
         {"xcode.archives", "projects.api"},
         2 * GB + 300 * MB,
         0,
         kPlainEnding,
         {"checkmark", "trash"},
         {"Move to Trash", "Move to Trash"}},
        {"a review command counts as permanent",
         {"docker.images"},
         0,
         2 * GB,
         kCommandEnding,
         {"checkmark", "terminal", "exclamationmark.triangle"},
         {"Permanent removal through the tool; no Trash undo"}},
        {"only safe paths",
         {"xcode.derived", "projects.lost"},
         0,
         5 * GB + 100 * MB,
         kPlainEnding,
         {"checkmark", "exclamationmark.triangle"},
         {"Delete permanently", "Delete permanently"}},
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the case name, since all three cases share the
        // same expectations.
        SCOPED_TRACE(c.name);
        const QList<CleanupItem> selected = items(c.selected);
        // The second argument is a count the subtitle prints after "across". The check stops at
        // "across 1 ", so the noun after the number is left free.
        const QString subtitle = CleanFlowLogic::subtitle(selected, 1);
        // Builds the expected count phrase with Plural::items rather than a literal, so this test
        // follows that helper's wording for one or several items.
        EXPECT_TRUE(subtitle.startsWith(Plural::items(selected.size()) + QStringLiteral(" across 1 ")));
        // On failure, prints the whole subtitle so the wrong ending can be seen.
        EXPECT_TRUE(subtitle.endsWith(QString::fromUtf8(c.ending))) << subtitle.toStdString();
        QStringList symbols;
        // Only each row's symbol is compared here. The text and tint of the Trash and permanent
        // rows are checked once, after the loop.
        for (const CleanFlowLogic::Guarantee& row : CleanFlowLogic::guarantees(selected, c.trash, c.permanent))
            symbols.append(row.symbol);
        EXPECT_EQ(symbols, c.guarantees);
        QStringList consequences;
        for (const CleanupItem& item : selected)
            consequences.append(CleanupLogic::consequenceSentence(item));
        EXPECT_EQ(consequences, c.consequences);
    }
    // An empty selection with both totals set puts the Trash row at index 1 and the permanent row
    // at index 2. No command row comes between them when nothing is selected.
    const QList<CleanFlowLogic::Guarantee> rows = CleanFlowLogic::guarantees({}, 2 * GB, 5 * GB);
    EXPECT_EQ(rows[1].text,
              ByteFormat::short_(2 * GB) + QStringLiteral(" goes to the Trash, where you can put it back."));
    // The Trash row is tinted accent and the permanent row warn. The sizes are formatted with
    // ByteFormat::short_ inside the sentence.
    EXPECT_EQ(rows[1].tint, Palette::accent);
    EXPECT_EQ(rows[2].text,
              ByteFormat::short_(5 * GB)
                  + QStringLiteral(" is removed permanently and is not recoverable from the Trash."));
    EXPECT_EQ(rows[2].tint, Palette::warn);
}

// The complete list's rows as a reader hears them where the keyboard walks them: a group by its
// module, count and total; a finding by its title and size, then how it goes and what it acts on,
// which Ctrl+C copies.
TEST_F(CleanFlowLogicTest, TheListsRowsReadAsWhatTheyShow)
{
    const ScanReport report = cleanupReport();
    const CleanupItem derived = itemOf(report, QStringLiteral("xcode.derived"));
    const CleanupItem archives = itemOf(report, QStringLiteral("xcode.archives"));
    const CleanupItem images = itemOf(report, QStringLiteral("docker.images"));
    // Two findings of one module. The expected total comes from group.bytes(), so the reading is
    // held to whatever the selection itself reports.
    ModuleSelection group{ModuleID::xcode, {derived, archives}};
    // A group's reading has only a spoken line. Its detail and copy text are empty, so Ctrl+C on a
    // group copies nothing.
    EXPECT_EQ(CleanFlowLogic::groupReading(group),
              (CleanFlowLogic::RowReading{QStringLiteral("Xcode, 2 items, ") + ByteFormat::short_(group.bytes()),
                                          {},
                                          {}}));
    struct Case {
        CleanupItem item;
        const char* consequence;
    };
    // One finding for each way of going: deleted, moved to the Trash, and removed through a tool.
    // Each row's detail therefore starts with a different consequence sentence.
    for (const Case& c : {Case{derived, "Delete permanently"}, Case{archives, "Move to Trash"},
                          Case{images, "Permanent removal through the tool; no Trash undo"}}) {
        SCOPED_TRACE(c.item.id.toStdString());
        // An arbitrary string. itemReading passes it through unchanged, both as the detail's
        // second line and as the copy text, so any value shows the same pass-through.
        const QString removal = QStringLiteral("/shown/as/the/row/shows/it");
        // The expected spoken line is the title, a comma and the allocated size. The detail is the
        // consequence sentence, a newline and the removal text, and the removal text is also the
        // copied text.
        EXPECT_EQ(CleanFlowLogic::itemReading(c.item, removal),
                  (CleanFlowLogic::RowReading{c.item.title() + QStringLiteral(", ")
                                                  + ByteFormat::short_(c.item.measurement.allocatedBytes),
                                              QString::fromUtf8(c.consequence) + QStringLiteral("\n") + removal,
                                              removal}));
    }
}

// Remove is enabled only when the clean phase is confirming, the engine is not busy and no scan is
// running. Idle and done both allow it.
TEST_F(CleanFlowLogicTest, RemoveActsOnlyWhileConfirmingWithTheEngineFree)
{
    using CP = AppState::CleanPhase;
    using P = AppState::Phase;
    struct Case {
        CP clean;
        bool busy;
        P phase;
        bool enabled;
    };
    // Each disabling case changes one thing from an enabled one: busy, a scanning phase, a running
    // clean or no clean phase at all.
    const Case cases[] = {
        {CP::confirming(), false, P::idle(), true},
        {CP::confirming(), false, P::done(), true},
        {CP::confirming(), true, P::done(), false},
        {CP::confirming(), false, P::scanning(), false},
        {CP::running(CleanProgress{}), false, P::done(), false},
        {CP::none(), false, P::done(), false},
    };
    // Indexes instead of ranging so the trace can name the failing case by its position.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CleanFlowLogic::removeEnabled(cases[i].clean, cases[i].busy, cases[i].phase), cases[i].enabled);
    }
    // No terms page is declared: the note ends after its sentence, with no link.
    EXPECT_FALSE(CleanFlowLogic::termsAddress());
    // With no address, the note ends on its own sentence.
    EXPECT_TRUE(CleanFlowLogic::warrantyNote(std::nullopt).endsWith(QStringLiteral("anything you would miss.")));
    // With an address, the note carries an HTML anchor labelled "Full terms" pointing to that
    // address.
    EXPECT_TRUE(CleanFlowLogic::warrantyNote(QUrl(QStringLiteral("https://example.invalid/terms")))
                    .contains(QStringLiteral("<a href=\"https://example.invalid/terms\">Full terms</a>")));
}

TEST_F(CleanFlowLogicTest, CleaningFractionStaysBetweenZeroAndOne)
{
    struct Case {
        qint64 completed, total;
        double fraction;
    };
    // Traces: a zero or negative total gives 0, as in {3,0} and {2,-1}. {1,4} gives 0.25.
    // Completed past the total, as in {9,4}, is held at 1 rather than 2.25.
    const Case cases[] = {{0, 0, 0}, {3, 0, 0}, {2, -1, 0}, {0, 4, 0}, {1, 4, 0.25}, {4, 4, 1}, {9, 4, 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CleanFlowLogic::cleaningFraction(CleanProgress{c.completed, c.total, {}, 0}), c.fraction)
            << c.completed << "/" << c.total;
    // An empty current name reads "Finishing up", even with nothing completed.
    EXPECT_EQ(CleanFlowLogic::currentLine(CleanProgress{0, 2, {}, 0}), QStringLiteral("Finishing up"));
    EXPECT_EQ(CleanFlowLogic::currentLine(CleanProgress{0, 2, QStringLiteral("npm cache"), 0}),
              QStringLiteral("npm cache"));
    // A fifth field adds " · N files" to the name. The 4096 bytes are given but do not appear in
    // the line.
    EXPECT_EQ(CleanFlowLogic::currentLine(CleanProgress{0, 2, QStringLiteral("npm cache"), 4096, 1234}),
              QStringLiteral("npm cache · 1234 files"));
}

// The cleaning sheet says what it does: removing, or, before anything went, waiting for the
// history another program keeps locked (never "Removing 0 B" and "Finishing up" meanwhile).
TEST_F(CleanFlowLogicTest, TheCleaningSheetSaysWhetherItRemovesOrWaitsForTheHistory)
{
    const QString removing = QStringLiteral("You can keep working. Anything already removed stays removed.");
    const QString waiting = QStringLiteral("Nothing is removed until Plenwick can record it in the history. If the "
                                           "other program keeps it, nothing is removed, and you can try again once "
                                           "that program is done.");
    struct Case {
        const char* name;
        CleanProgress progress;
        bool waits;
        CleanFlowLogic::CleaningTexts expected;
    };
    // The headline's figure comes from the progress's byte field: 0 gives "Removing 0 B". The
    // third case has the same progress as the first, yet waiting replaces all three texts.
    const Case cases[] = {
        {"about to start",
         CleanProgress{0, 1, {}, 0},
         false,
         {QStringLiteral("Removing 0 B"), QStringLiteral("Finishing up"), removing}},
        {"under way",
         CleanProgress{1, 3, QStringLiteral("npm cache"), 2048},
         false,
         {QStringLiteral("Removing ") + ByteFormat::short_(2048), QStringLiteral("npm cache"), removing}},
        {"waiting for the history",
         CleanProgress{0, 1, {}, 0},
         true,
         {QStringLiteral("Waiting for the history"), QStringLiteral("Another program keeps the history locked"),
          waiting}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CleaningTexts is compared whole, so headline, current line and footnote must all match
        // at once.
        EXPECT_EQ(CleanFlowLogic::cleaningTexts(c.progress, c.waits), c.expected);
    }
}

// Builds a bare receipt entry for these tests. The title doubles as the item id, and every other
// field keeps its default, with no note, no path failures and no regeneration.
ReceiptEntry entry(RemovalMethod method, quint64 bytes, const QString& title = QStringLiteral("npm cache"))
{
    ReceiptEntry e;
    e.itemID = title;
    e.title = title;
    e.method = method;
    e.bytes = bytes;
    return e;
}

TEST_F(CleanFlowLogicTest, OutcomeSentenceFollowsWhatTheVolumeShows)
{
    // One gigabyte deleted, the figure the volume's gain is measured against in the cases below.
    const Receipt removed{{}, {}, {entry(RemovalMethod::deleted, 1 * GB)}, false};
    const Receipt small{{}, {}, {entry(RemovalMethod::deleted, 30 * MB)}, false};
    // A volume whose third field is its free bytes. The outcome sentences show that figure as "now
    // shows … free".
    const DiskInfo disk{QStringLiteral("Data"), 500 * GB, 101 * GB};
    // Builds the volume state from free bytes before, the measured gain and the volume's name.
    // Passing false drops the disk figures, to test the sentence used when they are missing.
    const auto volume = [&](quint64 before, std::optional<quint64> gained, bool withDisk = true) {
        return CleanFlowLogic::VolumeState{withDisk ? std::optional<DiskInfo>(disk) : std::nullopt, before, gained,
                                           QStringLiteral("Data")};
    };
    const QString free = ByteFormat::short_(101 * GB);
    // Expected when the gain falls short of what the receipt removed by more than the allowance.
    // The rest is then said to follow later.
    const QString lagging =
        QStringLiteral("Data now shows %1 free. The rest follows as Docker hands space back and the "
                       "Trash is emptied.")
            .arg(free);
    const QString upFrom =
        QStringLiteral("Data now shows %1 free, up from %2.").arg(free, ByteFormat::short_(100 * GB));
    const QString onlyNow = QStringLiteral("Data now shows %1 free.").arg(free);
    struct Case {
        const char* name;
        Receipt receipt;
        CleanFlowLogic::VolumeState volume;
        QString expected;
    };
    // Traces for 1 GB removed: a gain of 1 GB minus 50,000,001 bytes lags, but minus 50,000,000
    // still reads "up from", so a 50,000,000-byte shortfall is tolerated. An empty receipt, or one
    // holding only refusals and failures, gives the nothing-removed sentence even when the volume
    // gained. A 60 MB gain moves the short figure, so "up from" returns.
    const Case cases[] = {
        {"empty receipt", Receipt(), volume(100 * GB, 1 * GB),
         QStringLiteral("No items were removed. See the reasons below, then scan again before retrying.")},
        {"only refusals", Receipt{{}, {}, {entry(RemovalMethod::refused, 0), entry(RemovalMethod::failed, 0)}, false},
         volume(100 * GB, 1 * GB),
         QStringLiteral("No items were removed. See the reasons below, then scan again before retrying.")},
        {"no disk figures", removed, volume(100 * GB, 1 * GB, false), QStringLiteral("Removed and recorded.")},
        {"gain trails by more than the allowance", removed, volume(100 * GB, 1 * GB - 50'000'001), lagging},
        {"gain trails by exactly the allowance", removed, volume(100 * GB, 1 * GB - 50'000'000), upFrom},
        {"full gain", removed, volume(100 * GB, 1 * GB), upFrom},
        {"before unknown", removed, volume(0, std::nullopt), onlyNow},
        {"before known, no gain", removed, volume(102 * GB, std::nullopt), onlyNow},
        // 30 MB more free leaves "101.0 GB" as it was: "up from" the same figure reads as nothing
        // gained, so the sentence says only what the volume shows.
        {"gain too small to change the figure", small, volume(101 * GB - 30 * MB, 30 * MB), onlyNow},
        {"gain that just changes the figure", small, volume(101 * GB - 60 * MB, 60 * MB),
         QStringLiteral("Data now shows %1 free, up from %2.").arg(free, ByteFormat::short_(101 * GB - 60 * MB))},
    };
    // Each case compares the whole sentence, so a wrong clause or a missing full stop also fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanFlowLogic::outcome(c.receipt, c.volume), c.expected);
    }
}

TEST_F(CleanFlowLogicTest, DoneSheetWordsBadgeAndWarnings)
{
    // Deleted, yet with a failed path, so it reads "Partially completed". Only the first 22
    // characters are pinned, leaving the rest of that line free.
    ReceiptEntry partial = entry(RemovalMethod::deleted, 2 * GB, QStringLiteral("Derived data"));
    partial.pathFailures = QStringList{QStringLiteral("/h/x: permission denied")};
    // A note follows the title after an em dash. The failed entry without a note shows "No
    // additional details" instead.
    ReceiptEntry refused = entry(RemovalMethod::refused, 0, QStringLiteral("Archives"));
    refused.note = QStringLiteral("inside an active project");
    const ReceiptEntry failed = entry(RemovalMethod::failed, 0, QStringLiteral("Build cache"));
    EXPECT_EQ(CleanFlowLogic::failureLine(partial).left(22), QStringLiteral("Partially completed · "));
    EXPECT_EQ(CleanFlowLogic::failureLine(refused),
              QStringLiteral("Skipped for safety · Archives — inside an active project"));
    EXPECT_EQ(CleanFlowLogic::failureLine(failed), QStringLiteral("Failed · Build cache — No additional details"));
    // A command whose end could not be seen neither failed nor was done in part for all anyone
    // saw, whether or not something of its place went meanwhile.
    const QString unseen = ProcessError::endNotSeen().description();
    // endNotSeen outweighs the method and the bytes: a failed entry with nothing and a command
    // entry with 1 GB and path failures both read "Outcome not known".
    ReceiptEntry unseenNothing = entry(RemovalMethod::failed, 0, QStringLiteral("npm cache"));
    unseenNothing.note = unseen;
    unseenNothing.endNotSeen = true;
    ReceiptEntry unseenSome = entry(RemovalMethod::command, 1 * GB, QStringLiteral("npm cache"));
    unseenSome.note = unseen;
    unseenSome.pathFailures = QStringList{unseen};
    unseenSome.endNotSeen = true;
    for (const ReceiptEntry& e : {unseenNothing, unseenSome})
        EXPECT_EQ(CleanFlowLogic::failureLine(e), QStringLiteral("Outcome not known · npm cache — ") + unseen);

    // One regeneration of each kind, so waysBack below can be seen to split commands from other
    // actions.
    ReceiptEntry trashed = entry(RemovalMethod::trashed, 300 * MB, QStringLiteral("api"));
    trashed.regeneratedBy = Regeneration::action(QStringLiteral("Run npm install."));
    ReceiptEntry command = entry(RemovalMethod::command, 1 * GB, QStringLiteral("images"));
    command.regeneratedBy = Regeneration::command(QStringLiteral("docker pull"));
    // clean removes something with no failures. troubled pairs the same Trash entry with a
    // refusal.
    const Receipt clean{{}, {}, {trashed, command}, false};
    const Receipt troubled{{}, {}, {trashed, refused}, false};

    // The warnings name where the history is.
    const QString unreadable = QStringLiteral("The history could not be read, so nothing was removed. Check the "
                                              "permissions for ~/.local/share/Plenwick.");
    const QString unsaved = QStringLiteral("The cleanup finished, but its receipt could not be saved. Check the "
                                           "permissions for ~/.local/share/Plenwick.");
    struct Case {
        const char* name;
        Receipt receipt;
        bool historyFailed;
        QString symbol;
        DynamicColor colour;
        std::optional<QString> warning;
    };
    // The badge is a checkmark in accent only when something went and nothing needs attention. A
    // failed history append keeps the checkmark but adds the unsaved warning. A failed history
    // with nothing removed gets the unreadable one.
    const Case cases[] = {
        {"clean run", clean, false, "checkmark", Palette::accent, std::nullopt},
        {"failures", troubled, false, "exclamationmark", Palette::warn, std::nullopt},
        {"append failed", clean, true, "checkmark", Palette::accent, unsaved},
        {"history unreadable: nothing removed", Receipt(), true, "exclamationmark", Palette::warn, unreadable},
        // Nothing went: never a success, whatever the reason.
        {"nothing removed, history fine", Receipt(), false, "exclamationmark", Palette::warn, std::nullopt},
        {"everything refused", Receipt{{}, {}, {refused}, false}, false, "exclamationmark", Palette::warn,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanFlowLogic::badge(c.receipt, c.historyFailed), (CleanFlowLogic::Badge{c.symbol, c.colour}));
        // The amount's colour is tied to removedAnything in every case, rather than to the badge.
        EXPECT_EQ(CleanFlowLogic::amountColour(c.receipt),
                  CleanFlowLogic::removedAnything(c.receipt) ? Palette::accent : Palette::warn);
        // The folder path is put into the warning text. No warning is expected whenever the
        // history did not fail.
        EXPECT_EQ(CleanFlowLogic::historyWarning(c.receipt, c.historyFailed, QStringLiteral("~/.local/share/Plenwick")),
                  c.warning);
    }
    // Someone else kept the history's lock: nothing went, and the user may simply try again once
    // that program is done; the headline says why nothing went rather than to scan again.
    EXPECT_EQ(CleanFlowLogic::historyWarning(Receipt(), true, QStringLiteral("~/.local/share/Plenwick"), true),
              QStringLiteral("Another program kept the history in ~/.local/share/Plenwick locked for as long as "
                             "Plenwick waited. Try again once that program is done; nothing needs to be scanned "
                             "again."));
    // The history belongs to another account: whose it is and which file, not the permissions of
    // the folder.
    EXPECT_EQ(CleanFlowLogic::historyWarning(Receipt(), true, QStringLiteral("~/.local/share/Plenwick"), false,
                                             QStringLiteral("~/.local/share/Plenwick/history.json")),
              QStringLiteral("The history ~/.local/share/Plenwick/history.json belongs to another account, so "
                             "Plenwick does not read it as yours: it records nothing in it and removes nothing until "
                             "the file is yours or moved away."));
    const QString unrecorded =
        QStringLiteral("No items were removed: Plenwick removes nothing it cannot record in the history.");
    // A true third argument with an empty receipt gives the sentence that nothing can go
    // unrecorded. historyUnreadable on an empty receipt with a failed history leads to the same
    // sentence.
    EXPECT_EQ(CleanFlowLogic::outcome(Receipt(), CleanFlowLogic::VolumeState{}, true), unrecorded);
    EXPECT_EQ(CleanFlowLogic::outcome(Receipt(), CleanFlowLogic::VolumeState{},
                                      CleanFlowLogic::historyUnreadable(Receipt(), true)),
              unrecorded);
    // Refusals of its own keep their sentence, whatever the history did afterwards.
    EXPECT_EQ(CleanFlowLogic::outcome(Receipt{{}, {}, {refused}, false}, CleanFlowLogic::VolumeState{}, true),
              QStringLiteral("No items were removed. See the reasons below, then scan again before retrying."));
    // A change to the settings that was not saved stopped the clean-up before anything went: the
    // headline says so, not to scan again (the warning line names the change).
    EXPECT_EQ(CleanFlowLogic::outcome(Receipt(), CleanFlowLogic::VolumeState{}, false, SettingsChanges::stopped(1)),
              QStringLiteral("No items were removed: a change to your settings was not saved."));

    // The 300 MB moved to the Trash keeps accent beside a refusal. Only refusals and failures turn
    // the amount warn.
    EXPECT_EQ(CleanFlowLogic::amountColour(troubled), Palette::accent);
    EXPECT_EQ(CleanFlowLogic::amountColour(Receipt{{}, {}, {refused, failed}, false}), Palette::warn);
    // The Trash line is built from the bytes of trashed entries: clean has only the 300 MB one. A
    // receipt with only a command entry gives no line at all.
    EXPECT_EQ(CleanFlowLogic::trashLine(clean),
              ByteFormat::short_(300 * MB) + QStringLiteral(" is in the Trash — empty it to get that space back"));
    EXPECT_FALSE(CleanFlowLogic::trashLine(Receipt{{}, {}, {command}, false}));
    // Command regenerations and other actions come back as separate lists, each here holding just
    // the one entry of its kind.
    const CleanFlowLogic::WaysBack ways = CleanFlowLogic::waysBack(clean);
    EXPECT_EQ(ways.commands, QList<Regeneration>{Regeneration::command(QStringLiteral("docker pull"))});
    EXPECT_EQ(ways.others, QList<Regeneration>{Regeneration::action(QStringLiteral("Run npm install."))});
    // An empty receipt offers no way back.
    EXPECT_TRUE(CleanFlowLogic::waysBack(Receipt()).isEmpty());
}

// A prune whose total was not believed (it claimed more than the scan measured, and the engine,
// asked again, did not answer) counts nothing and says so in its note: the sheet lists it as
// needing attention, and the volume's rise, which other programs made, is not set beside it.
TEST_F(CleanFlowLogicTest, ADoneSheetSaysWhenWhatWentWasNotCounted)
{
    // A command entry with zero bytes and a note is reported as "Not counted as freed" rather than
    // as a success.
    ReceiptEntry prune = entry(RemovalMethod::command, 0, QStringLiteral("Build cache"));
    prune.note = QStringLiteral("docker said it freed more than Plenwick measured, and gave no answer when asked "
                                "again.");
    ReceiptEntry counted = entry(RemovalMethod::deleted, 2 * GB, QStringLiteral("Derived data"));
    ReceiptEntry refused = entry(RemovalMethod::refused, 0, QStringLiteral("Archives"));
    refused.note = QStringLiteral("inside an active project");
    // Has a note and 1 GB, but in a receipt marked true, as in the dry-run case. There it needs no
    // attention and still counts as freed.
    ReceiptEntry dryRun = entry(RemovalMethod::command, 1 * GB, QStringLiteral("images"));
    dryRun.note = QStringLiteral("dry run: docker image prune -a -f");

    const DiskInfo disk{QStringLiteral("Data"), 500 * GB, 72'600'000'000};
    // 400 MB more free than before: other programs' doing, where nothing was counted.
    const CleanFlowLogic::VolumeState risen{disk, 72'200'000'000, 400'000'000, QStringLiteral("Data")};
    const QString onlyNow = QStringLiteral("Data now shows %1 free.").arg(ByteFormat::short_(disk.freeBytes));
    const QString upFrom = QStringLiteral("Data now shows %1 free, up from %2.")
                               .arg(ByteFormat::short_(disk.freeBytes), ByteFormat::short_(72'200'000'000));
    const QString lagging =
        QStringLiteral("Data now shows %1 free. The rest follows as Docker hands space back and the Trash is emptied.")
            .arg(ByteFormat::short_(disk.freeBytes));
    struct Case {
        const char* name;
        Receipt receipt;
        QStringList attention; // "<status> · <title>"
        CleanFlowLogic::Badge badge;
        DynamicColor amount;
        QString outcome;
    };
    // Traces: with nothing counted, the 400 MB rise is left out and only the current figure shown.
    // 2 GB counted with a 400 MB rise trails by far more than the allowance, so it lags. The dry
    // run's 1 GB lags the same way. Attention lists entries in receipt order.
    const Case cases[] = {
        {"nothing counted",
         Receipt{{}, {}, {prune}, false},
         {QStringLiteral("Not counted as freed · Build cache")},
         {QStringLiteral("exclamationmark"), Palette::warn},
         Palette::warn,
         onlyNow},
        {"counted beside one not counted",
         Receipt{{}, {}, {counted, prune}, false},
         {QStringLiteral("Not counted as freed · Build cache")},
         {QStringLiteral("exclamationmark"), Palette::warn},
         Palette::accent,
         lagging},
        {"refused, in entry order",
         Receipt{{}, {}, {refused, prune}, false},
         {QStringLiteral("Skipped for safety · Archives"), QStringLiteral("Not counted as freed · Build cache")},
         {QStringLiteral("exclamationmark"), Palette::warn},
         Palette::warn,
         onlyNow},
        // A dry run's notes say only that it was one.
        {"dry run",
         Receipt{{}, {}, {dryRun}, true},
         {},
         {QStringLiteral("checkmark"), Palette::accent},
         Palette::accent,
         lagging},
        {"counted alone",
         Receipt{{}, {}, {counted}, false},
         {},
         {QStringLiteral("checkmark"), Palette::accent},
         Palette::accent,
         lagging},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList attention;
        // attention returns the entries themselves. Their status word plus title reproduce the
        // "<status> · <title>" form used in the cases.
        for (const ReceiptEntry& e : CleanFlowLogic::attention(c.receipt))
            attention.append(CleanFlowLogic::status(e) + QStringLiteral(" · ") + e.title);
        EXPECT_EQ(attention, c.attention);
        EXPECT_EQ(CleanFlowLogic::badge(c.receipt, false), c.badge);
        EXPECT_EQ(CleanFlowLogic::amountColour(c.receipt), c.amount);
        EXPECT_EQ(CleanFlowLogic::outcome(c.receipt, risen), c.outcome);
    }
    // The uncounted entry's failure line ends with its own note after the em dash.
    EXPECT_EQ(CleanFlowLogic::failureLine(prune),
              QStringLiteral("Not counted as freed · Build cache — ") + *prune.note);
    // A rise that follows what was counted is still set beside it.
    EXPECT_EQ(CleanFlowLogic::outcome(Receipt{{}, {}, {entry(RemovalMethod::deleted, 400'000'000)}, false}, risen),
              upFrom);
}

} // namespace
} // namespace plenwick
