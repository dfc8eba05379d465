// The painted lists' one accessible list, on a small list of its own: rows and their parts as
// elements, found again by key while rows come, go and move; states, rectangles, actions and
// the elements' lifetime, as Qt's AT-SPI bridge reads them.
#include "DesignSystem/AccessibleList.h"

#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Rows 20 high, each named by its key; a row whose key starts with "box" holds a check box.
class RowsOfText : public QWidget, public AccessibleList {
public:
    explicit RowsOfText(const QStringList& keys) : AccessibleList(this), keys(keys)
    {
        setAccessibleName(QStringLiteral("Things"));
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(200, 200);
    }
    void setKeys(const QStringList& k, bool announce = true)
    {
        keys = k;
        if (announce)
            accessibleRowsChanged();
    }

    int accessibleRowCount() const override { return int(keys.size()); }
    QString accessibleRowKey(int row) const override { return keys.at(row); }
    AccessibleElement accessibleRow(int row) const override
    {
        AccessibleElement e;
        e.name = keys.at(row);
        e.description = QStringLiteral("row %1").arg(row);
        e.rect = QRect(0, 20 * row, width(), 20);
        e.state.selectable = true;
        e.state.selected = keys.at(row) == selected;
        e.actions = {QAccessibleActionInterface::pressAction()};
        return e;
    }
    int accessiblePartCount(int row) const override { return keys.at(row).startsWith(u"box") ? 1 : 0; }
    AccessibleElement accessiblePart(int row, int) const override
    {
        AccessibleElement e;
        e.role = QAccessible::CheckBox;
        e.name = QStringLiteral("Select ") + keys.at(row);
        e.value = ticked.contains(keys.at(row)) ? QStringLiteral("Selected") : QStringLiteral("Not selected");
        e.state.checkable = true;
        e.state.checked = ticked.contains(keys.at(row));
        e.rect = QRect(4, 20 * row + 3, 14, 14);
        e.actions = {QAccessibleActionInterface::toggleAction()};
        return e;
    }
    void doAccessibleAction(int row, int part, const QString& action) override
    {
        actions.append(QStringLiteral("%1/%2/%3").arg(keys.at(row)).arg(part).arg(action));
        if (part == 0 && !ticked.remove(keys.at(row)))
            ticked.insert(keys.at(row));
    }
    int accessibleFocusRow() const override { return int(keys.indexOf(selected)); }
    void showRows(const QList<int>& rows) { setAccessibleRowsShown(rows); }

    QStringList keys;
    QString selected;
    QSet<QString> ticked;
    QStringList actions;
};

class AccessibleLists : public testkit::WidgetTest {};

TEST_F(AccessibleLists, RowsAndTheirPartsAreElementsOfTheList)
{
    RowsOfText rows({QStringLiteral("alpha"), QStringLiteral("box-beta"), QStringLiteral("gamma")});
    rows.move(100, 50);
    rows.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Things"));
    ASSERT_EQ(list->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* row = list->child(i);
        SCOPED_TRACE(i);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isValid());
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), rows.keys.at(i));
        EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("row %1").arg(i));
        EXPECT_EQ(row->parent(), list);
        EXPECT_EQ(list->indexOfChild(row), i);
        EXPECT_EQ(list->child(i), row); // made once
        EXPECT_EQ(row->rect(), QRect(rows.mapToGlobal(QPoint(0, 20 * i)), QSize(200, 20)));
        EXPECT_EQ(list->childAt(row->rect().center().x(), row->rect().center().y()), row);
        EXPECT_EQ(row->childCount(), i == 1 ? 1 : 0);
    }
    EXPECT_EQ(list->child(3), nullptr);
    EXPECT_EQ(list->child(-1), nullptr);

    QAccessibleInterface* row = list->child(1);
    QAccessibleInterface* box = row->child(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::CheckBox);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Select box-beta"));
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("Not selected"));
    EXPECT_EQ(box->parent(), row);
    EXPECT_EQ(row->indexOfChild(box), 0);
    EXPECT_EQ(list->indexOfChild(box), -1); // a part is its row's child, not the list's
    EXPECT_EQ(box->childCount(), 0);
    EXPECT_EQ(box->rect(), QRect(rows.mapToGlobal(QPoint(4, 23)), QSize(14, 14)));
    EXPECT_EQ(row->childAt(box->rect().center().x(), box->rect().center().y()), box);
    EXPECT_EQ(row->childAt(row->rect().right() - 2, row->rect().center().y()), nullptr);
}

