// The ring around a control that holds the keyboard: it stands beyond the control's box over what
// lies around it (a row as tight as the control does not cut it), follows the control as its page
// scrolls, goes while the control is scrolled away, is nothing a reader meets, and leaves nothing
// to see once the keyboard leaves, however the control moves afterwards. It shows once a key was
// used, not after a press of the pointer: a window never shows a ring but on what holds the
// keyboard, and then only where a key brought it or the keyboard is in use.
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace plenwick {
namespace {

class FocusRingView : public testkit::WidgetTest {
protected:
    // Shown and given the keyboard, as after a key: the rings show.
    void showActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        FocusRing::setKeyboardShown(true);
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

// Whether the keyboard's place shows after each cue, and what each event is for that rule.
TEST(FocusRingRule, AKeyShowsTheKeyboardsPlaceAndThePointerHidesIt)
{
    using FocusRing::Cue;
    struct Case {
        bool before;
        Cue cue;
        bool after;
    };
    const Case rules[] = {
        {false, Cue::key, true},      {true, Cue::key, true},           {true, Cue::pointer, false},
        {false, Cue::pointer, false}, {false, Cue::modifierKey, false}, {true, Cue::modifierKey, true},
        {false, Cue::other, false},   {true, Cue::other, true},
    };
    for (const Case& c : rules)
        EXPECT_EQ(FocusRing::shownAfter(c.before, c.cue), c.after) << int(c.cue) << " after " << c.before;

    struct Told {
        const char* what;
        std::function<std::unique_ptr<QEvent>()> event;
        Cue cue;
    };
    const auto key = [](int k, Qt::KeyboardModifiers m = {}) {
        return [k, m] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, k, m); };
    };
    const auto focus = [](Qt::FocusReason reason) {
        return [reason] { return std::make_unique<QFocusEvent>(QEvent::FocusIn, reason); };
    };
    const Told told[] = {
        {"Tab", key(Qt::Key_Tab), Cue::key},
        {"Shift+Tab", key(Qt::Key_Backtab, Qt::ShiftModifier), Cue::key},
        {"an arrow", key(Qt::Key_Down), Cue::key},
        {"a letter", key(Qt::Key_A), Cue::key},
        {"a shortcut", key(Qt::Key_K, Qt::ControlModifier), Cue::key},
        {"Shift alone", key(Qt::Key_Shift, Qt::ShiftModifier), Cue::modifierKey},
        {"Control alone", key(Qt::Key_Control, Qt::ControlModifier), Cue::modifierKey},
        {"Alt alone", key(Qt::Key_Alt, Qt::AltModifier), Cue::modifierKey},
        {"a shortcut looked for",
         [] { return std::make_unique<QKeyEvent>(QEvent::ShortcutOverride, Qt::Key_Comma, Qt::ControlModifier); },
         Cue::key},
        {"a press of the mouse",
         [] {
             return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         },
         Cue::pointer},
        {"the keyboard moved by a click", focus(Qt::MouseFocusReason), Cue::pointer},
        {"the keyboard moved by Tab", focus(Qt::TabFocusReason), Cue::other},
        {"the keyboard moved by the program", focus(Qt::OtherFocusReason), Cue::other},
        {"the window coming back", focus(Qt::ActiveWindowFocusReason), Cue::other},
        {"a release of the mouse",
         [] {
             return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1),
                                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
         },
         Cue::other},
    };
    for (const Told& t : told)
        EXPECT_EQ(FocusRing::cueOf(*t.event()), t.cue) << t.what;
}

// A control the pointer gave the keyboard to wears no ring, until a key is used; a key held with
// no effect of its own (Shift) changes nothing, and the next press of the pointer hides it again.
TEST_F(FocusRingView, TheRingShowsAfterAKeyAndNotAfterAClick)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    column->addWidget(field);
    auto* button = new AccentButton(QStringLiteral("Select safe only"));
    button->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(button);
    showActive(window);
    field->setFocus();

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_FALSE(FocusRing::keyboardShown());
    EXPECT_EQ(FocusRing::ringOf(button), nullptr) << "a click framed the button";
    QTest::keyClick(button, Qt::Key_Shift);
    EXPECT_EQ(FocusRing::ringOf(button), nullptr);
    QTest::keyClick(button, Qt::Key_A);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_NE(FocusRing::ringOf(button), nullptr) << "the keyboard in use shows where it is";

    // The program moving the keyboard keeps what was: shown after a key, not after a click.
    field->setFocus(Qt::OtherFocusReason);
    button->setFocus(Qt::OtherFocusReason);
    EXPECT_NE(FocusRing::ringOf(button), nullptr);
    QTest::mousePress(field, Qt::LeftButton);
    EXPECT_EQ(FocusRing::ringOf(button), nullptr);
    button->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(FocusRing::ringOf(button), nullptr);
    QTest::mouseRelease(field, Qt::LeftButton);
}

// Controls the keyboard has left wear nothing when they move or resize afterwards (a clean-up's
// end lays the screen out anew): at every moment one ring shows, on what holds the keyboard.
TEST_F(FocusRingView, OneRingShowsAndOnlyWhereTheKeyboardIsWhateverMovesAfterwards)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* spacer = new QWidget;
    spacer->setFixedHeight(10);
    column->addWidget(spacer);
    QList<AccentButton*> buttons;
    for (const char* name : {"Select safe only", "Deselect all", "Clean 0 B", "Rescan"}) {
        auto* button = new AccentButton(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button, 0, Qt::AlignLeft);
        buttons.append(button);
    }
    showActive(window);
    for (AccentButton* button : buttons)
        button->setFocus(Qt::TabFocusReason);
    const auto ringed = [&buttons] {
        QStringList out;
        for (AccentButton* button : buttons)
            if (FocusRing::ringOf(button))
                out.append(button->text());
        return out;
    };
    const auto shownRings = [&window] {
        int shown = 0;
        for (const QWidget* ring : window.findChildren<QWidget*>(QStringLiteral("focusRing")))
            shown += ring->isVisible() && !ring->geometry().isEmpty();
        return shown;
    };
    EXPECT_EQ(ringed(), QStringList{QStringLiteral("Rescan")});

    // Everything moves down and the buttons change width, as a new report lays them out.
    spacer->setFixedHeight(60);
    for (AccentButton* button : buttons)
        button->setText(button->text() + QStringLiteral(" again"));
    window.layout()->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(ringed(), QStringList{QStringLiteral("Rescan again")});
    EXPECT_EQ(shownRings(), 1);

    // Hidden and shown again, disabled and enabled: the same.
    buttons.first()->hide();
    buttons.first()->show();
    buttons.at(2)->setEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(ringed(), QStringList{QStringLiteral("Rescan again")});
    EXPECT_EQ(shownRings(), 1);

    // The window without the keyboard shows none.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    spacer->setFixedHeight(20);
    window.layout()->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownRings(), 0);
}

} // namespace
} // namespace plenwick
