// The history screen's rules without widgets: the outcome filter, the search, the list's limit,
// re-selection, the totals and texts of the headline and rows, and the detail pane's entries.
#include "Screens/History/HistoryScreenLogic.h"

#include "DateText.h"
#include "InterfaceStrings.h"
#include "Support/CoreStrings.h"
#include "Support/Findings.h"
#include "Support/ByteFormat.h"
#include "Support/NumberLocaleOverride.h"
#include "Support/TestKit.h"
#include "Support/WidgetTestKit.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using namespace HistoryScreenLogic;

// Refused and failed entries always get zero bytes, whatever size a case passes, so they never add
// to totals or sizes. The title is the id and the one path is "/home/u/" plus the id, which is why
// the deleted particulars below read "/home/u/d". The module defaults to xcode, which is why rows
// show "Xcode" for entries given no module.
ReceiptEntry entry(const QString& id, RemovalMethod method, quint64 bytes = 0, ModuleID module = ModuleID::xcode)
{
    ReceiptEntry e;
    e.itemID = id;
    e.title = id;
    e.method = method;
    e.bytes = (method == RemovalMethod::refused || method == RemovalMethod::failed) ? 0 : bytes;
    e.moduleID = module;
    e.paths = {QStringLiteral("/home/u/") + id};
    return e;
}

// A fixed UTC time keeps the row and headline texts independent of the clock. Tests that compare
// receipts by age pass their own times.
Receipt receipt(const QList<ReceiptEntry>& entries,
                const QDateTime& at = QDateTime(QDate(2026, 9, 13), QTime(14, 5), QTimeZone::utc()))
{
    return testkit::receiptOf(entries, at);
}

TEST(HistoryScreenLogic, OutcomeKeysLabelsAndTests)
{
    // The filter offers "All" first, then the three removal methods, then partial, refused and
    // failed. Each key after "All" is a test that passesOutcome applies to a single entry.
    EXPECT_EQ(outcomes(),
              (QStringList{QStringLiteral("All"), QStringLiteral("deleted"), QStringLiteral("trashed"),
                           QStringLiteral("command"), QStringLiteral("partial"), QStringLiteral("refused"),
                           QStringLiteral("failed")}));
    EXPECT_EQ(label(QStringLiteral("trashed")), QStringLiteral("Moved to Trash"));
    EXPECT_EQ(label(QStringLiteral("refused")), QStringLiteral("Skipped for safety"));
    // A key the labels do not know comes back unchanged rather than empty.
    EXPECT_EQ(label(QStringLiteral("other")), QStringLiteral("other"));

    // A deleted entry with even one path failure counts as partial. It still passes its own method
    // key, so one entry can pass more than one outcome.
    ReceiptEntry partial = entry(QStringLiteral("p"), RemovalMethod::deleted, 5);
    partial.pathFailures = QStringList{QStringLiteral("/x: busy")};
    struct Case {
        ReceiptEntry entry;
        QString outcome;
        bool passes;
    };
    const Case cases[] = {
        {partial, QStringLiteral("partial"), true},
        {partial, QStringLiteral("deleted"), true}, // also its own method
        {partial, QStringLiteral("refused"), false},
        {entry(QStringLiteral("r"), RemovalMethod::refused), QStringLiteral("refused"), true},
        {entry(QStringLiteral("r"), RemovalMethod::refused), QStringLiteral("partial"), false},
        {entry(QStringLiteral("t"), RemovalMethod::trashed), QStringLiteral("All"), true},
        {entry(QStringLiteral("t"), RemovalMethod::trashed), QStringLiteral("command"), false},
    };
    // The entry's id and the outcome are printed so a failing case can be told apart from the
    // others.
    for (const Case& c : cases)
        EXPECT_EQ(passesOutcome(c.entry, c.outcome), c.passes)
            << c.entry.itemID.toStdString() << " " << c.outcome.toStdString();
}

