#include "Desktop/Alert.h"

#include "Support/HomePath.h"

#include <QLabel>
#include <QPushButton>
#include <QList>
#include <QMessageBox>
#include <QVariant>
#include <memory>

namespace plenwick {

namespace {
// The property that holds a button's place in Alert::buttons.
constexpr const char* buttonIndex = "plenwickAlertButton";
} // namespace

QMessageBox* messageBox(const Alert& alert, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(alert.name);
    box->setIcon(alert.style == Alert::Style::warning ? QMessageBox::Warning : QMessageBox::Information);
    // A path in the texts wraps after a "/", never at a hyphen of a name ("changes-not-" /
    // "saved.json").
    box->setText(HomePath::withPathsWhole(alert.message));
    box->setInformativeText(HomePath::withPathsWhole(alert.informativeText));
    // A reader hears the message as the alert's name and the rest as what it asks, as written.
    box->setAccessibleName(alert.message);
    box->setAccessibleDescription(alert.informativeText);
    for (auto* label : box->findChildren<QLabel*>()) {
        if (label->objectName() == QLatin1String("qt_msgbox_label"))
            label->setAccessibleName(alert.message);
        else if (label->objectName() == QLatin1String("qt_msgbox_informativelabel"))
            label->setAccessibleName(alert.informativeText);
    }
    // Each button knows its place in the alert's list: the box lays them out in its own order.
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        box->addButton(alert.buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole)
            ->setProperty(buttonIndex, int(i));
    if (alert.buttons.isEmpty())
        box->setStandardButtons(QMessageBox::Ok);
    return box;
}

namespace {

int showMessageBox(const Alert& alert, QWidget* parent)
{
    const std::unique_ptr<QMessageBox> box(messageBox(alert, parent));
    box->exec();
    const QAbstractButton* chosen = box->clickedButton();
    const QVariant index = chosen ? chosen->property(buttonIndex) : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

} // namespace

ShowAlert messageBoxes(std::function<QWidget*()> parent)
{
    return
        [parent = std::move(parent)](const Alert& alert) { return showMessageBox(alert, parent ? parent() : nullptr); };
}

} // namespace plenwick
