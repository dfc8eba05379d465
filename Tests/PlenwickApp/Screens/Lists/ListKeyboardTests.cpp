// The screens' four painted lists on the same keys, each wired as its screen wires it (the
// projects' and the history's keyboard row is their selection, which a click or a key reports and
// the screen sets): where each key takes the keyboard, what it activates and whether the list
// takes it. One table, list by list, so that a list taking a key another way shows at once.
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/PaintedList.h"
#include "Screens/Cleanup/CleanupChecklist.h"
#include "Screens/Duplicates/DuplicateGroupList.h"
#include "Screens/History/ReceiptList.h"
#include "Screens/Projects/ProjectRows.h"

#include "Support/Findings.h"
#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::finding;

constexpr quint64 GB = 1'000'000'000;

enum class List { projects, history, checklist, duplicates };

const char* nameOf(List list)
{
    switch (list) {
    case List::projects:
        return "projects";
    case List::history:
        return "history";
    case List::checklist:
        return "checklist";
    case List::duplicates:
        return "duplicates";
    }
    return "";
}

// Each list with four rows that take the keyboard (numbered 0 to 3 top to bottom; the checklist's
// are findings a to d under two headings, b protected), shown at their whole height, and what
// they asked for, in order ("select N", "toggle X", "inspect X").
class Lists : public testkit::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        for (int i = 0; i < 4; ++i) {
            ProjectRows::Row row;
            row.path = QStringLiteral("/home/u/p%1").arg(i);
            row.name = QStringLiteral("p%1").arg(i);
            row.shownPath = row.path;
            row.size = QStringLiteral("1 GB");
            projectRows.append(row);
            ReceiptEntry entry;
            entry.itemID = entry.title = QStringLiteral("item-%1").arg(i);
            entry.method = RemovalMethod::deleted;
            entry.bytes = 1000;
            entry.moduleID = ModuleID::node;
            receipts.append(testkit::receiptOf({entry}));
        }
        for (int g = 0; g < 2; ++g) {
            DuplicateGroup group;
            group.hash = QString::number(g);
            for (int f = 0; f < 2; ++f) {
                DuplicateFile file;
                file.path = QStringLiteral("/home/u/Exports/%1/App-%2.ipa").arg(g).arg(f);
                group.files.append(file);
            }
            duplicateGroups.append(group);
        }
    }

    // Makes `list`, with the keyboard on row `from` (-1: none), and answers it.
    PaintedList* make(List list, int from)
    {
        switch (list) {
        case List::projects: {
            auto* rows = own(new ProjectRows);
            rows->setRows(projectRows);
            QSet<QString> paths;
            for (const auto& row : projectRows)
                paths.insert(row.path);
            rows->setVisiblePaths(paths);
            if (from >= 0)
                rows->setSelectedPath(projectRows.at(from).path);
            QObject::connect(rows, &ProjectRows::rowClicked, rows, [this, rows](const QString& path) {
                asked.append(QStringLiteral("select %1").arg(rows->indexOf(path)));
                rows->setSelectedPath(path);
            });
            keyboardRow = [rows] { return rows->selectedPath() ? rows->indexOf(*rows->selectedPath()) : -1; };
            rows->resize(800, rows->sizeHint().height());
            return rows;
        }
        case List::history: {
            auto* rows = own(new ReceiptRows);
            rows->setReceipts(&receipts);
            rows->setShown({0, 1, 2, 3});
            if (from >= 0)
                rows->setSelected(from);
            QObject::connect(rows, &ReceiptRows::rowClicked, rows, [this, rows](qsizetype receipt) {
                asked.append(QStringLiteral("select %1").arg(receipt));
                rows->setSelected(receipt);
            });
            keyboardRow = [rows] { return rows->selected() ? int(*rows->selected()) : -1; };
            rows->resize(400, rows->heightForWidth(400));
            return rows;
        }
        case List::checklist: {
            auto* rows = own(new CleanupChecklist);
            rows->setGroups(
                {ModuleResult(ModuleID::xcode,
                              {finding(QStringLiteral("a"), ModuleID::xcode, Classification::safe, 4 * GB),
                               finding(QStringLiteral("b"), ModuleID::xcode, Classification::protected_, 3 * GB)},
                              {}, true),
                 ModuleResult(ModuleID::node,
                              {finding(QStringLiteral("c"), ModuleID::node, Classification::safe, 2 * GB),
                               finding(QStringLiteral("d"), ModuleID::node, Classification::review, GB)},
                              {}, true)});
            rows->resize(800, rows->heightForWidth(800));
            // The keyboard's row has no setter of its own: a click on the row puts it there.
            if (from >= 0) {
                const QRect row = rows->rowRect(rows->rowIDs().at(from));
                QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(row.center().x(), row.center().y()));
            }
            QObject::connect(rows, &CleanupChecklist::toggleRequested, rows,
                             [this](const CleanupItem& item) { asked.append(QStringLiteral("toggle ") + item.id); });
            QObject::connect(rows, &CleanupChecklist::inspectRequested, rows,
                             [this](const CleanupItem& item) { asked.append(QStringLiteral("inspect ") + item.id); });
            keyboardRow = [rows] { return int(rows->rowIDs().indexOf(rows->focusedID())); };
            return rows;
        }
        case List::duplicates: {
            auto* rows = own(new DuplicateGroupList([](const DuplicateGroup&, DuplicateFileRow*) {}));
            rows->setGroups(&duplicateGroups);
            rows->resize(800, rows->sizeHint().height());
            keyboardRow = [] { return -1; };
            return rows;
        }
        }
        return nullptr;
    }

    template <typename T>
    T* own(T* list)
    {
        made.reset(list);
        return list;
    }

    QList<ProjectRows::Row> projectRows;
    QList<Receipt> receipts;
    QList<DuplicateGroup> duplicateGroups;
    std::unique_ptr<PaintedList> made;
    std::function<int()> keyboardRow;
    QStringList asked;
};