TEST(HistoryScreenLogic, VisibleReceiptsNeedOneEntryPassingBothTests)
{
    ReceiptEntry partial = entry(QStringLiteral("cache"), RemovalMethod::deleted, 5);
    partial.pathFailures = QStringList{QStringLiteral("/x: busy")};
    // The third receipt has no entries. It must stay hidden even with no query and "All", because
    // visibility needs one entry that passes.
    const QList<Receipt> receipts{
        receipt({entry(QStringLiteral("alpha"), RemovalMethod::deleted, 1),
                 entry(QStringLiteral("beta"), RemovalMethod::failed)}),
        receipt({partial}),
        receipt({}),
    };
    // The index is built once over every receipt. Each case below runs with and without it, and
    // both runs must give the same indices.
    const SearchIndex index(receipts);
    struct Case {
        QString query;
        QString outcome;
        QList<qsizetype> visible;
    };
    // "alpha" with "failed" shows nothing: alpha is deleted and beta failed, and the query and the
    // outcome must both be met by the same entry. "ALPHA deleted" shows matching is
    // case-insensitive and that a method word in the query is matched against the entry too.
    const Case cases[] = {
        {QString(), QStringLiteral("All"), {0, 1}},              // a receipt without entries is never listed
        {QStringLiteral(" "), QStringLiteral("All"), {0, 1}},    // a blank hides nothing
        {QStringLiteral("alpha"), QStringLiteral("failed"), {}}, // met by different entries
        {QStringLiteral("beta"), QStringLiteral("failed"), {0}},
        {QString(), QStringLiteral("partial"), {1}},
        {QString(), QStringLiteral("refused"), {}},
        {QStringLiteral("ALPHA deleted"), QStringLiteral("All"), {0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleReceipts(receipts, c.query, c.outcome), c.visible) << c.query.toStdString();
        EXPECT_EQ(visibleReceipts(receipts, c.query, c.outcome, &index), c.visible) << c.query.toStdString();
    }
    // A blank query counts as filtering even though, as above, it hides no receipt.
    EXPECT_TRUE(isFiltering(QStringLiteral(" "), QStringLiteral("All")));
    EXPECT_TRUE(isFiltering(QString(), QStringLiteral("failed")));
    EXPECT_FALSE(isFiltering(QString(), QStringLiteral("All")));
}

TEST(HistoryScreenLogic, SearchIndexAnswersAsTheEntryDoes)
{
    // This entry carries accents, a decomposed accent, "ß" in a note, a module name and a
    // regeneration command. The index must fold these exactly as the entry's own matches does,
    // whatever that answer is for each query.
    ReceiptEntry accented = entry(QStringLiteral("Café"), RemovalMethod::trashed, 3, ModuleID::docker);
    accented.trashedPaths = QStringList{QStringLiteral("/home/u/.local/share/Trash/files/Résumé.ipa")};
    accented.regeneratedBy = Regeneration::command(QStringLiteral("npm ci"));
    accented.note = QStringLiteral("Straße");
    ReceiptEntry plain = entry(QStringLiteral("DerivedData"), RemovalMethod::command, 9);
    plain.action = QStringLiteral("xcrun simctl delete unavailable");
    const QList<Receipt> receipts{receipt({accented, plain})};
    const SearchIndex index(receipts);
    const QStringList queries{QStringLiteral("cafe"),         QStringLiteral("CAFÉ"),   QStringLiteral("resume"),
                              QStringLiteral("docker"),       QStringLiteral("npm ci"), QStringLiteral("strasse"),
                              QStringLiteral("straße"),       QStringLiteral("simctl"), QStringLiteral("derived DATA"),
                              QStringLiteral("trashed"),      QStringLiteral("zzz"),    QStringLiteral("e\u0301"),
                              QStringLiteral("command xcode")};
    // Each query is split into words for the index, while the entry matches the raw query text.
    // Both entries of the one receipt are compared.
    for (const QString& query : queries)
        for (qsizetype e = 0; e < 2; ++e)
            EXPECT_EQ(index.matches(0, e, words(query)), receipts.at(0).entries.at(e).matches(query))
                << query.toStdString() << " entry " << e;
}

TEST(HistoryScreenLogic, ARefinedQueryNarrowsOnlyWhenMatchesCannotAppear)
{
    struct Case {
        QStringList before;
        QStringList words;
        bool narrows;
    };
    // narrows holds only when there was an earlier query, no word was dropped, and each earlier
    // word is still contained, ignoring case, in the word at the same place. For example "node" to
    // "nod" loses a letter and widens, and {"node","x"} to {"node"} drops a word. For a word
    // beyond ASCII, whole characters decide, so "caf" to "café" does not narrow.
    const Case cases[] = {
        {{"no"}, {"nod"}, true},
        {{"node"}, {"node", "1"}, true},
        {{"Node"}, {"xnODEx"}, true},
        {{"node", "1"}, {"node_modules", "12"}, true},
        {{}, {"n"}, false},           // nothing was searched before
        {{"node"}, {"nod"}, false},   // a deleted letter widens
        {{"node"}, {"cache"}, false}, // another word
        {{"node", "x"}, {"node"}, false},
        {{"stras"}, {"strass"}, true}, // texts beyond ASCII are searched again anyway
        {{"caf"}, {"café"}, false},    // a word beyond ASCII: whole characters decide
    };
    for (const Case& c : cases)
        EXPECT_EQ(narrows(c.before, c.words), c.narrows)
            << c.before.join(u'+').toStdString() << " → " << c.words.join(u'+').toStdString();
    // merged joins two ascending index lists into one ascending list. The 4 found in both appears
    // once: {1,4,9} and {0,4,12} give {0,1,4,9,12}.
    EXPECT_EQ(merged({1, 4, 9}, {0, 4, 12}), (QList<qsizetype>{0, 1, 4, 9, 12}));
}

// Typing letter by letter with narrowing gives what a full search gives, texts beyond ASCII
// included ("straße" appears at "strass" though "stras" missed it).
TEST(HistoryScreenLogic, SearchingAsOneTypesAnswersAsAFullSearch)
{
    QList<Receipt> receipts;
    const QStringList titles{QStringLiteral("node_modules"), QStringLiteral("Straße"),
                             QStringLiteral("nodes cache"),  QStringLiteral("Café node"),
                             QStringLiteral("DerivedData"),  QStringLiteral("strassen")};
    // Each receipt gets a deleted entry and a failed " 2" entry. "node 2" under "failed" therefore
    // needs the failed entry, while "All" can match either entry.
    for (const QString& title : titles)
        receipts.append(receipt(
            {entry(title, RemovalMethod::deleted, 5), entry(title + QStringLiteral(" 2"), RemovalMethod::failed)}));
    const SearchIndex index(receipts);
    for (const QString& typed : {QStringLiteral("strasse"), QStringLiteral("node 2"), QStringLiteral("cafe n")}) {
        for (const QString& outcome : {QStringLiteral("All"), QStringLiteral("failed")}) {
            // The walk starts from what an empty query shows, with no index, as the screen holds
            // before the first letter.
            QList<qsizetype> visible = visibleReceipts(receipts, QString(), outcome, nullptr);
            QStringList before = words(QString());
            for (qsizetype n = 1; n <= typed.size(); ++n) {
                const QString query = typed.left(n);
                const QStringList now = words(query);
                // When the query narrows, only the receipts shown so far are searched again,
                // together with the receipts whose text goes beyond ASCII. A folded match can
                // appear there as a letter is added: "Straße" appears at "strass" although "stras"
                // missed it. Otherwise every receipt is searched.
                visible = narrows(before, now)
                    ? visibleAmong(receipts, merged(visible, index.receiptsWithOtherText()), query, outcome, &index)
                    : visibleReceipts(receipts, query, outcome, &index);
                // At every letter the incremental answer must equal a full search made without the
                // index.
                EXPECT_EQ(visible, visibleReceipts(receipts, query, outcome, nullptr)) << query.toStdString();
                before = now;
            }
        }
    }
}

TEST(HistoryScreenLogic, TheListShowsEightUntilExpandedOrFiltering)
{
    QList<qsizetype> ten;
    for (qsizetype i = 0; i < 10; ++i)
        ten.append(i);
    // At most eight receipts are shown unless the list is expanded (second argument) or filtering
    // (third). offersShowAll is true only while the shown list is shorter than the visible one.
    EXPECT_EQ(shownReceipts(ten, false, false).size(), 8);
    EXPECT_TRUE(offersShowAll(ten, shownReceipts(ten, false, false)));
    EXPECT_EQ(shownReceipts(ten, true, false).size(), 10);
    EXPECT_EQ(shownReceipts(ten, false, true).size(), 10);
    EXPECT_FALSE(offersShowAll(ten, shownReceipts(ten, false, true)));
    // Exactly eight visible receipts stay eight; the cap cuts only beyond eight.
    EXPECT_EQ(shownReceipts(ten.first(8), false, false).size(), 8);
    // Re-selection falls on the first visible receipt and on nothing when none is visible.
    EXPECT_EQ(reselection(QList<qsizetype>{3, 5}), 3);
    EXPECT_EQ(reselection({}), std::nullopt);
}

TEST(HistoryScreenLogic, TotalsAndDisplayOrder)
{
    const Receipt r = receipt({entry(QStringLiteral("d"), RemovalMethod::deleted, 100),
                               entry(QStringLiteral("c"), RemovalMethod::command, 50),
                               entry(QStringLiteral("t"), RemovalMethod::trashed, 7),
                               entry(QStringLiteral("f"), RemovalMethod::failed)});
    // OutcomeTotals hold deleted, command and trashed bytes in that order, here {100, 50, 7}. The
    // failed entry adds nothing.
    EXPECT_EQ(outcomeTotals({r}), (OutcomeTotals{100, 50, 7}));
    // Reclaimed bytes count deleted and command entries but not trashed ones: (100 + 50) × 2 =
    // 300, not 314.
    EXPECT_EQ(totalReclaimed({r, r}), 300u);

    const QList<ReceiptEntry> entries{entry(QStringLiteral("A"), RemovalMethod::deleted, 1),
                                      entry(QStringLiteral("B"), RemovalMethod::refused),
                                      entry(QStringLiteral("C"), RemovalMethod::trashed, 1),
                                      entry(QStringLiteral("D"), RemovalMethod::failed)};
    // Refused and failed entries come first, in the order given (B then D), followed by the rest
    // in their order (A then C).
    EXPECT_EQ(testkit::itemIDs(displayOrder(entries)),
              (QStringList{QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("C")}));
}

TEST(HistoryScreenLogic, HeadlineTexts)
{
    // UTC and a fixed number locale pin the month and the plural words regardless of the machine
    // running the test.
    testkit::TimeZoneScope zone{"UTC"};
    testkit::NumberLocaleOverride locale(QLocale(QStringLiteral("en_US")));
    const Receipt newest = receipt({entry(QStringLiteral("x"), RemovalMethod::failed)},
                                   QDateTime(QDate(2026, 9, 1), QTime(9, 0), QTimeZone::utc()));
    const Receipt oldest = receipt({entry(QStringLiteral("y"), RemovalMethod::deleted, 4)},
                                   QDateTime(QDate(2025, 3, 2), QTime(9, 0), QTimeZone::utc()));
    // The month and year come from the oldest receipt, whichever position it has in the list. No
    // receipts give an empty text.
    EXPECT_EQ(since({newest, oldest}), QStringLiteral("since March 2025"));
    EXPECT_EQ(since({}), QString());
    // The count covers refused and failed entries, with its own wording for none and the singular
    // for one.
    EXPECT_EQ(unsafeCount({oldest}), QStringLiteral("0 reported issues"));
    EXPECT_EQ(unsafeCount({newest, oldest}), QStringLiteral("1 item needs attention"));
    {
        // The month name follows the number locale override, so German gives "März". The override
        // ends with this block.
        testkit::NumberLocaleOverride german(QLocale(QStringLiteral("de_DE")));
        EXPECT_EQ(since({newest, oldest}), QStringLiteral("since März 2025"));
    }
}

// The figures worked out where the history is read: what the headline and the by-outcome card
// show, in one pass.
TEST(HistoryScreenLogic, TheOverviewHoldsTheHeadlineAndOutcomeFigures)
{
    testkit::TimeZoneScope zone{"UTC"};
    testkit::NumberLocaleOverride locale(QLocale(QStringLiteral("en_US")));
    const Receipt newest = receipt({entry(QStringLiteral("x"), RemovalMethod::failed),
                                    entry(QStringLiteral("c"), RemovalMethod::command, 50)},
                                   QDateTime(QDate(2026, 9, 1), QTime(9, 0), QTimeZone::utc()));
    const Receipt oldest = receipt({entry(QStringLiteral("y"), RemovalMethod::deleted, 4),
                                    entry(QStringLiteral("t"), RemovalMethod::trashed, 7)},
                                   QDateTime(QDate(2025, 3, 2), QTime(9, 0), QTimeZone::utc()));
    // Two receipts make two clean-ups and the one failed entry makes one issue. Reclaimed is 4 +
    // 50 = 54, leaving out the 7 trashed bytes that the totals still show.
    const Overview figures = overview({newest, oldest});
    EXPECT_EQ(figures.cleans, 2);
    EXPECT_EQ(figures.issues, 1);
    EXPECT_EQ(figures.reclaimed, 54u);
    EXPECT_EQ(figures.totals, (OutcomeTotals{4, 50, 7}));
    // The eyebrow joins the clean-up count and the issue text with a middle dot.
    EXPECT_EQ(eyebrowFor(figures), QStringLiteral("2 clean-ups · 1 item needs attention"));
    EXPECT_EQ(sinceFor(figures), QStringLiteral("since March 2025"));
    // No receipts give the default figures, and their since text is empty.
    EXPECT_EQ(overview({}), Overview());
    EXPECT_EQ(sinceFor(Overview()), QString());
}

TEST(HistoryScreenLogic, RowSummaries)
{
    EXPECT_EQ(moduleSummary({}), QString());
    EXPECT_EQ(moduleSummary({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
              QStringLiteral("A, B, C"));
    // Up to three names are listed in full. Beyond that, two names are shown and the rest counted,
    // so five names give "A, B +3".
    EXPECT_EQ(moduleSummary({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                             QStringLiteral("E")}),
              QStringLiteral("A, B +3"));
    const Receipt r = receipt({entry(QStringLiteral("1"), RemovalMethod::deleted, 1, ModuleID::xcode),
                               entry(QStringLiteral("2"), RemovalMethod::deleted, 1, ModuleID::docker),
                               entry(QStringLiteral("3"), RemovalMethod::deleted, 1, ModuleID::xcode)});
    // Modules are named once each, and Docker comes ahead of Xcode although an Xcode entry comes
    // first. The item count covers every entry, repeats included.
    EXPECT_EQ(summary(r), QStringLiteral("3 items · Docker, Xcode"));
    // An empty receipt still yields the count and the separator, with nothing after it.
    EXPECT_EQ(summary(receipt({})), QStringLiteral("0 items · "));
}

TEST(HistoryScreenLogic, RowTextsAndWhatAReaderHears)
{
    // One billion bytes reads "1.0 GB": decimal units with one decimal place. This partial entry
    // is the only one in its case with bytes, so it alone gives the size.
    ReceiptEntry partial = entry(QStringLiteral("p"), RemovalMethod::deleted, 1'000'000'000, ModuleID::node);
    partial.pathFailures = QStringList{QStringLiteral("/x: busy")};
    const struct {
        const char* what;
        QList<ReceiptEntry> entries;
        const char* bytes;
        const char* trashed;
        const char* attention;
        const char* spokenAfterDate;
    } cases[] = {
        {"deleted only",
         {entry(QStringLiteral("a"), RemovalMethod::deleted, 2'100'000'000)},
         "2.1 GB",
         "",
         "",
         "2.1 GB, 1 item · Xcode"},
        {"trashed",
         {entry(QStringLiteral("t"), RemovalMethod::trashed, 1'200'000'000, ModuleID::docker)},
         "1.2 GB",
         "1.2 GB trashed",
         "",
         "1.2 GB, 1 item · Docker, 1.2 GB trashed"},
        {"with issues",
         {partial, entry(QStringLiteral("r"), RemovalMethod::refused),
          entry(QStringLiteral("f"), RemovalMethod::failed)},
         "1.0 GB",
         "",
         "3 items need attention",
         "1.0 GB, 3 items · Node, Xcode, 3 items need attention"},
        {"both",
         {entry(QStringLiteral("t"), RemovalMethod::trashed, 500'000'000, ModuleID::docker),
          entry(QStringLiteral("r"), RemovalMethod::refused)},
         "500.0 MB",
         "500.0 MB trashed",
         "1 item needs attention",
         "500.0 MB, 2 items · Docker, Xcode, 500.0 MB trashed, 1 item needs attention"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In "with issues", the partial entry counts toward attention along with the refused and
        // failed entries, giving 3. The trashed text appears only when trashed bytes exist.
        const Receipt r = receipt(c.entries);
        const RowTexts texts = rowTexts(r);
        // The spoken text begins with the row's date and time as DateText writes them. After them
        // come the bytes, the summary and any trashed or attention texts, joined by ", " and
        // skipping empty parts.
        const QString firstLine = DateText::abbreviatedDate(r.performedAt) + u' ' + DateText::shortTime(r.performedAt);
        EXPECT_EQ(texts.bytes, QString::fromUtf8(c.bytes));
        EXPECT_EQ(texts.summary, summary(r));
        EXPECT_EQ(texts.trashed, QString::fromUtf8(c.trashed));
        EXPECT_EQ(texts.attention, QString::fromUtf8(c.attention));
        EXPECT_EQ(texts.spoken(), firstLine + QStringLiteral(", ") + QString::fromUtf8(c.spokenAfterDate));
    }
}

TEST(HistoryScreenLogic, ShownEntriesStopAtSixUnlessExpandedOrSearching)
{
    QList<ReceiptEntry> seven;
    for (int i = 0; i < 7; ++i)
        seven.append(entry(QString::number(i), RemovalMethod::deleted, 1));
    const Receipt r = receipt(seven);
    // At most six entries are shown unless expanded or the query is non-empty. Even a blank " "
    // lifts the cap, since it is not an empty string.
    EXPECT_EQ(shownEntries(r, false, QString()).size(), 6);
    EXPECT_EQ(shownEntries(r, true, QString()).size(), 7);
    EXPECT_EQ(shownEntries(r, false, QStringLiteral(" ")).size(), 7);
    EXPECT_EQ(shownEntries(receipt(seven.first(6)), false, QString()).size(), 6);
}

TEST(HistoryScreenLogic, ShownEntryCountIsTheNumberOfShownEntries)
{
    QList<ReceiptEntry> seven;
    // Refused entries at odd positions show that the count ignores outcomes and depends only on
    // size, expansion and query.
    for (int i = 0; i < 7; ++i)
        seven.append(entry(QString::number(i), i % 2 ? RemovalMethod::refused : RemovalMethod::deleted, 1));
    const struct {
        qsizetype entries;
        bool showsAll;
        QString query;
        qsizetype count;
    } cases[] = {{0, false, QString(), 0},          {5, false, QString(), 5}, {6, false, QString(), 6},
                 {7, false, QString(), 6},          {7, true, QString(), 7},  {7, false, QStringLiteral("x"), 7},
                 {7, true, QStringLiteral("x"), 7}, {3, true, QString(), 3}};
    for (const auto& c : cases) {
        const Receipt r = receipt(seven.first(c.entries));
        EXPECT_EQ(shownEntryCount(r, c.showsAll, c.query), c.count) << c.entries << c.showsAll << c.query.toStdString();
        // The count must always equal the size of the list that shownEntries builds for the same
        // arguments.
        EXPECT_EQ(shownEntryCount(r, c.showsAll, c.query), shownEntries(r, c.showsAll, c.query).size());
    }
}

TEST(HistoryScreenLogic, RecoveryBoxAndEntryParticulars)
{
    testkit::NumberLocaleOverride locale(QLocale(QStringLiteral("en_US")));
    ReceiptEntry trashedA = entry(QStringLiteral("a"), RemovalMethod::trashed, 1);
    trashedA.trashedPaths = QStringList{QStringLiteral("/T/a")};
    ReceiptEntry trashedB = entry(QStringLiteral("b"), RemovalMethod::trashed, 1);
    trashedB.trashedPaths = QStringList{QStringLiteral("/T/b1"), QStringLiteral("/T/b2")};
    // The box shows for any trashed entry. Revealing needs recorded trash paths, and the label
    // counts entries, not paths: two entries with three paths read "2 items".
    EXPECT_EQ(recoveryBox(receipt({trashedA, trashedB})),
              (RecoveryBox{true, true, QStringLiteral("Show 2 items in the Trash")}));
    // A trashed entry with no recorded trash paths shows the box but offers no reveal and no
    // label.
    EXPECT_EQ(recoveryBox(receipt({entry(QStringLiteral("t"), RemovalMethod::trashed, 1)})),
              (RecoveryBox{true, false, {}}));
    EXPECT_EQ(recoveryBox(receipt({entry(QStringLiteral("d"), RemovalMethod::deleted, 1)})),
              (RecoveryBox{false, false, {}}));

    ReceiptEntry partialTrashed = trashedA;
    // A note alone turns a trashed entry's word into "Partially completed", while its colour
    // follows only the method: warn for trashed.
    partialTrashed.note = QStringLiteral("2 paths could not be removed: busy");
    EXPECT_EQ(outcomeWord(partialTrashed), QStringLiteral("Partially completed"));
    EXPECT_EQ(outcomeColour(partialTrashed.method), Palette::warn);
    EXPECT_EQ(outcomeColour(RemovalMethod::deleted), Palette::accent);
    EXPECT_EQ(outcomeColour(RemovalMethod::refused), Palette::danger);
    EXPECT_EQ(outcomeWord(entry(QStringLiteral("c"), RemovalMethod::command, 1)),
              QStringLiteral("Removed by a command"));
    // As the done sheet heads it: its end was not seen.
    ReceiptEntry unseen = entry(QStringLiteral("n"), RemovalMethod::failed, 0);
    // An end not seen overrides the failed word.
    unseen.endNotSeen = true;
    EXPECT_EQ(outcomeWord(unseen), QStringLiteral("Outcome not known"));

    ReceiptEntry derived = trashedA;
    derived.title = QStringLiteral("DerivedData");
    // A trashed entry offers a link to the Trash named after the entry's title.
    const Particulars link = particulars(derived);
    EXPECT_TRUE(link.showsTrashLink);
    EXPECT_EQ(link.trashLinkName, QStringLiteral("Show DerivedData in the Trash"));
    ReceiptEntry command = entry(QStringLiteral("c"), RemovalMethod::command, 1);
    command.action = QStringLiteral("docker builder prune");
    const Particulars commandParticulars = particulars(command);
    // For a command entry the text is its action, with the command note shown. For a deleted entry
    // the text is its path, and neither the note nor the link is shown.
    EXPECT_EQ(commandParticulars.text, QStringLiteral("docker builder prune"));
    EXPECT_TRUE(commandParticulars.showsCommandNote);
    const Particulars deleted = particulars(entry(QStringLiteral("d"), RemovalMethod::deleted, 1));
    EXPECT_FALSE(deleted.showsCommandNote);
    EXPECT_FALSE(deleted.showsTrashLink);
    EXPECT_EQ(deleted.text, QStringLiteral("/home/u/d"));
}

// What an entry reads as where the keyboard walks "What went": title, outcome word and size, then
// what stands under it; Ctrl+C copies the action or paths.
TEST(HistoryScreenLogic, EntriesReadAsTheirLineAndWhatStandsUnderIt)
{
    testkit::NumberLocaleOverride locale(QLocale(QStringLiteral("en_US")));
    ReceiptEntry command = entry(QStringLiteral("npm cache"), RemovalMethod::command, 2000);
    command.action = QStringLiteral("npm cache clean --force");
    ReceiptEntry failed = entry(QStringLiteral("pip cache"), RemovalMethod::failed, 0);
    failed.paths = {QStringLiteral("/home/u/a"), QStringLiteral("/home/u/b")};
    failed.note = QStringLiteral("Permission denied");
    struct Case {
        ReceiptEntry entry;
        EntryReading reading;
    };
    // A reading has three parts. The first is title, outcome word and short size. The second is
    // what stands under it: the action followed by the command note, or each path on its own line
    // followed by the note. The third is what Ctrl+C copies: the action or the paths, without any
    // note.
    const Case cases[] = {
        {command,
         {QStringLiteral("npm cache, Removed by a command, ") + ByteFormat::short_(2000),
          QStringLiteral("npm cache clean --force\nRun by the tool itself — Plenwick cannot undo this."),
          QStringLiteral("npm cache clean --force")}},
        {failed,
         {QStringLiteral("pip cache, Failed, 0 B"), QStringLiteral("/home/u/a\n/home/u/b\nPermission denied"),
          QStringLiteral("/home/u/a\n/home/u/b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.title.toStdString());
        EXPECT_EQ(entryReading(c.entry), c.reading);
    }
}

TEST(HistoryScreenLogic, OnlyExistingPathsAreRevealed)
{
    // The temporary home makes real files. existingPaths keeps those that exist in their given
    // order and drops the rest; a list with none that exist comes back empty.
    testkit::TempHome home;
    const QString first = home.file(QStringLiteral("Trash/files/one"), 1);
    const QString third = home.file(QStringLiteral("Trash/files/three"), 1);
    EXPECT_EQ(existingPaths({first, home.abs(QStringLiteral("Trash/files/gone")), third}), (QStringList{first, third}));
    EXPECT_TRUE(existingPaths({home.abs(QStringLiteral("nothing"))}).isEmpty());
}

} // namespace
} // namespace plenwick
