#include "System/Scheduler.h"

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
        const char* name;
    } cases[] = {
        {Scheduler::Cadence::daily, "daily", 86'400, "Every day"},
        {Scheduler::Cadence::weekly, "weekly", 604'800, "Every week"},
        {Scheduler::Cadence::monthly, "monthly", 2'592'000, "Every month"},
    };
    QList<Scheduler::Cadence> order;
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.cadence), QString::fromUtf8(c.raw));
        EXPECT_EQ(fromRaw<Scheduler::Cadence>(QString::fromUtf8(c.raw)), c.cadence);
        EXPECT_EQ(interval(c.cadence), c.seconds);
        EXPECT_EQ(displayName(c.cadence), QString::fromUtf8(c.name));
        order.append(c.cadence);
    }
    EXPECT_EQ(allCases<Scheduler::Cadence>(), order);
    EXPECT_EQ(fromRaw<Scheduler::Cadence>(QStringLiteral("Weekly")), std::nullopt);
}

} // namespace
} // namespace plenwick
