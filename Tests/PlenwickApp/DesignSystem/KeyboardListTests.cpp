// The keyboard list: the keys' one rule over a table of rows and views, and a list of widgets in
// a scroll area between two buttons, walked by keyboard as a user and a reader walk it.
#include "DesignSystem/KeyboardList.h"

#include "DesignSystem/FocusRing.h"
#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QClipboard>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using Move = KeyboardList::Move;

TEST(KeyboardListKeys, StepPageAndReadThroughATallRow)
{
    // Rows of 50 from 0 to 200, then one of 300 (200 to 500), then two of 50 more.
    const QList<std::pair<int, int>> spans{{0, 50}, {50, 50}, {100, 50}, {150, 50}, {200, 300}, {500, 50}, {550, 50}};
    struct Case {
        const char* name;
        int key;
        int from;
        int viewTop;
        std::optional<Move> to;
    };
    const Case cases[] = {
        {"down", Qt::Key_Down, 1, 0, Move{2, -1}},
        {"down at the end stays", Qt::Key_Down, 6, 400, Move{6, -1}},
        {"up", Qt::Key_Up, 2, 0, Move{1, -1}},
        {"up at the start stays", Qt::Key_Up, 0, 0, Move{0, -1}},
        {"home", Qt::Key_Home, 5, 400, Move{0, -1}},
        {"end", Qt::Key_End, 1, 0, Move{6, -1}},
        // A view of 100: a page goes as far as the row a view's height below.
        {"page down", Qt::Key_PageDown, 0, 0, Move{2, -1}},
        {"page down at least a row", Qt::Key_PageDown, 3, 100, Move{4, -1}},
        {"page up", Qt::Key_PageUp, 3, 150, Move{1, -1}},
        {"page up at least a row", Qt::Key_PageUp, 1, 50, Move{0, -1}},
        // The tall row, its top in view: the arrows read on through it, a quarter view a step.
        {"down in a tall row scrolls", Qt::Key_Down, 4, 200, Move{4, 225}},
        {"down to its end", Qt::Key_Down, 4, 390, Move{4, 400}},
        {"down past its end leaves it", Qt::Key_Down, 4, 400, Move{5, -1}},
        {"page down in a tall row", Qt::Key_PageDown, 4, 200, Move{4, 275}},
        {"up in a tall row scrolls back", Qt::Key_Up, 4, 300, Move{4, 275}},
        {"up at its top leaves it", Qt::Key_Up, 4, 200, Move{3, -1}},
        {"page up in a tall row", Qt::Key_PageUp, 4, 260, Move{4, 200}},
        // Scrolled away with the wheel, the keys begin again at the row's top.
        {"a tall row out of view", Qt::Key_Down, 4, 0, Move{4, 200}},
        {"another key", Qt::Key_Space, 1, 0, std::nullopt},
        {"tab is Qt's", Qt::Key_Tab, 1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyboardList::move(c.key, c.from, spans, c.viewTop, 100), c.to);
    }
    EXPECT_EQ(KeyboardList::move(Qt::Key_Down, 0, {}, 0, 100), Move{});
    // Outside a scroll area the whole list is in view: no row is tall.
    EXPECT_EQ(KeyboardList::move(Qt::Key_Down, 4, spans, 0, 0), (Move{5, -1}));
}

