#include "Desktop/FolderChooser.h"

#include "Support/HomePath.h"

#include <QFileDialog>
#include <QPointer>

namespace plenwick {

std::shared_ptr<FolderChooser> FolderChooser::standard()
{
    static const std::shared_ptr<FolderChooser> chooser = std::make_shared<DialogFolderChooser>();
    return chooser;
}

QFileDialog* DialogFolderChooser::makeDialog(QWidget* parent, const Request& request)
{
    auto* dialog = new QFileDialog(parent, request.title,
                                   request.startFolder.isEmpty() ? HomePath::processHome() : request.startFolder);
    dialog->setObjectName(QStringLiteral("folderChooser"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks | QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (!request.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    return dialog;
}

std::optional<QString> DialogFolderChooser::chooseFolder(QWidget* parent, const Request& request)
{
    QPointer<QFileDialog> dialog = makeDialog(parent, request);
    const int answer = dialog->exec();
    if (!dialog)
        return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    if (answer != QDialog::Accepted || chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace plenwick
