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
// A box at x 4 to 18 of every row is part 0.
class TestRows : public PaintedList {
public:
    // Builds the tops as running sums of the heights and fixes the widget to 200 by their total.
    // For example, heights {20, 30, 10} give tops {0, 20, 50} and a 200 by 60 list.
    explicit TestRows(QList<int> heights, QSet<int> headings = {}, QAccessible::Role role = QAccessible::List,
                      Shape shape = {})
        : PaintedList(nullptr, shape, role), heights(std::move(heights)), headings(std::move(headings))
    {
        // The accessibility test reads this name back as the list's own.
        setAccessibleName(QStringLiteral("Rows"));
        int total = 0;
        for (int height : this->heights) {
            tops.append(total);
            total += height;
        }
        // The size is fixed, so a point at x 200 or at y equal to the total falls outside every
        // row. Inside a non-resizable scroll area, the list keeps its full height.
        setFixedSize(200, total);
    }
    using PaintedList::rowFrom;

    int rowCount() const override { return int(heights.size()); }
    // Each row spans the full width, from its running top. `rowRect` and the accessible frames are
    // checked against these frames.
    QRectF rowFrame(int row) const override { return QRectF(0, tops.at(row), width(), heights.at(row)); }
    void paintRow(QPainter& painter, int row, const QRectF& frame, Appearance) override
    {
        // Records each row as it is drawn, in order, so the paint test can compare exactly which
        // rows one exposed rectangle asked for.
        painted.append(row);
        painter.fillRect(frame, row % 2 ? Qt::gray : Qt::white);
    }
    // Part 0 is the half-open box x 4 to 18. A point at x 18 already misses it, as the case at
    // (18, 55) expects.
    int partAt(int, const QPointF& point) const override { return point.x() >= 4 && point.x() < 18 ? 0 : -1; }
    AccessibleElement describeRow(int row) const override
    {
        // A row reads as selected exactly when it is the `selected` row. The same field also
        // serves as the focus row and the keyboard row.
        return selectableRow(QStringLiteral("row %1").arg(row), row == selected);
    }
    QString accessibleRowKey(int row) const override { return QString::number(row); }
    // Appends every activation with its row, part and way, so each test can compare the whole
    // sequence against what it expects.
    void activateRow(int row, int part, Activation how) override { activations.append({row, part, how}); }
    // `focusRow` and `setKeyboardRow` share `selected`. A key press's move can therefore be read
    // straight back from that field.
    int focusRow() const override { return selected; }
    // Heading rows are the ones the keyboard skips over.
    bool rowTakesFocus(int row) const override { return !headings.contains(row); }
    void setKeyboardRow(int row) override { selected = row; }
    // Counted so the scrolling test can tell whether a reveal reported a change of view.
    void viewChanged() override { ++viewChanges; }

    // One recorded activation. The defaulted `==` lets whole lists of them be compared with
    // `EXPECT_EQ`.
    struct Activated {
        int row;
        int part;
        Activation how;
        bool operator==(const Activated&) const = default;
    };
    QList<int> heights;
    QList<int> tops;
    QSet<int> headings;
    // A value of -1 means no row holds the keyboard.
    int selected = -1;
    QList<int> painted;
    QList<Activated> activations;
    int viewChanges = 0;
};

using Activation = PaintedList::Activation;

class PaintedLists : public testkit::WidgetTest {};