TEST_F(AccessibleLists, ActionsReachTheListOnlyWhenTheElementOffersThem)
{
    RowsOfText rows({QStringLiteral("alpha"), QStringLiteral("box-beta")});
    rows.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows);
    QAccessibleActionInterface* box = list->child(1)->child(0)->actionInterface();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
    box->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(list->child(1)->child(0)->state().checked);
    EXPECT_EQ(list->child(1)->child(0)->text(QAccessible::Value), QStringLiteral("Selected"));
    box->doAction(QAccessibleActionInterface::pressAction()); // not offered: nothing
    list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rows.actions,
              (QStringList{QStringLiteral("box-beta/0/") + QAccessibleActionInterface::toggleAction(),
                           QStringLiteral("alpha/-1/") + QAccessibleActionInterface::pressAction()}));
}

TEST_F(AccessibleLists, AnElementFollowsItsRowByKeyAndGoesWithIt)
{
    RowsOfText rows({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("box-gamma")});
    rows.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows);
    QAccessibleInterface* beta = list->child(1);
    QAccessibleInterface* gamma = list->child(2);
    const QAccessible::Id alpha = QAccessible::uniqueId(list->child(0));
    const QAccessible::Id gammaBox = QAccessible::uniqueId(gamma->child(0));

    // Rows put in another order, one gone: the held elements find their rows again.
    rows.setKeys({QStringLiteral("box-gamma"), QStringLiteral("delta"), QStringLiteral("beta")});
    EXPECT_EQ(list->child(0), gamma);
    EXPECT_EQ(list->child(2), beta);
    EXPECT_EQ(list->indexOfChild(beta), 2);
    EXPECT_EQ(beta->text(QAccessible::Description), QStringLiteral("row 2"));
    EXPECT_EQ(QAccessible::uniqueId(gamma->child(0)), gammaBox);
    EXPECT_EQ(QAccessible::accessibleInterface(alpha), nullptr); // its row is gone

    // Even when the list forgets to say that its rows moved.
    rows.setKeys({QStringLiteral("beta"), QStringLiteral("box-gamma"), QStringLiteral("delta")}, false);
    EXPECT_EQ(list->indexOfChild(beta), 0);
    EXPECT_EQ(gamma->text(QAccessible::Description), QStringLiteral("row 1"));

    // A row that is gone without notice reads as invalid, not as another row.
    rows.setKeys({QStringLiteral("delta")}, false);
    EXPECT_FALSE(beta->isValid());
    EXPECT_TRUE(beta->state().invisible);
    EXPECT_TRUE(beta->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(list->indexOfChild(beta), -1);
}

// An active window holding a field above a list of `keys`, for the keyboard to move between.
struct WindowWithRows {
    explicit WindowWithRows(const QStringList& keys) : field(new QLineEdit(&window)), rows(new RowsOfText(keys))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(rows);
        window.show();
        window.activateWindow();
    }

    QWidget window;
    QLineEdit* field;
    RowsOfText* rows;
};

TEST_F(AccessibleLists, TheKeyboardsRowReadsFocusedOnlyWhileTheListHasTheFocus)
{
    WindowWithRows shown({QStringLiteral("alpha"), QStringLiteral("beta")});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
    RowsOfText* rows = shown.rows;
    shown.field->setFocus();
    rows->selected = QStringLiteral("beta");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_FALSE(list->child(1)->state().focused);
    EXPECT_EQ(list->focusChild(), nullptr);
    rows->setFocus();
    EXPECT_TRUE(list->child(1)->state().focused);
    EXPECT_FALSE(list->child(0)->state().focused);
    EXPECT_EQ(list->focusChild(), list->child(1));

    // A hidden list's rows are not on screen.
    rows->hide();
    EXPECT_TRUE(list->child(0)->state().invisible);
}

