// The changes not saved that a card of Settings names, on a page of their own in a scroll area as
// the screen has them: a list of thousands makes the rows near the view alone, and a reader meets
// those; a short list makes every row; Tab and Shift+Tab walk every change, making each row as they
// reach it; the keyboard's row stays made wherever the user scrolls; and rows that go or change
// above the view leave the view on the row it stood on.
#include "Screens/Settings/NotSavedList.h"

#include "DesignSystem/AccentButton.h"
#include "InterfaceStrings.h"
#include "Support/CoreStrings.h"
#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace plenwick {
namespace {

class NotSavedLists : public testkit::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    }
    void TearDown() override
    {
        area.reset();
        CoreStrings::setApplicationCatalogues(QString());
    }

    static QString name(int i) { return QStringLiteral("Protect ~/Kept/folder-%1").arg(i, 4, 10, QLatin1Char('0')); }
    // Sentences of a few lengths, as paths of a few lengths make them.
    static QString sentence(int i)
    {
        return name(i)
            + QStringLiteral(" was not saved: another program keeps ~/.config/Plenwick/preferences.json busy.")
            + QString(QStringLiteral(" Nothing is removed until it is saved or you drop it.")).repeated(1 + i % 3);
    }
    static QList<NotSavedList::Entry> entries(int count, int from = 0)
    {
        QList<NotSavedList::Entry> made;
        for (int i = from; i < count; ++i)
            made.append(
                {quint64(i + 1), {name(i), QStringLiteral("plenwick.protectedPaths"), QString::number(i), true}});
        return made;
    }

    // The list under 200 pixels of something else in a scroll area 600 by 500, as a card's
    // changes stand in the page, naming `count` changes.
    NotSavedList& page(int count)
    {
        area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        area->resize(600, 500);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* above = new AccentButton(QStringLiteral("Above"));
        above->setObjectName(QStringLiteral("above"));
        above->setMinimumHeight(200);
        column->addWidget(above);
        list = new NotSavedList([](const NotSavedList::Entry& entry) {
            auto* row = new NotSavedRow(entry.serial, entry.asked);
            const int i = int(entry.serial - 1);
            row->say({sentence(i), QString()});
            return row;
        });
        column->addWidget(list);
        auto* below = new AccentButton(QStringLiteral("Below"));
        below->setObjectName(QStringLiteral("below"));
        column->addWidget(below);
        column->addStretch(1);
        area->setWidget(content);
        list->setEntries(entries(count));
        area->show();
        QCoreApplication::processEvents();
        return *list;
    }
    QScrollBar* bar() const { return area->verticalScrollBar(); }
    // The part of the list the view shows.
    QRect view() const { return QRect(list->mapFrom(area->viewport(), QPoint()), area->viewport()->size()); }
    qsizetype indexOf(const NotSavedRow* row) const { return row ? list->indexOf(row->serial()) : -1; }

    std::unique_ptr<QScrollArea> area;
    NotSavedList* list = nullptr;
};

// 3,000 changes: the rows near the view are made, each measured where it stands, none over
// another; a reader meets the list, named with how many it holds, and those rows, each named by
// its change. Scrolled to the middle, the rows there are made and the first ones go.
TEST_F(NotSavedLists, AListOfThousandsMakesOnlyTheRowsNearTheViewAndShowsReadersThose)
{
    page(3000);
    const auto checkMade = [this](const char* where) {
        SCOPED_TRACE(where);
        const QList<NotSavedRow*> rows = list->madeRows();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_LE(rows.size(), 40);
        const QRect near = view().adjusted(0, -NotSavedList::kOverscan - 200, 0, NotSavedList::kOverscan + 200);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            NotSavedRow* row = rows.at(i);
            EXPECT_TRUE(row->geometry().intersects(near)) << row->objectName().toStdString();
            EXPECT_EQ(row->height(), row->heightForWidth(list->width()));
            EXPECT_EQ(row->width(), list->width());
            if (i > 0) {
                EXPECT_EQ(indexOf(row), indexOf(rows.at(i - 1)) + 1);
                EXPECT_EQ(row->y(), rows.at(i - 1)->geometry().bottom() + 1 + NotSavedList::kSpacing);
            }
        }
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::List);
        EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("3,000 changes to your settings were not saved"));
        ASSERT_EQ(element->childCount(), rows.size());
        for (int i = 0; i < element->childCount(); ++i) {
            QAccessibleInterface* child = element->child(i);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->object(), rows.at(i));
            EXPECT_EQ(child->role(), QAccessible::ListItem);
            EXPECT_EQ(child->text(QAccessible::Name), rows.at(i)->asked().name);
            EXPECT_EQ(child->parent()->object(), list);
            EXPECT_EQ(element->indexOfChild(child), i);
        }
    };
    checkMade("at the top");
    EXPECT_EQ(indexOf(list->madeRows().first()), 0);

    bar()->setValue(bar()->maximum() / 2);
    QCoreApplication::processEvents();
    checkMade("in the middle");
    EXPECT_GT(indexOf(list->madeRows().first()), 1000);
    EXPECT_EQ(list->madeRow(1), nullptr) << "the first row went";
    EXPECT_GT(list->height(), 3000 * 60) << "as tall as its rows, made or not";
}

