#include "Desktop/Alert.h"

#include "Support/WidgetTestKit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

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

// A path in an alert wraps after a "/", never at a hyphen inside a name, in the message and the
// rest alike; a reader hears both as written.
TEST_F(AlertTest, APathInAnAlertBreaksOnlyAfterASlash)
{
    Alert alert;
    alert.message = QStringLiteral("Plenwick could not keep this change in ~/.config/Plenwick/changes-not-saved.json.");
    alert.informativeText =
        QStringLiteral("Make room on the volume of ~/.config/Plenwick/changes-not-saved.json: a well-known file.");
    alert.name = QStringLiteral("quitNotSaved");
    const std::unique_ptr<QMessageBox> box(messageBox(alert, nullptr));
    box->show();

    QStringList laidOut;
    QStringList heard;
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        auto* label = box->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        laidOut.append(label->text());
        heard.append(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name));
    }
    // Word joiners after the hyphens of the path, none after the one of "well-known".
    EXPECT_TRUE(laidOut.at(0).endsWith(QStringLiteral("/changes-\u2060not-\u2060saved.json.")));
    EXPECT_TRUE(laidOut.at(1).contains(QStringLiteral("/changes-\u2060not-\u2060saved.json: a well-known file.")));
    EXPECT_EQ(heard, (QStringList{alert.message, alert.informativeText}));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box.get());
    EXPECT_EQ(reader->text(QAccessible::Name), alert.message);
    EXPECT_EQ(reader->text(QAccessible::Description), alert.informativeText);
}

} // namespace
} // namespace plenwick
