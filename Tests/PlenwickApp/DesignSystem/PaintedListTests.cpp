// The painted list on a small row delegate of its own, over tables of cases: which row and part
// a point hits, which rows a paint draws, where the keyboard goes under each way of taking it,
// what a click, a key and an assistive technology activate, what the rows read as, scrolling a
// row into view, and a list whose rows carry live controls.
#include "DesignSystem/PaintedList.h"

#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Rows of the given heights, 200 wide, named "row N"; rows listed as headings take no keyboard.
// A box at x 4 to 18 of every row is part 0. Return activates the keyboard's row.
class TestRows : public PaintedList {
public:
    explicit TestRows(QList<int> heights, QSet<int> headings = {}, QAccessible::Role role = QAccessible::List)
        : PaintedList(nullptr, role), heights(std::move(heights)), headings(std::move(headings))
    {
        setAccessibleName(QStringLiteral("Rows"));
        int total = 0;
        for (int height : this->heights) {
            tops.append(total);
            total += height;
        }
        setFixedSize(200, total);
    }
    Behaviour& behaviour() { return m_behaviour; }
    using PaintedList::rowFrom;

    int rowCount() const override { return int(heights.size()); }
    QRectF rowFrame(int row) const override { return QRectF(0, tops.at(row), width(), heights.at(row)); }
    void paintRow(QPainter& painter, int row, const QRectF& frame, Appearance) override
    {
        painted.append(row);
        painter.fillRect(frame, row % 2 ? Qt::gray : Qt::white);
    }
    int partAt(int, const QPointF& point) const override { return point.x() >= 4 && point.x() < 18 ? 0 : -1; }
    AccessibleElement describeRow(int row) const override
    {
        return selectableRow(QStringLiteral("row %1").arg(row), row == selected);
    }
    QString accessibleRowKey(int row) const override { return QString::number(row); }
    void activateRow(int row, int part, Activation how) override { activations.append({row, part, how}); }
    int focusRow() const override { return selected; }
    bool rowTakesFocus(int row) const override { return !headings.contains(row); }
    void moveToRow(int row) override { selected = row; }
    bool rowKeyPressed(QKeyEvent* event, int row) override
    {
        if (event->key() != Qt::Key_Return || row < 0)
            return false;
        activateRow(row, -1, Activation::keyboard);
        return true;
    }
    void viewChanged() override { ++viewChanges; }

    struct Activated {
        int row;
        int part;
        Activation how;
        bool operator==(const Activated&) const = default;
    };
    QList<int> heights;
    QList<int> tops;
    QSet<int> headings;
    int selected = -1;
    QList<int> painted;
    QList<Activated> activations;
    int viewChanges = 0;
};

using Activation = PaintedList::Activation;

class PaintedLists : public testkit::WidgetTest {};