// The rows are 20, 30 and 10 high, so their tops are 0, 20 and 50. The point y 19 is still row 0,
// y 20 is row 1, and y 60 lies past the last row. Points at x 200, x -1 or y -1 lie outside the
// list.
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
        {{50, 0}, 0, -1},    {{50, 19}, 0, -1},  {{50, 20}, 1, -1},  {{10, 25}, 1, 0},
        {{199, 49}, 1, -1},  {{4, 55}, 2, 0},    {{18, 55}, 2, -1},  {{50, 60}, -1, -1}, // below the last
        {{200, 10}, -1, -1}, {{-1, 10}, -1, -1}, {{50, -1}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(rows.rowAt(c.point), c.row);
        // Activations accumulate across cases, so each case starts from an empty record.
        rows.activations.clear();
        // A press and release at the same point form a click. It should activate the hit row and
        // part, or nothing when the point misses every row.
        QTest::mousePress(&rows, Qt::LeftButton, {}, c.point.toPoint());
        QTest::mouseRelease(&rows, Qt::LeftButton, {}, c.point.toPoint());
        const QList<TestRows::Activated> expected =
            c.row >= 0 ? QList<TestRows::Activated>{{c.row, c.part, Activation::mouse}} : QList<TestRows::Activated>{};
        EXPECT_EQ(rows.activations, expected);
    }
    // Row 1's frame rounds to the integer rectangle with top 20 and height 30. Indices outside 0
    // to 2 give an empty rectangle.
    EXPECT_EQ(rows.rowRect(1), QRect(0, 20, 200, 30));
    EXPECT_TRUE(rows.rowRect(-1).isEmpty());
    EXPECT_TRUE(rows.rowRect(3).isEmpty());
    // `rowFrom` clamps an index into the list: -5 becomes 0 and 500 becomes the last row, 2. A
    // list with no rows gives -1.
    EXPECT_EQ(rows.rowFrom(-5), 0);
    EXPECT_EQ(rows.rowFrom(500), 2);
    EXPECT_EQ(TestRows({}).rowFrom(0), -1);
}

// There are five rows 20 high. An exposed band at y 39 and 2 high touches rows 1 and 2. A band at
// y 40 and 20 high ends where row 3 begins, so only row 2 is drawn.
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
        // Rendering just this rectangle makes the paint event ask for only the rows it overlaps.
        rows.grab(c.exposed);
        EXPECT_EQ(rows.painted, c.painted);
        // The list's own count of drawn rows must match what the delegate saw.
        EXPECT_EQ(rows.paintedRows(), c.painted.size());
    }
}

// Six rows 20 high, row 2 a heading; what each key does from where the keyboard stands, and
// what it activates (Space the check box where the rows carry them); a list whose rows do not
// activate takes no key.
TEST_F(PaintedLists, TheKeyboardMovesAndActivatesAsTheListsShapeSays)
{
    using Shape = PaintedList::Shape;
    // `held` marks the press as an auto-repeat. `taken` is whether the list accepted the key.
    struct Case {
        const char* name;
        Shape shape;
        int from;
        Qt::Key key;
        int to;
        bool taken;
        QList<TestRows::Activated> activated;
        bool held = false;
    };
    // A list with check boxes whose rows activate: Space should go to the box (part 0), while
    // Return still activates the whole row.
    const Shape boxes{.cardRadius = std::nullopt, .checkBoxes = true, .rowsActivate = true};
    // Rows that do not activate are rows of live controls. This list takes no key and, as the last
    // check shows, no focus.
    const Shape controls{.cardRadius = std::nullopt, .checkBoxes = false, .rowsActivate = false};
    // Row 2 is a heading. Down from 1 therefore lands on 3, and Up from 3 lands on 1. With no row
    // held, Down starts at the first row, Up at the last, and Page Down at the first. A held Space
    // activates nothing.
    const Case cases[] = {
        {"down from none", {}, -1, Qt::Key_Down, 0, true, {}},
        {"up from none", {}, -1, Qt::Key_Up, 5, true, {}},
        {"down over a heading", {}, 1, Qt::Key_Down, 3, true, {}},
        {"up over a heading", {}, 3, Qt::Key_Up, 1, true, {}},
        {"down at the end", {}, 5, Qt::Key_Down, 5, true, {}},
        {"up at the start", {}, 0, Qt::Key_Up, 0, true, {}},
        {"home", {}, 4, Qt::Key_Home, 0, true, {}},
        {"end", {}, 1, Qt::Key_End, 5, true, {}},
        {"page down", {}, 0, Qt::Key_PageDown, 5, true, {}},
        {"page up", {}, 5, Qt::Key_PageUp, 0, true, {}},
        {"page down from none", {}, -1, Qt::Key_PageDown, 0, true, {}},
        {"return", {}, 3, Qt::Key_Return, 3, true, {{3, -1, Activation::keyboard}}},
        {"enter", {}, 3, Qt::Key_Enter, 3, true, {{3, -1, Activation::keyboard}}},
        {"space", {}, 3, Qt::Key_Space, 3, true, {{3, -1, Activation::keyboard}}},
        {"space held", {}, 3, Qt::Key_Space, 3, true, {}, true},
        {"return with no row", {}, -1, Qt::Key_Return, -1, false, {}},
        {"space, check boxes", boxes, 3, Qt::Key_Space, 3, true, {{3, 0, Activation::keyboard}}},
        {"return, check boxes", boxes, 3, Qt::Key_Return, 3, true, {{3, -1, Activation::keyboard}}},
        {"another key", {}, 1, Qt::Key_A, 1, false, {}},
        {"rows of controls", controls, 1, Qt::Key_Down, 1, false, {}},
        {"rows of controls, return", controls, 1, Qt::Key_Return, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh list so that neither `selected` nor the activations carry over
        // between cases.
        TestRows rows({20, 20, 20, 20, 20, 20}, {2}, QAccessible::List, c.shape);
        rows.show();
        rows.selected = c.from;
        // The final argument marks the press as an auto-repeat, which the "space held" case uses.
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), c.held);
        // The event is sent directly so that its accepted flag can be read. An unaccepted key is
        // left for the parent.
        QCoreApplication::sendEvent(&rows, &press);
        EXPECT_EQ(rows.selected, c.to);
        EXPECT_EQ(press.isAccepted(), c.taken);
        EXPECT_EQ(rows.activations, c.activated);
    }
    EXPECT_EQ(TestRows({20}).focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(TestRows({20}, {}, QAccessible::List, controls).focusPolicy(), Qt::NoFocus);
}