// A window: a button, a list of `heights` in a scroll area 100 tall, another button.
class KeyboardLists : public testkit::WidgetTest {
protected:
    void make(const QList<int>& heights)
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        before = new QPushButton(QStringLiteral("Before"));
        layout->addWidget(before);
        list = new KeyboardList;
        list->setAccessibleName(QStringLiteral("What goes"));
        for (int i = 0; i < heights.size(); ++i) {
            auto* content = new QWidget;
            content->setFixedHeight(heights[i]);
            list->addRow(content, QStringLiteral("Row %1").arg(i), QStringLiteral("About row %1").arg(i),
                         QStringLiteral("/path/%1").arg(i));
        }
        area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFocusPolicy(Qt::NoFocus);
        area->setWidget(list);
        area->setFixedHeight(100 + 2 * area->frameWidth());
        layout->addWidget(area);
        after = new QPushButton(QStringLiteral("After"));
        layout->addWidget(after);
        window->resize(300, 260);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The same with `count` rows given by Rows, each `height` high once made, estimated at
    // `estimate` before.
    void makeLong(int count, int height, int estimate)
    {
        make({});
        KeyboardList::Rows rows;
        rows.count = count;
        rows.make = [height](int) {
            auto* content = new QWidget;
            content->setFixedHeight(height);
            return content;
        };
        rows.reading = [](int index) {
            return KeyboardList::Reading{QStringLiteral("Row %1").arg(index), QString(),
                                         QStringLiteral("/path/%1").arg(index)};
        };
        rows.estimate = [estimate](int, int) { return estimate; };
        list->setRows(std::move(rows));
        QTest::qWait(20);
    }
    // The part of row `index` the view shows, in the row's own coordinates.
    QRect shown(int index) const
    {
        QWidget* row = list->row(index);
        const QRect view(list->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
        return view.intersected(row->geometry()).translated(-row->pos());
    }
    static QWidget* focus() { return QApplication::focusWidget(); }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(focus(), Qt::Key(key), modifiers); }

    std::unique_ptr<QWidget> window;
    QPushButton* before = nullptr;
    KeyboardList* list = nullptr;
    QScrollArea* area = nullptr;
    QPushButton* after = nullptr;
};

TEST_F(KeyboardLists, IsOneStopWhoseRowsTheArrowsWalkEachInViewAndRinged)
{
    make({40, 40, 40, 40, 40, 40});
    before->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), list->row(0));
    EXPECT_NE(FocusRing::ringOf(list->row(0)), nullptr);
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), after) << "the other rows are no stops of their own";

    struct Step {
        int key;
        int row;
    };
    const Step steps[] = {{Qt::Key_Backtab, 0}, {Qt::Key_Down, 1},     {Qt::Key_Down, 2},
                          {Qt::Key_Down, 3},    {Qt::Key_End, 5},      {Qt::Key_Up, 4},
                          {Qt::Key_Home, 0},    {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 4}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        key(step.key);
        ASSERT_EQ(focus(), list->row(step.row));
        EXPECT_EQ(list->currentRow(), step.row);
        EXPECT_EQ(shown(step.row), list->row(step.row)->rect()) << "wholly in view";
        QWidget* ring = FocusRing::ringOf(list->row(step.row));
        EXPECT_NE(ring, nullptr);
        for (int other = 0; other < list->rowCount(); ++other)
            EXPECT_TRUE(other == step.row || !FocusRing::ringOf(list->row(other))) << other;
    }
    // Leaving and coming back lands on the row last walked to.
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), after);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focus(), list->row(4));
}

TEST_F(KeyboardLists, ATallRowIsReadThroughBeforeTheKeysLeaveIt)
{
    make({40, 260, 40});
    list->setCurrentRow(1, true);
    ASSERT_EQ(focus(), list->row(1));
    EXPECT_EQ(shown(1).top(), 0) << "its top shows first";
    int seenTo = shown(1).bottom();
    for (int press = 0; press < 20 && focus() == list->row(1); ++press) {
        key(Qt::Key_Down);
        if (focus() == list->row(1)) {
            EXPECT_GT(shown(1).bottom(), seenTo) << "each press shows more of it";
            seenTo = shown(1).bottom();
        }
    }
    EXPECT_EQ(seenTo, list->row(1)->height() - 1) << "its end was shown before the keyboard left";
    EXPECT_EQ(focus(), list->row(2));
}

TEST_F(KeyboardLists, AReaderMeetsANamedListAndHearsWhichRowHasTheKeyboard)
{
    make({40, 40, 40});
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::List);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("What goes"));
    list->setCurrentRow(1, true);
    for (int i = 0; i < list->rowCount(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list->row(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->parent()->object(), list);
        EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Row %1").arg(i));
        EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("About row %1").arg(i));
        EXPECT_TRUE(row->state().focusable);
        EXPECT_EQ(row->state().focused, i == 1);
    }
    list->describeRow(list->row(2), QStringLiteral("Renamed"), QString());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list->row(2))->text(QAccessible::Name), QStringLiteral("Renamed"));
}

