#pragma once
// Answers whether an application with a given identifier is installed on this machine, for the
// application-leftovers module: folders named after an application that is gone are offered for
// removal, so a wrong "not installed" costs the user an application's data. Linux has no lookup
// of applications by bundle identifier; the XDG locator answers from what the desktop knows:
// a desktop entry "<id>.desktop" in the "applications" folder of an XDG data directory, or an
// installed Flatpak application "app/<id>". Tests use the fixed locator, which answers from a
// set they choose, so no test reads the machine's own folders.
// Locators are immutable after construction and may be asked from any thread at once.

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace plenwick {

class ApplicationLocator {
public:
    virtual ~ApplicationLocator() = default;
    // True when an application with `identifier` (as "org.example.Editor") is installed.
    virtual bool isInstalled(const QString& identifier) const = 0;

    // The locator of the running system, built once from the environment.
    static std::shared_ptr<const ApplicationLocator> system();
};

// The desktop's own view of installed applications: desktop entries and Flatpak installations.
class XdgApplicationLocator : public ApplicationLocator {
public:
    // `applicationFolders`: folders holding desktop entries ("<data dir>/applications").
    // `flatpakInstallations`: Flatpak installation folders (holding "app/<id>").
    XdgApplicationLocator(QStringList applicationFolders, QStringList flatpakInstallations);

    // The folders the freedesktop.org conventions name for this environment: the "applications"
    // folder of $XDG_DATA_HOME (default "<home>/.local/share") and of every entry of
    // $XDG_DATA_DIRS (default "/usr/local/share:/usr/share"), and the Flatpak installations
    // "<home>/.local/share/flatpak" (and "$XDG_DATA_HOME/flatpak" when that differs) and
    // "/var/lib/flatpak", then every installation configured in `installationsFolder`. Relative
    // entries are ignored, as the conventions require.
    static XdgApplicationLocator fromEnvironment(const QString& home, const QByteArray& dataHome,
                                                 const QByteArray& dataDirs,
                                                 const QString& installationsFolder = systemInstallationsFolder());

    // Where the system lists its extra Flatpak installations.
    static QString systemInstallationsFolder() { return QStringLiteral("/etc/flatpak/installations.d"); }
    // The absolute "Path=" values of the "*.conf" files in the absolute `folder` (none for an
    // empty or relative one), files in name order; an
    // application installed there is installed as much as one in the default places.
    static QStringList configuredInstallations(const QString& folder);

    bool isInstalled(const QString& identifier) const override;

    const QStringList& applicationFolders() const { return m_applicationFolders; }
    const QStringList& flatpakInstallations() const { return m_flatpakInstallations; }

private:
    QStringList m_applicationFolders;
    QStringList m_flatpakInstallations;
};

// A locator that knows exactly the identifiers it was given; for tests and demonstrations.
class FixedApplicationLocator : public ApplicationLocator {
public:
    explicit FixedApplicationLocator(QSet<QString> installed = {}) : m_installed(std::move(installed)) {}
    bool isInstalled(const QString& identifier) const override { return m_installed.contains(identifier); }

private:
    QSet<QString> m_installed;
};

} // namespace plenwick
