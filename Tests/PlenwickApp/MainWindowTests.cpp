#include "MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace plenwick {

TEST(MainWindow, OpensWithTheProgramsNameAndClosesCleanly)
{
    int argc = 1;
    char name[] = "plenwick-tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    auto* label = qobject_cast<QLabel*>(window.centralWidget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Plenwick"));
    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    QTimer::singleShot(0, &window, &QWidget::close);
    EXPECT_EQ(app.exec(), 0);
}

} // namespace plenwick
