/*
 * Checks DirectoryMeasurement as a plain value: the defaults of a fresh instance, how the
 * unreadable and other-volume path lists decide isComplete and the provenance sentence, the two
 * thresholds behind isSparse, how + and += merge two measurements, that equality covers every
 * field and list order, and the exact raw strings of Source. Each test builds its measurements by
 * assigning the public fields directly.
 */
#include "Model/DirectoryMeasurement.h"

#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"

#include <gtest/gtest.h>

namespace plenwick {

using Source = DirectoryMeasurement::Source;

namespace {

// Builds a UTC date from seconds since the epoch, so expected dates compare equal whatever the
// machine's time zone.
QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

// A default measurement is a finished on-disk measurement of nothing: zero bytes and counts, no
// dates, and isComplete true because both path lists start empty.
TEST(DirectoryMeasurement, EmptyMeasurementIsCompleteAndMeasured)
{
    const DirectoryMeasurement empty;
    EXPECT_EQ(empty.source, Source::measured);
    EXPECT_EQ(empty.allocatedBytes, 0u);
    EXPECT_EQ(empty.logicalBytes, 0u);
    EXPECT_EQ(empty.fileCount, 0);
    EXPECT_EQ(empty.directoryCount, 0);
    EXPECT_EQ(empty.newestModified, std::nullopt);
    EXPECT_EQ(empty.oldestModified, std::nullopt);
    EXPECT_EQ(empty.deduplicatedBytes, 0u);
    EXPECT_TRUE(empty.isComplete());
    EXPECT_EQ(empty.provenance(), QStringLiteral("measured on disk"));
}

TEST(DirectoryMeasurement, ProvenanceSaysWhereTheFigureComesFrom)
{
    // isComplete turns false as soon as either list holds a path, whatever the source, while the
    // sentence only changes for measured figures; a reported figure keeps its own sentence even
    // when it is incomplete.
    struct Case {
        Source source;
        QStringList unreadable;
        QStringList otherVolume;
        bool complete;
        const char* provenance;
    };
    const char* floor = "measured on disk, with locations skipped \u2014 treat it as a floor";
    const char* reported = "reported by the tool; Plenwick did not measure it";
    const Case cases[] = {
        {Source::measured, {}, {}, true, "measured on disk"},
        {Source::measured, {QStringLiteral("/a")}, {}, false, floor},
        {Source::measured, {}, {QStringLiteral("/mnt")}, false, floor},
        {Source::measured, {QStringLiteral("/a")}, {QStringLiteral("/mnt")}, false, floor},
        {Source::reported, {}, {}, true, reported},
        {Source::reported, {QStringLiteral("/a")}, {QStringLiteral("/mnt")}, false, reported},
    };
    // The expected sentences are the English ones, so they must still come back unchanged with the
    // x-test language active.
    testkit::LanguageOverride language(QStringLiteral("x-test"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provenance);
        DirectoryMeasurement measurement;
        measurement.source = c.source;
        measurement.unreadablePaths = c.unreadable;
        measurement.otherVolumePaths = c.otherVolume;
        EXPECT_EQ(measurement.isComplete(), c.complete);
        EXPECT_EQ(measurement.provenance(), QString::fromUtf8(c.provenance));
    }
}

TEST(DirectoryMeasurement, SparseOnlyWhenLogicalIsMoreThanTwiceAllocatedAndFarAbove)
{
    struct Case {
        quint64 allocated;
        quint64 logical;
        bool sparse;
    };
    // isSparse needs logical above twice allocated and logical minus allocated above 64,000,000.
    // 40,000,000 / 120,000,000 passes both (120M > 80M, gap 80M); 70,000,000 / 130,000,000 fails
    // the first (130M < 140M); 500 / 400 gives false rather than a wrapped gap. With allocated
    // max/2 = 2^63-1, twice is 2^64-2, below max, so true; one more makes twice 2^64, which must
    // not wrap, so false.
    const Case cases[] = {
        {0, 64'000'000, false},
        {0, 64'000'001, true},
        {40'000'000, 120'000'000, true},
        {70'000'000, 130'000'000, false},
        {64'000'001, 128'000'002, false}, // exactly twice is not more than twice
        {64'000'001, 128'000'003, true},
        {100, 64'000'100, false}, // difference exactly 64,000,000
        {100, 64'000'101, true},
        {500, 400, false},
        {0, 0, false},
        {1, std::numeric_limits<quint64>::max(), true},
        {std::numeric_limits<quint64>::max() / 2, std::numeric_limits<quint64>::max(), true},
        {std::numeric_limits<quint64>::max() / 2 + 1, std::numeric_limits<quint64>::max(), false},
    };
    for (const Case& c : cases) {
        DirectoryMeasurement measurement;
        measurement.allocatedBytes = c.allocated;
        measurement.logicalBytes = c.logical;
        EXPECT_EQ(measurement.isSparse(), c.sparse) << "allocated " << c.allocated << ", logical " << c.logical;
    }
}

// Addition adds bytes and counts (4096 + 8192 = 12288, 512 + 1024 = 1536), keeps the later newest
// date (3000) and the earlier oldest date (1000), and appends the right lists after the left ones.
TEST(DirectoryMeasurement, AdditionSumsFiguresJoinsListsAndWidensTheDates)
{
    DirectoryMeasurement left;
    left.allocatedBytes = 4096;
    left.logicalBytes = 1000;
    left.fileCount = 2;
    left.directoryCount = 1;
    left.newestModified = at(2000);
    left.oldestModified = at(1000);
    left.unreadablePaths = {QStringLiteral("/l/u")};
    left.otherVolumePaths = {QStringLiteral("/l/v")};
    left.deduplicatedBytes = 512;

    DirectoryMeasurement right;
    right.allocatedBytes = 8192;
    right.logicalBytes = 3000;
    right.fileCount = 5;
    right.directoryCount = 3;
    right.newestModified = at(3000);
    right.oldestModified = at(1500);
    right.unreadablePaths = {QStringLiteral("/r/u1"), QStringLiteral("/l/u")};
    right.deduplicatedBytes = 1024;

    const DirectoryMeasurement sum = left + right;
    EXPECT_EQ(sum.source, Source::measured);
    EXPECT_EQ(sum.allocatedBytes, 12288u);
    EXPECT_EQ(sum.logicalBytes, 4000u);
    EXPECT_EQ(sum.fileCount, 7);
    EXPECT_EQ(sum.directoryCount, 4);
    EXPECT_EQ(sum.newestModified, at(3000));
    EXPECT_EQ(sum.oldestModified, at(1000));
    // Left list first, neither sorted nor de-duplicated.
    EXPECT_EQ(sum.unreadablePaths,
              (QStringList{QStringLiteral("/l/u"), QStringLiteral("/r/u1"), QStringLiteral("/l/u")}));
    EXPECT_EQ(sum.otherVolumePaths, QStringList{QStringLiteral("/l/v")});
    EXPECT_EQ(sum.deduplicatedBytes, 1536u);

    // += must produce exactly the same value as +, checked through full-field equality.
    DirectoryMeasurement accumulated = left;
    accumulated += right;
    EXPECT_EQ(accumulated, sum);
}

// An absent date on one side never erases the other side's date, in either operand order; only two
// absent dates give an absent result.
TEST(DirectoryMeasurement, AdditionKeepsTheDatesThatArePresent)
{
    DirectoryMeasurement dated;
    dated.newestModified = at(50);
    dated.oldestModified = at(10);
    const DirectoryMeasurement undated;
    EXPECT_EQ((undated + dated).newestModified, at(50));
    EXPECT_EQ((undated + dated).oldestModified, at(10));
    EXPECT_EQ((dated + undated).newestModified, at(50));
    EXPECT_EQ((dated + undated).oldestModified, at(10));
    EXPECT_EQ((undated + undated).newestModified, std::nullopt);
}

// The sum is reported if either side is, so one reported figure marks the whole total as not
// measured on disk.
TEST(DirectoryMeasurement, ReportedWinsInEitherOrder)
{
    DirectoryMeasurement reported;
    reported.source = Source::reported;
    const DirectoryMeasurement measured;
    EXPECT_EQ((measured + reported).source, Source::reported);
    EXPECT_EQ((reported + measured).source, Source::reported);
    EXPECT_EQ((measured + measured).source, Source::measured);
}

TEST(DirectoryMeasurement, EqualityComparesEveryField)
{
    const DirectoryMeasurement base;
    // Each lambda moves exactly one field away from its default; the message counts them from 1 so
    // a failure names the field equality missed.
    std::vector<std::function<void(DirectoryMeasurement&)>> changes = {
        [](DirectoryMeasurement& m) { m.source = Source::reported; },
        [](DirectoryMeasurement& m) { m.allocatedBytes = 1; },
        [](DirectoryMeasurement& m) { m.logicalBytes = 1; },
        [](DirectoryMeasurement& m) { m.fileCount = 1; },
        [](DirectoryMeasurement& m) { m.directoryCount = 1; },
        [](DirectoryMeasurement& m) { m.newestModified = at(1); },
        [](DirectoryMeasurement& m) { m.oldestModified = at(1); },
        [](DirectoryMeasurement& m) { m.unreadablePaths = {QStringLiteral("/a")}; },
        [](DirectoryMeasurement& m) { m.otherVolumePaths = {QStringLiteral("/a")}; },
        [](DirectoryMeasurement& m) { m.deduplicatedBytes = 1; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        DirectoryMeasurement changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << "field " << i + 1;
    }
    // Lists compare in order, so the same paths in another order make a different measurement.
    DirectoryMeasurement ordered = base;
    ordered.unreadablePaths = {QStringLiteral("/a"), QStringLiteral("/b")};
    DirectoryMeasurement reversed = base;
    reversed.unreadablePaths = {QStringLiteral("/b"), QStringLiteral("/a")};
    EXPECT_NE(ordered, reversed);
}

// Raw values are lower-case and matched exactly: a capitalised or empty string gives nullopt, and
// allCases lists measured before reported.
TEST(DirectoryMeasurementSource, RawValues)
{
    EXPECT_EQ(rawValue(Source::measured), QStringLiteral("measured"));
    EXPECT_EQ(rawValue(Source::reported), QStringLiteral("reported"));
    EXPECT_EQ(fromRaw<Source>(QStringLiteral("reported")), Source::reported);
    EXPECT_EQ(fromRaw<Source>(QStringLiteral("Measured")), std::nullopt);
    EXPECT_EQ(fromRaw<Source>(QString()), std::nullopt);
    EXPECT_EQ(allCases<Source>(), (QList<Source>{Source::measured, Source::reported}));
}

} // namespace plenwick