// A card of a few changes makes every row, in view or not, so that Qt's own Tab chain and a
// reader reach each as before.
TEST_F(NotSavedLists, AShortListMakesEveryRow)
{
    page(int(NotSavedList::kMadeWhole));
    EXPECT_EQ(list->madeRows().size(), NotSavedList::kMadeWhole);
    EXPECT_FALSE(list->madeRows().last()->geometry().intersects(
        view().adjusted(0, -NotSavedList::kOverscan, 0, NotSavedList::kOverscan)));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->childCount(), int(NotSavedList::kMadeWhole));
}

// Tab from a row's buttons goes on to the next change's, made and scrolled into view as it is
// reached, far past the rows made at first; Shift+Tab comes back the same way; before the first
// change the keyboard leaves the list.
TEST_F(NotSavedLists, TabAndShiftTabWalkEveryChangeMakingEachRowAsTheyReachIt)
{
    page(3000);
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
    const qsizetype madeAtFirst = list->madeRows().size();
    list->madeRows().first()->retry()->setFocus(Qt::TabFocusReason);
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto shown = [this](QWidget* widget) {
        const QRect at(widget->mapTo(list, QPoint()), widget->size());
        return view().contains(at);
    };
    const int steps = int(2 * madeAtFirst + 20);
    for (int step = 1; step <= steps; ++step) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        const NotSavedRow* row = list->rowHolding(focused());
        ASSERT_NE(row, nullptr) << step;
        ASSERT_EQ(indexOf(row), step / 2) << step;
        ASSERT_EQ(focused(), step % 2 ? row->drop() : row->retry()) << step;
        ASSERT_TRUE(shown(focused())) << step;
    }
    for (int step = steps - 1; step >= 0; --step) {
        QTest::keyClick(focused(), Qt::Key_Backtab);
        const NotSavedRow* row = list->rowHolding(focused());
        ASSERT_NE(row, nullptr) << step;
        ASSERT_EQ(indexOf(row), step / 2) << step;
        ASSERT_TRUE(shown(focused())) << step;
    }
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_EQ(list->rowHolding(focused()), nullptr) << "the keyboard leaves the list before its first change";
}

// The row the keyboard is on stays made, named to a reader and holding the keyboard however far
// the view goes from it; back in view it is where it stood. Tab from it there goes on to the next
// change, made and brought into view, not to the rows the view holds.
TEST_F(NotSavedLists, TheKeyboardsRowStaysMadeWhereverTheUserScrolls)
{
    page(3000);
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
    NotSavedRow* row = list->madeRows().at(2);
    const QRect place = row->geometry();
    row->drop()->setFocus(Qt::TabFocusReason);
    bar()->setValue(bar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_EQ(list->madeRow(row->serial()), row);
    EXPECT_TRUE(row->drop()->hasFocus());
    EXPECT_TRUE(row->isVisible());
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
    EXPECT_GE(element->indexOfChild(QAccessible::queryAccessibleInterface(row)), 0);
    EXPECT_EQ(list->madeRows().first(), row);
    bar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(row->geometry(), place);

    bar()->setValue(bar()->maximum() / 2);
    QCoreApplication::processEvents();
    QTest::keyClick(row->drop(), Qt::Key_Tab);
    const NotSavedRow* next = list->rowHolding(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(indexOf(next), 3);
    EXPECT_EQ(QApplication::focusWidget(), next->retry());
    EXPECT_TRUE(view().contains(next->geometry()));
}

// Scrolled into the middle of the list: the changes above the view leave (the file took them),
// and the row at the top of the view stays where it stood on the screen, as does the view on it
// while rows near it are measured.
TEST_F(NotSavedLists, RowsThatLeaveAboveTheViewLeaveTheViewOnTheRowItStoodOn)
{
    page(3000);
    bar()->setValue(bar()->maximum() / 2);
    QCoreApplication::processEvents();
    const auto firstShown = [this]() -> NotSavedRow* {
        for (NotSavedRow* row : list->madeRows())
            if (row->y() >= view().top())
                return row;
        return nullptr;
    };
    NotSavedRow* row = firstShown();
    ASSERT_NE(row, nullptr);
    const quint64 serial = row->serial();
    const int onScreen = row->mapTo(area->viewport(), QPoint()).y();
    const qsizetype at = indexOf(row);

    const QList<NotSavedRow*> gone = list->setEntries(entries(3000, 500));
    for (NotSavedRow* left : gone)
        delete left;
    QCoreApplication::processEvents();
    ASSERT_EQ(list->madeRow(serial), row);
    EXPECT_EQ(indexOf(row), at - 500);
    EXPECT_EQ(row->mapTo(area->viewport(), QPoint()).y(), onScreen);
}

} // namespace
} // namespace plenwick
