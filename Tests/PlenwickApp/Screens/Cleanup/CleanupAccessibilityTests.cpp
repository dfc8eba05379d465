// The clean-up checklist as assistive technologies read and drive it: a heading per group, an
// item per finding with its "Select <title>" check box, their states and values, and the
// actions that toggle and inspect, through the same interfaces Qt's AT-SPI bridge reads.
#include "Screens/Cleanup/CleanupView.h"

#include "CleanupFixture.h"
#include "InterfaceStrings.h"
#include "Screens/Cleanup/ClassificationPicker.h"
#include "Screens/Cleanup/CleanupChecklist.h"
#include "Support/AppFixture.h"
#include "Support/LanguageOverride.h"

#include <QAccessible>
#include <QTest>

namespace plenwick {
namespace {

using namespace testkit;

// Qt's standard action names, wrapped so that `doAction` and the `actionNames()` checks below use
// the same strings the AT-SPI bridge reads.
const QString& pressAction()
{
    return QAccessibleActionInterface::pressAction();
}
const QString& toggleAction()
{
    return QAccessibleActionInterface::toggleAction();
}

// Each test starts with the clean-up report staged in the done phase and only "node.npm" selected.
// A `CleanupView` is shown over that model, and the test gets the checklist widget and its
// accessible interface, which every test reads through.
class CleanupAccessibility : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        testkit::StagedModel& m = makeModel();
        m.setReport(cleanupReport());
        m.setPhase(AppModel::Phase::done());
        // This is the only finding in the clean-up at the start, so "npm cache" reads checked and
        // the node heading reads its whole amount as selected.
        m.setSelection({QStringLiteral("node.npm")});
        view = std::make_unique<CleanupView>(m);
        // A fixed, shown size lets the geometry checks below (rows inside the list, hit tests at
        // row centres) run against a real layout.
        view->resize(1044, 900);
        view->show();
        // Lets showing and layout settle before the accessible tree is queried.
        QCoreApplication::processEvents();
        list = view->findChild<CleanupChecklist*>(QStringLiteral("checklist"));
        // A fatal failure in `SetUp` stops the test before its body runs, so the bodies can use
        // `list` and `element` without null checks.
        ASSERT_NE(list, nullptr);
        element = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(element, nullptr);
    }
    void TearDown() override
    {
        // The view is destroyed before the base fixture tears down, while the application state it
        // was built on still exists.
        view.reset();
        AppFixture::TearDown();
    }
    // The row whose name is `name`, or null.
    QAccessibleInterface* row(const QString& name) const
    {
        // Linear scan with exact name equality, so "api" does not match "api-gateway". If two rows
        // share a name, the first wins.
        for (int i = 0; i < element->childCount(); ++i) {
            if (element->child(i)->text(QAccessible::Name) == name)
                return element->child(i);
        }
        return nullptr;
    }
    // Null when the row is missing or does not have exactly one child, so a heading (no children)
    // never yields a box.
    QAccessibleInterface* box(const QString& title) const
    {
        QAccessibleInterface* r = row(title);
        return r && r->childCount() == 1 ? r->child(0) : nullptr;
    }

    std::unique_ptr<CleanupView> view;
    // Owned by the view's widget tree, so it is only valid while `view` lives.
    CleanupChecklist* list = nullptr;
    // The interface Qt caches for `list`. Rows and boxes are reached through it by index.
    QAccessibleInterface* element = nullptr;
};

