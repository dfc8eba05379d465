// What a screen reader's action does to a check box or a switch, on every screen that has one: the
// action a reader performs first (AT-SPI's action 0, the first name the element's action interface
// lists, as Qt's bridge maps it) changes what a click changes, and the box then reads what will act
// (the duplicates' selection and its review, the settings, the clean-up's selection and its bar);
// a box that refuses a click refuses the reader too, and reads the same.
#include "PlenwickApp/Screens/Cleanup/CleanupFixture.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/SwitchToggle.h"
#include "InterfaceStrings.h"
#include "Screens/Cleanup/CleanupChecklist.h"
#include "Screens/Cleanup/CleanupView.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Duplicates/DuplicateGroupList.h"
#include "Screens/Duplicates/DuplicatesScreenLogic.h"
#include "Screens/Duplicates/DuplicatesView.h"
#include "Screens/Overview/OverviewLogic.h"
#include "Screens/Overview/OverviewView.h"
#include "Screens/Overview/StorageDiscovery.h"
#include "Screens/Settings/SettingsView.h"
#include "Screens/Shell/Sidebar.h"
#include "Route.h"
#include "Settings/Preferences.h"
#include "Support/AppFixture.h"
#include "Support/CoreStrings.h"

#include <QAccessible>
#include <QTest>
#include <algorithm>
#include <functional>
#include <QAbstractButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using namespace testkit;

// The action a reader performs on `element` as its first: what Qt's bridge does for AT-SPI's
// DoAction(0). False when the element offers none.
bool actAsAReader(QAccessibleInterface* element)
{
    QAccessibleActionInterface* actions = element ? element->actionInterface() : nullptr;
    if (!actions || actions->actionNames().isEmpty())
        return false;
    actions->doAction(actions->actionNames().first());
    return true;
}

// `times` of a reader's actions on the element `element()` gives (it may be made anew as the
// screen refreshes), each checked: the fact `fact()` (what will act) flips with each action, or
// stays for a box that refuses, and the element reads it, as does `reads()` (the screen's count,
// or the widget's own state), which is true while it agrees with the fact.
void expectEachActionChangesWhatAClickChanges(const std::function<QAccessibleInterface*()>& element,
                                              const std::function<bool()>& fact, bool refuses, int times,
                                              const std::function<bool(bool)>& reads = {})
{
    const bool before = fact();
    for (int i = 1; i <= times; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* box = element();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(actAsAReader(box), !refuses) << "a box that refuses a click offers a reader no action";
        if (refuses) {
            // Asked anyway, as a reader that does not check: nothing changes.
            box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            box->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        const bool expected = refuses ? before : (i % 2 == 1) != before;
        EXPECT_EQ(fact(), expected) << "what will act";
        box = element();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(bool(box->state().checked), expected) << "what the box reads";
        if (reads)
            EXPECT_TRUE(reads(expected)) << "what the screen shows of it";
    }
}

class ReaderActions : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    }
    void TearDown() override
    {
        view.reset();
        CoreStrings::setApplicationCatalogues(QString());
        AppFixture::TearDown();
    }
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return view->findChild<T*>(name);
    }

    std::unique_ptr<QWidget> view;
};

