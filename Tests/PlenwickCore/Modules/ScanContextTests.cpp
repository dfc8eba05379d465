/*
 * Tests ScanContext: building paths under home, listing a folder's children, measuring folders and
 * putting file ages into words. The fixture makes one context with a fixed clock at `now`, a
 * shared diagnostics log, a directory sizer and a shared hardlink tracker. The diagnostics log
 * collects places the scan could not reach, and because it is a shared pointer a second context
 * can write to the same log. The tracker makes a file that is hardlinked from two folders count
 * once across separate measures, and a cancellation checker makes measure return nothing. A module
 * that does not override scan reports nothing.
 */
#include "Modules/ScanContext.h"
#include "Modules/ScanModule.h"

#include "Support/LanguageOverride.h"
#include "Support/TestKit.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using Reason = UnreachableLocation::Reason;

class ScanContextTest : public ::testing::Test {
protected:
    testkit::TempHome home;
    QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc());
    ScanContext context{home.path(), std::make_shared<ScanDiagnostics>(), DirectorySizer(),
                        std::make_shared<HardlinkTracker>(), CalendarClock::fixed(now)};
};

TEST_F(ScanContextTest, ChildrenListsVisibleEntriesWithTheirDates)
{
    home.file("Caches/a.bin", 10);
    home.dir("Caches/folder");
    home.file("Caches/.hidden", 10);
    home.dir("Caches/.git");
    const QDateTime old(QDate(2020, 5, 1), QTime(8, 0), QTimeZone::utc());
    // Setting an old modification time lets the test check that each entry carries its own date.
    home.touch("Caches/folder", old);

    // Entries whose names start with a dot are skipped, whether file or folder. No order is
    // promised, so the list is sorted before checking.
    QList<ScanContext::Entry> entries = context.children(context.path("Caches"));
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.url < b.url; });
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].url, home.abs("Caches/a.bin"));
    EXPECT_EQ(entries[1].url, home.abs("Caches/folder"));
    EXPECT_EQ(entries[1].modified, old);
    EXPECT_TRUE(context.diagnostics->entries().isEmpty());
}

TEST_F(ScanContextTest, ChildrenOfAFileIsEmptyAndRecordedOfAMissingFolderEmptyOnly)
{
    home.file("plain.txt", 3);
    // Treating a plain file as a folder gives an empty list and records permissionDenied, while a
    // missing folder gives an empty list and records nothing.
    EXPECT_TRUE(context.children(home.abs("plain.txt")).isEmpty());
    EXPECT_TRUE(context.children(home.abs("missing")).isEmpty());
    EXPECT_EQ(context.diagnostics->entries(),
              QList<ScanDiagnostics::Entry>({{home.abs("plain.txt"), Reason::permissionDenied}}));
}

TEST_F(ScanContextTest, MeasureSkipsWhatIsMissingAndEverythingOnceCancelled)
{
    home.file("Caches/data.bin", 8192);
    // A missing path measures as nullopt rather than as zero bytes.
    EXPECT_EQ(context.measure(home.abs("missing")), std::nullopt);
    const auto measured = context.measure(home.abs("Caches"));
    ASSERT_TRUE(measured.has_value());
    // The check is at least, not equal, because allocated size is rounded up to whole disk blocks.
    EXPECT_GE(measured->allocatedBytes, 8192U);

    const auto flag = CancellationFlag::make();
    // This context shares the fixture's diagnostics log. Once the flag is cancelled it measures
    // nothing, and the empty-log check below shows it records nothing either.
    ScanContext cancelled(home.path(), context.diagnostics, DirectorySizer(), std::make_shared<HardlinkTracker>(),
                          CalendarClock::fixed(now), {}, flag->checker());
    flag->cancel();
    EXPECT_EQ(cancelled.measure(home.abs("Caches")), std::nullopt);
    EXPECT_TRUE(context.diagnostics->entries().isEmpty());
}

