// The keyboard never lands out of sight: what takes it by Tab from outside its page or from the
// program is scrolled wholly into view with room for its ring, a tall one to its top, a painted
// list to its keyboard's row; a click, or the window coming back, scrolls nothing.
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/FocusReveal.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "Support/WidgetTestKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace plenwick {
namespace {

TEST(FocusRevealRule, TheLeastScrollThatShowsTheSpanWholeElseItsStart)
{
    struct Case {
        const char* name;
        int value, view, start, end, margin, to;
    };
    const Case cases[] = {
        {"shown already", 100, 300, 150, 200, 8, 100},
        {"shown to the margin's edge", 100, 300, 108, 392, 8, 100},
        {"above the view: its top with the margin at the view's top", 400, 300, 150, 200, 8, 142},
        {"below the view: its foot with the margin at the view's foot", 0, 300, 500, 540, 8, 248},
        {"cut at the foot", 0, 300, 280, 320, 8, 28},
        {"cut at the top", 300, 300, 290, 330, 8, 282},
        {"taller than the view, below: its top", 0, 300, 500, 1200, 8, 492},
        {"taller than the view, above: its top", 900, 300, 500, 1200, 8, 492},
        {"taller than the view, at its top already", 492, 300, 500, 1200, 8, 492},
        {"exactly the view with its margins", 0, 300, 508, 792, 8, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FocusReveal::scrolledTo(c.value, c.view, c.start, c.end, c.margin), c.to) << c.name;
}

class FocusReveals : public testkit::WidgetTest {
protected:
    // A field above a page 200 high holding a button far down and a tall block.
    void make()
    {
        auto* column = new QVBoxLayout(&window());
        field = new QLineEdit;
        column->addWidget(field);
        auto* content = new QWidget;
        inside = new QVBoxLayout(content);
        top = new AccentButton(QStringLiteral("Top"));
        inside->addWidget(top, 0, Qt::AlignLeft);
        inside->addSpacing(600);
        low = new AccentButton(QStringLiteral("Scan Xcode"));
        inside->addWidget(low, 0, Qt::AlignLeft);
        inside->addSpacing(300);
        tall = new QLineEdit;
        tall->setFixedHeight(500);
        inside->addWidget(tall);
        inside->addSpacing(100);
        page = new ScrollIfNeeded(content, 200);
        column->addWidget(page);
        showActive();
    }
    void showActive()
    {
        window().resize(320, 260);
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        field->setFocus();
        QCoreApplication::processEvents();
    }
    // Made once the application is.
    QWidget& window()
    {
        if (!m_window)
            m_window = std::make_unique<QWidget>();
        return *m_window;
    }
    QScrollBar* bar() const { return page->scrollArea()->verticalScrollBar(); }
    // Where `widget` stands in the page's view: its top and foot.
    std::pair<int, int> inView(const QWidget* widget) const
    {
        const int y = widget->mapTo(page->scrollArea()->viewport(), QPoint(0, 0)).y();
        return {y, y + widget->height()};
    }
    bool wholly(const QWidget* widget) const
    {
        const auto [y, foot] = inView(widget);
        return y - FocusRing::kReach >= 0 && foot + FocusRing::kReach <= page->scrollArea()->viewport()->height();
    }

    // A block of `height` put in the page above the control `below`, as a new row of a list
    // above it comes.
    void addAbove(QWidget* below, int height)
    {
        auto* block = new QWidget;
        block->setFixedHeight(height);
        inside->insertWidget(inside->indexOf(below), block);
    }

    std::unique_ptr<QWidget> m_window;
    QVBoxLayout* inside = nullptr;
    QLineEdit* field = nullptr;
    AccentButton* top = nullptr;
    AccentButton* low = nullptr;
    QLineEdit* tall = nullptr;
    ScrollIfNeeded* page = nullptr;
};

TEST_F(FocusReveals, TabFromOutsideThePageAndTheProgramBringTheControlWhollyIntoView)
{
    make();
    ASSERT_EQ(bar()->value(), 0);
    ASSERT_FALSE(wholly(low));
    // Tab from outside the page (Qt scrolls only between two children of one page).
    field->setFocus();
    low->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(wholly(low)) << "the keyboard landed out of sight, at " << inView(low).first;

    // Set by the program, after the page was scrolled away from it.
    bar()->setValue(0);
    field->setFocus();
    low->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(wholly(low));

    // A stop taller than the view shows its top.
    tall->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(inView(tall).first, FocusReveal::kMargin);
}

TEST_F(FocusReveals, AClickOrTheWindowComingBackScrollsNothing)
{
    make();
    bar()->setValue(40);
    low->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar()->value(), 40);
    low->clearFocus();
    low->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar()->value(), 40);
}

