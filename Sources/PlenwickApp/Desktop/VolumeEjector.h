#pragma once
// Unmounting and ejecting the volume a previous copy of the program ran from, over UDisks2 on
// the system bus: the block device whose file system is mounted exactly at the given folder is
// unmounted, then its loop device is deleted (a disk image attached as a loop device) or, for
// anything else, its drive is ejected. Every failure (no such device, no UDisks2, a refusal) is
// dropped: the volume then simply stays mounted. Blocking; call it off the GUI thread or on a
// connection of its own. Tests put a fake in its place or point it at a private bus.

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace plenwick {

class VolumeEjector {
public:
    virtual ~VolumeEjector() = default;
    // Unmounts and ejects what is mounted at `mountPoint`; true when every step was accepted.
    virtual bool eject(const QString& mountPoint) = 0;
};

class UDisksVolumeEjector final : public VolumeEjector {
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.UDisks2");
    static inline const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
    static constexpr int kTimeoutMilliseconds = 10000;

    // The system bus (reached only when something is ejected) unless a test gives its own.
    explicit UDisksVolumeEjector(std::optional<QDBusConnection> bus = std::nullopt);

    bool eject(const QString& mountPoint) override;

private:
    std::optional<QDBusConnection> m_bus;
};

} // namespace plenwick
