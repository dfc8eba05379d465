// The move offer on temporary folders, with a fake alert, launcher and ejector: where a program
// counts as installed, when the offer is left out, what it says, how the copy takes its place and
// when the volume it came from is ejected.
#include "FirstRunInstaller.h"

#include "Platform/DefaultsStore.h"
#include "Platform/Trash.h"
#include "Desktop/VolumeEjector.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <mutex>

namespace plenwick {
namespace {

using Kind = FirstRunInstaller::Location::Kind;

// Tests for the offer to move or copy the program into ~/Applications, using fakes in place of the
// real alert, relaunch and eject. The fixture builds each FirstRunInstaller from Seams that point
// at a temporary home, an in-memory defaults store and a recording ejector. Its lambdas log each
// alert and relaunch, and each alert returns the button index held in `answer`. A test sets
// `answer`, `program`, `ejectDelay` or the mount table before calling make(). The static location
// checks take MountEntry values built here, with the options split on commas; the installer itself
// reads the mountinfo file that writeMounts fills.
MountEntry mount(const QByteArray& point, const QByteArray& options)
{
    MountEntry entry;
    entry.mountPoint = point;
    entry.options = options.split(',');
    return entry;
}

// Records each mount point it is asked to eject and always reports success. The list is appended
// under the mutex, so calls from more than one thread keep it whole.
class FakeEjector final : public VolumeEjector {
public:
    bool eject(const QString& mountPoint) override
    {
        std::lock_guard<std::mutex> locker(lock);
        ejected.append(mountPoint);
        return true;
    }
    std::mutex lock;
    QStringList ejected;
};

class Installer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running program is a 4096-byte file in Downloads with owner read, write and execute.
        // Mountinfo starts empty, so no folder counts as a read-only volume until a test writes
        // one.
        program = home.file(QStringLiteral("Downloads/Plenwick.AppImage"), 4096);
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        mountInfo = home.write(QStringLiteral("mountinfo"), QByteArray());
    }

