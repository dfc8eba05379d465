/*
 * Covers StorageTrend, which keeps a history of free-space samples under one key of a defaults
 * store and forecasts when free space will reach a threshold. The fixture pins the local time zone
 * and injects a fixed clock, so day boundaries and the ninety-day window are measured from a known
 * local noon. record writes a sample, samples reads back the filtered history, and
 * daysUntilLowSpace works from a list of samples alone. The tests cover one sample per local day,
 * history dropped when the total changes, window edges, malformed stored JSON and the stored
 * format.
 */
#include "Storage/StorageTrend.h"

#include "Support/TestKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

constexpr quint64 GB = 1'000'000'000ULL;

class StorageTrendTest : public ::testing::Test {
protected:
    // Declared before now, so the zone is already set when now converts local noon to UTC.
    testkit::TimeZoneScope zone{"Europe/Lisbon"};
    // Noon, 1 December 2026, local time.
    QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::LocalTime).toUTC();
    std::shared_ptr<InMemoryDefaultsStore> store = std::make_shared<InMemoryDefaultsStore>();
    StorageTrend trend{store, [this] { return now; }};

    static DiskInfo disk(quint64 free, quint64 total = 500 * GB)
    {
        return DiskInfo{QStringLiteral("Data"), total, free};
    }
    // Days become milliseconds so fractions work: 2.5 days is 216,000,000 ms before now.
    QDateTime daysAgo(double days) const { return now.addMSecs(qint64(-days * 86'400'000)); }
};

TEST_F(StorageTrendTest, KeepsOneSamplePerDayTheLastRecorded)
{
    trend.record(disk(100 * GB), daysAgo(2));
    trend.record(disk(90 * GB), now.addSecs(-3 * 3600));
    // The 09:00 and 12:00 records share a local day, so the later one replaces the earlier: two
    // samples remain, not three.
    trend.record(disk(80 * GB), now);
    const QList<StorageSample> samples = trend.samples();
    ASSERT_EQ(samples.size(), 2);
    EXPECT_EQ(samples[0], (StorageSample{daysAgo(2), 100 * GB, 500 * GB}));
    EXPECT_EQ(samples[1], (StorageSample{now, 80 * GB, 500 * GB}));
}

TEST_F(StorageTrendTest, ADayIsTheLocalCalendarDay)
{
    // 23:30 and 00:30 local time are one hour apart yet on two days.
    const QDateTime late(QDate(2026, 11, 30), QTime(23, 30), Qt::LocalTime);
    const QDateTime early(QDate(2026, 12, 1), QTime(0, 30), Qt::LocalTime);
    trend.record(disk(100 * GB), late);
    trend.record(disk(99 * GB), early);
    EXPECT_EQ(trend.samples().size(), 2);
}

TEST_F(StorageTrendTest, AChangeOfTheDisksTotalDropsTheHistory)
{
    trend.record(disk(100 * GB), daysAgo(3));
    trend.record(disk(90 * GB), daysAgo(2));
    // The new total of 1000 GB differs from the stored 500 GB, so both earlier samples are
    // discarded.
    trend.record(disk(700 * GB, 1000 * GB), now);
    EXPECT_EQ(trend.samples(), QList<StorageSample>({StorageSample{now, 700 * GB, 1000 * GB}}));
}

TEST_F(StorageTrendTest, SamplesLeaveTheNinetyDayWindowStrictly)
{
    // A sample exactly windowSeconds old is out; one second younger stays.
    trend.record(disk(100 * GB), now.addSecs(-StorageTrend::windowSeconds));
    trend.record(disk(99 * GB), now.addSecs(-StorageTrend::windowSeconds + 1));
    const QList<StorageSample> samples = trend.samples();
    ASSERT_EQ(samples.size(), 1);
    EXPECT_EQ(samples[0].freeBytes, 99 * GB);
}

TEST_F(StorageTrendTest, IgnoresFutureSamplesAndFreeAboveTotal)
{
    trend.record(disk(100 * GB), now.addDays(2));
    trend.record(disk(600 * GB), daysAgo(1)); // more free than total: kept in the store, never read
    EXPECT_TRUE(trend.samples().isEmpty());
    trend.record(disk(90 * GB), now); // the next write drops the future sample
    const QJsonArray stored = QJsonDocument::fromJson(*store->data(StorageTrend::storageKey)).array();
    // One stored entry shows that both rejected entries, not only the future one, are gone after
    // this write.
    EXPECT_EQ(stored.size(), 1);
}