TEST_F(KeyboardLists, CtrlCCopiesTheRowAndKeysItDoesNotUseGoOn)
{
    make({40, 40});
    list->setCurrentRow(1, true);
    QApplication::clipboard()->clear();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/path/1"));

    // Return and Escape are the window's: the list lets them go on.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(list->row(1), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(KeyboardLists, AClickOrAProgramPicksTheRowAndRowsComeAndGo)
{
    make({40, 40, 40, 40});
    QTest::mouseClick(list->row(2), Qt::LeftButton);
    EXPECT_EQ(focus(), list->row(2));
    EXPECT_EQ(list->currentRow(), 2);

    // A row added above the keyboard's keeps the keyboard's where it is.
    auto* added = new QWidget;
    added->setFixedHeight(40);
    list->insertRow(0, added, QStringLiteral("New"));
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(list->indexOf(added), 0);
    list->removeRow(added);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(list->rowCount(), 4);

    // Chosen while the keyboard is elsewhere: Tab comes to it, and it is in view already.
    after->setFocus(Qt::TabFocusReason);
    list->setCurrentRow(3);
    EXPECT_EQ(focus(), after);
    EXPECT_EQ(shown(3), list->row(3)->rect());
    key(Qt::Key_Backtab);
    EXPECT_EQ(focus(), list->row(3));
}

// A long list makes only the rows near its view, measures each as it comes and walks them all:
// the row reached is made, in view, ringed and told; rows far from the view go; the rows above,
// taller than estimated, move nothing the view shows as they are measured.
TEST_F(KeyboardLists, ALongListMakesOnlyTheRowsNearTheViewAndWalksThemAll)
{
    makeLong(2000, 40, 25);
    EXPECT_EQ(list->rowCount(), 2000);
    EXPECT_LT(list->madeRowCount(), 20);
    before->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), list->row(0));
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), after) << "the other rows are no stops of their own";
    key(Qt::Key_Backtab);
    ASSERT_EQ(focus(), list->row(0));

    struct Step {
        int key;
        int row;
    };
    const Step steps[] = {{Qt::Key_Down, 1}, {Qt::Key_End, 1999},   {Qt::Key_Up, 1998}, {Qt::Key_PageUp, 1995},
                          {Qt::Key_Home, 0}, {Qt::Key_PageDown, 2}, {Qt::Key_Down, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        key(step.key);
        ASSERT_EQ(focus(), list->row(step.row));
        EXPECT_EQ(list->currentRow(), step.row);
        EXPECT_EQ(list->row(step.row)->height(), 40) << "measured as it came";
        EXPECT_EQ(shown(step.row), list->row(step.row)->rect()) << "wholly in view";
        EXPECT_NE(FocusRing::ringOf(list->row(step.row)), nullptr);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(focus());
        EXPECT_EQ(reader->role(), QAccessible::ListItem);
        EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Row %1").arg(step.row));
        EXPECT_TRUE(reader->state().focused);
        EXPECT_LT(list->madeRowCount(), 24);
    }
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/path/3"));
    EXPECT_EQ(list->row(1500), nullptr) << "far from the view, unmade";

    // From the end, up a step at a time over rows never measured: what the view shows stays put.
    key(Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(1999), list->row(1999)->rect());
    QScrollBar* bar = area->verticalScrollBar();
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        QWidget* shownRow = list->row(1999 - step);
        ASSERT_NE(shownRow, nullptr);
        const int y = shownRow->mapTo(area->viewport(), QPoint(0, 0)).y();
        bar->setValue(bar->value() - 30);
        QCoreApplication::processEvents();
        EXPECT_EQ(shownRow->mapTo(area->viewport(), QPoint(0, 0)).y(), y + 30);
    }
}

} // namespace
} // namespace plenwick