    // The lambdas capture `this`, so a change to `answer` made before offerIfNeeded still applies.
    // The default arguments are the bare program name, which counts as an interactive run.
    std::unique_ptr<FirstRunInstaller> make(const QStringList& arguments = {QStringLiteral("plenwick")},
                                            const QProcessEnvironment& environment = {})
    {
        FirstRunInstaller::Seams seams;
        seams.home = home.path();
        seams.program = program;
        seams.defaults = defaults;
        seams.trash = Trash::freedesktop(home.abs(QStringLiteral(".local/share")));
        seams.ejector = ejector;
        seams.mountInfoPath = mountInfo;
        seams.ejectDelayMilliseconds = ejectDelay;
        seams.showAlert = [this](const FirstRunInstaller::Alert& alert) {
            alerts.append(alert);
            return answer;
        };
        seams.relaunch = [this](const QString& path, const QStringList& args) {
            // A relaunch is logged as the path followed by its arguments, so {target} means a
            // relaunch with no arguments.
            relaunched.append(QStringList{path} + args);
        };
        return std::make_unique<FirstRunInstaller>(LaunchOptions::parse(arguments, environment), seams);
    }
    // A mountinfo line for `point` with `options`.
    void writeMounts(const QList<std::pair<QString, QString>>& mounts)
    {
        QByteArray text;
        // Mount ids count up from 20. For example, {"/", "rw"} becomes the line "20 1 8:1 / / rw
        // shared:1 - ext4 /dev/sda1 rw".
        int id = 20;
        for (const auto& [point, options] : mounts)
            text += QByteArray::number(id++) + " 1 8:1 / " + QFile::encodeName(point) + ' ' + options.toUtf8()
                + " shared:1 - ext4 /dev/sda1 rw\n";
        // Truncate, so each call replaces the whole mount table rather than adding to it.
        QFile file(mountInfo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QString target() const { return home.abs(QStringLiteral("Applications/Plenwick.AppImage")); }

    testkit::TempHome home;
    QString program;
    QString mountInfo;
    std::shared_ptr<InMemoryDefaultsStore> defaults = std::make_shared<InMemoryDefaultsStore>();
    std::shared_ptr<FakeEjector> ejector = std::make_shared<FakeEjector>();
    QList<FirstRunInstaller::Alert> alerts;
    QList<QStringList> relaunched;
    // The index of the button the fake alert returns: 0 accepts the offer and 1 declines it.
    int answer = 1;
    // With 0 the eject is not held back; one test raises it to show that cancelling does not wait
    // out the delay.
    int ejectDelay = 0;
};

// The deepest mount that holds the program decides the kind. /media/usb/inner is writable inside
// the read-only /media/usb, so a program there is loose. Matching goes by whole folder, so
// ApplicationsOld is not ~/Applications.
TEST_F(Installer, WhereTheProgramLies)
{
    const QString h = home.path();
    const QList<MountEntry> mounts{mount("/", "rw"), mount("/media/usb", "ro,nosuid"), mount("/media/usb/inner", "rw")};
    struct Case {
        const char* name;
        QString program;
        FirstRunInstaller::Location location;
    };
    const Case cases[] = {
        {"in ~/Applications", h + QStringLiteral("/Applications/Plenwick.AppImage"), {Kind::installed, {}}},
        {"a folder only named like it", h + QStringLiteral("/ApplicationsOld/Plenwick.AppImage"), {Kind::loose, {}}},
        {"the system's folder is no target here", QStringLiteral("/Applications/Plenwick.AppImage"), {Kind::loose, {}}},
        {"a read-only mount",
         QStringLiteral("/media/usb/Plenwick.AppImage"),
         {Kind::diskImage, QStringLiteral("/media/usb")}},
        {"deeper on it",
         QStringLiteral("/media/usb/apps/Plenwick.AppImage"),
         {Kind::diskImage, QStringLiteral("/media/usb")}},
        {"a writable mount inside it", QStringLiteral("/media/usb/inner/Plenwick.AppImage"), {Kind::loose, {}}},
        {"a writable folder", h + QStringLiteral("/Downloads/Plenwick.AppImage"), {Kind::loose, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstRunInstaller::location(c.program, h, mounts), c.location);
    }
    // The target keeps the program's file name, placed under the home folder's Applications.
    EXPECT_EQ(FirstRunInstaller::target(program, h), target());

    // The running file itself already at the target under another name (a hard link) is installed.
    home.dir(QStringLiteral("Applications"));
    // A hard link makes the running file and the target one file, which counts as installed even
    // though the paths differ.
    home.hardlink(QStringLiteral("Downloads/Plenwick.AppImage"), QStringLiteral("Applications/Plenwick.AppImage"));
    EXPECT_EQ(FirstRunInstaller::location(program, h, mounts).kind, Kind::installed);
}

TEST_F(Installer, ScriptedRunsAreNeverAsked)
{
    const QProcessEnvironment none;
    QProcessEnvironment empty;
    empty.insert(QStringLiteral("PLENWICK_NO_INSTALL_PROMPT"), QString());
    struct Case {
        QStringList arguments;
        QProcessEnvironment environment;
        bool automated;
    };
    const QString p = QStringLiteral("plenwick");
    // Only the bare --validation flag is automated; --validation=1 is not. The variable counts
    // when it is present, even with an empty value.
    const Case cases[] = {
        {{p}, none, false},
        {{p, QStringLiteral("--validation")}, none, true},
        {{p, QStringLiteral("--validation=1")}, none, false},
        {{p, QStringLiteral("--probe-locale")}, none, true},
        {{p, QStringLiteral("--snapshot"), QStringLiteral("/tmp/x")}, none, true},
        {{p}, empty, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(FirstRunInstaller::isAutomated(LaunchOptions::parse(c.arguments, c.environment)), c.automated);
        // Reset between cases, because `answer` 1 declines each offer and the remembered path
        // would otherwise suppress the next case's alert.
        alerts.clear();
        defaults->remove(FirstRunInstaller::declinedPathKey);
        make(c.arguments, c.environment)->offerIfNeeded();
        EXPECT_EQ(alerts.size(), c.automated ? 0 : 1);
    }
}

TEST_F(Installer, TheOfferSaysWhereItRunsFromWhereItGoesAndNothingItWillNotDo)
{
    struct Case {
        FirstRunInstaller::Location location;
        bool replacing;
        QString text;
    };
    const QString target = QStringLiteral("~/Applications/Plenwick.AppImage");
    // An installed program gets empty text, because there is nothing to offer.
    const Case cases[] = {
        {{Kind::diskImage, QStringLiteral("/media/usb")},
         false,
         QStringLiteral("Plenwick is running from a read-only volume. A copy in ~/Applications keeps working once the "
                        "volume is gone. It is copied to ~/Applications/Plenwick.AppImage, opens from there and then "
                        "ejects the volume.")},
        {{Kind::loose, {}},
         true,
         QStringLiteral("Plenwick is running from outside ~/Applications. Programs left in Downloads get cleaned up by "
                        "accident. The copy already in ~/Applications goes to the Trash. It moves to "
                        "~/Applications/Plenwick.AppImage and reopens from there.")},
        {{Kind::installed, {}}, false, QString()},
    };
    for (const Case& c : cases) {
        const QString text = FirstRunInstaller::informativeText(c.location, c.replacing, target);
        EXPECT_EQ(text, c.text);
        // Nothing here updates itself.
        EXPECT_FALSE(text.contains(QStringLiteral("update")));
    }
    // The first button depends on the case: "Replace and Open" when an old copy exists, Move for a
    // loose file, Copy from a read-only volume.
    const FirstRunInstaller::Alert offer = FirstRunInstaller::offerAlert({Kind::loose, {}}, true, target);
    EXPECT_EQ(offer.message, QStringLiteral("Move Plenwick to ~/Applications?"));
    EXPECT_EQ(offer.buttons, (QStringList{QStringLiteral("Replace and Open"), QStringLiteral("Not Now")}));
    EXPECT_EQ(FirstRunInstaller::offerAlert({Kind::loose, {}}, false, target).buttons.first(),
              QStringLiteral("Move to ~/Applications"));
    EXPECT_EQ(FirstRunInstaller::offerAlert({Kind::diskImage, QStringLiteral("/media/usb")}, false, target)
                  .buttons.first(),
              QStringLiteral("Copy to ~/Applications"));
    // The failure alert is a warning with no buttons, and it puts the error ahead of the advice to
    // move the file by hand.
    const FirstRunInstaller::Alert failure = FirstRunInstaller::failureAlert(QStringLiteral("Disk full"));
    EXPECT_EQ(failure.style, FirstRunInstaller::Alert::Style::warning);
    EXPECT_TRUE(failure.buttons.isEmpty());
    EXPECT_TRUE(
        failure.informativeText.startsWith(QStringLiteral("Disk full\n\nMove it into ~/Applications yourself")));
}

TEST_F(Installer, DecliningIsRememberedForThatPathOnly)
{
    // Declining stores the running path under declinedPathKey. A second launch from the same path
    // shows no alert, while a copy at a new path is asked again.
    answer = 1;
    make()->offerIfNeeded();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(defaults->text(FirstRunInstaller::declinedPathKey), program);
    make()->offerIfNeeded();
    EXPECT_EQ(alerts.size(), 1);
    // The new `program` takes effect only in installers made after this line.
    program = home.file(QStringLiteral("Desktop/Plenwick.AppImage"), 10);
    make()->offerIfNeeded();
    EXPECT_EQ(alerts.size(), 2);
    EXPECT_TRUE(relaunched.isEmpty());
}

TEST_F(Installer, AcceptedTheProgramMovesTheOldCopyGoesToTheTrashAndItRelaunches)
{
    // An old copy already at the target is replaced, and the old copy lands in the freedesktop
    // Trash under the temporary home.
    home.write(QStringLiteral("Applications/Plenwick.AppImage"), "old copy");
    const QByteArray contents = testkit::readBytes(program);
    answer = 0;
    make()->offerIfNeeded();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().buttons.first(), QStringLiteral("Replace and Open"));
    // The offer names where the program goes, from the home folder.
    EXPECT_TRUE(alerts.first().informativeText.contains(QStringLiteral(" ~/Applications/Plenwick.AppImage ")))
        << alerts.first().informativeText.toStdString();
    EXPECT_EQ(testkit::readBytes(target()), contents);
    EXPECT_TRUE(QFileInfo(target()).isExecutable());
    EXPECT_FALSE(testkit::exists(program)); // moved, removed only once the copy stood in place
    EXPECT_EQ(testkit::readBytes(home.abs(QStringLiteral(".local/share/Trash/files/Plenwick.AppImage"))), "old copy");
    // No file with .partial in its name, hidden ones included, may be left behind in
    // ~/Applications.
    EXPECT_TRUE(QDir(home.abs(QStringLiteral("Applications")))
                    .entryList(QDir::Hidden | QDir::Files)
                    .filter(".partial")
                    .isEmpty());
    EXPECT_EQ(relaunched, QList<QStringList>{QStringList{target()}});
}

TEST_F(Installer, FromAReadOnlyVolumeItCopiesAndAsksTheNewCopyToEject)
{
    // The program's own folder is mounted read-only. The file is copied rather than moved, and the
    // copy is relaunched with --eject-after-launch and that volume.
    const QString volume = QFileInfo(program).path();
    writeMounts({{QStringLiteral("/"), QStringLiteral("rw")}, {volume, QStringLiteral("ro,relatime")}});
    answer = 0;
    make()->offerIfNeeded();
    EXPECT_TRUE(testkit::exists(program));
    EXPECT_EQ(testkit::readBytes(target()), testkit::readBytes(program));
    EXPECT_EQ(relaunched, QList<QStringList>{(QStringList{target(), QStringLiteral("--eject-after-launch"), volume})});
}

TEST_F(Installer, AFailureLeavesTheRunningCopyAndSaysSo)
{
    // A file stands where ~/Applications must be, so the install fails. A second alert reports the
    // failure, and because no decline is recorded the offer comes again next launch.
    home.write(QStringLiteral("Applications"), "a file where the folder should be");
    answer = 0;
    make()->offerIfNeeded();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts.last().message, QStringLiteral("Plenwick could not move itself."));
    EXPECT_TRUE(testkit::exists(program));
    EXPECT_TRUE(relaunched.isEmpty());
    EXPECT_FALSE(defaults->text(FirstRunInstaller::declinedPathKey).has_value());
}

TEST_F(Installer, OnlyTheInstalledCopyEjectsOnlyAReadOnlyMountPointAndOnlyOnce)
{
    const QString media = home.dir(QStringLiteral("media"));
    const QString folder = home.dir(QStringLiteral("media/disk/folder"));
    writeMounts({{QStringLiteral("/"), QStringLiteral("rw")},
                 {media + QStringLiteral("/disk"), QStringLiteral("ro")},
                 {media, QStringLiteral("rw")}});
    // Each request builds a fresh installer with the eject argument and waits for any eject it
    // starts.
    const auto request = [&](const QString& volume) {
        auto installer = make({QStringLiteral("plenwick"), QStringLiteral("--eject-after-launch"), volume});
        installer->ejectLaunchVolumeIfRequested();
        installer->waitForEject();
    };
    // Still running from Downloads: not the relaunched copy.
    request(media + QStringLiteral("/disk"));
    EXPECT_TRUE(ejector->ejected.isEmpty());

    program = home.file(QStringLiteral("Applications/Plenwick.AppImage"), 10);
    request(folder);                               // a folder, no mount point
    request(media);                                // a writable mount
    request(media + QStringLiteral("/elsewhere")); // nothing mounted there
    EXPECT_TRUE(ejector->ejected.isEmpty());
    request(media + QStringLiteral("/disk"));
    EXPECT_EQ(ejector->ejected, QStringList{media + QStringLiteral("/disk")});
    // A repeated request for the same volume does not eject it a second time.
    request(media + QStringLiteral("/disk"));
    EXPECT_EQ(ejector->ejected.size(), 1);
}

TEST_F(Installer, AQuitBeforeTheEjectsMomentDropsItWithoutWaiting)
{
    const QString disk = home.dir(QStringLiteral("media/disk"));
    writeMounts({{QStringLiteral("/"), QStringLiteral("rw")}, {disk, QStringLiteral("ro")}});
    program = home.file(QStringLiteral("Applications/Plenwick.AppImage"), 10);
    // A 60-second delay. Cancelling must return within 5 seconds and leave nothing ejected.
    ejectDelay = 60000;
    auto installer = make({QStringLiteral("plenwick"), QStringLiteral("--eject-after-launch"), disk});
    installer->ejectLaunchVolumeIfRequested();
    // ctest runs each test in a process of its own; after another test's eject there is none.
    if (!installer->ejectStarted())
        GTEST_SKIP() << "this process has ejected once already";
    QElapsedTimer timer;
    timer.start();
    installer->cancelEject();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(installer->ejectStarted());
    EXPECT_TRUE(ejector->ejected.isEmpty());
}

} // namespace
} // namespace plenwick
