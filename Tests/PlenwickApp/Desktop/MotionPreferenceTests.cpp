/*
 * Checks MotionPreference against a fake settings portal served on a private D-Bus. read asks the
 * portal for the enable-animations setting and waits for the answer. ask sends the same query
 * without waiting and sets the process-wide reduceMotion flag once the reply arrives. Only a
 * boolean false reduces motion. Other types, an unset key, a missing portal or an unconnected bus
 * leave motion on, and answer quickly.
 */
#include "Desktop/MotionPreference.h"

#include "Support/BusService.h"
#include "Support/PrivateBus.h"
#include "Support/WidgetTestKit.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

class MotionPreferenceTest : public testkit::WidgetTest {};

const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

TEST_F(MotionPreferenceTest, OnlyThePortalsFalseReducesMotion)
{
    testkit::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to start a private bus";
    testkit::FakeSettingsPortal portal;
    testkit::BusService service(bus.address(), testkit::FakeSettingsPortal::service, testkit::FakeSettingsPortal::path,
                                portal);
    ASSERT_TRUE(service.isServing());

    struct Case {
        const char* name;
        QVariant answer; // invalid: the portal knows no such setting
        bool reduces;
    };
    const Case cases[] = {
        {"animations off", QVariant(false), true},
        {"animations on", QVariant(true), false},
        {"a number", QVariant(uint(0)), false},
        {"a text", QVariant(QStringLiteral("false")), false},
        {"not set", QVariant(), false},
    };
    const QString clientName = QStringLiteral("motion-client");
    {
        // The client handle lives only in this block, so it is released before the named
        // connection is dropped below.
        const QDBusConnection client = QDBusConnection::connectToBus(bus.address(), clientName);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The portal's answer changes between reads on the same connection, so each read must
            // ask anew rather than reuse an earlier reply.
            portal.setValue(kNamespace, kKey, c.answer);
            EXPECT_EQ(MotionPreference::read(client), c.reduces);
        }
    }
    QDBusConnection::disconnectFromBus(clientName);
}

TEST_F(MotionPreferenceTest, WithoutAPortalOrABusMotionStaysOn)
{
    testkit::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to start a private bus";
    const QString clientName = QStringLiteral("motion-alone");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(MotionPreference::read(QDBusConnection::connectToBus(bus.address(), clientName)));
    QDBusConnection::disconnectFromBus(clientName);
    EXPECT_FALSE(MotionPreference::read(QDBusConnection(QStringLiteral("never-connected"))));
    // Both reads together must finish within three seconds, far under the usual D-Bus call
    // timeout, so neither waits on a reply that never comes.
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(MotionPreferenceTest, AskedAtStartItIsSetWhenThePortalAnswers)
{
    testkit::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon is needed for a private bus";
    testkit::FakeSettingsPortal portal;
    portal.setValue(kNamespace, kKey, QVariant(false));
    testkit::BusService service(bus.address(), testkit::FakeSettingsPortal::service, testkit::FakeSettingsPortal::path,
                                portal);
    ASSERT_TRUE(service.isServing());
    const QString clientName = QStringLiteral("motion-asked");
    {
        QObject owner;
        // reduceMotion is shared static state. It is cleared before asking and again afterwards,
        // so the value checked comes from this reply and none leaks into other tests.
        MotionPreference::setReduceMotion(false);
        MotionPreference::ask(QDBusConnection::connectToBus(bus.address(), clientName), &owner);
        EXPECT_FALSE(MotionPreference::reduceMotion()); // nothing waited for
        // qWaitFor runs the event loop, which is what lets the asynchronous reply arrive and set
        // the flag.
        EXPECT_TRUE(QTest::qWaitFor([] { return MotionPreference::reduceMotion(); }, 5000));
        EXPECT_EQ(portal.calls(), QStringList{QStringLiteral("ReadOne")});
    }
    MotionPreference::setReduceMotion(false);
    QDBusConnection::disconnectFromBus(clientName);
}

} // namespace
} // namespace plenwick
