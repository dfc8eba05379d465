#pragma once
// The offer to move the program into the user's applications folder, and the eject that follows
// a move from a read-only volume. On Linux the program that can move itself is an AppImage: the
// file the APPIMAGE variable names (never the read-only mount it runs from). Without that
// variable (source and package builds) the program reads as installed and nothing is offered.
// Installed means inside "~/Applications", which is also the target: the user's own folder,
// no elevation.
//
// At start the launch task runs `ejectLaunchVolumeIfRequested()` and then `offerIfNeeded()`.
// The offer asks once per program path ("FirstRunInstallDeclinedPath" keeps the last refusal);
// accepted, it puts a complete copy under a temporary name beside the target, sends a copy
// already there to the Trash, renames the new one into place, removes a moved original only
// then, and relaunches from the target (with "--eject-after-launch <mount point>" when it came
// from a read-only volume). Any failure leaves the running copy where it is and says so.
// The relaunched copy ejects that volume two seconds after its start, at most once, and only
// when it is installed and the folder is a read-only mount point.
//
// Owned by the application; GUI thread only (the eject waits on a thread of its own, joined
// at quit through `cancelEject()` or when the installer goes; a quit before the eject began
// skips it).

#include "Desktop/Alert.h"
#include "LaunchOptions.h"
#include "Platform/MountTable.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace plenwick {

class DefaultsStore;
class Trash;
class VolumeEjector;

class FirstRunInstaller {
public:
    static inline const QString declinedPathKey = QStringLiteral("FirstRunInstallDeclinedPath");

    struct Location {
        enum class Kind { diskImage, installed, loose };
        Kind kind = Kind::loose;
        QString volume; // diskImage: the mount point to eject later
        bool operator==(const Location&) const = default;
    };

    // The offer and the failure, as alerts.
    using Alert = plenwick::Alert;

    // Everything the installer touches outside itself.
    struct Seams {
        QString home;
        // The program file ("APPIMAGE"); none: not a program that can move itself.
        std::optional<QString> program;
        std::shared_ptr<DefaultsStore> defaults;
        std::shared_ptr<const Trash> trash;
        std::shared_ptr<VolumeEjector> ejector;
        QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
        // Shows an alert modally and returns the index of the chosen button (-1: none).
        ShowAlert showAlert;
        // Starts the program at `path` with `arguments` and quits this copy.
        std::function<void(const QString& path, const QStringList& arguments)> relaunch;
        // How long the relaunched copy waits before it ejects.
        int ejectDelayMilliseconds = 2000;
    };

    FirstRunInstaller(LaunchOptions options, Seams seams);
    ~FirstRunInstaller();
    FirstRunInstaller(const FirstRunInstaller&) = delete;
    FirstRunInstaller& operator=(const FirstRunInstaller&) = delete;

    // The program's own seams: APPIMAGE, the process's home and the standard Trash, UDisks2 on
    // the system bus, `relaunch` and `showAlert` (the model's).
    static Seams standardSeams(const std::shared_ptr<DefaultsStore>& defaults,
                               std::function<void(const QString&, const QStringList&)> relaunch, ShowAlert showAlert);

    // The launch task's two steps; both return finished futures (the offer's alert is modal).
    QFuture<void> ejectLaunchVolumeIfRequested();
    QFuture<void> offerIfNeeded();

    // Whether the eject thread was started (tests wait for it with waitForEject()).
    bool ejectStarted() const { return m_ejectThread.joinable(); }
    void waitForEject();
    // Drops an eject still waiting for its moment and joins the thread (an eject under way ends
    // first, its calls bounded by their time-outs).
    void cancelEject();

    // --- Rules, pure ------------------------------------------------------------------------
    // A run driven by a script: "--snapshot", "--probe-locale", "--validation" or the variable.
    static bool isAutomated(const LaunchOptions& options);
    // Where the program file lies: inside "<home>/Applications", or the target itself (same
    // device and inode), is installed; on a read-only mount it is a disk image of that mount;
    // anywhere else loose.
    static Location location(const QString& program, const QString& home, const QList<MountEntry>& mounts);
    // "<home>/Applications/<file name>".
    static QString target(const QString& program, const QString& home);
    // The offer's sentences: where the program runs from, what becomes of a copy already in
    // place, and where it goes (`shownTarget`, "~/Applications/<file name>"); empty for an
    // installed program, which is offered nothing.
    static QString informativeText(const Location& location, bool replacing, const QString& shownTarget);
    static Alert offerAlert(const Location& location, bool replacing, const QString& shownTarget);
    static Alert failureAlert(const QString& description);

private:
    // Copies or moves the program to the target and relaunches; the failure's description when
    // it could not.
    std::optional<QString> install(const QString& program, const QString& target, const Location& location);
    QList<MountEntry> mounts() const;

    struct EjectWait {
        std::mutex lock;
        std::condition_variable wake;
        bool cancelled = false;
    };

    LaunchOptions m_options;
    Seams m_seams;
    std::shared_ptr<EjectWait> m_ejectWait = std::make_shared<EjectWait>();
    std::thread m_ejectThread;
};

} // namespace plenwick
