#include "Scheduling/Scheduler.h"

#include "Support/LanguageOverride.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(SchedulerCadence, RawValuesIntervalsAndNames)
{
    testkit::LanguageOverride language(QStringLiteral("en"));
    const struct {
        Scheduler::Cadence cadence;
        const char* raw;
        qint64 seconds;
        qint64 tolerance;
        const char* name;
    } cases[] = {
        {Scheduler::Cadence::daily, "daily", 86'400, 43'200, "Every day"},
        {Scheduler::Cadence::weekly, "weekly", 604'800, 302'400, "Every week"},
        {Scheduler::Cadence::monthly, "monthly", 2'592'000, 1'296'000, "Every month"},
    };
    QList<Scheduler::Cadence> order;
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.cadence), QString::fromUtf8(c.raw));
        EXPECT_EQ(fromRaw<Scheduler::Cadence>(QString::fromUtf8(c.raw)), c.cadence);
        EXPECT_EQ(interval(c.cadence), c.seconds);
        EXPECT_EQ(tolerance(c.cadence), c.tolerance);
        EXPECT_EQ(toJson(c.cadence), QJsonValue(QString::fromUtf8(c.raw)));
        EXPECT_EQ(fromJson<Scheduler::Cadence>(toJson(c.cadence)), c.cadence);
        EXPECT_EQ(displayName(c.cadence), QString::fromUtf8(c.name));
        order.append(c.cadence);
    }
    EXPECT_EQ(allCases<Scheduler::Cadence>(), order);
    EXPECT_EQ(fromRaw<Scheduler::Cadence>(QStringLiteral("Weekly")), std::nullopt);
}

TEST(SchedulerCadence, OnlyAnExactRawValueDecodes)
{
    const struct {
        QJsonValue stored;
        DecodingError::Kind kind;
    } cases[] = {
        {QJsonValue(QStringLiteral("WEEKLY")), DecodingError::Kind::dataCorrupted},
        {QJsonValue(QStringLiteral("hourly")), DecodingError::Kind::dataCorrupted},
        {QJsonValue(QString()), DecodingError::Kind::dataCorrupted},
        {QJsonValue(7), DecodingError::Kind::typeMismatch},
        {QJsonValue(QJsonValue::Null), DecodingError::Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        try {
            fromJson<Scheduler::Cadence>(c.stored);
            ADD_FAILURE() << "decoded " << c.stored.toVariant().toString().toStdString();
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
}

} // namespace
} // namespace plenwick
