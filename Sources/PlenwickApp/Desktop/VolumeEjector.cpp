/*
 * Finds the UDisks2 object whose file system is mounted at a given folder, asks UDisks2 to unmount
 * it, then deletes its loop device or ejects its drive. Every call is a blocking method call on
 * the chosen bus with the same time-out. managedObjects reads the whole object tree once into
 * nested maps (object path, then interface name, then properties). eject searches that snapshot
 * for the mount point and reuses it after unmounting to choose between loop and drive. A failed
 * reply, or a property of an unexpected type, becomes an empty result, which eject reports as
 * false.
 */
#include "Desktop/VolumeEjector.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QVariantMap>

namespace plenwick {

namespace {

const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kLoop = QStringLiteral("org.freedesktop.UDisks2.Loop");
const QString kPartition = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QString, Interfaces>;

// Strips any number of QDBusVariant layers so callers test the underlying type; any other value
// comes back unchanged.
QVariant plain(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// "MountPoints" is an array of byte strings, each ending in a NUL byte.
QList<QByteArray> mountPoints(const QVariant& value)
{
    QList<QByteArray> points;
    const QVariant v = plain(value);
    // A missing property (an invalid QVariant) or any other type yields an empty list, so no mount
    // point can match.
    if (v.metaType() != QMetaType::fromType<QDBusArgument>())
        return points;
    const QDBusArgument argument = v.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QByteArray point;
        argument >> point;
        // Only one trailing NUL is chopped, so "/media/x\0" becomes "/media/x" and compares equal
        // to mountPoint.toUtf8().
        if (point.endsWith('\0'))
            point.chop(1);
        points.append(point);
    }
    argument.endArray();
    return points;
}

// An empty string when the property is missing or not an object path; eject treats empty as no
// object.
QString objectPath(const QVariant& value)
{
    const QVariant v = plain(value);
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    return {};
}

// GetManagedObjects returns a{oa{sa{sv}}}; each nested loop walks one map level, and the begin/end
// calls must stay paired level by level or the reader falls out of step. A failed or empty reply
// gives an empty map.
Objects managedObjects(const QDBusConnection& bus)
{
    Objects objects;
    QDBusMessage call = QDBusMessage::createMethodCall(UDisksVolumeEjector::kService, UDisksVolumeEjector::kRoot,
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, UDisksVolumeEjector::kTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return objects;
    const QVariant first = reply.arguments().constFirst();
    if (first.metaType() != QMetaType::fromType<QDBusArgument>())
        return objects;
    const QDBusArgument argument = first.value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        argument.beginMapEntry();
        argument >> path;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString name;
            QVariantMap properties;
            argument.beginMapEntry();
            argument >> name;
            argument.beginMap();
            while (!argument.atEnd()) {
                QString key;
                QDBusVariant value;
                argument.beginMapEntry();
                argument >> key >> value;
                argument.endMapEntry();
                properties.insert(key, value.variant());
            }
            argument.endMap();
            argument.endMapEntry();
            interfaces.insert(name, properties);
        }
        argument.endMap();
        argument.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    argument.endMap();
    return objects;
}

// Unmount, Delete and Eject each take an a{sv} options dictionary, here empty; success means only
// that a normal reply came back within the time-out.
bool callWithOptions(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(UDisksVolumeEjector::kService, path, interface, method);
    call << QVariantMap();
    const QDBusMessage reply = bus.call(call, QDBus::Block, UDisksVolumeEjector::kTimeoutMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

UDisksVolumeEjector::UDisksVolumeEjector(std::optional<QDBusConnection> bus) : m_bus(std::move(bus)) {}

bool UDisksVolumeEjector::eject(const QString& mountPoint)
{
    // Not value_or: its argument would reach the system bus even when another bus was given.
    const QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    const QByteArray wanted = mountPoint.toUtf8();
    const Objects objects = managedObjects(bus);
    QString device;
    // Stops at the first object whose MountPoints holds exactly these bytes; a folder lying inside
    // a mount point does not match.
    for (auto it = objects.cbegin(); it != objects.cend() && device.isEmpty(); ++it) {
        const auto filesystem = it->find(kFilesystem);
        if (filesystem != it->cend() && mountPoints(filesystem->value(QStringLiteral("MountPoints"))).contains(wanted))
            device = it.key();
    }
    if (device.isEmpty())
        return false;
    // If the unmount is refused, nothing is deleted or ejected.
    if (!callWithOptions(bus, device, kFilesystem, QStringLiteral("Unmount")))
        return false;

    // These properties come from the snapshot taken before unmounting.
    const Interfaces& interfaces = objects.value(device);
    // A disk image is a loop device, its file system either on it or on one of its partitions.
    QString loop = interfaces.contains(kLoop) ? device : QString();
    if (loop.isEmpty() && interfaces.contains(kPartition)) {
        // For a partition, Table is the path of the block device holding its partition table; when
        // that device is a loop, the loop is deleted instead of a drive being ejected.
        const QString table = objectPath(interfaces.value(kPartition).value(QStringLiteral("Table")));
        if (objects.value(table).contains(kLoop))
            loop = table;
    }
    if (!loop.isEmpty())
        return callWithOptions(bus, loop, kLoop, QStringLiteral("Delete"));
    const QString drive = objectPath(interfaces.value(kBlock).value(QStringLiteral("Drive")));
    // The path "/" in Drive means no drive, so nothing is ejected and the result is false.
    if (drive.isEmpty() || drive == QStringLiteral("/"))
        return false;
    return callWithOptions(bus, drive, kDrive, QStringLiteral("Eject"));
}

} // namespace plenwick