TEST_F(PaintedLists, APointHitsTheRowAndPartItStandsOn)
{
    TestRows rows({20, 30, 10});
    rows.show();
    struct Case {
        QPointF point;
        int row;
        int part;
    };
    const Case cases[] = {
        {{50, 0}, 0, -1},     {{50, 19}, 0, -1}  , {{50, 20}, 1, -1},  {{10, 25}, 1, 0},
        {{199, 49}, 1, -1},   {{4, 55}, 2, 0},     {{18, 55}, 2, -1},  {{50, 60}, -1, -1}, // below the last
        {{200, 10}, -1, -1},  {{-1, 10}, -1, -1},  {{50, -1}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(rows.rowAt(c.point), c.row);
        rows.activations.clear();
        QTest::mousePress(&rows, Qt::LeftButton, {}, c.point.toPoint());
        QTest::mouseRelease(&rows, Qt::LeftButton, {}, c.point.toPoint());
        const QList<TestRows::Activated> expected =
            c.row >= 0 ? QList<TestRows::Activated>{{c.row, c.part, Activation::mouse}} : QList<TestRows::Activated>{};
        EXPECT_EQ(rows.activations, expected);
    }
    EXPECT_EQ(rows.rowRect(1), QRect(0, 20, 200, 30));
    EXPECT_TRUE(rows.rowRect(-1).isEmpty());
    EXPECT_TRUE(rows.rowRect(3).isEmpty());
    EXPECT_EQ(rows.rowFrom(-5), 0);
    EXPECT_EQ(rows.rowFrom(500), 2);
    EXPECT_EQ(TestRows({}).rowFrom(0), -1);
}

TEST_F(PaintedLists, APaintDrawsOnlyTheRowsItIsAskedFor)
{
    TestRows rows({20, 20, 20, 20, 20});
    struct Case {
        QRect exposed;
        QList<int> painted;
    };
    const Case cases[] = {
        {QRect(0, 0, 200, 100), {0, 1, 2, 3, 4}},
        {QRect(0, 25, 200, 10), {1}},
        {QRect(0, 39, 200, 2), {1, 2}},
        {QRect(0, 40, 200, 20), {2}}, // a row starting at the exposed part's end is not drawn
        {QRect(0, 90, 200, 10), {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exposed.y() << "+" << c.exposed.height());
        rows.painted.clear();
        rows.grab(c.exposed);
        EXPECT_EQ(rows.painted, c.painted);
        EXPECT_EQ(rows.paintedRows(), c.painted.size());
    }
}

// Six rows 20 high, row 2 a heading; what each key does from where the keyboard stands.
TEST_F(PaintedLists, TheKeyboardMovesAsTheListTakesIt)
{
    struct Case {
        const char* name;
        std::function<void(PaintedList::Behaviour&)> behaviour;
        int from;
        Qt::Key key;
        int to;
        bool taken;
    };
    const auto plain = [](PaintedList::Behaviour&) {};
    const auto full = [](PaintedList::Behaviour& b) { b.homeEnd = b.pages = true; };
    const Case cases[] = {
        {"down from none", plain, -1, Qt::Key_Down, 0, true},
        {"up from none", plain, -1, Qt::Key_Up, 5, true},
        {"up from none, first", [](PaintedList::Behaviour& b) { b.upStartsAtEnd = false; }, -1, Qt::Key_Up, 0, true},
        {"down over a heading", plain, 1, Qt::Key_Down, 3, true},
        {"up over a heading", plain, 3, Qt::Key_Up, 1, true},
        {"down at the end", plain, 5, Qt::Key_Down, 5, true},
        {"up at the start", plain, 0, Qt::Key_Up, 0, true},
        {"home", full, 4, Qt::Key_Home, 0, true},
        {"end", full, 1, Qt::Key_End, 5, true},
        {"home not taken", plain, 4, Qt::Key_Home, 4, false},
        {"page down", full, 0, Qt::Key_PageDown, 5, true},
        {"page up", full, 5, Qt::Key_PageUp, 0, true},
        {"page down not taken", plain, 0, Qt::Key_PageDown, 0, false},
        {"another key", full, 1, Qt::Key_A, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRows rows({20, 20, 20, 20, 20, 20}, {2});
        c.behaviour(rows.behaviour());
        rows.show();
        rows.selected = c.from;
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(&rows, &press);
        EXPECT_EQ(rows.selected, c.to);
        EXPECT_EQ(press.isAccepted(), c.taken);
    }
}

TEST_F(PaintedLists, WithoutRowsForTheKeyboardTheArrowsGoOnUnlessTheListKeepsThem)
{
    for (const bool pass : {true, false}) {
        SCOPED_TRACE(pass);
        TestRows rows({20, 20}, {0, 1});
        rows.behaviour().passKeysWithoutRows = pass;
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(&rows, &down);
        EXPECT_EQ(down.isAccepted(), !pass);
        EXPECT_EQ(rows.selected, -1);
    }
}

// A press, a release on the same row or another, Return, an assistive technology's press: what
// each activates under each way of taking clicks.
TEST_F(PaintedLists, ClicksKeysAndAssistiveTechnologiesActivateRows)
{
    struct Case {
        const char* name;
        bool clickOnRelease;
        bool clicksActivate;
        int pressRow;
        int releaseRow;
        QList<TestRows::Activated> activated;
        bool pressTaken;
    };
    const Case cases[] = {
        {"press", false, true, 1, 2, {{1, -1, Activation::mouse}}, true},
        {"click on release", true, true, 1, 1, {{1, -1, Activation::mouse}}, true},
        {"released elsewhere", true, true, 1, 2, {}, true},
        {"pressed outside", true, true, -1, 1, {}, true},
        {"clicks go on", false, false, 1, 1, {}, false},
        {"clicks go on, release", true, false, 1, 1, {}, false},
    };
    const auto at = [](int row) { return row < 0 ? QPointF(210, 10) : QPointF(100, 20 * row + 10); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRows rows({20, 20, 20});
        rows.behaviour().clickOnRelease = c.clickOnRelease;
        rows.behaviour().clicksActivate = c.clicksActivate;
        QMouseEvent press(QEvent::MouseButtonPress, at(c.pressRow), rows.mapToGlobal(at(c.pressRow)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&rows, &press);
        EXPECT_EQ(press.isAccepted(), c.pressTaken);
        QMouseEvent release(QEvent::MouseButtonRelease, at(c.releaseRow), rows.mapToGlobal(at(c.releaseRow)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&rows, &release);
        EXPECT_EQ(rows.activations, c.activated);
    }

    TestRows rows({20, 20, 20});
    rows.show();
    rows.selected = 2;
    QTest::keyClick(&rows, Qt::Key_Return);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows);
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rows.activations,
              (QList<TestRows::Activated>{{2, -1, Activation::keyboard}, {1, -1, Activation::accessibility}}));
}

TEST_F(PaintedLists, RowsReadAsSelectableItemsWithTheirFrames)
{
    TestRows rows({20, 30, 10});
    rows.show();
    rows.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rows));
    rows.selected = 1;
    rows.setFocus();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Rows"));
    ASSERT_EQ(list->childCount(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        QAccessibleInterface* element = list->child(row);
        EXPECT_EQ(element->role(), QAccessible::ListItem);
        EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("row %1").arg(row));
        EXPECT_EQ(element->rect(), QRect(rows.mapToGlobal(rows.rowRect(row).topLeft()), rows.rowRect(row).size()));
        EXPECT_TRUE(element->state().selectable);
        EXPECT_EQ(element->state().selected, row == 1);
        EXPECT_EQ(element->state().focused, row == 1);
        EXPECT_EQ(element->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
        EXPECT_EQ(list->childAt(element->rect().center().x(), element->rect().center().y()), element);
    }
    EXPECT_EQ(list->focusChild(), list->child(1));
    rows.clearFocus();
    EXPECT_FALSE(list->child(1)->state().focused);
    EXPECT_EQ(list->focusChild(), nullptr);
}

// Rows 20 high in a view about 100 high: each row revealed in turn comes into view with its
// margin (one already in view stays put), and every scroll tells the list its view changed.
TEST_F(PaintedLists, ARowRevealedComesIntoTheScrollAreasView)
{
    QScrollArea area;
    area.setWidgetResizable(false);
    auto* rows = new TestRows(QList<int>(50, 20));
    area.setWidget(rows);
    area.resize(260, 100);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const int viewport = area.viewport()->height();
    for (const int row : {30, 49, 10, 0, 25, 24}) {
        SCOPED_TRACE(row);
        const int changes = rows->viewChanges;
        const int before = area.verticalScrollBar()->value();
        rows->revealRow(row);
        const int top = area.verticalScrollBar()->value();
        EXPECT_LE(top, std::max(0, 20 * row - 6));
        EXPECT_GE(top + viewport, std::min(rows->height(), 20 * row + 20 + 6));
        EXPECT_EQ(rows->viewedRect(), QRect(0, top, 200, viewport));
        const int over = std::max(0, top - 10);
        EXPECT_EQ(rows->viewedRect(10), QRect(0, over, 200, std::min(rows->height(), top + viewport + 10) - over));
        EXPECT_EQ(rows->viewChanges > changes, top != before);
    }
    // Outside a scroll area the whole list is in view.
    TestRows alone({20, 20});
    alone.show();
    EXPECT_EQ(alone.viewedRect(), alone.rect());
}

// A list whose rows carry live controls reads as an ordinary widget holding them.
TEST_F(PaintedLists, AListOfNoRoleReadsThroughItsChildWidgets)
{
    TestRows rows({20, 20}, {}, QAccessible::NoRole);
    auto* field = new QLineEdit(&rows);
    field->setAccessibleName(QStringLiteral("Inside"));
    rows.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::Client);
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0), QAccessible::queryAccessibleInterface(field));
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Inside"));
}

} // namespace
} // namespace plenwick
