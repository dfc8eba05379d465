/*
 * Decides where the running program file lies, offers to move or copy it into ~/Applications,
 * installs and relaunches it, and in the relaunched copy ejects the volume it came from.
 * Everything outside the process goes through Seams, so the pure rules (location, target, the
 * alert texts) work on their own. offerIfNeeded checks location and the remembered refusal, shows
 * the offer and calls install when the first button is chosen. install writes a temporary copy,
 * trashes an existing target, renames the copy into place, removes a moved original and
 * relaunches. ejectLaunchVolumeIfRequested starts one waiting thread, which cancelEject, called by
 * the destructor, wakes and joins.
 */
#include "FirstRunInstaller.h"

#include "Support/PathIdentity.h"
#include "InterfaceText.h"
#include "Platform/DefaultsStore.h"
#include "Platform/RemovalError.h"
#include "Platform/Trash.h"
#include "Desktop/VolumeEjector.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

namespace {

// One eject per process, whatever number of installers a start makes.
std::atomic<bool> g_ejectStarted = false;

// The errno value as readable text, for the failure alert.
QString systemError(int error)
{
    return qt_error_string(error);
}

// True only when both paths can be stat'ed and share device and inode; stat follows links, and a
// missing target gives false.
bool sameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// Copies `source` into the new file open on `fd`, flushed to disk; the error's description when
// it could not.
std::optional<QString> copyInto(const QString& source, int fd)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    // Reads in 1 MiB chunks; the buffer is not zeroed because only bytes that were read are
    // written.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return in.errorString();
        if (n == 0)
            break;
        qint64 written = 0;
        while (written < n) {
            // write may take fewer bytes than asked or be interrupted; the inner loop sends the
            // rest and retries on EINTR, so a short write cannot truncate the copy.
            const ssize_t w = ::write(fd, buffer.constData() + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return systemError(errno);
            }
            written += w;
        }
    }
    // Mode 0755 makes the copy executable, and fsync puts it on disk before install trashes an old
    // copy or removes the original.
    if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0)
        return systemError(errno);
    return std::nullopt;
}

} // namespace

FirstRunInstaller::FirstRunInstaller(LaunchOptions options, Seams seams)
    : m_options(std::move(options)), m_seams(std::move(seams))
{
}

FirstRunInstaller::~FirstRunInstaller()
{
    // Joins the eject thread, since destroying a joinable std::thread would terminate the program.
    cancelEject();
}

FirstRunInstaller::Seams FirstRunInstaller::standardSeams(
    const std::shared_ptr<DefaultsStore>& defaults, std::function<void(const QString&, const QStringList&)> relaunch,
    ShowAlert showAlert)
{
    Seams seams;
    seams.home = HomePath::processHome();
    // Without APPIMAGE, program stays empty and offerIfNeeded offers nothing; a relative value is
    // resolved against the current folder and cleaned.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty())
        seams.program = QDir::cleanPath(QDir::current().absoluteFilePath(appImage));
    seams.defaults = defaults;
    seams.trash = Trash::standard();
    seams.ejector = std::make_shared<UDisksVolumeEjector>();
    seams.showAlert = std::move(showAlert);
    seams.relaunch = std::move(relaunch);
    return seams;
}

bool FirstRunInstaller::isAutomated(const LaunchOptions& options)
{
    return options.isAutomated() || options.noInstallPrompt;
}

FirstRunInstaller::Location FirstRunInstaller::location(const QString& program, const QString& home,
                                                        const QList<MountEntry>& mounts)
{
    const QString applications = home + QStringLiteral("/Applications/");
    // The prefix test is textual; sameFile also catches a program that is the target reached by
    // another path.
    if (program.startsWith(applications) || sameFile(program, target(program, home)))
        return {Location::Kind::installed, {}};
    // canonicalFilePath resolves links so the mount lookup sees the real place; it is empty for a
    // missing file, and then the path as given is used.
    const QString canonical = QFileInfo(program).canonicalFilePath();
    const auto mount = MountTable::containing(mounts, QFile::encodeName(canonical.isEmpty() ? program : canonical));
    // A writable mount falls through to loose, whose install moves the file instead of copying it.
    if (mount && mount->isReadOnly())
        return {Location::Kind::diskImage, QFile::decodeName(mount->mountPoint)};
    return {Location::Kind::loose, {}};
}

QString FirstRunInstaller::target(const QString& program, const QString& home)
{
    return home + QStringLiteral("/Applications/") + QFileInfo(program).fileName();
}

