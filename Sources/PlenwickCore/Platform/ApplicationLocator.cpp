/*
 * Builds the XDG locator's folder lists from environment values and answers whether an application
 * is installed by looking for a file with stat. fromEnvironment decodes XDG_DATA_HOME and
 * XDG_DATA_DIRS, falls back to the defaults where they do not apply, keeps only absolute folders
 * without duplicates, and adds Flatpak installations read from ".conf" files. isInstalled rejects
 * identifiers that could name another place, then probes each application folder and each Flatpak
 * installation in list order, stopping at the first hit. system() builds one shared locator on its
 * first call.
 */
#include "Platform/ApplicationLocator.h"

#include "Support/PathCodec.h"

#include "Support/HomePath.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace plenwick {

namespace {

// stat follows links, so an entry that is a link counts only when its target exists; a path whose
// encoding is empty counts as absent.
bool existsAt(const QString& path)
{
    const QByteArray encoded = PathCodec::encode(path);
    struct stat info {};
    return !encoded.isEmpty() && ::stat(encoded.constData(), &info) == 0;
}

// An identifier becomes a file name below a folder: anything that could name another place
// ("a/b", "..") or is empty cannot be an application's identifier.
bool isUsableIdentifier(const QString& identifier)
{
    return !identifier.isEmpty() && !identifier.contains(u'/') && !identifier.contains(QChar(0))
        && identifier != QLatin1String(".") && identifier != QLatin1String("..");
}

void appendOnce(QStringList& list, const QString& entry)
{
    if (!list.contains(entry))
        list.append(entry);
}

} // namespace

XdgApplicationLocator::XdgApplicationLocator(QStringList applicationFolders, QStringList flatpakInstallations)
    : m_applicationFolders(std::move(applicationFolders)), m_flatpakInstallations(std::move(flatpakInstallations))
{
}

XdgApplicationLocator XdgApplicationLocator::fromEnvironment(const QString& home, const QByteArray& dataHome,
                                                             const QByteArray& dataDirs,
                                                             const QString& installationsFolder)
{
    const QString defaultDataHome = HomePath::location(home, QStringLiteral(".local/share"));
    QString userData = PathCodec::decode(dataHome);
    // Any value not starting with '/' falls back to the default, so a relative XDG_DATA_HOME such
    // as "data" becomes "<home>/.local/share".
    if (!userData.startsWith(u'/'))
        userData = defaultDataHome;

    QStringList dataFolders{userData};
    // Only an empty XDG_DATA_DIRS gets the default. A set value is taken as given:
    // "share:/opt/share::" keeps just "/opt/share", since empty parts are skipped and relative
    // ones dropped.
    const QString systemDirs =
        dataDirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : PathCodec::decode(dataDirs);
    for (const QString& dir : systemDirs.split(u':', Qt::SkipEmptyParts)) {
        if (dir.startsWith(u'/'))
            appendOnce(dataFolders, dir);
    }

    QStringList applications;
    for (const QString& folder : dataFolders)
        appendOnce(applications, HomePath::location(folder, QStringLiteral("applications")));

    QStringList flatpak;
    // The default user installation is listed even when XDG_DATA_HOME points elsewhere; when both
    // name the same folder, appendOnce keeps one.
    appendOnce(flatpak, HomePath::location(defaultDataHome, QStringLiteral("flatpak")));
    appendOnce(flatpak, HomePath::location(userData, QStringLiteral("flatpak")));
    appendOnce(flatpak, QStringLiteral("/var/lib/flatpak"));
    for (const QString& installation : configuredInstallations(installationsFolder))
        appendOnce(flatpak, installation);
    return XdgApplicationLocator(applications, flatpak);
}

QStringList XdgApplicationLocator::configuredInstallations(const QString& folder)
{
    QStringList installations;
    if (!folder.startsWith(u'/'))
        return installations;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.conf")}, QDir::Files | QDir::Readable, QDir::Name)) {
        QFile file(dir.filePath(name));
        // A configuration file is small; anything far larger is not one and is not read whole.
        if (file.size() > (1 << 20) || !file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            // Every "Path=" line counts, whatever section of the file it sits in.
            if (!line.startsWith("Path="))
                continue;
            QString path = PathCodec::decode(line.mid(5).trimmed());
            // Trailing slashes are stripped so "/mnt/fp/" and "/mnt/fp" dedupe as one; the size
            // check keeps "/" itself.
            while (path.size() > 1 && path.endsWith(u'/'))
                path.chop(1);
            if (path.startsWith(u'/'))
                appendOnce(installations, path);
        }
    }
    return installations;
}

bool XdgApplicationLocator::isInstalled(const QString& identifier) const
{
    if (!isUsableIdentifier(identifier))
        return false;
    const QString entryName = identifier + QStringLiteral(".desktop");
    for (const QString& folder : m_applicationFolders) {
        if (existsAt(HomePath::location(folder, entryName)))
            return true;
    }
    const QString appFolder = QStringLiteral("app/") + identifier;
    for (const QString& installation : m_flatpakInstallations) {
        if (existsAt(HomePath::location(installation, appFolder)))
            return true;
    }
    return false;
}

std::shared_ptr<const ApplicationLocator> ApplicationLocator::system()
{
    // A function-local static is initialised once even under concurrent first calls, so
    // environment changes after that call are not seen.
    static const std::shared_ptr<const ApplicationLocator> locator = std::make_shared<XdgApplicationLocator>(
        XdgApplicationLocator::fromEnvironment(HomePath::processHome(), qgetenv("XDG_DATA_HOME"),
                                               qgetenv("XDG_DATA_DIRS")));
    return locator;
}

} // namespace plenwick
