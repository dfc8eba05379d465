/*
 * Checks UDisksVolumeEjector against FakeUDisks, which is served as org.freedesktop.UDisks2 on a
 * private bus. The ejector fetches every managed object and finds the block device whose file
 * system lists exactly the given mount point. It unmounts that device, then deletes the loop
 * device behind it (the device itself, or the one holding its partition table) or ejects its
 * drive. The fake logs each accepted call as member, path and signature, and the table test
 * compares that log and eject's result case by case. The last test checks that without UDisks or
 * any bus, eject fails at once and never reaches the system bus.
 */
#include "Desktop/VolumeEjector.h"

#include "Support/BusService.h"
#include "Support/PrivateBus.h"
#include "Support/TestKit.h"
#include "Support/WidgetTestKit.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using Properties = QVariantMap;
using Interfaces = QMap<QString, Properties>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kBlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kLoopInterface = QStringLiteral("org.freedesktop.UDisks2.Loop");
const QString kPartitionInterface = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString kDriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");

QString blockPath(const QString& name)
{
    return kRoot + QStringLiteral("/block_devices/") + name;
}

QString drivePath(const QString& name)
{
    return kRoot + QStringLiteral("/drives/") + name;
}

// UDisks2 as far as the ejector uses it: the object manager at the root lists block devices and
// drives; Filesystem.Unmount, Loop.Delete and Drive.Eject are recorded as "<member> <path>" and
// accepted, unless the test makes a path refuse.
class FakeUDisks : public QDBusVirtualObject {
public:
    // The reply types are registered with Qt D-Bus so that the nested maps and byte-array lists
    // can be marshalled into the GetManagedObjects reply.
    FakeUDisks()
    {
        qDBusRegisterMetaType<QList<QByteArray>>();
        qDBusRegisterMetaType<Properties>();
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<ManagedObjects>();
    }

    // A block device; `mountPoints` as the kernel names them (each sent with its NUL byte).
    void addBlock(const QString& name, const QStringList& mountPoints, const QString& drive = QStringLiteral("/"))
    {
        // Every block gets a Block interface whose Drive property names its drive; the default "/"
        // is how UDisks says a block has no drive. A Filesystem interface is added only when mount
        // points are given, so a block without them is mounted nowhere.
        Interfaces interfaces;
        interfaces.insert(kBlockInterface, {{QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drive))}});
        if (!mountPoints.isEmpty()) {
            QList<QByteArray> points;
            for (const QString& point : mountPoints)
                points.append(point.toUtf8() + '\0');
            interfaces.insert(kFilesystemInterface, {{QStringLiteral("MountPoints"), QVariant::fromValue(points)}});
        }
        QMutexLocker lock(&m_lock);
        // This assignment replaces the whole entry, so addBlock must come before makeLoop or
        // makePartitionOf for the same name.
        m_objects[QDBusObjectPath(blockPath(name))] = interfaces;
    }
    void makeLoop(const QString& name)
    {
        QMutexLocker lock(&m_lock);
        // BackingFile is 18 bytes: the 17 characters of the path and its terminating NUL.
        m_objects[QDBusObjectPath(blockPath(name))]
            .insert(kLoopInterface,
                    {{QStringLiteral("BackingFile"), QVariant::fromValue(QByteArray("/tmp/Plenwick.img\0", 18))}});
    }
    void makePartitionOf(const QString& name, const QString& table)
    {
        QMutexLocker lock(&m_lock);
        // Table points at the block that holds the partition table, which is how the ejector
        // reaches the loop device under a partition.
        m_objects[QDBusObjectPath(blockPath(name))].insert(kPartitionInterface,
                                                           {{QStringLiteral("Table"),
                                                             QVariant::fromValue(QDBusObjectPath(blockPath(table)))}});
    }
    void addDrive(const QString& name)
    {
        QMutexLocker lock(&m_lock);
        m_objects[QDBusObjectPath(drivePath(name))].insert(kDriveInterface,
                                                           {{QStringLiteral("Ejectable"), QVariant(true)}});
    }
    void refuse(const QString& path)
    {
        QMutexLocker lock(&m_lock);
        // Calls on a refused path are still logged, then answered with a UDisks Failed error.
        m_refusing.append(path);
    }
    QStringList calls() const
    {
        QMutexLocker lock(&m_lock);
        return m_calls;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&m_lock);
        QDBusMessage reply;
        if (message.path() == kRoot && message.interface() == QLatin1String("org.freedesktop.DBus.ObjectManager")
            && message.member() == QLatin1String("GetManagedObjects")) {
            reply = message.createReply(QVariant::fromValue(m_objects));
        } else if (!m_objects.value(QDBusObjectPath(message.path())).contains(message.interface())) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             QStringLiteral("No such interface on this object"));
        } else {
            // The signature is part of the log, so a call with any argument other than the options
            // map fails the comparison.
            m_calls.append(message.member() + QLatin1Char(' ') + message.path() + QLatin1Char(' ')
                           + message.signature());
            reply = m_refusing.contains(message.path())
                ? message.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                                           QStringLiteral("Target is busy"))
                : message.createReply();
        }
        connection.send(reply);
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