QString FirstRunInstaller::informativeText(const Location& location, bool replacing, const QString& shownTarget)
{
    // Only what the install does: where the program goes, what becomes of a copy already there
    // and of the volume it came from. Nothing updates the program by itself.
    QStringList pieces;
    switch (location.kind) {
    case Location::Kind::diskImage:
        pieces.append(text("Plenwick is running from a read-only volume. A copy in ~/Applications keeps working once "
                           "the volume is gone."));
        break;
    case Location::Kind::loose:
        pieces.append(text("Plenwick is running from outside ~/Applications. Programs left in Downloads get cleaned up "
                           "by accident."));
        break;
    case Location::Kind::installed:
        // An installed program returns here, before the Trash sentence could be added.
        return QString();
    }
    if (replacing)
        pieces.append(text("The copy already in ~/Applications goes to the Trash."));
    pieces.append(location.kind == Location::Kind::diskImage
                      ? text("It is copied to %@, opens from there and then ejects the volume.", {shownTarget})
                      : text("It moves to %@ and reopens from there.", {shownTarget}));
    return pieces.join(QLatin1Char(' '));
}

FirstRunInstaller::Alert FirstRunInstaller::offerAlert(const Location& location, bool replacing,
                                                       const QString& shownTarget)
{
    const QString install =
        location.kind == Location::Kind::diskImage ? text("Copy to ~/Applications") : text("Move to ~/Applications");
    return {Alert::Style::informational,
            text("Move Plenwick to ~/Applications?"),
            informativeText(location, replacing, shownTarget),
            {replacing ? text("Replace and Open") : install, text("Not Now")},
            QStringLiteral("installOffer")};
}

FirstRunInstaller::Alert FirstRunInstaller::failureAlert(const QString& description)
{
    const QString format = text("%@\n\nMove it into ~/Applications yourself — nothing is wrong with the program, only "
                                "with writing to that folder from here.");
    return {Alert::Style::warning,
            text("Plenwick could not move itself."),
            CoreStrings::format(format, {description}),
            {},
            QStringLiteral("installFailure")};
}

QList<MountEntry> FirstRunInstaller::mounts() const
{
    // An unreadable mount table gives an empty list, so location finds no mount and reports loose.
    return MountTable::read(QFile::encodeName(m_seams.mountInfoPath).constData()).value_or(QList<MountEntry>());
}

QFuture<void> FirstRunInstaller::ejectLaunchVolumeIfRequested()
{
    // Every path here returns a finished future; the eject itself runs on its own thread.
    if (!m_options.ejectAfterLaunch || m_options.ejectAfterLaunch->isEmpty() || !m_seams.ejector)
        return QtFuture::makeReadyFuture();
    const QString volume = QDir::cleanPath(*m_options.ejectAfterLaunch);
    // Only the copy that now runs from the applications folder ejects what it came from.
    if (m_seams.program && location(*m_seams.program, m_seams.home, mounts()).kind != Location::Kind::installed)
        return QtFuture::makeReadyFuture();
    // Only a read-only mount point, never the folder a program merely lay in.
    const QList<MountEntry> table = mounts();
    // Searches from the end, so the latest entry for that folder decides whether it is read-only.
    const auto mount = std::find_if(table.rbegin(), table.rend(),
                                    [&](const MountEntry& e) { return e.mountPoint == QFile::encodeName(volume); });
    if (mount == table.rend() || !mount->isReadOnly())
        return QtFuture::makeReadyFuture();
    // exchange sets the flag and returns its old value, so only the first installer in the process
    // passes; joinable stops a second call on the same installer.
    if (g_ejectStarted.exchange(true) || m_ejectThread.joinable())
        return QtFuture::makeReadyFuture();
    std::shared_ptr<VolumeEjector> ejector = m_seams.ejector;
    const int delay = m_seams.ejectDelayMilliseconds;
    // The thread copies the ejector, volume and delay and shares EjectWait through a shared_ptr,
    // touching no member of the installer. wait_for with the predicate returns true once cancelled
    // is set, and then nothing is ejected; otherwise after delay (2000 ms by default) it ejects
    // and ignores the result.
    m_ejectThread = std::thread([ejector, volume, delay, wait = m_ejectWait] {
        {
            std::unique_lock<std::mutex> locker(wait->lock);
            if (wait->wake.wait_for(locker, std::chrono::milliseconds(delay), [&wait] { return wait->cancelled; }))
                return;
        }
        ejector->eject(volume);
    });
    return QtFuture::makeReadyFuture();
}

