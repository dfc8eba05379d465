#include "Desktop/QuitSignals.h"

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
        EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 5000));
    }
}

TEST_F(QuitSignalsTest, ASignalWhileTheProgramStartsWaitsForTheReader)
{
    // Installed alone, as before the application object exists; without the handler this
    // signal would end the test program.
    ASSERT_TRUE(QuitSignals::install());
    std::raise(SIGTERM);
    QuitSignals signals;
    ASSERT_TRUE(signals.isActive());
    int received = 0;
    QObject::connect(&signals, &QuitSignals::received, [&] { ++received; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 5000));
}

} // namespace
} // namespace plenwick