TEST_F(Lists, EveryListTakesTheKeysOneWay)
{
    struct Case {
        List list;
        int from;
        Qt::Key key;
        int to;
        bool taken;
        QStringList asked;
    };
    using enum List;
    const Case cases[] = {
        // The projects: every key as before.
        {projects, 1, Qt::Key_Down, 2, true, {"select 2"}},
        {projects, 1, Qt::Key_Up, 0, true, {"select 0"}},
        {projects, 3, Qt::Key_Down, 3, true, {}},
        {projects, -1, Qt::Key_Down, 0, true, {"select 0"}},
        {projects, -1, Qt::Key_Up, 3, true, {"select 3"}}, // was the first row
        {projects, 2, Qt::Key_Home, 0, true, {"select 0"}},
        {projects, 1, Qt::Key_End, 3, true, {"select 3"}},
        {projects, 0, Qt::Key_PageDown, 3, true, {"select 3"}},
        {projects, 3, Qt::Key_PageUp, 0, true, {"select 0"}},
        {projects, 2, Qt::Key_Return, 2, true, {"select 2"}},
        {projects, 2, Qt::Key_Space, 2, true, {"select 2"}},
        {projects, -1, Qt::Key_Return, -1, false, {}},
        // The history: the pages, Return and Space are new.
        {history, 1, Qt::Key_Down, 2, true, {"select 2"}},
        {history, 1, Qt::Key_Up, 0, true, {"select 0"}},
        {history, 3, Qt::Key_Down, 3, true, {}},
        {history, -1, Qt::Key_Down, 0, true, {"select 0"}},
        {history, -1, Qt::Key_Up, 3, true, {"select 3"}},
        {history, 2, Qt::Key_Home, 0, true, {"select 0"}},
        {history, 1, Qt::Key_End, 3, true, {"select 3"}},
        {history, 0, Qt::Key_PageDown, 3, true, {"select 3"}},
        {history, 3, Qt::Key_PageUp, 0, true, {"select 0"}},
        {history, 2, Qt::Key_Return, 2, true, {"select 2"}},
        {history, 2, Qt::Key_Space, 2, true, {"select 2"}},
        {history, -1, Qt::Key_Return, -1, false, {}},
        // The checklist: over its headings; Home, End and the pages are new; Space toggles.
        {checklist, 1, Qt::Key_Down, 2, true, {}},
        {checklist, 2, Qt::Key_Up, 1, true, {}},
        {checklist, 3, Qt::Key_Down, 3, true, {}},
        {checklist, -1, Qt::Key_Down, 0, true, {}},
        {checklist, -1, Qt::Key_Up, 3, true, {}},
        {checklist, 2, Qt::Key_Home, 0, true, {}},
        {checklist, 1, Qt::Key_End, 3, true, {}},
        {checklist, 0, Qt::Key_PageDown, 3, true, {}},
        {checklist, 3, Qt::Key_PageUp, 0, true, {}},
        {checklist, 2, Qt::Key_Return, 2, true, {"inspect c"}},
        {checklist, 2, Qt::Key_Space, 2, true, {"toggle c"}},
        {checklist, 1, Qt::Key_Space, 1, true, {}},     // protected
        {checklist, -1, Qt::Key_Return, -1, false, {}}, // was kept
        // The duplicates: the file lines are the controls; the list leaves every key to them.
        {duplicates, -1, Qt::Key_Down, -1, false, {}},
        {duplicates, -1, Qt::Key_End, -1, false, {}},
        {duplicates, -1, Qt::Key_PageDown, -1, false, {}},
        {duplicates, -1, Qt::Key_Return, -1, false, {}},
        {duplicates, -1, Qt::Key_Space, -1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << nameOf(c.list) << " from " << c.from << ", key "
                                        << QKeySequence(c.key).toString().toStdString());
        PaintedList* list = make(c.list, c.from);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        ASSERT_EQ(keyboardRow(), c.from);
        asked.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
        EXPECT_EQ(keyboardRow(), c.to);
        EXPECT_EQ(press.isAccepted(), c.taken);
        EXPECT_EQ(asked, c.asked);
        made.reset();
    }
}