private:
    // One mutex guards the objects, the refusals and the log, which the bus handler, the test's
    // setters and calls() all touch. It is mutable so that calls() can lock it while const.
    mutable QMutex m_lock;
    ManagedObjects m_objects;
    QStringList m_refusing;
    QStringList m_calls;
};

class VolumeEjectorTest : public testkit::WidgetTest {};

const QString kVolume = QStringLiteral("/media/root/Plenwick 1.4");

struct EjectCase {
    const char* name;
    std::function<void(FakeUDisks&)> devices;
    QString mountPoint;
    bool ejected;
    QStringList calls; // "<member> <path>", each with the options argument
};

// A disk image attached as "loop0", its file system mounted at `mountPoint`.
std::function<void(FakeUDisks&)> loopMountedAt(const QString& mountPoint)
{
    return [mountPoint](FakeUDisks& disks) {
        disks.addBlock(QStringLiteral("loop0"), {mountPoint});
        disks.makeLoop(QStringLiteral("loop0"));
    };
}

// Every expected call passes exactly one options dictionary, whose D-Bus signature is a{sv}.
QString call(const QString& member, const QString& path)
{
    return member + QLatin1Char(' ') + path + QStringLiteral(" a{sv}");
}

TEST_F(VolumeEjectorTest, UnmountsExactlyTheDeviceMountedThereThenDeletesItsLoopOrEjectsItsDrive)
{
    testkit::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to start a private bus";

    const QList<EjectCase> cases{
        {"a disk image on a loop device",
         [](FakeUDisks& disks) {
             // sda1, mounted at /, is a second block that must be left alone.
             disks.addBlock(QStringLiteral("sda1"), {QStringLiteral("/")});
             loopMountedAt(kVolume)(disks);
         },
         kVolume,
         true,
         {call(QStringLiteral("Unmount"), blockPath(QStringLiteral("loop0"))),
          call(QStringLiteral("Delete"), blockPath(QStringLiteral("loop0")))}},
        {"a partition of a disk image: the loop device under it goes",
         [](FakeUDisks& disks) {
             // loop3 has the Loop interface but no file system, and only its partition loop3p1 is
             // mounted. The ejector unmounts the partition and deletes loop3, which it finds
             // through the Table property.
             disks.addBlock(QStringLiteral("loop3"), {});
             disks.makeLoop(QStringLiteral("loop3"));
             disks.addBlock(QStringLiteral("loop3p1"), {kVolume});
             disks.makePartitionOf(QStringLiteral("loop3p1"), QStringLiteral("loop3"));
         },
         kVolume,
         true,
         {call(QStringLiteral("Unmount"), blockPath(QStringLiteral("loop3p1"))),
          call(QStringLiteral("Delete"), blockPath(QStringLiteral("loop3")))}},
        {"a removable stick: its drive is ejected",
         [](FakeUDisks& disks) {
             disks.addDrive(QStringLiteral("Stick_1234"));
             // sdb1 has two mount points and kVolume is the second, so every listed point has to
             // be checked, not just the first.
             disks.addBlock(QStringLiteral("sdb1"), {QStringLiteral("/media/root/Other"), kVolume},
                            drivePath(QStringLiteral("Stick_1234")));
         },
         kVolume,
         true,
         {call(QStringLiteral("Unmount"), blockPath(QStringLiteral("sdb1"))),
          call(QStringLiteral("Eject"), drivePath(QStringLiteral("Stick_1234")))}},
        {"mounted elsewhere", loopMountedAt(QStringLiteral("/media/root/Other")), kVolume, false, {}},
        {"mounted on a folder that begins like it",
         loopMountedAt(kVolume + QStringLiteral(" (2)")),
         kVolume,
         false,
         {}},
        {"mounted on a folder above it", loopMountedAt(QStringLiteral("/media/root")), kVolume, false, {}},
        {"mounted on a folder below it", loopMountedAt(kVolume + QStringLiteral("/inner")), kVolume, false, {}},
        {"a refused unmount goes no further",
         [](FakeUDisks& disks) {
             // Unmount is refused, so the log holds that one call and no Delete follows.
             loopMountedAt(kVolume)(disks);
             disks.refuse(blockPath(QStringLiteral("loop0")));
         },
         kVolume,
         false,
         {call(QStringLiteral("Unmount"), blockPath(QStringLiteral("loop0")))}},
        {"no drive to eject",
         [](FakeUDisks& disks) { disks.addBlock(QStringLiteral("sdc1"), {kVolume}); },
         kVolume,
         false,
         {call(QStringLiteral("Unmount"), blockPath(QStringLiteral("sdc1")))}},
    };

    // Each case gets a fresh FakeUDisks and service registration, so its log holds only its own
    // calls.
    for (const EjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUDisks disks;
        c.devices(disks);
        testkit::BusService service(bus.address(), QStringLiteral("org.freedesktop.UDisks2"), kRoot, disks, true);
        ASSERT_TRUE(service.isServing());
        const QString clientName = QStringLiteral("ejector-client");
        {
            // The ejector and its connection handle end with this block, before the named
            // connection is dropped and the log is read.
            UDisksVolumeEjector ejector(QDBusConnection::connectToBus(bus.address(), clientName));
            EXPECT_EQ(ejector.eject(c.mountPoint), c.ejected);
        }
        QDBusConnection::disconnectFromBus(clientName);
        EXPECT_EQ(disks.calls(), c.calls);
    }
}

TEST_F(VolumeEjectorTest, WithoutUDisksOrAnyBusNothingHappensAndNothingWaits)
{
    testkit::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to start a private bus";
    // Were the system bus reached, it would be this private one, and the test would see it.
    const testkit::VariableScope systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    const QString clientName = QStringLiteral("ejector-alone");
    QElapsedTimer timer;
    timer.start();
    {
        UDisksVolumeEjector ejector(QDBusConnection::connectToBus(bus.address(), clientName));
        EXPECT_FALSE(ejector.eject(kVolume));
    }
    QDBusConnection::disconnectFromBus(clientName);
    // qt_default_system_bus is the name Qt gives its system bus connection. It must still be
    // closed, so eject never fell back to the system bus.
    EXPECT_FALSE(QDBusConnection(QStringLiteral("qt_default_system_bus")).isConnected());
    // A connection that was never opened must make eject fail without a call.
    UDisksVolumeEjector unconnected(QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_FALSE(unconnected.eject(kVolume));
    // Both ejects together must take less than one ejector timeout, so neither waited for a reply.
    EXPECT_LT(timer.elapsed(), UDisksVolumeEjector::kTimeoutMilliseconds);
}

} // namespace
} // namespace plenwick
