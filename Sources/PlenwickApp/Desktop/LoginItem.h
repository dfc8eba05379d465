#pragma once
// Whether the program opens when the user logs in. The settings screen registers, unregisters
// and asks the status of the running program's login item; errors come back as the system's
// own words. `AutostartLoginItem` is the desktop's form: a desktop entry named after the
// program's desktop id ("com.plenwick.Plenwick.desktop", as the installed entry is named) in
// "$XDG_CONFIG_HOME/autostart" ("~/.config/autostart" when the variable is unset, empty or not
// absolute), starting the running program by its absolute path, written to a temporary file and
// renamed, so a half-written entry never starts anything. An entry under the earlier name
// "plenwick.desktop" counts as on, and goes when the item is turned off or written anew.
// GUI thread (the screen's), though nothing here touches a widget.
//
//     try { item.registerItem(); } catch (const LoginItemError& error) { note(error.what()); }

#include <QString>
#include <memory>
#include <stdexcept>

namespace plenwick {

// A registration or unregistration that failed; what() is the system's description.
class LoginItemError : public std::runtime_error {
public:
    explicit LoginItemError(const QString& description) : std::runtime_error(description.toStdString()) {}
    QString description() const { return QString::fromStdString(what()); }
};

class LoginItem {
public:
    enum class Status { enabled, notRegistered };

    virtual ~LoginItem() = default;
    // Makes the program open at login; throws LoginItemError.
    virtual void registerItem() = 0;
    // Stops it; an item that is not there is no error. Throws LoginItemError.
    virtual void unregisterItem() = 0;
    virtual Status status() const = 0;

    // The running program's item in the user's autostart folder.
    static std::shared_ptr<LoginItem> standard();
};

class AutostartLoginItem final : public LoginItem {
public:
    // `configHome` empty: the XDG configuration folder as described above; `executable` empty:
    // the running program's absolute path.
    explicit AutostartLoginItem(const QString& configHome = {}, const QString& executable = {});

    // "$XDG_CONFIG_HOME", or "<home>/.config".
    static QString standardConfigHome();
    // The entry written for `executable`.
    static QByteArray desktopEntry(const QString& executable);
    // `path` as one argument of an Exec line: in double quotes with a backslash before '"', '`',
    // '$' and '\\', '%' doubled, then a string value's own escaping (each backslash doubled).
    static QString execArgument(const QString& path);

    // The entry's path.
    QString filePath() const;

    void registerItem() override;
    void unregisterItem() override;
    // Enabled when the entry, or one under the earlier name, exists and holds no "Hidden=true".
    Status status() const override;

private:
    QString folder() const;

    QString m_configHome;
    QString m_executable;
};

} // namespace plenwick
