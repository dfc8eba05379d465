#pragma once
// The desktop as the screens reach it, through the model: the file revealer, the folder chooser,
// the login item, the updater, the Full Disk Access probe, the desktop's handler of addresses,
// "Quit and Reopen" and alerts. Each is the one the start (or a test) put in place, else the
// program's own, made when first asked for, so a model that never shows them touches nothing
// outside itself.
//
// GUI thread only.

#include "Desktop/Alert.h"

#include <QUrl>
#include <functional>
#include <memory>

namespace plenwick {

class FileRevealer;
class FolderChooser;
class LoginItem;
class Updater;

class DesktopServices {
public:
    // What the start puts in place; the program's own where left out.
    struct Given {
        // Null: the file manager on the session bus.
        std::shared_ptr<FileRevealer> fileRevealer;
        // Null: the desktop portal's chooser, else the modal folder dialog.
        std::shared_ptr<FolderChooser> folderChooser;
        // Null: the autostart entry of the running program.
        std::shared_ptr<LoginItem> loginItem;
        // Null: the standard updater (Updater::shared()).
        Updater* updater = nullptr;
        // Whether the program may read every protected folder (blocking). Empty: FullDiskAccess's
        // platform probe.
        std::function<bool()> fullDiskAccess;
        // Empty: the desktop's handler of the address.
        std::function<void(const QUrl&)> openURL;
        // "Quit and Reopen": empty does nothing (the program sets its own).
        std::function<void()> relaunch;
        // Puts a question or a warning to the user. Empty: a message box with no window (the
        // program sets its own, over its window).
        ShowAlert showAlert;
    };

    // `standardUpdater` gives the program's updater when one is first asked for and none was
    // given (the updater stands above the desktop's layers).
    DesktopServices(Given given, std::function<Updater&()> standardUpdater);

    std::shared_ptr<FileRevealer> fileRevealer();
    std::shared_ptr<FolderChooser> folderChooser();
    std::shared_ptr<LoginItem> loginItem();
    Updater& updater();
    // Whether the program may read every protected folder, probed now.
    bool probeFullDiskAccess();
    // Hands `url` to the desktop's handler.
    void openURL(const QUrl& url);
    // "Quit and Reopen"; nothing without the program's relaunch.
    void relaunch();
    // Shows `alert` modally; the index of the chosen button (-1: none).
    int showAlert(const Alert& alert);

private:
    Given m_given;
    std::function<Updater&()> m_standardUpdater;
};

} // namespace plenwick
