#include "Desktop/LoginItem.h"

#include "ProgramFacts.h"
#include "Support/HomePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

namespace {

// The entry carries the program's desktop id, as its installed desktop entry does, so that the
// desktop's list of programs started at login shows it as that program.
QString fileName()
{
    return ProgramFacts::desktopId() + QStringLiteral(".desktop");
}

// The name earlier versions wrote: still read, and replaced or removed with the new one.
const QString kEarlierFileName = QStringLiteral("plenwick.desktop");

// Whether the entry at `path` starts the program: it exists and holds no "Hidden=true".
bool starts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An entry the user hid (as desktops do to switch an autostart entry off) does not start.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines)
        if (line.trimmed() == "Hidden=true")
            return false;
    return true;
}

// "<path>: <the system's description of errno>".
[[noreturn]] void fail(const QString& path, int error)
{
    throw LoginItemError(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
}

// Makes `path` and its missing parents as folders; a part that exists and is no folder fails.
void makeFolders(const QString& path)
{
    QString sofar;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        sofar += QLatin1Char('/') + part;
        const QByteArray encoded = QFile::encodeName(sofar);
        if (::mkdir(encoded.constData(), 0755) == 0)
            continue;
        const int error = errno;
        struct stat info {};
        if (error != EEXIST)
            fail(sofar, error);
        if (::stat(encoded.constData(), &info) != 0)
            fail(sofar, errno);
        if (!S_ISDIR(info.st_mode))
            fail(sofar, ENOTDIR);
    }
}

// Writes `contents` to a temporary file beside `path`, flushes it and renames it over `path`.
void writeReplacing(const QString& path, const QByteArray& contents)
{
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        fail(QFileInfo(path).path(), errno);
    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        fail(path, error);
    };
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno);
        }
        written += n;
    }
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0)
        abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(path, error);
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(path, error);
    }
}

// Removes the entry at `path`; one that is not there is no error.
void removeIfThere(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        fail(path, errno);
}

} // namespace

std::shared_ptr<LoginItem> LoginItem::standard()
{
    return std::make_shared<AutostartLoginItem>();
}

AutostartLoginItem::AutostartLoginItem(const QString& configHome, const QString& executable)
    : m_configHome(configHome), m_executable(executable)
{
}

QString AutostartLoginItem::standardConfigHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return HomePath::location(HomePath::processHome(), QStringLiteral(".config"));
}

QString AutostartLoginItem::execArgument(const QString& path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // The string escaping of the file format comes on top of the quoting of the Exec key.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray AutostartLoginItem::desktopEntry(const QString& executable)
{
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Plenwick\nIcon=")
        + ProgramFacts::desktopId() + QStringLiteral("\nExec=");
    // A line break in a path would end the key; the format writes it as an escape.
    entry += execArgument(executable).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    entry += QLatin1Char('\n');
    return entry.toUtf8();
}

QString AutostartLoginItem::folder() const
{
    const QString configHome = m_configHome.isEmpty() ? standardConfigHome() : m_configHome;
    return configHome + QStringLiteral("/autostart");
}

QString AutostartLoginItem::filePath() const
{
    return folder() + QLatin1Char('/') + fileName();
}

void AutostartLoginItem::registerItem()
{
    const QString path = filePath();
    makeFolders(QFileInfo(path).path());
    const QString executable =
        m_executable.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath() : m_executable;
    writeReplacing(path, desktopEntry(executable));
    // One entry only: an earlier version's would start the program a second time.
    removeIfThere(folder() + QLatin1Char('/') + kEarlierFileName);
}

void AutostartLoginItem::unregisterItem()
{
    removeIfThere(filePath());
    removeIfThere(folder() + QLatin1Char('/') + kEarlierFileName);
}

LoginItem::Status AutostartLoginItem::status() const
{
    return starts(filePath()) || starts(folder() + QLatin1Char('/') + kEarlierFileName) ? Status::enabled
                                                                                        : Status::notRegistered;
}

} // namespace plenwick