// With the focus in the list, the keyboard's row wears the ring (it is drawn otherwise than the
// same row without the focus) and reads as the list's focused element, also after the keys move
// it; a list of controls takes no focus at all.
TEST_F(Lists, TheKeyboardsRowWearsTheRingWhileTheListHasTheFocus)
{
    for (const List which : {List::projects, List::history, List::checklist}) {
        SCOPED_TRACE(nameOf(which));
        PaintedList* list = make(which, 1);
        list->show();
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list));
        list->setFocus();
        FocusRing::setKeyboardShown(true); // the keyboard in use
        ASSERT_TRUE(list->hasFocus());
        const QRect row = list->rowRect(which == List::checklist ? 2 : 1); // the checklist's first row is a heading
        const QImage with = list->grab(row).toImage();
        list->clearFocus();
        EXPECT_NE(list->grab(row).toImage(), with);

        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
        ASSERT_TRUE(element && element->focusChild());
        const QRect reached = list->rowRect(which == List::checklist ? 4 : 2);
        EXPECT_EQ(element->focusChild()->rect(), QRect(list->mapToGlobal(reached.topLeft()), reached.size()));
        made.reset();
    }
    PaintedList* controls = make(List::duplicates, -1);
    EXPECT_EQ(controls->focusPolicy(), Qt::NoFocus);
}

// A row the pointer chose wears no ring: the ring marks the keyboard, and shows as soon as a key
// moves it, as on every control.
TEST_F(Lists, ARowClickedWearsNoRingUntilAKeyMovesTheKeyboard)
{
    for (const List which : {List::projects, List::history}) {
        SCOPED_TRACE(nameOf(which));
        PaintedList* list = make(which, 0);
        list->show();
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list));
        const QRect row = list->rowRect(1);
        QTest::mouseClick(list, Qt::LeftButton, {}, row.center());
        ASSERT_TRUE(list->hasFocus());
        ASSERT_EQ(list->accessibleFocusRow(), 1);
        const QImage clicked = list->grab(row).toImage();
        list->clearFocus();
        EXPECT_EQ(list->grab(row).toImage(), clicked) << "the clicked row wears a ring";

        list->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Up);
        ASSERT_EQ(list->accessibleFocusRow(), 1);
        EXPECT_NE(list->grab(row).toImage(), clicked) << "the keyboard's row wears no ring";
        made.reset();
    }
}

} // namespace
} // namespace plenwick
