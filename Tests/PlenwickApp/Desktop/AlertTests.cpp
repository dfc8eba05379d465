#include "Desktop/Alert.h"

#include "Support/WidgetTestKit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

class AlertTest : public testkit::WidgetTest {};

// A message box reads as an alert named by its message, announcing the rest as its question;
// the chosen button's place is the answer.
TEST_F(AlertTest, AMessageBoxIsNamedByItsMessageAndAnswersWithTheChosenButton)
{
    Alert alert;
    alert.message = QStringLiteral("Move to Applications?");
    alert.informativeText = QStringLiteral("Plenwick can move itself to your Applications folder.");
    alert.buttons = {QStringLiteral("Move to Applications"), QStringLiteral("Not Now")};
    alert.name = QStringLiteral("installOffer");

    QString name;
    QString description;
    QAccessible::Role role = QAccessible::NoRole;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != alert.name || !box->isVisible())
            return;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
        role = reader->role();
        name = reader->text(QAccessible::Name);
        description = reader->text(QAccessible::Description);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Not Now"))
                button->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();

    EXPECT_EQ(messageBoxes()(alert), 1);
    EXPECT_EQ(role, QAccessible::AlertMessage);
    EXPECT_EQ(name, alert.message);
    EXPECT_EQ(description, alert.informativeText);
}

} // namespace
} // namespace plenwick