TEST_F(CleanupAccessibility, EveryGroupIsAHeadingAndEveryFindingARowWithItsCheckBox)
{
    EXPECT_EQ(element->role(), QAccessible::List);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Clean up"));
    struct Row {
        QAccessible::Role role;
        QString name;
    };
    // Headings are named by the module's display name, items by the finding's title.
    const auto heading = [](ModuleID id) { return Row{QAccessible::Heading, displayName(id)}; };
    const auto item = [](const char* title) { return Row{QAccessible::ListItem, QString::fromUtf8(title)}; };
    // Groups in the report's order (the uninstalled module left out), rows largest first.
    const Row expected[] = {heading(ModuleID::xcode),
                            item("Derived data"),
                            item("Device support"),
                            item("Archives"),
                            heading(ModuleID::docker),
                            item("Unused images"),
                            item("Build cache"),
                            heading(ModuleID::node),
                            item("npm cache"),
                            heading(ModuleID::projects),
                            item("api-gateway"),
                            item("api"),
                            item("lost")};
    // Thirteen children: four headings and nine findings, as one flat list.
    ASSERT_EQ(element->childCount(), int(std::size(expected)));
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface* r = element->child(i);
        SCOPED_TRACE(expected[i].name.toStdString());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->role(), expected[i].role);
        EXPECT_EQ(r->text(QAccessible::Name), expected[i].name);
        EXPECT_EQ(r->parent(), element);
        EXPECT_EQ(element->indexOfChild(r), i);
        EXPECT_FALSE(r->state().invisible);
        // Both rectangles are in screen coordinates, so they are compared directly.
        EXPECT_TRUE(element->rect().contains(r->rect())) << i;
        if (expected[i].role == QAccessible::Heading) {
            EXPECT_EQ(r->childCount(), 0);
            continue;
        }
        ASSERT_EQ(r->childCount(), 1);
        QAccessibleInterface* check = r->child(0);
        EXPECT_EQ(check->role(), QAccessible::CheckBox);
        EXPECT_EQ(check->text(QAccessible::Name), QStringLiteral("Select ") + expected[i].name);
        EXPECT_EQ(check->parent(), r);
        EXPECT_EQ(r->indexOfChild(check), 0);
        EXPECT_TRUE(r->rect().contains(check->rect()));
        // `childAt` takes screen coordinates. The box's centre must hit the box, and the row's
        // centre must hit the row from the list.
        EXPECT_EQ(r->childAt(check->rect().center().x(), check->rect().center().y()), check);
        EXPECT_EQ(element->childAt(r->rect().center().x(), r->rect().center().y()), r);
    }
    // A heading reads its group's amounts.
    EXPECT_EQ(row(displayName(ModuleID::node))->text(QAccessible::Description),
              QStringLiteral("1.0 GB of 1.0 GB selected"));
}