// Both rows are headings, so no row can take the keyboard. Movement and activation keys go
// unaccepted, and `selected` stays -1.
TEST_F(PaintedLists, WithoutRowsForTheKeyboardTheKeysGoOn)
{
    TestRows rows({20, 20}, {0, 1});
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&rows, &press);
        EXPECT_FALSE(press.isAccepted());
        EXPECT_EQ(rows.selected, -1);
    }
}

// A press and a release, on the same row and part or not, on a list whose rows activate or not:
// a click is a button's, the release on what the press stood on.
TEST_F(PaintedLists, AClickIsAPressAndAReleaseOnTheSamePartOfTheSameRow)
{
    struct Case {
        const char* name;
        bool rowsActivate;
        QPointF press;
        QPointF release;
        QList<TestRows::Activated> activated;
        bool pressTaken;
    };
    // The rows are 20 high, so y 30 lies in row 1 and y 50 in row 2. A release elsewhere in the
    // same row and part still clicks. A press outside the list at x 210 is accepted but activates
    // nothing. A list of controls refuses the press.
    const Case cases[] = {
        {"a click", true, {100, 30}, {150, 35}, {{1, -1, Activation::mouse}}, true},
        {"a click on the box", true, {10, 30}, {12, 32}, {{1, 0, Activation::mouse}}, true},
        {"released on another row", true, {100, 30}, {100, 50}, {}, true},
        {"pressed on the box, released beside it", true, {10, 30}, {100, 30}, {}, true},
        {"pressed outside", true, {210, 10}, {100, 30}, {}, true},
        {"rows of controls", false, {100, 30}, {100, 30}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRows rows({20, 20, 20}, {}, QAccessible::List,
                      PaintedList::Shape{.cardRadius = std::nullopt,
                                         .checkBoxes = false,
                                         .rowsActivate = c.rowsActivate});
        // The event is built by hand, with its global position mapped from the widget, because the
        // list in this loop is never shown.
        QMouseEvent press(QEvent::MouseButtonPress, c.press, rows.mapToGlobal(c.press), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&rows, &press);
        EXPECT_EQ(press.isAccepted(), c.pressTaken);
        // Activation waits for the release, so a press alone must record nothing.
        EXPECT_TRUE(rows.activations.isEmpty()); // nothing before the release
        QMouseEvent release(QEvent::MouseButtonRelease, c.release, rows.mapToGlobal(c.release), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&rows, &release);
        EXPECT_EQ(rows.activations, c.activated);
    }

    TestRows rows({20, 20, 20});
    rows.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows);
    // The press action of accessible child 1 activates row 1 with no part, marked as coming from
    // assistive technology.
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rows.activations, (QList<TestRows::Activated>{{1, -1, Activation::accessibility}}));
}