// A list that makes its rows only near its view shows readers those rows alone, in order: they
// are its children, found by place and by point, with their parts; a row not shown is neither a
// child nor the focused one, and the elements of rows no longer shown go.
TEST_F(AccessibleLists, AListMayShowReadersOnlySomeOfItsRows)
{
    WindowWithRows shown({QStringLiteral("alpha"), QStringLiteral("box-beta"), QStringLiteral("gamma"),
                          QStringLiteral("delta"), QStringLiteral("epsilon")});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
    RowsOfText* rows = shown.rows;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_EQ(list->childCount(), 5);
    const QAccessible::Id alpha = QAccessible::uniqueId(list->child(0));
    QAccessibleInterface* delta = list->child(3);

    rows->showRows({1, 3});
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("box-beta"));
    EXPECT_EQ(list->child(1), delta); // kept while shown
    EXPECT_EQ(list->child(2), nullptr);
    EXPECT_EQ(list->indexOfChild(delta), 1);
    EXPECT_EQ(list->child(0)->childCount(), 1);
    EXPECT_EQ(QAccessible::accessibleInterface(alpha), nullptr); // not shown: gone
    const auto at = [&](int row) { return rows->mapToGlobal(QPoint(10, 20 * row + 10)); };
    EXPECT_EQ(list->childAt(at(3).x(), at(3).y()), delta);
    EXPECT_EQ(list->childAt(at(2).x(), at(2).y()), nullptr);

    rows->selected = QStringLiteral("gamma");
    rows->setFocus();
    EXPECT_EQ(list->focusChild(), nullptr);
    rows->showRows({1, 2, 3});
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->focusChild(), list->child(1));
    EXPECT_TRUE(list->child(1)->state().focused);
    EXPECT_FALSE(list->child(1)->state().offscreen);

    // Rows gone before the list says which it shows now are not counted.
    rows->setKeys({QStringLiteral("alpha"), QStringLiteral("box-beta")});
    EXPECT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("box-beta"));
    EXPECT_EQ(list->child(1), nullptr);
}

// Runs `check` as it goes. A base between a list's QWidget and AccessibleList runs it after the
// list part is gone and before the widget goes, which still tells assistive technologies of it.
struct OnDestruction {
    std::function<void()> check;
    ~OnDestruction()
    {
        if (check)
            check();
    }
};

class GoingRows : public QWidget, public OnDestruction, public AccessibleList {
public:
    GoingRows() : AccessibleList(this) {}
    int accessibleRowCount() const override { return 1; }
    QString accessibleRowKey(int) const override { return QStringLiteral("only"); }
    AccessibleElement accessibleRow(int) const override { return {}; }
};

TEST_F(AccessibleLists, TheElementsGoWithTheList)
{
    auto rows = std::make_unique<RowsOfText>(QStringList{QStringLiteral("box-alpha")});
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows.get());
    const QAccessible::Id row = QAccessible::uniqueId(list->child(0));
    const QAccessible::Id box = QAccessible::uniqueId(list->child(0)->child(0));
    ASSERT_NE(QAccessible::accessibleInterface(row), nullptr);
    rows.reset();
    EXPECT_EQ(QAccessible::accessibleInterface(row), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(box), nullptr);

    // Asked between the two, the list's element has no rows to tell of.
    auto going = std::make_unique<GoingRows>();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(going.get());
    ASSERT_EQ(element->childCount(), 1);
    int askedWhileGoing = -1;
    going->check = [&] {
        askedWhileGoing = element->childCount();
        EXPECT_EQ(element->child(0), nullptr);
        EXPECT_EQ(element->focusChild(), nullptr);
    };
    going.reset();
    EXPECT_EQ(askedWhileGoing, 0);
}

} // namespace
} // namespace plenwick
