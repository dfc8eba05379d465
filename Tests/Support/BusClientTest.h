#pragma once
// Tests of a D-Bus client: a daemon of the test's own and one client connection on it, under a
// name no other connection of the test program uses. Skips the test when no daemon can start.
// Header-only.

#include "Support/PrivateBus.h"
#include "Support/WidgetTestKit.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

namespace plenwick::testkit {

template <class Base = WidgetTest>
class BusClientTest : public Base {
protected:
    // `client` is named "<prefix>-client-<serial>".
    explicit BusClientTest(QString prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override
    {
        Base::SetUp();
        if (bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        client =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("%1-client-%2").arg(m_prefix).arg(++serial));
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override { QDBusConnection::disconnectFromBus(client.name()); }

    static inline int serial = 0;
    PrivateBus bus;
    QDBusConnection client{QString()};

private:
    QString m_prefix;
};

} // namespace plenwick::testkit