// A copy's box on Duplicates: a reader's Toggle ticks and unticks it as a click does, and the review
// counts and moves what the boxes read; the kept copy's box, and one of a file that is no export,
// refuse it as they refuse a click. So does the box asked from anywhere else (setChecked, toggle):
// it never reads other than the selection.
TEST_F(ReaderActions, ACopysBoxOnDuplicatesIsTickedByAReaderAsByAClick)
{
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-20 * 60);
    for (const auto& [name, content] :
         QList<std::pair<QString, QByteArray>>{{QStringLiteral("Exports/App-1.ipa"), QByteArray(4000, 'a')},
                                               {QStringLiteral("Exports/App-2.ipa"), QByteArray(4000, 'a')},
                                               {QStringLiteral("Exports/notes-1.txt"), QByteArray(2000, 'c')},
                                               {QStringLiteral("Exports/notes-2.txt"), QByteArray(2000, 'c')}}) {
        environment->home.write(name, content);
        environment->home.touch(name, settled);
    }
    const QString exports = environment->home.abs(QStringLiteral("Exports"));
    makeModel();
    auto* duplicates = new DuplicatesView(*model);
    view.reset(duplicates);
    view->resize(1000, 800);
    view->show();
    duplicates->scan(exports);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !duplicates->state().busy && !model->auxiliaryBusy(); }, 20000));
    ASSERT_TRUE(duplicates->groupList());
    const auto tickBox = [&](const char* file) -> TickBox* {
        DuplicateFileRow* row = duplicates->groupList()->rowFor(exports + u'/' + QString::fromLatin1(file));
        return row ? row->findChild<TickBox*>(QStringLiteral("tickBox")) : nullptr;
    };
    const auto review = [&] { return find<AccentButton>(QStringLiteral("reviewButton")); };

    struct Case {
        const char* file;
        bool refuses;
    };
    const Case cases[] = {{"App-2.ipa", false}, {"App-1.ipa", true}, {"notes-2.txt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = exports + u'/' + QString::fromLatin1(c.file);
        // The copies ticked before this one stay ticked (the first ends ticked, and goes).
        const int others = int(duplicates->state().selection.size());
        expectEachActionChangesWhatAClickChanges(
            [&] { return QAccessible::queryAccessibleInterface(tickBox(c.file)); },
            [&] { return duplicates->state().selection.contains(path); }, c.refuses, 5,
            [&](bool ticked) {
                const int count = others + (ticked ? 1 : 0);
                const QList<DuplicateFile> going =
                    DuplicatesScreenLogic::selectedFiles(duplicates->state().report, duplicates->state().selection);
                return tickBox(c.file)->isChecked() == ticked
                    && review()->text() == DuplicatesScreenLogic::reviewTitle(count)
                    && review()->isEnabled() == (count > 0) && going.size() == count
                    && std::any_of(going.cbegin(), going.cend(), [&](const DuplicateFile& f) { return f.path == path; })
                    == ticked;
            });
    }

    // Asked of the box from anywhere but the screen: the selection decides, the box follows it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = exports + u'/' + QString::fromLatin1(c.file);
        for (const auto& [how, ask] : QList<std::pair<const char*, std::function<void(TickBox*)>>>{
                 {"toggle()", [](TickBox* box) { box->toggle(); }},
                 {"setChecked()", [](TickBox* box) { box->setChecked(!box->isChecked()); }},
                 {"click()", [](TickBox* box) { box->click(); }}}) {
            SCOPED_TRACE(how);
            const bool before = duplicates->state().selection.contains(path);
            ask(tickBox(c.file));
            const bool now = duplicates->state().selection.contains(path);
            EXPECT_EQ(now, c.refuses ? before : !before);
            EXPECT_EQ(tickBox(c.file)->isChecked(), now);
        }
    }
}

// Settings' switches: a reader's Toggle switches the setting as a click does, and the switch reads
// the setting's new position, which the settings file then holds.
TEST_F(ReaderActions, SettingsSwitchesAreSwitchedByAReaderAsByAClick)
{
    makeModel();
    view = std::make_unique<SettingsView>(*model);
    view->resize(1040, 1700);
    view->show();
    QCoreApplication::processEvents();
    const auto stored = [&](const QString& name) {
        model->awaitScreenWork();
        if (name == QStringLiteral("modules.switch.docker"))
            return !preferences->disabledModules().contains(ModuleID::docker);
        if (name == QStringLiteral("automation.scheduledScans"))
            return preferences->scheduledScansEnabled();
        if (name == QStringLiteral("automation.autoClean"))
            return preferences->autoCleanEnabled();
        return preferences->lowDiskAlertsEnabled();
    };
    for (const char* name :
         {"modules.switch.docker", "automation.scheduledScans", "automation.autoClean", "automation.lowDiskAlerts"}) {
        SCOPED_TRACE(name);
        const QString switchName = QString::fromLatin1(name);
        auto* toggle = find<SwitchToggle>(switchName);
        ASSERT_NE(toggle, nullptr);
        expectEachActionChangesWhatAClickChanges([&] { return QAccessible::queryAccessibleInterface(toggle); },
                                                 [&] { return toggle->isOn(); }, false, 3,
                                                 [&](bool on) { return stored(switchName) == on; });
    }
}

