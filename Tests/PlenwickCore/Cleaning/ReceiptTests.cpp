/*
 * Tests the receipt written after a clean-up: the raw names of RemovalMethod, the byte totals and
 * recovery summary of a Receipt, the lists it splits its entries into, the ways back it offers,
 * and the checks and text matching of single ReceiptEntry values. The entry helper builds each
 * entry in the xcode module with its id reused as its title, and the tests then set only the
 * fields a case needs. The table-driven suites print each row by its description or query, so a
 * failing row is named in the output.
 */
#include "Cleaning/Receipt.h"

#include "Support/Findings.h"
#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

namespace plenwick {

using testkit::s;

namespace {

// Builds a minimal entry; bytes default to 0 and no regeneration is set, which is what refused and
// failed rows rely on.
ReceiptEntry entry(const char* id, RemovalMethod method, quint64 bytes = 0,
                   std::optional<Regeneration> way = std::nullopt)
{
    ReceiptEntry e;
    e.itemID = s(id);
    e.moduleID = ModuleID::xcode;
    e.title = s(id);
    e.bytes = bytes;
    e.method = method;
    e.regeneratedBy = way;
    return e;
}

using testkit::itemIDs;
using testkit::receiptOf;

} // namespace

// Raw names must round-trip and parse exactly: a different case, a different word, an empty string
// or a leading space gives no value.
TEST(RemovalMethodTests, RawValuesAreTheCaseNamesAndNothingElse)
{
    QStringList raws;
    for (RemovalMethod m : allCases<RemovalMethod>())
        raws.append(rawValue(m));
    EXPECT_EQ(raws, (QStringList{s("deleted"), s("trashed"), s("command"), s("refused"), s("failed")}));
    for (const QString& raw : raws)
        EXPECT_EQ(rawValue(*fromRaw<RemovalMethod>(raw)), raw);
    for (const char* other : {"Deleted", "delete", "", " trashed", "FAILED"})
        EXPECT_FALSE(fromRaw<RemovalMethod>(s(other))) << other;
}

// ---------------------------------------------------------------------------------------------
// The summaries of a receipt, one row per shape of receipt.

struct SummaryCase {
    // Description printed by operator<< to name the row.
    const char* what;
    QList<ReceiptEntry> entries;
    // Expected bytesFreed, which must also equal removedBytes.
    quint64 bytesFreed;
    quint64 trashedBytes;
    // In every row this equals bytesFreed minus trashedBytes, e.g. 500 - 300 = 200.
    quint64 reclaimedBytes;
    // Refused and failed entries are listed here, in entry order.
    QStringList failures; // ids of the entries with issues
    const char* summary;
};

std::ostream& operator<<(std::ostream& out, const SummaryCase& c)
{
    return out << c.what;
}

// The English override makes the summary text comparable word for word.
class Summaries : public ::testing::TestWithParam<SummaryCase> {
protected:
    testkit::LanguageOverride english{QStringLiteral("en")};
};

TEST_P(Summaries, FollowTheEntries)
{
    const SummaryCase& c = GetParam();
    const Receipt receipt = receiptOf(c.entries);
    EXPECT_EQ(receipt.bytesFreed(), c.bytesFreed);
    EXPECT_EQ(receipt.removedBytes(), c.bytesFreed);
    EXPECT_EQ(receipt.trashedBytes(), c.trashedBytes);
    EXPECT_EQ(receipt.reclaimedBytes(), c.reclaimedBytes);
    EXPECT_EQ(itemIDs(receipt.failures()), c.failures);
    EXPECT_EQ(receipt.recoverySummary(), s(c.summary));
}

// Largest quint64, used to show that totals saturate instead of wrapping.
const quint64 kMax = std::numeric_limits<quint64>::max();

// The summary follows the counts: with no trashed or removed entries it says nothing was removed;
// trashed items are counted as "One item" or "N items"; entries removed outright are added as "The
// other N"; with none trashed the outright-only sentence is used. In the last row kMax + 5 stays
// at kMax rather than wrapping to 4, and reclaimed is kMax - 5.
INSTANTIATE_TEST_SUITE_P(
    Table, Summaries,
    ::testing::Values(
        SummaryCase{"no entries", {}, 0, 0, 0, {}, "Nothing was removed."},
        SummaryCase{
            "one trashed, one deleted",
            {entry("t", RemovalMethod::trashed, 300), entry("d", RemovalMethod::deleted, 200)},
            500,
            300,
            200,
            {},
            "One item is in the Trash and can be put back. The other 1 cannot be undone \u2014 rebuild using the "
            "commands below."},
        SummaryCase{"three trashed and two refused",
                    {entry("a", RemovalMethod::trashed, 1), entry("b", RemovalMethod::trashed, 2),
                     entry("c", RemovalMethod::trashed, 3), entry("r1", RemovalMethod::refused),
                     entry("r2", RemovalMethod::refused)},
                    6,
                    6,
                    0,
                    {s("r1"), s("r2")},
                    "3 items are in the Trash and can be put back."},
        SummaryCase{"only refused and failed",
                    {entry("r", RemovalMethod::refused), entry("f", RemovalMethod::failed)},
                    0,
                    0,
                    0,
                    {s("r"), s("f")},
                    "Nothing was removed."},
        SummaryCase{
            "removed outright only",
            {entry("d", RemovalMethod::deleted, 5), entry("c", RemovalMethod::command, 7)},
            12,
            0,
            12,
            {},
            "Nothing here is in the Trash. These were removed outright, and the commands below are the way back."},
        SummaryCase{"one trashed alone",
                    {entry("t", RemovalMethod::trashed, 9)},
                    9,
                    9,
                    0,
                    {},
                    "One item is in the Trash and can be put back."},
        SummaryCase{
            "two trashed and two removed outright",
            {entry("t1", RemovalMethod::trashed, 1), entry("d", RemovalMethod::deleted, 1),
             entry("t2", RemovalMethod::trashed, 1), entry("c", RemovalMethod::command, 1)},
            4,
            2,
            2,
            {},
            "2 items are in the Trash and can be put back. The other 2 cannot be undone \u2014 rebuild using the "
            "commands below."},
        SummaryCase{
            "sums stop at the largest amount",
            {entry("a", RemovalMethod::deleted, kMax), entry("b", RemovalMethod::trashed, 5)},
            kMax,
            5,
            kMax - 5,
            {},
            "One item is in the Trash and can be put back. The other 1 cannot be undone \u2014 rebuild using the "
            "commands below."}));

// Each list keeps the order the entries were given in, whatever other methods sit between them.
TEST(ReceiptTests, ListsKeepEntryOrder)
{
    ReceiptEntry t1 = entry("t1", RemovalMethod::trashed, 1);
    t1.trashedPaths = QStringList{s("/trash/a"), s("/trash/b")};
    ReceiptEntry t2 = entry("t2", RemovalMethod::trashed, 1);
    t2.trashedPaths = QStringList{s("/trash/a")};
    const Receipt receipt = receiptOf({entry("f", RemovalMethod::failed), t1, entry("c", RemovalMethod::command),
                                       entry("r", RemovalMethod::refused), t2, entry("d", RemovalMethod::deleted)});
    EXPECT_EQ(itemIDs(receipt.recoverable()), (QStringList{s("t1"), s("t2")}));
    EXPECT_EQ(itemIDs(receipt.irreversible()), (QStringList{s("c"), s("d")}));
    EXPECT_EQ(itemIDs(receipt.failedEntries()), QStringList{s("f")});
    EXPECT_EQ(itemIDs(receipt.refusedEntries()), QStringList{s("r")});
    // Trash locations are joined in entry order without removing duplicates, so "/trash/a" appears
    // twice.
    EXPECT_EQ(receipt.trashedLocations(), (QStringList{s("/trash/a"), s("/trash/b"), s("/trash/a")}));
}

// Only trashed, deleted and command entries add ways back; the commands on the refused and failed
// entries must not appear, and an entry with no regeneration adds nothing.
TEST(ReceiptTests, WaysBackAreDistinctCommandsFirstAndOnlyOfRemovedEntries)
{
    const Regeneration install = Regeneration::command(s("npm install"));
    const Regeneration automatic = Regeneration::automatic(s("Rebuilt on the next build."));
    const Regeneration action = Regeneration::action(s("Download it again."));
    const Receipt receipt = receiptOf({
        entry("auto", RemovalMethod::deleted, 1, automatic),
        entry("first", RemovalMethod::trashed, 1, install),
        entry("refused", RemovalMethod::refused, 0, Regeneration::command(s("never shown"))),
        entry("act", RemovalMethod::command, 1, action),
        entry("second", RemovalMethod::deleted, 1, install),
        entry("failed", RemovalMethod::failed, 0, Regeneration::command(s("never shown either"))),
        entry("none", RemovalMethod::deleted, 1),
        entry("brew", RemovalMethod::command, 1, Regeneration::command(s("brew install"))),
    });
    // Command ways come first, in the order they first appear, and the second npm install is
    // dropped; the action then comes before the automatic way, even though the automatic entry is
    // given first.
    EXPECT_EQ(receipt.regeneration(),
              (QList<Regeneration>{install, Regeneration::command(s("brew install")), action, automatic}));
    // Only the command strings, with the same order and duplicates dropped.
    EXPECT_EQ(receipt.regenerationCommands(), (QStringList{s("npm install"), s("brew install")}));
}

// ---------------------------------------------------------------------------------------------

struct PartialCase {
    const char* what;
    // Method of the entry under test; it alone decides whether isRecoverable is expected.
    RemovalMethod method;
    // Per-path failure lines; an empty list and no list differ from a non-empty one.
    std::optional<QStringList> pathFailures;
    // Stored note; a note can mark a partial failure only through the phrase the rows check.
    std::optional<QString> note;
    // Expected isPartialFailure.
    bool partial;
    // Expected hasIssues, which the rows also expect for refused and failed entries without a
    // partial failure.
    bool issues;
};

std::ostream& operator<<(std::ostream& out, const PartialCase& c)
{
    return out << c.what;
}

class PartialFailures : public ::testing::TestWithParam<PartialCase> {};

TEST_P(PartialFailures, ComeFromPathFailuresOrTheStoredPhrase)
{
    const PartialCase& c = GetParam();
    ReceiptEntry e = entry("x", c.method, 0);
    e.pathFailures = c.pathFailures;
    e.note = c.note;
    EXPECT_EQ(e.isPartialFailure(), c.partial);
    EXPECT_EQ(e.hasIssues(), c.issues);
    // Only a trashed entry can be put back.
    EXPECT_EQ(e.isRecoverable(), c.method == RemovalMethod::trashed);
}

// The note phrase counts only in the exact lower-case form "paths could not be removed:"; a
// capital P, or a total such as "(of 3)" before the colon, does not mark a partial failure. A
// failed entry with path failures has issues but is not counted as partial.
INSTANTIATE_TEST_SUITE_P(
    Table, PartialFailures,
    ::testing::Values(
        PartialCase{"deleted, empty failures, plain note", RemovalMethod::deleted, QStringList{}, s("all fine"), false,
                    false},
        PartialCase{"deleted, one failure", RemovalMethod::deleted, QStringList{s("/x: busy")}, std::nullopt, true,
                    true},
        PartialCase{"trashed, old note with the phrase", RemovalMethod::trashed, std::nullopt,
                    s("2 paths could not be removed: /a, /b"), true, true},
        PartialCase{"the phrase in another case", RemovalMethod::deleted, std::nullopt,
                    s("2 Paths could not be removed:"), false, false},
        PartialCase{"our own note: the total stands before the colon", RemovalMethod::deleted, std::nullopt,
                    s("1 path could not be removed (of 3):\n/x: busy"), false, false},
        PartialCase{"failed with path failures", RemovalMethod::failed, QStringList{s("/x: busy")}, std::nullopt, false,
                    true},
        PartialCase{"refused", RemovalMethod::refused, std::nullopt, s("classified protected"), false, true},
        PartialCase{"command, nothing noted", RemovalMethod::command, std::nullopt, std::nullopt, false, false}));

// ---------------------------------------------------------------------------------------------

struct MatchCase {
    const char* query;
    // Expected matching ids, in entry order.
    std::vector<const char*> found; // ids of the entries it finds
};

std::ostream& operator<<(std::ostream& out, const MatchCase& c)
{
    return out << '"' << c.query << '"';
}

class Matching : public ::testing::TestWithParam<MatchCase> {
protected:
    testkit::LanguageOverride english{QStringLiteral("en")};
};

// Five entries each hold text in a different field, so each query shows which fields are searched:
// title, paths, trashed paths, note, action, regeneration command and module.
TEST_P(Matching, FindsEveryPieceIgnoringCaseAndAccents)
{
    QList<ReceiptEntry> entries;
    ReceiptEntry both = entry("xcode.derivedData", RemovalMethod::deleted, 1);
    both.title = s("Derived data");
    both.paths = {s("/home/al/Library/Caches/x")};
    entries.append(both);
    ReceiptEntry titleOnly = entry("a", RemovalMethod::deleted, 1);
    titleOnly.title = s("Derived things");
    titleOnly.paths = {s("/home/al/build")};
    entries.append(titleOnly);
    ReceiptEntry pathOnly = entry("b", RemovalMethod::trashed, 1);
    pathOnly.title = s("Other");
    pathOnly.paths = {s("/home/al/Library/Caches/y")};
    pathOnly.trashedPaths = QStringList{s("/home/al/.local/share/Trash/files/y")};
    entries.append(pathOnly);
    ReceiptEntry cafe = entry("c", RemovalMethod::refused);
    cafe.title = s("Café exports");
    // Text that appears only in path failures; the "busy" row finds nothing, so these lines are
    // not searched.
    cafe.pathFailures = QStringList{s("/only/in/failures: busy")};
    cafe.note = s("classified protected");
    // No text set on this entry holds "AI coding", so that row can only match through the module.
    cafe.moduleID = ModuleID::ai;
    entries.append(cafe);
    ReceiptEntry command = entry("d", RemovalMethod::command, 1, Regeneration::command(s("brew install wget")));
    command.action = s("/usr/bin/env brew cleanup --prune=all");
    entries.append(command);

    QStringList found;
    for (const ReceiptEntry& e : entries) {
        if (e.matches(s(GetParam().query)))
            found.append(e.itemID);
    }
    QStringList expected;
    for (const char* id : GetParam().found)
        expected.append(s(id));
    EXPECT_EQ(found, expected);
}

// An empty or whitespace-only query matches every entry. Otherwise each whitespace-separated piece
// must be found in the same entry, ignoring case and accents: "derived CACHE" needs both the title
// and the Caches path, "cafe" finds "Café", and "derived nothing" finds none.
INSTANTIATE_TEST_SUITE_P(Table, Matching,
                         ::testing::Values(MatchCase{"", {"xcode.derivedData", "a", "b", "c", "d"}},
                                           MatchCase{" \t\n ", {"xcode.derivedData", "a", "b", "c", "d"}},
                                           MatchCase{"derived CACHE", {"xcode.derivedData"}}, MatchCase{"cafe", {"c"}},
                                           MatchCase{"trash", {"b"}}, MatchCase{"busy", {}},
                                           MatchCase{"AI coding", {"c"}}, MatchCase{"protected", {"c"}},
                                           MatchCase{"prune wget", {"d"}}, MatchCase{"share/Trash/files", {"b"}},
                                           MatchCase{"derived  \t nothing", {}}));

} // namespace plenwick