TEST_F(StorageTrendTest, StoresSecondsSinceTwoThousandOneAndReadsUnreadableDataAsNothing)
{
    trend.record(disk(80 * GB), now);
    const QJsonArray stored = QJsonDocument::fromJson(*store->data(StorageTrend::storageKey)).array();
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject sample = stored[0].toObject();
    QStringList keys = sample.keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"date", "freeBytes", "totalBytes"}));
    // The date counts from 2001 rather than 1970: 978,307,200 is 11,323 days (31 years with 8 leap
    // days) of 86,400 seconds.
    EXPECT_DOUBLE_EQ(sample.value("date").toDouble(), double(now.toSecsSinceEpoch() - 978'307'200));
    EXPECT_EQ(sample.value("freeBytes").toInteger(), qint64(80 * GB));

    // One entry missing totalBytes is enough for the stored value to read as no samples.
    store->setData(StorageTrend::storageKey, R"([{"date": 1, "freeBytes": 5}])");
    EXPECT_TRUE(trend.samples().isEmpty());
    store->setData(StorageTrend::storageKey, "not json");
    EXPECT_TRUE(trend.samples().isEmpty());
    trend.record(disk(70 * GB), now);
    EXPECT_EQ(trend.samples().size(), 1);
    trend.clear();
    // clear removes the key itself rather than storing an empty list.
    EXPECT_FALSE(store->object(StorageTrend::storageKey).has_value());
}

TEST_F(StorageTrendTest, DatesFarOutsideTheClocksRangeAreTooOldOrInTheFuture)
{
    // A stored date beyond what a clock can hold is still a moment: in the far future or the
    // far past, never a sample of today.
    for (const char* date : {"1e300", "-1e300", "1e17", "-1e17", "9.3e15", "-9.3e15"}) {
        SCOPED_TRACE(date);
        store->setData(StorageTrend::storageKey,
                       QByteArray(R"([{"date": )") + date + R"(, "freeBytes": 5, "totalBytes": 10}])");
        // Free 5 of total 10 is otherwise valid, so an empty result can come only from the date.
        EXPECT_TRUE(trend.samples().isEmpty());
    }
}

struct ForecastCase {
    const char* name;
    QList<std::tuple<double, quint64, quint64>> samples; // day, free GB, total GB
    quint64 thresholdGB;
    std::optional<double> days;
};

TEST(StorageTrendForecast, ExtrapolatesOnlyFromAFallingWeekOfOneDisk)
{
    // Steady fall: 2 GB a day from 80 GB at day 10 reaches 20 GB in (80 − 20) / 2 = 30 days. Each
    // case without a forecast changes one thing: a sample from a disk with another total, a span
    // under seven days, rising free space, free space already at the threshold, or only two
    // samples.
    const ForecastCase cases[] = {
        {"steady fall", {{0, 100, 500}, {5, 90, 500}, {10, 80, 500}}, 20, 30.0},
        {"order does not matter", {{10, 80, 500}, {0, 100, 500}, {5, 90, 500}}, 20, 30.0},
        {"middle sample of another disk", {{0, 100, 500}, {5, 90, 1000}, {10, 80, 500}}, 20, std::nullopt},
        {"under a week", {{0, 100, 500}, {3, 90, 500}, {6, 80, 500}}, 20, std::nullopt},
        {"rising", {{0, 80, 500}, {5, 90, 500}, {10, 100, 500}}, 20, std::nullopt},
        {"at the threshold", {{0, 100, 500}, {5, 90, 500}, {10, 80, 500}}, 80, std::nullopt},
        {"two samples", {{0, 100, 500}, {60, 50, 500}}, 20, std::nullopt},
    };
    // A UTC midnight start makes each sample an exact whole or fractional day offset, whatever the
    // zone.
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (const ForecastCase& c : cases) {
        QList<StorageSample> samples;
        for (const auto& [day, free, total] : c.samples)
            samples.append(StorageSample{start.addSecs(qint64(day * 86'400)), free * GB, total * GB});
        const auto days = StorageTrend::daysUntilLowSpace(samples, c.thresholdGB * GB);
        ASSERT_EQ(days.has_value(), c.days.has_value()) << c.name;
        if (days) {
            EXPECT_DOUBLE_EQ(*days, *c.days) << c.name;
        }
    }
}

} // namespace
} // namespace plenwick