// Pages within pages: the inner one shows the control, the outer one shows the inner one's view.
TEST_F(FocusReveals, EveryPageAroundTheControlShowsIt)
{
    auto* column = new QVBoxLayout(&window());
    field = new QLineEdit;
    column->addWidget(field);
    auto* innerContent = new QWidget;
    auto* innerColumn = new QVBoxLayout(innerContent);
    innerColumn->addSpacing(400);
    low = new AccentButton(QStringLiteral("Show all"));
    innerColumn->addWidget(low, 0, Qt::AlignLeft);
    innerColumn->addSpacing(400);
    auto* inner = new ScrollIfNeeded(innerContent, 120);
    auto* outerContent = new QWidget;
    auto* outerColumn = new QVBoxLayout(outerContent);
    outerColumn->addSpacing(500);
    outerColumn->addWidget(inner);
    outerColumn->addSpacing(500);
    page = new ScrollIfNeeded(outerContent, 200);
    column->addWidget(page);
    showActive();

    low->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    QWidget* outerView = page->scrollArea()->viewport();
    const int y = low->mapTo(outerView, QPoint(0, 0)).y();
    EXPECT_GE(y, 0);
    EXPECT_LE(y + low->height(), outerView->height());
    const int innerY = low->mapTo(inner->scrollArea()->viewport(), QPoint(0, 0)).y();
    EXPECT_GE(innerY, 0);
    EXPECT_LE(innerY + low->height(), inner->scrollArea()->viewport()->height());
}

// What holds the keyboard stays wholly in view when the page's layout moves it (a row added above
// it), where it stood in view; one the user scrolled away from stays out of view.
TEST_F(FocusReveals, AControlThatALayoutMovesStaysInView)
{
    make();
    low->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(wholly(low));
    for (const int height : {60, 150}) {
        SCOPED_TRACE(height);
        addAbove(low, height);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wholly(low); }, 1000)) << "moved to " << inView(low).first;
    }

    bar()->setValue(0);
    QCoreApplication::processEvents();
    ASSERT_FALSE(wholly(low));
    addAbove(low, 40);
    QTest::qWait(20);
    EXPECT_EQ(bar()->value(), 0) << "the page went back to a control the user had scrolled away from";
}

// What holds the keyboard at the view's foot stays wholly in view as the view is made smaller
// over it (the window shrinking), though nothing in its page moved; one the user scrolled away
// from stays out of view.
TEST_F(FocusReveals, AControlStaysInViewAsItsViewIsMadeSmaller)
{
    make();
    low->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(wholly(low));
    ASSERT_GT(inView(low).first, 100) << "not at the view's foot";
    for (const int height : {180, 150}) {
        SCOPED_TRACE(height);
        page->setMaxHeight(height);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->scrollArea()->viewport()->height() < height + 1; }, 1000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return wholly(low); }, 1000)) << "at " << inView(low).first;
    }

    bar()->setValue(0);
    QCoreApplication::processEvents();
    ASSERT_FALSE(wholly(low));
    page->setMaxHeight(120);
    QTest::qWait(20);
    EXPECT_EQ(bar()->value(), 0) << "the page went back to a control the user had scrolled away from";
}

// A dialog of the program's, or another window, takes the keyboard and a row comes above the
// control meanwhile: as the window comes back, the control shows where it stands now. A window
// that comes back with nothing moved keeps its pages where they were.
TEST_F(FocusReveals, TheWindowComingBackShowsTheControlALayoutMovedMeanwhile)
{
    make();
    low->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(wholly(low));
    const auto away = [&] {
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
    };
    const auto back = [&] {
        QApplication::setActiveWindow(&window());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    away();
    addAbove(low, 150);
    QCoreApplication::processEvents();
    ASSERT_FALSE(wholly(low));
    back();
    ASSERT_TRUE(low->hasFocus());
    EXPECT_TRUE(wholly(low)) << "at " << inView(low).first;

    const int scrolled = bar()->value() + 30;
    bar()->setValue(scrolled);
    away();
    back();
    EXPECT_EQ(bar()->value(), scrolled);
}

// A control inside a unit that reads together (a check box beside the path it ticks) shows with
// the whole unit where the view is tall enough for it; in a unit taller than the view, the control
// shows as any other.
TEST_F(FocusReveals, AControlShowsWithTheWholeUnitItStandsIn)
{
    struct Case {
        const char* name;
        int unitHeight;
        bool whole;
    };
    for (const Case c : {Case{"a unit the view holds", 150, true}, Case{"a unit taller than the view", 400, false}}) {
        SCOPED_TRACE(c.name);
        m_window.reset();
        auto* column = new QVBoxLayout(&window());
        field = new QLineEdit;
        column->addWidget(field);
        auto* content = new QWidget;
        inside = new QVBoxLayout(content);
        inside->addSpacing(300);
        auto* unit = new QWidget;
        unit->setFixedHeight(c.unitHeight);
        FocusReveal::revealWhole(unit);
        low = new AccentButton(QStringLiteral("Keep this copy"), {}, unit);
        low->move(0, 10);
        inside->addWidget(unit);
        inside->addSpacing(300);
        page = new ScrollIfNeeded(content, 200);
        column->addWidget(page);
        showActive();
        // The button stands in view near the view's foot, the rest of its unit below it.
        bar()->setValue(unit->y() + 10 + low->height() + 12 - 200);
        QCoreApplication::processEvents();
        ASSERT_TRUE(wholly(low));
        low->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_TRUE(wholly(low));
        EXPECT_EQ(wholly(unit), c.whole) << "the unit stands at " << inView(unit).first << " to "
                                         << inView(unit).second;
    }
}

} // namespace
} // namespace plenwick
