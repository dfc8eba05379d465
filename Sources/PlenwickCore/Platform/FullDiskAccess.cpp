/*
 * Probes whether the program may read protected places. Each probe is a file to read one byte of
 * or a folder to list, and comes out absent, readable, or denied with its errno. isGranted answers
 * true as soon as one probe reads, and also when no probe exists at all. report prints each
 * outcome and then that verdict. The built-in probe list here is empty.
 */
#include "Platform/FullDiskAccess.h"

#include "Platform/RegularFile.h"
#include "Support/PathCodec.h"

#include <QFile>

#include "Support/CoreStrings.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

namespace {

struct Outcome {
    enum class State { absent, readable, denied };
    State state = State::absent;
    int error = 0; // errno of a denied read
};

bool existsFollowingLinks(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0;
}

// errno of listing `path` as a folder, 0 when it lists.
int listingError(const QByteArray& path)
{
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return errno ? errno : EIO;
    // readdir answers null both at the end of the folder and on an error, so errno is cleared
    // first to tell the two apart.
    errno = 0;
    int error = 0;
    // The whole folder is read, so an error late in the listing still counts as denied.
    while (::readdir(dir) != nullptr) {}
    if (errno != 0)
        error = errno;
    ::closedir(dir);
    return error;
}

// errno of reading at most one byte of `path`, 0 when it reads (an empty file reads too).
int readError(const QByteArray& path)
{
    // Only a plain file is opened: a FIFO would block the probe, and opening a device can have
    // effects of its own.
    const int fd = RegularFile::open(AT_FDCWD, path);
    if (fd < 0)
        return errno ? errno : EIO;
    char byte = 0;
    ssize_t n = 0;
    do {
        n = ::read(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    // An empty file reads zero bytes without an error and so counts as readable.
    const int error = n < 0 ? errno : 0;
    ::close(fd);
    return error;
}

Outcome read(const FullDiskAccess::Probe& probe)
{
    const QByteArray path = PathCodec::encode(probe.path);
    // An empty path, or one that is not there even through links, is absent rather than denied,
    // and so does not count against the grant.
    if (path.isEmpty() || !existsFollowingLinks(path))
        return {};
    const int error = probe.kind == FullDiskAccess::Probe::Kind::file ? readError(path) : listingError(path);
    if (error == 0)
        return {Outcome::State::readable, 0};
    return {Outcome::State::denied, error};
}

} // namespace

QList<FullDiskAccess::Probe> FullDiskAccess::platformProbes()
{
    return {};
}

FullDiskAccess::FullDiskAccess() : m_probes(&FullDiskAccess::platformProbes) {}

FullDiskAccess::FullDiskAccess(ProbeList probes) : m_probes(std::move(probes)) {}

bool FullDiskAccess::isGranted() const
{
    bool anyExisted = false;
    // m_probes is called anew on each check, so the list is built again every time.
    for (const Probe& probe : m_probes()) {
        const Outcome outcome = read(probe);
        if (outcome.state == Outcome::State::readable)
            return true;
        if (outcome.state == Outcome::State::denied)
            anyExisted = true;
    }
    // The answer is false only when at least one probe existed and none of them read. With no
    // probe present, as with the empty built-in list, the answer is true.
    return !anyExisted;
}

QStringList FullDiskAccess::blockedPaths(const QStringList& paths)
{
    QStringList blocked;
    for (const QString& path : paths) {
        const QByteArray encoded = PathCodec::encode(path);
        // Only a path that exists but fails to list is blocked; a missing path and one that lists
        // are both left out.
        if (!encoded.isEmpty() && existsFollowingLinks(encoded) && listingError(encoded) != 0)
            blocked.append(path);
    }
    return blocked;
}

QString FullDiskAccess::remedy()
{
    return CoreStrings::localized(QStringLiteral("Open System Settings → Privacy & Security → Full Disk Access, turn "
                                                 "on Plenwick, then quit and reopen Plenwick and scan again."));
}

QString FullDiskAccess::settingsURL()
{
    static const QString url =
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
    return url;
}

QString FullDiskAccess::report() const
{
    QStringList lines;
    for (const Probe& probe : m_probes()) {
        // The folder label is padded to the width of "file" so that the columns line up.
        const QString kind = probe.kind == Probe::Kind::file ? QStringLiteral("file") : QStringLiteral("dir ");
        const Outcome outcome = read(probe);
        switch (outcome.state) {
        case Outcome::State::readable:
            lines.append(QStringLiteral("READABLE  ") + kind + QStringLiteral("  ") + probe.path);
            break;
        case Outcome::State::absent:
            lines.append(QStringLiteral("absent    ") + kind + QStringLiteral("  ") + probe.path);
            break;
        case Outcome::State::denied:
            // The error as "<domain> <code>": on this platform the POSIX error number.
            lines.append(QStringLiteral("denied    ") + kind + QStringLiteral("  ") + probe.path
                         + QStringLiteral("   POSIX ") + QString::number(outcome.error));
            break;
        }
    }
    lines.append(QString());
    // isGranted reads every probe again, so if the file system changed meanwhile its verdict can
    // differ from the lines above.
    lines.append(QStringLiteral("isGranted() = ") + (isGranted() ? QStringLiteral("true") : QStringLiteral("false")));
    lines.append(QString());
    return lines.join(u'\n');
}

} // namespace plenwick
