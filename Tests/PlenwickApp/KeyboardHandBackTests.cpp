// Handing the keyboard back: the reason follows the input that came last, a hand-back to an active
// window happens once the event loop is back (seeing what the closing changed), and one to an
// inactive window waits for its activation and keeps its own reason.
#include "KeyboardHandBack.h"

#include "Support/WidgetTestKit.h"

#include <QFocusEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Keeps the reason of each keyboard arrival at the widgets it watches.
class Arrivals : public QObject {
public:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    QList<std::pair<QObject*, Qt::FocusReason>> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            seen.append({watched, static_cast<QFocusEvent*>(event)->reason()});
        return false;
    }
};

// A window of two buttons, "first" and "second", shown and active.
struct Window {
    Window(const QString& name)
    {
        widget.setObjectName(name);
        auto* layout = new QVBoxLayout(&widget);
        first = new QPushButton(QStringLiteral("First"));
        second = new QPushButton(QStringLiteral("Second"));
        layout->addWidget(first);
        layout->addWidget(second);
        widget.resize(200, 100);
        widget.show();
        widget.activateWindow();
    }
    QWidget widget;
    QPushButton* first;
    QPushButton* second;
};

class KeyboardHandBackTest : public testkit::WidgetTest {};

TEST_F(KeyboardHandBackTest, TheReasonFollowsTheInputThatCameLast)
{
    KeyboardHandBack::follow();
    Window window(QStringLiteral("main"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
    struct Step {
        const char* input;
        std::function<void()> give;
        Qt::FocusReason reason;
    };
    const Step steps[] = {
        {"a click", [&] { QTest::mouseClick(window.first, Qt::LeftButton); }, Qt::MouseFocusReason},
        {"a key", [&] { QTest::keyClick(window.first, Qt::Key_Space); }, Qt::OtherFocusReason},
        {"a press held", [&] { QTest::mousePress(window.second, Qt::LeftButton); }, Qt::MouseFocusReason},
        {"a key press", [&] { QTest::keyPress(window.second, Qt::Key_Escape); }, Qt::OtherFocusReason},
        {"a window manager's close button", [] { KeyboardHandBack::pointerInput(); }, Qt::MouseFocusReason},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.input);
        step.give();
        EXPECT_EQ(KeyboardHandBack::reason(), step.reason);
    }
    QTest::mouseRelease(window.second, Qt::LeftButton);
    QTest::keyRelease(window.second, Qt::Key_Escape);
}

TEST_F(KeyboardHandBackTest, AnActiveWindowTakesItOnceTheEventLoopIsBackWithTheReasonGiven)
{
    Window window(QStringLiteral("main"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
    Arrivals arrivals;
    arrivals.watch(window.first);
    arrivals.watch(window.second);
    window.second->setEnabled(false);
    QPointer<QWidget> second(window.second);
    KeyboardHandBack::handBack(
        &window.widget, [second] { return second.data(); }, Qt::OtherFocusReason);
    // What closed the sheet enables the button after the hand-back was asked for: it counts.
    window.second->setEnabled(true);
    EXPECT_TRUE(arrivals.seen.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == window.second; }, 2000));
    ASSERT_EQ(arrivals.seen.size(), 1);
    EXPECT_EQ(arrivals.seen.first().second, Qt::OtherFocusReason);

    // give() to an active window is at once; a target that cannot take it changes nothing.
    KeyboardHandBack::give(window.first, Qt::MouseFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), window.first);
    EXPECT_EQ(arrivals.seen.last(), (std::pair<QObject*, Qt::FocusReason>{window.first, Qt::MouseFocusReason}));
    window.second->hide();
    KeyboardHandBack::give(window.second, Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), window.first);
}

TEST_F(KeyboardHandBackTest, AnInactiveWindowTakesItWithTheReasonGivenAsItBecomesActive)
{
    Window main(QStringLiteral("main"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.widget));
    main.first->setFocus(Qt::OtherFocusReason);
    Window sheet(QStringLiteral("sheet"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet.widget));
    Arrivals arrivals;
    arrivals.watch(main.second);

    QPointer<QWidget> second(main.second);
    KeyboardHandBack::handBack(
        &main.widget, [second] { return second.data(); }, Qt::OtherFocusReason);
    QTest::qWait(20);
    EXPECT_TRUE(arrivals.seen.isEmpty()) << "nothing moves while the window is not active";
    sheet.widget.hide();
    main.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.widget));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == main.second; }, 2000));
    ASSERT_FALSE(arrivals.seen.isEmpty());
    // Not the activation's reason: the hand-back's.
    EXPECT_EQ(arrivals.seen.first().second, Qt::OtherFocusReason);

    // A later hand-back in the window takes the place of one still waiting.
    sheet.widget.show();
    sheet.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet.widget));
    QPointer<QWidget> first(main.first);
    KeyboardHandBack::handBack(
        &main.widget, [second] { return second.data(); }, Qt::OtherFocusReason);
    KeyboardHandBack::handBack(
        &main.widget, [first] { return first.data(); }, Qt::MouseFocusReason);
    sheet.widget.hide();
    main.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.widget));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == main.first; }, 2000));
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), main.first);
}

} // namespace
} // namespace plenwick
