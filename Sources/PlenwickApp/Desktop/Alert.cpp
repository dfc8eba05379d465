#include "Desktop/Alert.h"

#include <QPushButton>
#include <QList>
#include <QMessageBox>

namespace plenwick {

namespace {

int showMessageBox(const Alert& alert, QWidget* parent)
{
    QMessageBox box(parent);
    box.setObjectName(alert.name);
    box.setIcon(alert.style == Alert::Style::warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    // A reader hears the message as the alert's name (Qt's own reading) and the rest as what it
    // asks.
    box.setAccessibleDescription(alert.informativeText);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        buttons.append(box.addButton(alert.buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (buttons.isEmpty())
        box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

} // namespace

ShowAlert messageBoxes(std::function<QWidget*()> parent)
{
    return
        [parent = std::move(parent)](const Alert& alert) { return showMessageBox(alert, parent ? parent() : nullptr); };
}

} // namespace plenwick
