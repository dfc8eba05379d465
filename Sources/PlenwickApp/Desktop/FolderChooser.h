#pragma once
// Asking the user for one folder. The program's chooser is a modal file dialog that shows and
// accepts folders only, starts where the caller says, carries the caller's title and accept
// label, and gives the path exactly as chosen (links are not resolved, so the screen shows what
// the user picked). Screens hold a FolderChooser and tests put one of their own in its place;
// GUI thread only.
//
//     const auto folder = chooser.chooseFolder(this, {InterfaceStrings::localized("Choose a folder"),
//                                                     InterfaceStrings::localized("Compare"), home});
//     if (folder) compare(*folder);

#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace plenwick {

class FolderChooser {
public:
    struct Request {
        QString title;       // the window's title, localised
        QString acceptLabel; // the accept button's text, localised; empty: the dialog's own
        QString startFolder; // where it opens; empty: the home folder
    };

    virtual ~FolderChooser() = default;
    // The chosen folder's absolute path, or none when the user cancelled. Blocks until the
    // dialog closes (the event loop runs meanwhile).
    virtual std::optional<QString> chooseFolder(QWidget* parent, const Request& request) = 0;

    // The program's own chooser.
    static std::shared_ptr<FolderChooser> standard();
};

// The modal file dialog (not the desktop's native one, which offscreen runs and tests cannot
// drive, and which would resolve links).
class DialogFolderChooser final : public FolderChooser {
public:
    std::optional<QString> chooseFolder(QWidget* parent, const Request& request) override;

    // The dialog as chooseFolder configures it (objectName "folderChooser"), not yet shown.
    static QFileDialog* makeDialog(QWidget* parent, const Request& request);
};

} // namespace plenwick
