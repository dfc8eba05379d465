// The ring around a control that holds the keyboard: it stands beyond the control's box over what
// lies around it (a row as tight as the control does not cut it), follows the control as its page
// scrolls, goes while the control is scrolled away, is nothing a reader meets, and leaves nothing
// to see once the keyboard leaves.
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace plenwick {
namespace {

class FocusRingView : public testkit::WidgetTest {
protected:
    void showActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

QRect placeIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

TEST_F(FocusRingView, TheRingStandsAroundTheControlOverWhatHoldsItTightly)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    column->addWidget(field);
    auto* row = new QWidget; // exactly as tall as the button
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* button = new AccentButton(QStringLiteral("Clear trend"));
    rowLayout->addWidget(button);
    column->addWidget(row);
    showActive(window);
    field->setFocus();
    EXPECT_EQ(FocusRing::ringOf(button), nullptr);

    button->setFocus(Qt::TabFocusReason);
    QWidget* ring = FocusRing::ringOf(button);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->parentWidget(), &window);
    const int reach = int(FocusRing::kReach);
    EXPECT_EQ(ring->geometry(), placeIn(button, &window).adjusted(-reach, -reach, reach, reach));
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(ring->focusPolicy(), Qt::NoFocus);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(ring);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->state().invisible) << "a reader meets the ring";

    field->setFocus();
    EXPECT_EQ(FocusRing::ringOf(button), nullptr);
    const QWidget* left = window.findChild<QWidget*>(QStringLiteral("focusRing"));
    EXPECT_TRUE(!left || left->geometry().isEmpty()) << "the ring stayed in sight";
}

TEST_F(FocusRingView, TheRingFollowsItsControlThroughThePageAndGoesWhileItIsScrolledAway)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    column->addWidget(field);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->addSpacing(100);
    auto* button = new AccentButton(QStringLiteral("Choose folder…"));
    contentLayout->addWidget(button, 0, Qt::AlignLeft);
    contentLayout->addSpacing(600);
    auto* page = new ScrollIfNeeded(content, 200);
    column->addWidget(page);
    window.resize(300, 260);
    showActive(window);

    button->setFocus(Qt::TabFocusReason);
    QWidget* ring = FocusRing::ringOf(button);
    ASSERT_NE(ring, nullptr);
    QWidget* viewport = page->scrollArea()->viewport();
    EXPECT_EQ(ring->parentWidget(), viewport) << "the page's view is what may cut the ring";
    const int reach = int(FocusRing::kReach);
    EXPECT_EQ(ring->geometry(), placeIn(button, viewport).adjusted(-reach, -reach, reach, reach));

    page->scrollArea()->verticalScrollBar()->setValue(40);
    ring = FocusRing::ringOf(button);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->geometry(), placeIn(button, viewport).adjusted(-reach, -reach, reach, reach));

    page->scrollArea()->verticalScrollBar()->setValue(400);
    EXPECT_EQ(FocusRing::ringOf(button), nullptr) << "a ring shows for a control out of view";
    page->scrollArea()->verticalScrollBar()->setValue(0);
    EXPECT_NE(FocusRing::ringOf(button), nullptr);
}

// The page itself, holding the keyboard to scroll, fills its place: its ring lies inside it.
TEST_F(FocusRingView, APageThatHoldsTheKeyboardWearsTheRingInside)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    column->addWidget(field);
    auto* content = new QWidget;
    content->setMinimumHeight(800);
    auto* page = new ScrollIfNeeded(content, 200);
    column->addWidget(page);
    showActive(window);

    page->scrollArea()->setFocus(Qt::TabFocusReason);
    QWidget* ring = FocusRing::ringOf(page->scrollArea());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->parentWidget(), page->scrollArea());
    EXPECT_EQ(ring->geometry(), page->scrollArea()->rect());
}

} // namespace
} // namespace plenwick