TEST_F(PaintedLists, RowsReadAsSelectableItemsWithTheirFrames)
{
    TestRows rows({20, 30, 10});
    rows.show();
    // The window must be active for `setFocus` to take. The focused state checked below depends on
    // the widget actually holding focus.
    rows.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rows));
    // Row 1 becomes the focus row before the widget takes focus. It should then read as both
    // selected and focused.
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
        // An accessible element's rectangle is in screen coordinates: the row's frame moved by the
        // widget's global position.
        EXPECT_EQ(element->rect(), QRect(rows.mapToGlobal(rows.rowRect(row).topLeft()), rows.rowRect(row).size()));
        EXPECT_TRUE(element->state().selectable);
        EXPECT_EQ(element->state().selected, row == 1);
        EXPECT_EQ(element->state().focused, row == 1);
        EXPECT_EQ(element->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        // `childAt` takes screen coordinates. The centre of each element's rectangle must lead
        // back to that element.
        EXPECT_EQ(list->childAt(element->rect().center().x(), element->rect().center().y()), element);
    }
    EXPECT_EQ(list->focusChild(), list->child(1));
    // Without widget focus, no row reads as focused, even though row 1 is still selected.
    rows.clearFocus();
    EXPECT_FALSE(list->child(1)->state().focused);
    EXPECT_EQ(list->focusChild(), nullptr);
}

// Rows 20 high in a view about 100 high: each row revealed in turn comes into view with its
// margin (one already in view stays put), and every scroll tells the list its view changed.
TEST_F(PaintedLists, ARowRevealedComesIntoTheScrollAreasView)
{
    QScrollArea area;
    // A non-resizable area keeps the list at its fixed 50 × 20 = 1000 high, so it scrolls.
    area.setWidgetResizable(false);
    auto* rows = new TestRows(QList<int>(50, 20));
    area.setWidget(rows);
    area.resize(260, 100);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const int viewport = area.viewport()->height();
    // The order exercises a jump down, the last row, moves back up, the top, and row 24 right
    // after 25, which may already be in view and then should not scroll.
    for (const int row : {30, 49, 10, 0, 25, 24}) {
        SCOPED_TRACE(row);
        const int changes = rows->viewChanges;
        const int before = area.verticalScrollBar()->value();
        rows->revealRow(row);
        const int top = area.verticalScrollBar()->value();
        // The view should show the row with a 6 pixel margin, clamped to the list. For row 30, the
        // top is at most 594 and the view reaches at least 626. For row 49, it reaches the list's
        // end at 1000.
        EXPECT_LE(top, std::max(0, 20 * row - 6));
        EXPECT_GE(top + viewport, std::min(rows->height(), 20 * row + 20 + 6));
        // The viewed rectangle is the visible part of the list in the list's own coordinates.
        EXPECT_EQ(rows->viewedRect(), QRect(0, top, 200, viewport));
        const int over = std::max(0, top - 10);
        // With a margin of 10, the viewed rectangle grows by 10 each way but stays within 0 and
        // the list's height. At top 0, for example, it starts at 0.
        EXPECT_EQ(rows->viewedRect(10), QRect(0, over, 200, std::min(rows->height(), top + viewport + 10) - over));
        // The view-change notice should come exactly when the scroll bar moved.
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
    // With `NoRole`, the list presents no row children. An assistive technology should instead
    // meet its child widgets.
    TestRows rows({20, 20}, {}, QAccessible::NoRole);
    auto* field = new QLineEdit(&rows);
    field->setAccessibleName(QStringLiteral("Inside"));
    rows.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows);
    ASSERT_TRUE(list);
    // Such a list reads as a plain client area, whose only accessible child is the line edit.
    EXPECT_EQ(list->role(), QAccessible::Client);
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0), QAccessible::queryAccessibleInterface(field));
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Inside"));
}

} // namespace
} // namespace plenwick