void FirstRunInstaller::waitForEject()
{
    if (m_ejectThread.joinable())
        m_ejectThread.join();
}

// cancelled is set under the lock so the thread cannot miss it between testing the predicate and
// sleeping; it stays set, so a thread started later returns at once.
void FirstRunInstaller::cancelEject()
{
    {
        std::lock_guard<std::mutex> locker(m_ejectWait->lock);
        m_ejectWait->cancelled = true;
    }
    m_ejectWait->wake.notify_all();
    waitForEject();
}

QFuture<void> FirstRunInstaller::offerIfNeeded()
{
    // Nothing is offered for scripted runs, a program that is not an AppImage, or when no alert
    // can be shown.
    if (isAutomated(m_options) || !m_seams.program || !m_seams.showAlert)
        return QtFuture::makeReadyFuture();
    const QString program = *m_seams.program;
    const Location where = location(program, m_seams.home, mounts());
    if (where.kind == Location::Kind::installed)
        return QtFuture::makeReadyFuture();
    // The refusal is keyed to this exact path; the same file at another path is asked about again,
    // and only the last refused path is kept.
    if (m_seams.defaults && m_seams.defaults->text(declinedPathKey) == program)
        return QtFuture::makeReadyFuture();
    const QString destination = target(program, m_seams.home);
    // Anything already at the target makes this a replacement, choosing "Replace and Open" and the
    // Trash sentence.
    const bool replacing = PathIdentity::read(destination).has_value();
    // Index 0 is the install button; "Not Now" and -1 both count as a refusal and store the path.
    if (m_seams.showAlert(offerAlert(where, replacing, HomePath::display(destination, m_seams.home))) == 0) {
        if (const auto failure = install(program, destination, where))
            m_seams.showAlert(failureAlert(*failure));
        return QtFuture::makeReadyFuture();
    }
    if (m_seams.defaults)
        m_seams.defaults->setText(declinedPathKey, program);
    return QtFuture::makeReadyFuture();
}

std::optional<QString> FirstRunInstaller::install(const QString& program, const QString& destination,
                                                  const Location& where)
{
    if (where.kind == Location::Kind::installed)
        return std::nullopt;
    const QString folder = QFileInfo(destination).path();
    if (!QDir().mkpath(folder))
        return systemError(errno ? errno : EACCES);

    // The new copy is made whole under a name of its own first: nothing is replaced or removed
    // until it is complete.
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(destination).fileName()
                                           + QStringLiteral(".partial-XXXXXX"));
    // mkstemp writes its unique suffix into pattern and creates the file exclusively, so discard
    // unlinks exactly that name; the leading dot hides it in the folder.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return systemError(errno);
    auto discard = [&pattern] { ::unlink(pattern.constData()); };
    if (const auto failure = copyInto(program, fd)) {
        ::close(fd);
        discard();
        return failure;
    }
    ::close(fd);

    // An existing target goes to the Trash rather than being overwritten; without a Trash the
    // install stops with EPERM after removing the partial copy.
    if (const auto existing = PathIdentity::read(destination)) {
        if (!m_seams.trash) {
            discard();
            return systemError(EPERM);
        }
        try {
            m_seams.trash->moveToTrash(m_seams.home, destination, *existing);
        } catch (const RemovalError& error) {
            discard();
            return error.description(m_seams.home);
        }
    }
    // The temporary file is in the target's folder, so rename stays on one file system; errno is
    // saved before unlink can change it.
    if (::rename(pattern.constData(), QFile::encodeName(destination).constData()) != 0) {
        const int error = errno;
        discard();
        return systemError(error);
    }
    // A move leaves its old place only now that the new copy stands where it belongs.
    if (where.kind == Location::Kind::loose)
        ::unlink(QFile::encodeName(program).constData());

    QStringList arguments;
    // Only a copy from a read-only volume passes the switch and its mount point, which the
    // relaunched copy's ejectLaunchVolumeIfRequested reads.
    if (where.kind == Location::Kind::diskImage)
        arguments << LaunchOptions::ejectAfterLaunchSwitch << where.volume;
    // Without relaunch the install still reports success and no new copy is started.
    if (m_seams.relaunch)
        m_seams.relaunch(destination, arguments);
    return std::nullopt;
}

} // namespace plenwick