TEST_F(ScanContextTest, MeasureSharesTheScansTrackerSoALinkedFileCountsOnce)
{
    home.file("one/data.bin", 64 * 1024);
    home.hardlink("one/data.bin", "two/data.bin");
    // The first measure counts the 64 KiB file in full. The second finds the same file through the
    // shared tracker, so its allocated bytes stay below 64 KiB and the linked bytes appear as
    // deduplicatedBytes instead.
    const quint64 first = context.measure(home.abs("one"))->allocatedBytes;
    const DirectoryMeasurement second = *context.measure(home.abs("two"));
    EXPECT_GE(first, 64U * 1024);
    EXPECT_LT(second.allocatedBytes, 64U * 1024);
    EXPECT_GE(second.deduplicatedBytes, 64U * 1024);
}

TEST_F(ScanContextTest, MeasureRecordsWhatLiesOnAnotherVolume)
{
    home.file("Caches/data.bin", 100);
    // A tmpfs mounted inside the measured folder is a different volume. Where mounting is
    // impossible, the test is skipped.
    testkit::TmpfsMount mount(home.dir("Caches/mounted"));
    if (!mount.ok())
        GTEST_SKIP() << mount.reason().toStdString();
    // A failure recorded earlier for the same place is kept.
    context.diagnostics->record(home.abs("elsewhere"), Reason::permissionDenied);
    ASSERT_TRUE(context.measure(home.abs("Caches")).has_value());
    // The mounted folder comes before the entry recorded earlier, so entries are not listed in the
    // order they were recorded.
    EXPECT_EQ(context.diagnostics->entries(),
              QList<ScanDiagnostics::Entry>({{home.abs("Caches/mounted"), Reason::differentVolume},
                                             {home.abs("elsewhere"), Reason::permissionDenied}}));
}

TEST_F(ScanContextTest, WordsAgesAgainstTheScansStart)
{
    testkit::LanguageOverride language(QStringLiteral("en"));
    // Running in UTC makes local day boundaries match the UTC clock in the fixture.
    testkit::TimeZoneScope zone("UTC");
    // Worked limits: 0 days, and future dates (-3), read "today"; 30 to 59 days read "last month";
    // 60 to 89 read "2 months ago"; 364 reads "12 months ago"; 365 or more reads "over a year
    // ago". An unknown date reads "unknown" and has no day count.
    const struct {
        std::optional<qint64> daysBefore;
        const char* words;
    } cases[] = {
        {std::nullopt, "unknown"}, {0, "today"},         {-3, "today"},          {1, "yesterday"},
        {2, "2 days ago"},         {29, "29 days ago"},  {30, "last month"},     {59, "last month"},
        {60, "2 months ago"},      {89, "2 months ago"}, {364, "12 months ago"}, {365, "over a year ago"},
    };
    for (const auto& c : cases) {
        const std::optional<QDateTime> date =
            c.daysBefore ? std::optional<QDateTime>(now.addDays(-*c.daysBefore)) : std::nullopt;
        EXPECT_EQ(context.relativeAge(date), QString::fromUtf8(c.words));
        // days() returns the same whole-day count used to build the date, and nullopt for an
        // unknown date.
        EXPECT_EQ(context.days(date), c.daysBefore);
    }
    // Ten hours before noon is still the same day, so it reads "today".
    EXPECT_EQ(context.relativeAge(now.addSecs(-10 * 3600)), QStringLiteral("today"));
}

TEST_F(ScanContextTest, PathsAreBuiltUnderTheHomeFolder)
{
    EXPECT_EQ(context.path("Library/Caches"), home.path() + QStringLiteral("/Library/Caches"));
    EXPECT_FALSE(ScanContext::exists(home.abs("nothing")));
    home.symlink(home.abs("nothing"), "dangling");
    // A symlink whose target is missing does not count as existing, so exists() follows links.
    EXPECT_FALSE(ScanContext::exists(home.abs("dangling")));
    EXPECT_TRUE(ScanContext::exists(home.path()));
}

// Overrides only id and isPresent, so scan is inherited from ScanModule.
class QuietModule : public ScanModule {
public:
    ModuleID id() const override { return ModuleID::rust; }
    bool isPresent(const ScanContext&) const override { return true; }
};

TEST_F(ScanContextTest, AModuleWithoutItsOwnScanReportsNothingAndNotInstalled)
{
    // The inherited scan returns no items, no unreachable places and "not installed", even though
    // isPresent says yes.
    EXPECT_EQ(QuietModule().scan(context), ModuleResult(ModuleID::rust, {}, {}, false));
}

} // namespace
} // namespace plenwick
