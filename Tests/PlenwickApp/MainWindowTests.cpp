#include "MainWindow.h"

#include "Support/WidgetTestKit.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace plenwick {

// The test program shares one application object (WidgetTest): a second one made here would
// take the place of every other test's.
class MainWindowTest : public testkit::WidgetTest {};

TEST_F(MainWindowTest, OpensWithTheProgramsNameAndClosesCleanly)
{
    MainWindow window;
    window.show();
    auto* label = qobject_cast<QLabel*>(window.centralWidget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Plenwick"));
    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

} // namespace plenwick