// Clean up's rows: a reader's Toggle on a finding's box selects it as a click on the box does, and
// the selection bar counts it; a protected finding's box refuses it as it refuses a click.
TEST_F(ReaderActions, CleanUpsBoxesAreTickedByAReaderAsByAClick)
{
    testkit::StagedModel& m = makeModel();
    m.setReport(cleanupReport());
    m.setPhase(AppModel::Phase::done());
    view = std::make_unique<CleanupView>(m);
    view->resize(1044, 900);
    view->show();
    QCoreApplication::processEvents();
    auto* list = find<CleanupChecklist>(QStringLiteral("checklist"));
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
    const auto box = [&](const QString& title) -> QAccessibleInterface* {
        for (int i = 0; i < element->childCount(); ++i) {
            QAccessibleInterface* row = element->child(i);
            if (row->text(QAccessible::Name) == title)
                return row->childCount() == 1 ? row->child(0) : nullptr;
        }
        return nullptr;
    };
    const auto amount = [&] { return find<StyledLabel>(QStringLiteral("selectedAmount"))->text(); };
    const QString nothing = amount();
    struct Case {
        const char* title;
        const char* id;
        bool refuses;
    };
    const Case cases[] = {{"Archives", "xcode.archives", false},
                          {"npm cache", "node.npm", false},
                          {"Device support", "xcode.devices", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString id = QString::fromLatin1(c.id);
        m.setSelection({});
        QCoreApplication::processEvents();
        expectEachActionChangesWhatAClickChanges([&] { return box(QString::fromLatin1(c.title)); },
                                                 [&] { return m.selection().contains(id); }, c.refuses, 3,
                                                 [&](bool selected) { return (amount() == nothing) != selected; });
    }
}

// What chooses one of several (the sidebar's screens, the overview's views and scopes) reads the
// one chosen as checked, and a reader's press chooses as a click does: on the one chosen already
// it stays chosen, and reads so.
TEST_F(ReaderActions, WhatChoosesOneOfSeveralReadsTheOneChosenAfterAReadersPress)
{
    testkit::StagedModel& m = makeModel();
    m.setReport(cleanupReport());
    auto* sidebar = new Sidebar(m);
    view.reset(sidebar);
    view->resize(Sidebar::kIdealWidth, 700);
    view->show();
    QCoreApplication::processEvents();
    const auto chosen = [](QAccessibleInterface* element) {
        return element->role() == QAccessible::PageTab ? bool(element->state().selected)
                                                       : bool(element->state().checked);
    };
    const auto sidebarRow = [&](Route route) {
        return QAccessible::queryAccessibleInterface(find(QStringLiteral("sidebarRow.") + routeName(route)));
    };
    for (const Route route : {Route::overview, Route::overview, Route::cleanup, Route::cleanup}) {
        SCOPED_TRACE(routeName(route).toStdString());
        ASSERT_TRUE(actAsAReader(sidebarRow(route)));
        EXPECT_EQ(m.route(), route);
        for (const Route other : allRoutes())
            if (QWidget* row = find(QStringLiteral("sidebarRow.") + routeName(other)); row && row->isVisible())
                EXPECT_EQ(chosen(sidebarRow(other)), other == route) << routeName(other).toStdString();
    }

    auto* overview = new OverviewView(m);
    view.reset(overview);
    view->resize(1044, 2400);
    view->show();
    QCoreApplication::processEvents();
    StorageDiscovery* discovery = overview->discovery();
    ASSERT_NE(discovery, nullptr);
    const auto control = [&](const QString& name) {
        const QList<QWidget*> all = discovery->findChildren<QWidget*>(name);
        for (QWidget* widget : all)
            if (widget->isVisible())
                return QAccessible::queryAccessibleInterface(widget);
        return all.isEmpty() ? nullptr : QAccessible::queryAccessibleInterface(all.first());
    };
    struct Case {
        QString control;
        std::function<bool()> chosenNow;
    };
    const QList<Case> cases = {
        {QStringLiteral("scope.removable"), [&] { return discovery->scope() == SizeMap::Scope::removable; }},
        {QStringLiteral("scope.everything"), [&] { return discovery->scope() == SizeMap::Scope::everything; }},
        {QStringLiteral("scope.everything"), [&] { return discovery->scope() == SizeMap::Scope::everything; }},
        {QStringLiteral("mode.largestItems"), [&] { return discovery->mode() == OverviewLogic::Mode::largestItems; }},
        {QStringLiteral("mode.largestItems"), [&] { return discovery->mode() == OverviewLogic::Mode::largestItems; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control.toStdString());
        QAccessibleInterface* element = control(c.control);
        ASSERT_NE(element, nullptr);
        const bool before = chosen(element);
        auto* button = qobject_cast<QAbstractButton*>(element->object());
        ASSERT_NE(button, nullptr);
        const QSignalSpy toggles(button, &QAbstractButton::toggled);
        ASSERT_TRUE(actAsAReader(element));
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.chosenNow());
        if (!before)
            EXPECT_EQ(toggles.count(), 1) << "chosen once, never put back and chosen again in between";
        element = control(c.control);
        ASSERT_NE(element, nullptr);
        EXPECT_TRUE(chosen(element)) << "the one chosen reads as chosen";
    }
}

} // namespace
} // namespace plenwick
