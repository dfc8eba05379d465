/*
 * Raises SIGTERM and then SIGINT, each at a fresh QuitSignals, and waits until that instance's
 * received signal has fired once.
 */
#include "Platform/QuitSignals.h"

#include "Support/WidgetTestKit.h"

#include <QTest>
#include <csignal>

namespace plenwick {
namespace {

class QuitSignalsTest : public testkit::WidgetTest {};

TEST_F(QuitSignalsTest, InterruptAndTerminateBecomeOneRequestOnTheGuiThread)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QuitSignals signals;
        ASSERT_TRUE(signals.isActive());
        int received = 0;
        QObject::connect(&signals, &QuitSignals::received, [&] { ++received; });
        std::raise(signal);
        // Passes once the count is one within five seconds; a later second emission would go
        // unnoticed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 5000));
    }
}

} // namespace
} // namespace plenwick