// The first three cases check state against the fixture's selection. "Device support" is
// protected, so its box is disabled and offers no toggle.
TEST_F(CleanupAccessibility, CheckBoxesReadTheirSelectionAndToggleThroughTheirAction)
{
    struct Case {
        const char* title;
        bool checked;
        bool enabled;
    };
    const Case cases[] = {
        {"npm cache", true, true}, {"Archives", false, true}, {"Device support", false, false}, // protected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QAccessibleInterface* check = box(QString::fromUtf8(c.title));
        ASSERT_NE(check, nullptr);
        EXPECT_TRUE(check->state().checkable);
        EXPECT_EQ(bool(check->state().checked), c.checked);
        EXPECT_EQ(check->text(QAccessible::Value),
                  c.checked ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
        EXPECT_EQ(bool(check->state().disabled), !c.enabled);
        ASSERT_NE(check->actionInterface(), nullptr);
        // The toggle action is offered exactly when the box is enabled.
        EXPECT_EQ(check->actionInterface()->actionNames().contains(toggleAction()), c.enabled);
    }

    // Toggled through the action, as a screen reader does: the model and the box follow.
    box(QStringLiteral("Archives"))->actionInterface()->doAction(toggleAction());
    // The box is looked up again after the action so its state is read fresh.
    EXPECT_TRUE(model->selection().contains(QStringLiteral("xcode.archives")));
    EXPECT_TRUE(box(QStringLiteral("Archives"))->state().checked);
    EXPECT_EQ(box(QStringLiteral("Archives"))->text(QAccessible::Value), QStringLiteral("Selected"));
    // The press action toggles too, here taking "npm cache" out of the clean-up.
    box(QStringLiteral("npm cache"))->actionInterface()->doAction(pressAction());
    EXPECT_FALSE(model->selection().contains(QStringLiteral("node.npm")));
    // A protected finding's box offers nothing, and an action asked of it anyway does nothing.
    box(QStringLiteral("Device support"))->actionInterface()->doAction(toggleAction());
    // Only "xcode.archives" remains: the protected box's action left the selection unchanged.
    EXPECT_EQ(model->selection(), QSet<QString>{QStringLiteral("xcode.archives")});
    // Toggling never moves the inspector.
    ASSERT_TRUE(view->inspected());
    // Nothing was pressed to inspect, so the inspector is still on the first finding, "Derived
    // data".
    EXPECT_EQ(view->inspected()->id, QStringLiteral("xcode.derived"));
}

// A row's selected state follows the inspector, not the clean-up selection. Pressing a row changes
// the first and leaves the second alone.
TEST_F(CleanupAccessibility, PressingARowInspectsItAndTheRowReadsAsSelected)
{
    EXPECT_TRUE(row(QStringLiteral("Derived data"))->state().selected);
    QAccessibleInterface* api = row(QStringLiteral("api"));
    EXPECT_TRUE(api->state().selectable);
    EXPECT_FALSE(api->state().selected);
    api->actionInterface()->doAction(pressAction());
    ASSERT_TRUE(view->inspected());
    EXPECT_EQ(view->inspected()->id, QStringLiteral("projects.api"));
    EXPECT_TRUE(api->state().selected);
    EXPECT_FALSE(row(QStringLiteral("Derived data"))->state().selected);
    // Inspecting "api" left the clean-up selection as the fixture set it.
    EXPECT_TRUE(model->selection() == QSet<QString>{QStringLiteral("node.npm")});

    // The keyboard's row reads as focused while the list has the focus.
    view->activateWindow();
    // Keyboard focus needs an active window, so the test waits for activation before setting
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    list->setFocus();
    // The inspected row is the one that reads as focused once the list takes focus.
    EXPECT_TRUE(api->state().focused);
    EXPECT_EQ(element->focusChild(), api);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_FALSE(api->state().focused);
    // "lost" is the row after "api", so one Down moves focus there.
    EXPECT_TRUE(row(QStringLiteral("lost"))->state().focused);
}

// The keyboard stands on a row, not on its check box: the row itself says whether its finding is
// in the clean-up, as its checked state and as the first words of its description, and follows
// a toggle. A protected finding's row, which cannot be selected, says neither.
TEST_F(CleanupAccessibility, ARowSaysWhetherItsFindingIsSelected)
{
    struct Case {
        const char* title;
        bool checkable;
        bool checked;
        const char* words;
    };
    const Case cases[] = {
        {"npm cache", true, true, "Selected, "},
        {"Archives", true, false, "Not selected, "},
        {"Device support", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QAccessibleInterface* r = row(QString::fromUtf8(c.title));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(bool(r->state().checkable), c.checkable);
        EXPECT_EQ(bool(r->state().checked), c.checked);
        const QString description = r->text(QAccessible::Description);
        // For "Device support" the expected prefix is empty and always matches. The next check
        // makes sure that description starts with neither phrase.
        EXPECT_TRUE(description.startsWith(QString::fromUtf8(c.words))) << description.toStdString();
        EXPECT_EQ(description.startsWith(QStringLiteral("Selected"))
                      || description.startsWith(QStringLiteral("Not selected")),
                  c.checkable);
    }
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    list->setFocus();
    QAccessibleInterface* archives = row(QStringLiteral("Archives"));
    // Down is pressed until "Archives" takes focus. The bound of 20 exceeds the 13 rows, so a
    // missing row fails the assert instead of looping forever.
    for (int i = 0; i < 20 && !archives->state().focused; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(archives->state().focused);
    // Space on the focused row toggles its finding into the clean-up.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(archives->state().checked);
    EXPECT_TRUE(archives->text(QAccessible::Description).startsWith(QStringLiteral("Selected, ")));
}

// The classification filter reads as a list of tabs, the current one chosen and, while the
// picker has the keyboard, focused; the arrows and a reader's press move the choice.
TEST_F(CleanupAccessibility, TheClassificationFilterIsAListOfTabs)
{
    auto* picker = view->findChild<ClassificationPicker*>(QStringLiteral("classificationFilter"));
    ASSERT_NE(picker, nullptr);
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->role(), QAccessible::PageTabList);
    EXPECT_EQ(tabs->text(QAccessible::Name), QStringLiteral("Filter by classification"));
    // Collects the names of all tabs reading selected. Each check below expects exactly one.
    const auto chosen = [&] {
        QStringList names;
        for (int i = 0; i < tabs->childCount(); ++i)
            if (tabs->child(i)->state().selected)
                names.append(tabs->child(i)->text(QAccessible::Name));
        return names;
    };
    ASSERT_EQ(tabs->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* tab = tabs->child(i);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        // The tabs follow the order of `allCases<CleanupFilter>()`.
        EXPECT_EQ(tab->text(QAccessible::Name), displayName(allCases<CleanupFilter>().at(i)));
        EXPECT_EQ(tab->parent(), tabs);
        // The tab's rectangle is in screen coordinates. Shifting it by minus the picker's global
        // origin makes it picker-local, like `picker->rect()`.
        EXPECT_TRUE(picker->rect().contains(tab->rect().translated(-picker->mapToGlobal(QPoint(0, 0)))));
    }
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("All")});

    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    picker->setFocus();
    EXPECT_EQ(tabs->focusChild(), tabs->child(0));
    // Right moves the choice from the first tab, "All", to the second, "Safe", and the focus goes
    // with it.
    QTest::keyClick(picker, Qt::Key_Right);
    EXPECT_EQ(picker->filter(), CleanupFilter::safe);
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("Safe")});
    EXPECT_TRUE(tabs->child(1)->state().focused);
    EXPECT_FALSE(tabs->child(0)->state().focused);

    // The fourth tab is "Protected". A reader's press chooses it without keyboard focus.
    tabs->child(3)->actionInterface()->doAction(pressAction());
    EXPECT_EQ(picker->filter(), CleanupFilter::protected_);
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("Protected")});
}

TEST_F(CleanupAccessibility, ASearchKeepsTheRowsThatStayAndDropsTheOthers)
{
    QAccessibleInterface* npm = row(QStringLiteral("npm cache"));
    ASSERT_NE(npm, nullptr);
    // The row's id is kept, not its pointer, so the test can later ask whether Qt still has an
    // interface for it.
    const QAccessible::Id derived = QAccessible::uniqueId(row(QStringLiteral("Derived data")));
    model->setSearchQuery(QStringLiteral("npm"));
    // "npm" leaves the node heading and its one finding.
    ASSERT_EQ(element->childCount(), 2);
    EXPECT_EQ(element->child(0)->role(), QAccessible::Heading);
    // The same element stands for the row that stays, at its new place; the others are gone.
    EXPECT_EQ(element->child(1), npm);
    EXPECT_EQ(element->indexOfChild(npm), 1);
    EXPECT_TRUE(npm->child(0)->state().checked);
    // The dropped row's interface was released, so its id no longer resolves.
    EXPECT_EQ(QAccessible::accessibleInterface(derived), nullptr);
    model->setSearchQuery(QString());
    EXPECT_EQ(element->childCount(), 13);
    // Clearing the search restores all thirteen rows. "npm cache" is back at index 8: xcode's
    // heading and three findings fill 0–3, docker's heading and two findings fill 4–6, and node's
    // heading is 7.
    EXPECT_EQ(element->indexOfChild(npm), 8);
    EXPECT_NE(row(QStringLiteral("Derived data")), nullptr);
}

TEST_F(CleanupAccessibility, TheValueFollowsTheLanguageTheProgramSpeaks)
{
    // The program's catalogues must be loaded for the override to translate anything.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    {
        // The override lasts until the end of this block. It ends before the catalogues are set
        // back, and later tests then read English.
        const LanguageOverride german(QStringLiteral("de"));
        EXPECT_EQ(box(QStringLiteral("npm cache"))->text(QAccessible::Value), QStringLiteral("Ausgewählt"));
        EXPECT_EQ(box(QStringLiteral("Archives"))->text(QAccessible::Value), QStringLiteral("Nicht ausgewählt"));
    }
    CoreStrings::setApplicationCatalogues(QString());
}

} // namespace
} // namespace plenwick
