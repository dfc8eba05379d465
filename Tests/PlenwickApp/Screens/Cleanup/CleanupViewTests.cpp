// The clean-up screen and its sheets offscreen, found by objectName and driven with QTest: the
// pending filter, the filter and search moving the inspector, box against row clicks, the
// keyboard, Remove's presses, and one clean-up end to end with the real cleaner.
#include "Screens/Cleanup/CleanupView.h"

#include "CleanupFixture.h"
#include "Cleaning/HistoryStore.h"
#include "InterfaceStrings.h"
#include "DesignSystem/BigNumber.h"
#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/KeyboardList.h"
#include "DesignSystem/PaintedView.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Type.h"
#include "Screens/CleanFlow/ConfirmSheet.h"
#include "Screens/CleanFlow/DoneSheet.h"
#include "Screens/CleanFlow/CleanSheet.h"
#include "Screens/Shell/RootView.h"
#include "Screens/Cleanup/ClassificationPicker.h"
#include "Screens/Cleanup/CleanupChecklist.h"
#include "Screens/Cleanup/CleanupInspector.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/ListAndDetail.h"
#include "Screens/SelectableText.h"
#include "Support/AppFixture.h"
#include "Support/LanguageOverride.h"
#include "Support/ByteFormat.h"
#include "Support/Plural.h"
#include "Support/QtValues.h"
#include "SheetPresenter.h"
#include "Sizing/PathIdentities.h"
#include "ViewPicture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTest>

namespace plenwick {
namespace {

using namespace testkit;
using CleanKind = AppModel::CleanPhase::Kind;

template <typename T = QWidget>
T* child(QWidget* root, const QString& name)
{
    T* found = root->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

class CleanupViews : public AppFixture {
protected:
    // The screen over `report`, shown at the window's usual size.
    std::unique_ptr<CleanupView> showScreen(AppModel& m)
    {
        auto view = std::make_unique<CleanupView>(m);
        view->resize(1044, 900);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
    testkit::StagedModel& modelWith(const ScanReport& report)
    {
        testkit::StagedModel& m = makeModel();
        m.setReport(report);
        m.setPhase(AppModel::Phase::done());
        m.setSelection({});
        return m;
    }
    static QString inspectedID(const CleanupView& view)
    {
        return view.inspected() ? view.inspected()->id : QStringLiteral("none");
    }
    static void clickAt(QWidget* widget, const QRect& rect)
    {
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(widget, Qt::LeftButton, {}, rect.center());
    }
};

TEST_F(CleanupViews, APendingFilterIsAdoptedOnceAndCleared)
{
    testkit::StagedModel& m = modelWith(cleanupReport());
    m.setPendingCleanupFilter(CleanupFilter::review);
    auto view = showScreen(m);
    EXPECT_EQ(view->objectName(), QStringLiteral("cleanup"));
    EXPECT_EQ(view->filter(), CleanupFilter::review);
    EXPECT_EQ(m.pendingCleanupFilter(), std::nullopt);
    EXPECT_EQ(inspectedID(*view), QStringLiteral("xcode.archives"));
    EXPECT_EQ(child<StyledLabel>(view.get(), QStringLiteral("itemsShown"))->text(), Plural::itemsShown(4));

    // A screen made later starts from "all" again.
    view.reset();
    auto later = showScreen(m);
    EXPECT_EQ(later->filter(), CleanupFilter::all);
    EXPECT_EQ(inspectedID(*later), QStringLiteral("xcode.derived"));
}

TEST_F(CleanupViews, FilterAndSearchMoveTheInspectorAndTheNotes)
{
    testkit::StagedModel& m = modelWith(cleanupReport());
    m.setSelection({QStringLiteral("xcode.derived"), QStringLiteral("node.npm"), QStringLiteral("gone.since.rescan")});
    auto view = showScreen(m);
    auto* picker = child<ClassificationPicker>(view.get(), QStringLiteral("classificationFilter"));
    auto* note = child<StyledLabel>(view.get(), QStringLiteral("hiddenSelectionNote"));
    auto* noMatch = child(view.get(), QStringLiteral("noMatch"));
    EXPECT_FALSE(note->isVisible()); // the stale identifier is not counted
    EXPECT_FALSE(noMatch->isVisible());

    clickAt(picker, picker->segmentRect(CleanupFilter::review));
    EXPECT_EQ(view->filter(), CleanupFilter::review);
    EXPECT_EQ(inspectedID(*view), QStringLiteral("xcode.archives"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Clean also includes what is selected outside this filter: 2 items."));

    // Pointing at "api" from another screen explains "api", not the larger "api-gateway".
    clickAt(picker, picker->segmentRect(CleanupFilter::all));
    m.setSearchQuery(QStringLiteral("api"));
    EXPECT_EQ(inspectedID(*view), QStringLiteral("projects.api"));
    EXPECT_EQ(child<CleanupInspector>(view.get(), QStringLiteral("inspector"))->shownID(),
              QStringLiteral("projects.api"));

    m.setSearchQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(noMatch->isVisible());
    EXPECT_EQ(inspectedID(*view), QStringLiteral("none"));
    auto* card = view->findChild<QWidget*>(QStringLiteral("inspectorCard"));
    EXPECT_TRUE(!card || !card->isVisible());
    m.setSearchQuery(QString());
    EXPECT_FALSE(noMatch->isVisible());
    EXPECT_EQ(inspectedID(*view), QStringLiteral("xcode.derived"));

    // A new report keeps the held finding with its new figures.
    ScanReport rescanned = cleanupReport();
    rescanned.modules[0].items[0].measurement.allocatedBytes = 6 * GB;
    rescanned.finishedAt = rescanned.finishedAt.addSecs(60);
    m.setReport(rescanned);
    ASSERT_EQ(inspectedID(*view), QStringLiteral("xcode.derived"));
    EXPECT_EQ(view->inspected()->measurement.allocatedBytes, 6 * GB);
}

TEST_F(CleanupViews, TheBoxTogglesAndTheRestOfTheRowInspects)
{
    testkit::StagedModel& m = modelWith(cleanupReport());
    auto view = showScreen(m);
    auto* list = child<CleanupChecklist>(view.get(), QStringLiteral("checklist"));
    ASSERT_EQ(inspectedID(*view), QStringLiteral("xcode.derived"));

    clickAt(list, list->checkBoxRect(QStringLiteral("node.npm")));
    EXPECT_EQ(m.selection(), QSet<QString>{QStringLiteral("node.npm")});
    EXPECT_EQ(inspectedID(*view), QStringLiteral("xcode.derived"));

    clickAt(list, list->rowRect(QStringLiteral("docker.images")).adjusted(60, 0, -200, 0));
    EXPECT_EQ(inspectedID(*view), QStringLiteral("docker.images"));
    EXPECT_EQ(m.selection(), QSet<QString>{QStringLiteral("node.npm")});

    // A protected finding's box does nothing; its row still inspects.
    clickAt(list, list->checkBoxRect(QStringLiteral("xcode.devices")));
    EXPECT_EQ(m.selection(), QSet<QString>{QStringLiteral("node.npm")});
    clickAt(list, list->rowRect(QStringLiteral("xcode.devices")).adjusted(60, 0, -200, 0));
    EXPECT_EQ(inspectedID(*view), QStringLiteral("xcode.devices"));

    // Selecting elsewhere never moves the inspector; the bar follows the selection.
    m.selectAllSafe();
    EXPECT_EQ(inspectedID(*view), QStringLiteral("xcode.devices"));
    auto* clean = child<QAbstractButton>(view.get(), QStringLiteral("cleanButton"));
    EXPECT_TRUE(clean->isEnabled());
    QTest::mouseClick(child<QAbstractButton>(view.get(), QStringLiteral("deselectAllButton")), Qt::LeftButton);
    EXPECT_TRUE(m.selection().isEmpty());
    EXPECT_FALSE(clean->isEnabled());
    // An identifier the report no longer holds enables nothing.
    m.setSelection({QStringLiteral("gone.since.rescan")});
    EXPECT_FALSE(clean->isEnabled());
}

TEST_F(CleanupViews, TheChecklistTakesTheKeyboardAsOneList)
{
    testkit::StagedModel& m = modelWith(cleanupReport());
    auto view = showScreen(m);
    auto* list = child<CleanupChecklist>(view.get(), QStringLiteral("checklist"));
    clickAt(list, list->rowRect(QStringLiteral("xcode.derived")).adjusted(60, 0, -200, 0));
    EXPECT_EQ(list->focusedID(), QStringLiteral("xcode.derived"));
    // Rows of a group stand largest first: derived (5 GB), devices (3 GB), archives (2 GB).
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->focusedID(), QStringLiteral("xcode.devices"));
    QTest::keyClick(list, Qt::Key_Space); // protected: nothing
    EXPECT_TRUE(m.selection().isEmpty());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(m.selection(), QSet<QString>{QStringLiteral("xcode.archives")});
    EXPECT_EQ(inspectedID(*view), QStringLiteral("xcode.derived"));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(inspectedID(*view), QStringLiteral("xcode.archives"));
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->focusedID(), QStringLiteral("xcode.devices"));
}

// A finding whose tool cannot run here is read but never ticked: its box refuses the pointer,
// the keyboard and a screen reader's action alike, as a protected finding's does; and a
// selection that names it anyway counts it nowhere: not in the bar, its group's header nor the
// clean button.
TEST_F(CleanupViews, AHeldBackFindingsBoxCannotBeTickedByAnyHand)
{
    ScanReport report = cleanupReport();
    const QString heldBack = QStringLiteral("docker.buildCache");
    for (ModuleResult& module : report.modules)
        for (CleanupItem& item : module.items)
            if (item.id == heldBack)
                item.toolUnavailable = QStringLiteral("Could not find docker on this computer.");
    testkit::StagedModel& m = modelWith(report);
    auto view = showScreen(m);
    auto* list = child<CleanupChecklist>(view.get(), QStringLiteral("checklist"));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(element, nullptr);
    const auto row = [&](const QString& name) -> QAccessibleInterface* {
        for (int i = 0; i < element->childCount(); ++i)
            if (element->child(i)->text(QAccessible::Name) == name)
                return element->child(i);
        return nullptr;
    };

    clickAt(list, list->checkBoxRect(heldBack));
    EXPECT_TRUE(m.selection().isEmpty());
    clickAt(list, list->rowRect(heldBack).adjusted(60, 0, -200, 0));
    EXPECT_EQ(inspectedID(*view), heldBack);
    EXPECT_EQ(list->focusedID(), heldBack);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(m.selection().isEmpty());
    QAccessibleInterface* buildCache = row(QStringLiteral("Build cache"));
    ASSERT_NE(buildCache, nullptr);
    EXPECT_FALSE(buildCache->state().checkable);
    ASSERT_EQ(buildCache->childCount(), 1);
    QAccessibleInterface* box = buildCache->child(0);
    EXPECT_TRUE(box->state().disabled);
    EXPECT_FALSE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(m.selection().isEmpty());
    EXPECT_TRUE(buildCache->text(QAccessible::Description).contains(QStringLiteral("Could not find docker")));

    // Named by a selection anyway: only what can go is counted and offered.
    m.setSelection({heldBack, QStringLiteral("node.npm")});
    EXPECT_FALSE(row(QStringLiteral("Build cache"))->child(0)->state().checked);
    EXPECT_EQ(child<StyledLabel>(view.get(), QStringLiteral("selectedAmount"))->text(), QStringLiteral("1.0 GB"));
    EXPECT_EQ(child<QAbstractButton>(view.get(), QStringLiteral("cleanButton"))->text(),
              QStringLiteral("Clean 1.0 GB"));
    EXPECT_EQ(row(displayName(ModuleID::docker))->text(QAccessible::Description),
              QStringLiteral("0 B of 2.0 GB selected"));
    m.setSelection({heldBack});
    EXPECT_FALSE(child<QAbstractButton>(view.get(), QStringLiteral("cleanButton"))->isEnabled());
}

TEST_F(CleanupViews, GroupsOfEqualTotalsFollowTheModulesOrder)
{
    // The report lists node before xcode; both groups total 2 GB, docker's 1 GB comes last.
    AppModel& m =
        modelWith(reportOf({finding(QStringLiteral("node.a"), ModuleID::node, Classification::safe, 2 * GB),
                            finding(QStringLiteral("docker.a"), ModuleID::docker, Classification::safe, 1 * GB),
                            finding(QStringLiteral("xcode.a"), ModuleID::xcode, Classification::safe, 1 * GB),
                            finding(QStringLiteral("xcode.b"), ModuleID::xcode, Classification::safe, 1 * GB)}));
    m.selectAllSafe();
    QList<ModuleID> order;
    for (const AppModel::ModuleSelection& group : m.selectionByModule())
        order.append(group.module);
    EXPECT_EQ(order, (QList<ModuleID>{ModuleID::xcode, ModuleID::node, ModuleID::docker}));
}

TEST_F(CleanupViews, TheChecklistHeadersFollowTheSelectionAsItChanges)
{
    // Headers sum their group's selection once per change, not per paint: a list taken through
    // a run of selections draws as one given the last selection before its rows.
    QList<CleanupItem> items;
    for (int i = 0; i < 70; ++i)
        items.append(finding(QStringLiteral("node.%1").arg(i), ModuleID::node, Classification::safe, (i + 1) * MB));
    items.append(finding(QStringLiteral("xcode.a"), ModuleID::xcode, Classification::safe, 3 * GB));
    items.append(finding(QStringLiteral("xcode.b"), ModuleID::xcode, Classification::review, 2 * GB));
    items.append(finding(QStringLiteral("docker.a"), ModuleID::docker, Classification::protected_, 1 * GB));
    const QList<ModuleResult> groups = reportOf(items).modules;
    const QSet<QString> allNode = [&] {
        QSet<QString> ids;
        for (int i = 0; i < 70; ++i)
            ids.insert(QStringLiteral("node.%1").arg(i));
        return ids;
    }();
    const QSet<QString> runs[] = {{QStringLiteral("xcode.a")},
                                  {QStringLiteral("xcode.a"), QStringLiteral("node.3")},
                                  {QStringLiteral("node.3"), QStringLiteral("xcode.b"), QStringLiteral("gone")},
                                  allNode,
                                  allNode + QSet<QString>{QStringLiteral("xcode.b")},
                                  {},
                                  {QStringLiteral("docker.a")}};
    const auto picture = [](CleanupChecklist& list) {
        list.resize(700, list.heightForWidth(700));
        return list.grab().toImage();
    };
    // Twice over: as listed, and with a group listed twice, where one finding stands in two headers.
    for (const QList<ModuleResult>& listed : {groups, groups + groups.mid(0, 1)}) {
        CleanupChecklist stepped;
        stepped.setGroups(listed);
        for (const QSet<QString>& selection : runs) {
            stepped.setSelection(selection);
            CleanupChecklist fresh;
            fresh.setSelection(selection);
            fresh.setGroups(listed);
            EXPECT_EQ(picture(stepped), picture(fresh)) << QStringList(selection.values()).join(u' ').toStdString();
        }
    }
}

// However narrow the screen, the selection bar shows every word and figure whole: the amount
// at its width, the buttons' words (their padding gives way first), the phrase wrapped onto
// more lines, the bar as tall as that takes, nothing overlapping.
TEST_F(CleanupViews, TheSelectionBarCutsNothingWhenNarrow)
{
    testkit::StagedModel& m = modelWith(cleanupReport());
    m.selectAllSafe();
    auto view = showScreen(m);
    auto* bar = child(view.get(), QStringLiteral("selectionBar"));
    auto* amount = child<StyledLabel>(view.get(), QStringLiteral("selectedAmount"));
    auto* phrase = child<StyledLabel>(view.get(), QStringLiteral("reclaimableText"));
    ASSERT_TRUE(bar && amount && phrase);
    int wideHeight = 0;
    for (const int width : {1044, 760, 640}) {
        SCOPED_TRACE(width);
        view->resize(width, 900);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->height(), bar->heightForWidth(bar->width()));
        EXPECT_GE(amount->width(), int(std::ceil(Type::width(amount->textStyle(), amount->text()))));
        EXPECT_GE(phrase->height(), phrase->heightForWidth(phrase->width()));
        EXPECT_GE(phrase->x(), amount->geometry().right());
        int left = phrase->geometry().right();
        for (const char* name : {"selectSafeButton", "deselectAllButton", "cleanButton"}) {
            auto* button = child<QAbstractButton>(bar, QString::fromLatin1(name));
            ASSERT_NE(button, nullptr);
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << name;
            EXPECT_GT(button->x(), left) << name;
            left = button->geometry().right();
        }
        EXPECT_LE(left, bar->width());
        const Type::CutRecord record;
        bar->grab();
        EXPECT_TRUE(record.cuts().isEmpty()) << record.cuts().constFirst().text.toStdString();
        if (width == 1044)
            wideHeight = bar->height();
    }
    // At the narrowest the phrase takes more than one line, and the bar grows for it.
    EXPECT_GT(phrase->height(), int(Type::lineHeight(Type::bodySmall)) + 1);
    EXPECT_GT(bar->height(), wideHeight);

    // Wrapped at any width, the phrase keeps its figure and the figure's unit on one line.
    const QRegularExpressionMatch figure =
        QRegularExpression(QStringLiteral(R"(\d[\d.,]*[ \x{00A0}][A-Za-z]+)")).match(phrase->text());
    ASSERT_TRUE(figure.hasMatch()) << phrase->text().toStdString();
    const int full = int(std::ceil(Type::width(Type::bodySmall, phrase->text())));
    for (int width = 30; width <= full; ++width) {
        QTextLayout layout(phrase->text(), Type::bodySmall.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        bool together = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            together = together
                || (line.textStart() <= figure.capturedStart()
                    && figure.capturedEnd() <= line.textStart() + line.textLength());
        }
        layout.endLayout();
        EXPECT_TRUE(together) << width << " wide: " << figure.captured().toStdString();
    }
}

// Why a finding is held back is a sentence: its row sets it in the small body type, as the
// inspector does, not in the type of the path it stands in for.
TEST_F(CleanupViews, WhyAFindingIsHeldBackIsSetAsASentenceInItsRow)
{
    ScanReport report = cleanupReport();
    const QString reason = QStringLiteral(
        "Plenwick will not prune the build cache: the builder plugin docker would start (docker-buildx in "
        "/opt/shared/cli-plugins) is in a folder an account other than yours or the system's can change, and "
        "buildx's own store beside config.json keeps a builder named default, which it would take before the "
        "engine's.");
    for (ModuleResult& module : report.modules)
        for (CleanupItem& item : module.items)
            if (item.id == QLatin1String("docker.buildCache"))
                item.toolUnavailable = reason;
    testkit::StagedModel& m = modelWith(report);
    auto view = showScreen(m);
    auto* list = child<CleanupChecklist>(view.get(), QStringLiteral("checklist"));
    const QRect row = list->rowRect(QStringLiteral("docker.buildCache"));
    const qreal room = list->textWidth(row.width(), Standing::heldBack);
    // The title takes one line; the row's padding is above and below its two lines.
    const auto height = [&](const TextStyle& style) {
        return int(std::ceil(Type::lineHeight(Type::body)) + 2
                   + std::ceil(Type::measureWrapped(style, reason, room, Type::Wrap::anywhere).height)
                   + 2 * CleanupChecklist::kVerticalPadding);
    };
    ASSERT_NE(height(Type::bodySmall), height(Type::path));
    EXPECT_EQ(row.height(), height(Type::bodySmall));
}

// Where the page has no room for a list 520 wide beside the 320-wide inspector (the smallest
// window's), the inspector stands below the list at its width, so every finding's title stands
// whole, a long word included; and why a finding's tool cannot run here wraps whole in its row.
TEST_F(CleanupViews, TheInspectorGivesWayBelowTheListRatherThanCutTitles)
{
    ScanReport report = cleanupReport();
    const QString reason = QStringLiteral("Plenwick did not run docker from /opt/shared/bin: an account other than "
                                          "yours or the system's can change what is there.");
    report.modules[1].items[0].toolUnavailable = reason;
    // A detail that takes two lines in the inspector beside the list, one below it.
    report.modules[0].items[0].storedDetail = QStringLiteral("~/Library/Developer/Xcode/DerivedData · 6 projects");
    report.modules[1].items.append(
        detailed(finding(QStringLiteral("docker.disk"), ModuleID::docker, Classification::protected_, 9 * GB,
                         RemovalStrategy::deletePaths({QStringLiteral("/h/Docker.raw")})),
                 QStringLiteral("Docker-Festplattenabbildungsdatei"),
                 QStringLiteral("~/Library/Containers/com.docker.docker/Data/vms/0")));
    testkit::StagedModel& m = modelWith(report);
    // A title, or a word of one: a wrapping title cuts a word too long for its line.
    QSet<QString> titles;
    for (const CleanupItem& item : report.allItems()) {
        titles.insert(item.title());
        for (const QString& word : item.title().split(QRegularExpression(QStringLiteral("[ \\-]")), Qt::SkipEmptyParts))
            titles.insert(word);
    }

    // Made with a finding inspected before it is ever laid out, as a picture makes it, then
    // below the list and beside it again, as a window made narrower and wider has it.
    auto view = std::make_unique<CleanupView>(m);
    auto* checklist = child<CleanupChecklist>(view.get(), QStringLiteral("checklist"));
    Q_EMIT checklist->inspectRequested(report.modules[0].items[0]);
    for (const int width : {1044, 760, 1044}) {
        SCOPED_TRACE(width);
        const Type::CutRecord record;
        ViewPicture::render(*view, {Appearance::light, width, std::nullopt, 1.0, true});
        const ListAndDetail* arrangement = view->arrangement();
        auto* list = child(view.get(), QStringLiteral("checklist"));
        auto* inspector = child(view.get(), QStringLiteral("inspector"));
        const bool side = width - 2 * ScreenScaffold::kHorizontalMargin >= ListAndDetail::kSideBySideWidth;
        EXPECT_EQ(arrangement->sideBySide(), side);
        EXPECT_EQ(inspector->width(), side ? ListAndDetail::kDetailWidth : arrangement->width());
        EXPECT_EQ(list->width(), side ? arrangement->width() - 340 : arrangement->width());
        EXPECT_EQ(inspector->y(), side ? list->y() : list->y() + list->height() + ListAndDetail::kSpacing);
        for (const Type::CutRecord::Cut& cut : record.cuts()) {
            EXPECT_FALSE(titles.contains(cut.text.trimmed()) || cut.text == reason)
                << cut.text.toStdString() << " shown as " << cut.shown.toStdString();
        }
        // The inspector's wrapping parts hold their lines at the width it has in either place,
        // also once it is made narrower.
        for (QWidget* part : inspector->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(view.get()) || !part->hasHeightForWidth())
                continue;
            EXPECT_GE(part->height(), part->heightForWidth(part->width())) << part->objectName().toStdString();
        }
    }
}

// Beside the list, the inspector stays in view as the page scrolls down the list, pinned near
// the view's top, so a row clicked far down is explained beside it and the page stays where it
// is, where it used to jump back up to the inspector (some 1,250 pixels at 1280 × 820) and take
// the row, with the keyboard on it, out of view. Below the list, where the page is too narrow for
// both, a row chosen by the pointer brings the inspector into view. Either way the keyboard stays
// on the list, and a row chosen from the keyboard leaves the page where the keyboard is.
TEST_F(CleanupViews, TheInspectorStaysBesideARowClickedFarDownOrComesIntoViewBelowTheList)
{
    ScanReport report = cleanupReport();
    for (int i = 0; i < 30; ++i)
        report.modules[2].items.append(finding(QStringLiteral("node.extra%1").arg(i), ModuleID::node,
                                               Classification::safe, quint64(100 - i) * MB,
                                               RemovalStrategy::deletePaths({QStringLiteral("/h/extra/%1").arg(i)})));
    testkit::StagedModel& m = modelWith(report);
    struct Case {
        QSize window;
        bool sideBySide;
    };
    for (const Case c : {Case{QSize(760, 620), false}, Case{QSize(1044, 700), true}}) {
        SCOPED_TRACE(c.window.width());
        auto view = std::make_unique<CleanupView>(m);
        view->resize(c.window);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QCoreApplication::processEvents();
        ASSERT_EQ(view->arrangement()->sideBySide(), c.sideBySide);
        auto* area = qobject_cast<QScrollArea*>(view->scaffold()->page());
        ASSERT_NE(area, nullptr);
        auto* list = child<CleanupChecklist>(view.get(), QStringLiteral("checklist"));
        auto* inspector = child(view.get(), QStringLiteral("inspector"));
        QScrollBar* bar = area->verticalScrollBar();
        const auto inspectorTop = [&] { return inspector->mapTo(area->viewport(), QPoint(0, 0)).y(); };
        const auto inspectorShows = [&] {
            return inspectorTop() >= 0
                && inspectorTop() + std::min(inspector->height(), 100) <= area->viewport()->height();
        };
        const auto rowShows = [&](const QString& id) {
            const QRect row = list->rowRect(id);
            return area->viewport()->rect().contains(QRect(list->mapTo(area->viewport(), row.topLeft()), row.size()));
        };
        // Beside the list, the page scrolled down to a row far below, the inspector with it;
        // below the list, it stands out of view from the start.
        const QString far = c.sideBySide ? QStringLiteral("node.extra25") : QStringLiteral("node.extra1");
        bar->setValue(c.sideBySide ? bar->maximum() : 0);
        ASSERT_TRUE(rowShows(far));
        ASSERT_GT(bar->value(), c.sideBySide ? 400 : -1);
        if (c.sideBySide) {
            EXPECT_TRUE(inspectorShows()) << inspectorTop();
            EXPECT_EQ(inspectorTop(), ListAndDetail::kPinMargin);
            // Still beside the list, never over it.
            EXPECT_GE(inspector->mapTo(view.get(), QPoint(0, 0)).x(),
                      list->mapTo(view.get(), QPoint(list->width(), 0)).x() + ListAndDetail::kSpacing);
        } else {
            ASSERT_FALSE(inspectorShows());
        }

        const int before = bar->value();
        clickAt(list, list->rowRect(far).adjusted(60, 0, -200, 0));
        QCoreApplication::processEvents();
        EXPECT_EQ(inspectedID(*view), far);
        EXPECT_TRUE(inspectorShows()) << inspectorTop() << " in a view " << area->viewport()->height() << " tall";
        if (c.sideBySide) {
            EXPECT_EQ(bar->value(), before) << "the page moved away from the row clicked";
            EXPECT_TRUE(rowShows(far));
            EXPECT_EQ(inspectorTop(), ListAndDetail::kPinMargin);
        }
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_EQ(list->focusedID(), inspectedID(*view));

        // From the keyboard the page stays with the keyboard's row: below the list, the inspector
        // out of view; beside it, in view as the page is.
        bar->setValue(c.sideBySide ? bar->maximum() : 0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_NE(inspectedID(*view), far);
        EXPECT_EQ(list->focusedID(), inspectedID(*view));
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_TRUE(rowShows(list->focusedID()));
        EXPECT_EQ(inspectorShows(), c.sideBySide);

        // Back at the page's top, the inspector stands level with the list again.
        if (c.sideBySide) {
            bar->setValue(0);
            EXPECT_EQ(inspector->y(), list->y());
        }
    }
}

// Where the pane beside the list stands as the page scrolls: pinned near the view's top when it
// fits the view; a taller one moves with the page until its far edge shows; never above the
// arrangement's top nor past its end.
TEST(ListAndDetailPin, ThePaneBesideTheListStaysInViewAsThePageScrolls)
{
    constexpr int margin = ListAndDetail::kPinMargin;
    struct Case {
        const char* what;
        int previous, viewTop, viewHeight, paneHeight, height;
        int expected;
    };
    const Case cases[] = {
        {"the page at its top: level with the list", 0, -200, 700, 400, 3000, 0},
        {"scrolled down the list: pinned below the view's top", 0, 1250, 700, 400, 3000, 1250 + margin},
        {"scrolled back up: follows", 1250 + margin, 600, 700, 400, 3000, 600 + margin},
        {"at the list's end: stops at the arrangement's end", 0, 2800, 700, 400, 3000, 2600},
        {"a list shorter than the pane: never moves", 0, 300, 700, 900, 900, 0},
        {"taller than the view, scrolled down a little: moves with the page", 0, 100, 700, 1000, 3000, 0},
        {"taller than the view, scrolled until its end shows: its end stays in view", 0, 600, 700, 1000, 3000,
         600 + 700 - margin - 1000},
        {"taller than the view, scrolled back up a little: stays where it stood", 278, 500, 700, 1000, 3000, 278},
        {"taller than the view, scrolled back up past its top: its top stays in view", 278, 200, 700, 1000, 3000,
         200 + margin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListAndDetail::pinnedTop(c.previous, c.viewTop, c.viewHeight, c.paneHeight, c.height, margin),
                  c.expected)
            << c.what;
    }
}

TEST_F(CleanupViews, TheInspectorsBoxesAndHeadingGetTheirHeight)
{
    testkit::StagedModel& m = modelWith(cleanupReport());
    auto view = showScreen(m);
    QCoreApplication::processEvents();
    ASSERT_EQ(inspectedID(*view), QStringLiteral("xcode.derived")); // safe, comes back by a command

    // Every box holds its content at the height it asks for, and the card squeezes nothing.
    auto* card = child(view.get(), QStringLiteral("inspectorCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_GE(card->height(), card->heightForWidth(card->width()));
    for (const char* name : {"inspectorTitle", "inspectorSize", "inspectorDetail", "inspectorClass",
                             "inspectorClassHeadline", "inspectorRegeneration", "regenerationCommand"}) {
        QWidget* part = child(card, QString::fromUtf8(name));
        ASSERT_NE(part, nullptr);
        const int wanted = part->hasHeightForWidth() ? part->heightForWidth(part->width()) : part->sizeHint().height();
        EXPECT_GT(part->height(), 0) << name;
        EXPECT_GE(part->height(), wanted) << name;
    }

    // Nothing matching: the heading stands alone, drawn.
    m.setSearchQuery(QStringLiteral("zzz"));
    QCoreApplication::processEvents();
    auto* heading = child(view.get(), QStringLiteral("inspectorHeading"));
    EXPECT_TRUE(heading->isVisible());
    EXPECT_GE(heading->height(), heading->sizeHint().height());
    EXPECT_GT(heading->sizeHint().height(), 0);
}

// A safe and a review finding of the temporary home, each a folder with a file in it.
class CleanFlowViews : public CleanupViews {
protected:
    CleanupItem folderFinding(const QString& name, Classification classification, quint64 bytes)
    {
        const QString folder = environment->home.dir(QStringLiteral("Library/Caches/") + name);
        environment->home.file(QStringLiteral("Library/Caches/") + name + QStringLiteral("/blob"), 4096);
        DirectoryMeasurement measurement;
        measurement.allocatedBytes = bytes;
        return withPathIdentities(CleanupItem(QStringLiteral("tools.") + name, ModuleID::tools, name, folder,
                                              measurement, classification, Explanation(),
                                              RemovalStrategy::deletePaths({folder})));
    }
    QList<Receipt> history() const { return HistoryStore(model->historyDirectory()).loadChecked(); }

    // A window with its root view and sheets, showing the confirmation of `item` alone; the
    // rescan after a clean-up finds the volume with `freeAfter` bytes free.
    QDialog* confirmInWindow(const CleanupItem& item, quint64 freeAfter)
    {
        testkit::StagedModel& m = modelWith(reportOf({item}, diskWithFree(1 * GB)));
        scan.open(reportOf({}, diskWithFree(freeAfter)));
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        sheets = new SheetPresenter(window.get());
        new RootView(m, sheets, window.get());
        window->show();
        m.setSelection({item.id});
        m.requestClean();
        return sheets->sheet();
    }
    void TearDown() override
    {
        window.reset();
        CleanupViews::TearDown();
    }

    std::unique_ptr<QWidget> window;
    SheetPresenter* sheets = nullptr;
};

TEST_F(CleanFlowViews, OneCleanUpEndToEnd)
{
    const CleanupItem cache = folderFinding(QStringLiteral("alpha"), Classification::safe, 3 * MB);
    const CleanupItem review = folderFinding(QStringLiteral("beta"), Classification::review, 2 * MB);
    testkit::StagedModel& m = modelWith(reportOf({cache, review}, diskWithFree(1 * GB)));
    // The rescan finds a gain that shows in the volume's figure.
    scan.open(reportOf({}, diskWithFree(1 * GB + 105 * MB)));
    auto view = showScreen(m);
    auto* list = child<CleanupChecklist>(view.get(), QStringLiteral("checklist"));
    clickAt(list, list->checkBoxRect(cache.id));
    clickAt(list, list->checkBoxRect(review.id));
    ASSERT_EQ(m.selection().size(), 2);

    CleanSheet sheet(m);
    QTest::mouseClick(child<QAbstractButton>(view.get(), QStringLiteral("cleanButton")), Qt::LeftButton);
    ASSERT_EQ(m.cleanPhase().kind, CleanKind::confirming);
    ASSERT_EQ(sheet.content()->objectName(), QStringLiteral("ConfirmSheet"));
    EXPECT_EQ(child<StyledLabel>(&sheet, QStringLiteral("confirmTitle"))->text(),
              QStringLiteral("Remove %1 from this Mac?").arg(ByteFormat::short_(5 * MB)));
    EXPECT_NE(child(&sheet, QStringLiteral("guarantee.trash")), nullptr);
    EXPECT_NE(child(&sheet, QStringLiteral("guarantee.exclamationmark.triangle")), nullptr);

    // Two presses before the phase moves make one clean-up.
    QPointer<QAbstractButton> remove = child<QAbstractButton>(&sheet, QStringLiteral("removeButton"));
    remove->click();
    ASSERT_TRUE(remove);
    remove->click();
    ASSERT_EQ(sheet.content()->objectName(), QStringLiteral("CleaningSheet"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.cleanPhase().kind == CleanKind::finished; }, 10000));

    ASSERT_EQ(sheet.content()->objectName(), QStringLiteral("DoneSheet"));
    EXPECT_EQ(history().size(), 1);
    EXPECT_FALSE(QFile::exists(cache.detail()));
    EXPECT_FALSE(QFile::exists(review.detail()));
    // The amounts are what the cleaner measured as it removed, not the findings' sizes.
    const Receipt receipt = m.cleanPhase().receipt;
    ASSERT_EQ(receipt.entries.size(), 2);
    EXPECT_GT(receipt.trashedBytes(), 0u);
    auto* amount = child<BigNumber>(&sheet, QStringLiteral("doneAmount"));
    EXPECT_EQ(amount->value() + QStringLiteral(" ") + amount->unit(), ByteFormat::short_(receipt.bytesFreed()));
    EXPECT_EQ(child<StyledLabel>(&sheet, QStringLiteral("trashLine"))->text(),
              ByteFormat::short_(receipt.trashedBytes())
                  + QStringLiteral(" is in the Trash — empty it to get that space back"));
    EXPECT_EQ(child<StyledLabel>(&sheet, QStringLiteral("doneOutcome"))->text(),
              QStringLiteral("Data now shows %1 free, up from %2.")
                  .arg(ByteFormat::short_(1 * GB + 105 * MB), ByteFormat::short_(1 * GB)));
    QTest::keyClick(sheet.content(), Qt::Key_Return);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::none);
}

TEST_F(CleanFlowViews, ReturnOnConfirmNeedsAFreshPress)
{
    const CleanupItem cache = folderFinding(QStringLiteral("alpha"), Classification::safe, 3 * MB);
    testkit::StagedModel& m = modelWith(reportOf({cache}, diskWithFree(1 * GB)));
    scan.open(reportOf({}, diskWithFree(1 * GB)));
    m.setSelection({cache.id});
    m.requestClean();
    CleanSheet sheet(m);
    QWidget* confirm = sheet.content();
    ASSERT_EQ(confirm->objectName(), QStringLiteral("ConfirmSheet"));

    // A key already held down when the sheet opened arrives as repeats: nothing is pressed.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(confirm, &held);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::confirming);

    // While a scan runs, Return does nothing either.
    m.setPhase(AppModel::Phase::scanning());
    QTest::keyClick(confirm, Qt::Key_Return);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::confirming);
    m.setPhase(AppModel::Phase::done());

    QTest::keyClick(confirm, Qt::Key_Return);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.cleanPhase().kind == CleanKind::finished; }, 10000));
    EXPECT_EQ(history().size(), 1);
}

TEST_F(CleanFlowViews, TheConfirmSheetSaysWhySettingsThatCannotBeTrustedStopItAndKeepsRemoveOff)
{
    const CleanupItem cache = folderFinding(QStringLiteral("alpha"), Classification::safe, 3 * MB);
    testkit::StagedModel& m = modelWith(reportOf({cache}, diskWithFree(1 * GB)));
    defaults->setObject(Preferences::protectedPathsKey, QJsonValue(QStringLiteral("~/Library")));
    m.setSelection({cache.id});
    m.requestClean();
    CleanSheet sheet(m);
    sheet.resize(520, 700);
    sheet.show();
    auto* problem = child<StyledLabel>(&sheet, QStringLiteral("settingsProblem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisibleTo(&sheet));
    EXPECT_EQ(problem->text(), m.preferencesSoundness().problem);
    EXPECT_EQ(problem->color(), Palette::warn);
    auto* remove = child<QAbstractButton>(&sheet, QStringLiteral("removeButton"));
    EXPECT_FALSE(remove->isEnabled());
    QTest::keyClick(sheet.content(), Qt::Key_Return);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::confirming);
    EXPECT_TRUE(QFile::exists(cache.detail()));

    // Repaired, the sheet follows at the next look and Remove is there again.
    defaults->setTextList(Preferences::protectedPathsKey, {});
    m.checkPreferences();
    EXPECT_FALSE(problem->isVisibleTo(&sheet));
    EXPECT_TRUE(remove->isEnabled());
}

TEST_F(CleanFlowViews, CraftedPathsShowOneLineEach)
{
    CleanupItem crafted = folderFinding(QStringLiteral("alpha"), Classification::safe, 3 * MB);
    const QString folder = crafted.removal.affectedPaths().first();
    crafted.removal =
        RemovalStrategy::deletePaths({folder + QStringLiteral("\n/etc"), folder + QString(QChar(0x202E))});
    testkit::StagedModel& m = modelWith(reportOf({crafted}, diskWithFree(1 * GB)));
    m.setSelection({crafted.id});
    m.requestClean();
    CleanSheet sheet(m);
    // The text as written: laid out, a path's hyphens are joined to what follows them.
    const QString shown = child<SelectableText>(&sheet, QStringLiteral("itemPaths"))->text();
    EXPECT_EQ(shown, folder + QStringLiteral("\\n/etc\n") + folder + QStringLiteral("\\u202E"));
}

TEST_F(CleanFlowViews, EscapeOnTheSheetsCancelsConfirmingAndClosesDoneButNeverStopsACleanUp)
{
    const CleanupItem cache = folderFinding(QStringLiteral("alpha"), Classification::safe, 3 * MB);
    ASSERT_NE(confirmInWindow(cache, 1 * GB), nullptr);
    testkit::StagedModel& m = *model;
    const auto shown = [&]() -> QWidget* {
        auto* clean = qobject_cast<CleanSheet*>(sheets->content());
        return clean ? clean->content() : nullptr;
    };

    ASSERT_NE(shown(), nullptr);
    ASSERT_EQ(shown()->objectName(), QStringLiteral("ConfirmSheet"));
    QTest::keyClick(shown(), Qt::Key_Escape);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::none);
    EXPECT_FALSE(sheets->isPresented());
    EXPECT_TRUE(QFile::exists(cache.detail()));
    EXPECT_TRUE(history().isEmpty());

    m.requestClean();
    m.setCleanPhase(AppModel::CleanPhase::running(CleanProgress{0, 1, QString(), 0}));
    ASSERT_NE(shown(), nullptr);
    ASSERT_EQ(shown()->objectName(), QStringLiteral("CleaningSheet"));
    QTest::keyClick(shown(), Qt::Key_Escape);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::running);
    ASSERT_TRUE(sheets->isPresented());
    EXPECT_EQ(shown()->objectName(), QStringLiteral("CleaningSheet"));

    m.setCleanPhase(AppModel::CleanPhase::finished(Receipt()));
    ASSERT_EQ(shown()->objectName(), QStringLiteral("DoneSheet"));
    QTest::keyClick(shown(), Qt::Key_Escape);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::none);
    EXPECT_FALSE(sheets->isPresented());
}

// Return means the button the keyboard is on: moved to Cancel, it cancels and removes nothing;
// on Remove, a key held down since before presses nothing either.
TEST_F(CleanFlowViews, ReturnOnCancelCancelsAndRemovesNothing)
{
    const CleanupItem cache = folderFinding(QStringLiteral("alpha"), Classification::safe, 3 * MB);
    QDialog* dialog = confirmInWindow(cache, 1 * GB);
    ASSERT_NE(dialog, nullptr);
    testkit::StagedModel& m = *model;
    auto* cancel = child<QAbstractButton>(dialog, QStringLiteral("cancelButton"));
    auto* remove = child<QAbstractButton>(dialog, QStringLiteral("removeButton"));
    ASSERT_TRUE(cancel && remove);
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(remove, &held);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::confirming);
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::none);
    QTest::qWait(50);
    EXPECT_TRUE(QFile::exists(cache.detail()));
    EXPECT_TRUE(history().isEmpty());
}

// A reader meets the clean flow as one dialog named after each sheet's heading, announcing what
// the sheet asks or says, with the keyboard on its default control and never on the sheet's body.
TEST_F(CleanFlowViews, TheCleanFlowReadsAsADialogNamedAfterEachHeadingWithTheKeyboardOnItsDefault)
{
    const CleanupItem cache = folderFinding(QStringLiteral("alpha"), Classification::safe, 3 * MB);
    QDialog* dialog = confirmInWindow(cache, 1 * GB + 3 * MB);
    ASSERT_NE(dialog, nullptr);
    testkit::StagedModel& m = *model;
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(dialog);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::Dialog);
    const auto focused = [] { return QAccessible::queryAccessibleInterface(QApplication::focusWidget()); };

    // Confirming: the question, the complete list's summary, Remove.
    EXPECT_EQ(reader->text(QAccessible::Name), child<StyledLabel>(dialog, QStringLiteral("confirmTitle"))->text());
    EXPECT_EQ(reader->text(QAccessible::Description),
              child<StyledLabel>(dialog, QStringLiteral("confirmSubtitle"))->text());
    auto* remove = child<QAbstractButton>(dialog, QStringLiteral("removeButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == remove; }, 2000));
    EXPECT_EQ(focused()->text(QAccessible::Name), remove->text());
    EXPECT_EQ(child(dialog, QStringLiteral("ConfirmSheet"))->focusPolicy(), Qt::NoFocus);

    // Cleaning: what has gone so far, the closing sentence, the bar.
    remove->click();
    ASSERT_EQ(m.cleanPhase().kind, CleanKind::running);
    EXPECT_TRUE(reader->text(QAccessible::Name).startsWith(QStringLiteral("Removing ")));
    EXPECT_EQ(reader->text(QAccessible::Description),
              QStringLiteral("You can keep working. Anything already removed stays removed."));
    ASSERT_EQ(QApplication::focusWidget(), child(dialog, QStringLiteral("cleaningProgress")));
    EXPECT_EQ(focused()->role(), QAccessible::ProgressBar);
    EXPECT_EQ(focused()->text(QAccessible::Name), reader->text(QAccessible::Name));
    EXPECT_TRUE(focused()->state().focusable);
    ASSERT_NE(focused()->valueInterface(), nullptr);

    // Done: the amount removed, the outcome, Done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.cleanPhase().kind == CleanKind::finished; }, 10000));
    const Receipt receipt = m.cleanPhase().receipt;
    EXPECT_EQ(reader->text(QAccessible::Name), ByteFormat::short_(receipt.bytesFreed()) + QStringLiteral(" removed"));
    EXPECT_EQ(reader->text(QAccessible::Description),
              child<StyledLabel>(dialog, QStringLiteral("doneOutcome"))->text());
    QWidget* done = child(dialog, QStringLiteral("doneButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == done; }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(m.cleanPhase().kind, CleanKind::none);
}

// The sheet swaps its content from one phase to the next; a layout pass of its window before the
// event loop's next turn sizes it as it then stands, and must find the new content there, not an
// empty sheet that the window would shrink to nothing with, losing the keyboard.
TEST_F(CleanFlowViews, ALayoutPassAsTheContentChangesKeepsTheSheetAndItsKeyboard)
{
    const CleanupItem cache = folderFinding(QStringLiteral("alpha"), Classification::safe, 3 * MB);
    QDialog* dialog = confirmInWindow(cache, 1 * GB);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* remove = child<QAbstractButton>(dialog, QStringLiteral("removeButton"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_EQ(model->cleanPhase().kind, CleanKind::running);
    // Anything in the window asks for a new layout (a text that wraps anew, a control shown).
    dialog->layout()->invalidate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->size().isEmpty());
    EXPECT_EQ(QApplication::activeWindow(), dialog);
    EXPECT_EQ(QApplication::focusWidget(), child(dialog, QStringLiteral("cleaningProgress")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->cleanPhase().kind == CleanKind::finished; }, 10000));
}

// The window opens with the keyboard on the screen's page; a cancelled confirmation gives it back
// to Clean, which opened it, and a finished clean-up to the list of findings, as a key or a click
// closed the sheet; never to the toolbar's Rescan.
TEST_F(CleanFlowViews, ClosingTheSheetGivesTheKeyboardBackWhereTheNextStepIs)
{
    const CleanupItem cache = folderFinding(QStringLiteral("alpha"), Classification::safe, 3 * MB);
    const CleanupItem kept = folderFinding(QStringLiteral("beta"), Classification::review, 2 * MB);
    testkit::StagedModel& m = modelWith(reportOf({cache, kept}, diskWithFree(1 * GB)));
    scan.open(reportOf({kept}, diskWithFree(1 * GB)));
    m.setRoute(Route::cleanup);
    m.setSelection({cache.id});
    window = std::make_unique<QWidget>();
    window->resize(1200, 800);
    sheets = new SheetPresenter(window.get());
    auto* root = new RootView(m, sheets, window.get());
    root->resize(window->size());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* cleanup = qobject_cast<CleanupView*>(root->screen());
    ASSERT_NE(cleanup, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), cleanup->scaffold()->page()) << "not the toolbar's Rescan";

    auto* clean = child<QAbstractButton>(root, QStringLiteral("cleanButton"));
    auto* rescan = child<QAbstractButton>(root, QStringLiteral("rescanButton"));
    // Where the keyboard is once the window is active again, as a window manager makes it when
    // the sheet over it goes (the offscreen platform leaves none active).
    const auto back = [&](QWidget* expected) {
        window->activateWindow();
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }, 2000);
    };
    struct Case {
        const char* closing;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Escape", [&] { QTest::keyClick(sheets->sheet(), Qt::Key_Escape); }},
        {"Return on Cancel",
         [&] {
             auto* cancel = child<QAbstractButton>(sheets->sheet(), QStringLiteral("cancelButton"));
             cancel->setFocus(Qt::TabFocusReason);
             QTest::keyClick(cancel, Qt::Key_Return);
         }},
        {"a click on Cancel",
         [&] {
             QTest::mouseClick(child<QAbstractButton>(sheets->sheet(), QStringLiteral("cancelButton")), Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closing);
        clean->setFocus(Qt::TabFocusReason);
        QTest::keyClick(clean, Qt::Key_Space);
        ASSERT_TRUE(sheets->isPresented());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheets->sheet()));
        c.close();
        ASSERT_FALSE(sheets->isPresented());
        EXPECT_TRUE(back(clean)) << "not on "
                                 << (QApplication::focusWidget()
                                         ? QApplication::focusWidget()->objectName().toStdString()
                                         : "nothing");
        EXPECT_NE(QApplication::focusWidget(), rescan);
    }

    // Removed: Done, by Return, leads to the list of findings.
    clean->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clean, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheets->sheet()));
    child<QAbstractButton>(sheets->sheet(), QStringLiteral("removeButton"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.cleanPhase().kind == CleanKind::finished; }, 10000));
    QWidget* done = child(sheets->sheet(), QStringLiteral("doneButton"));
    done->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(done, Qt::Key_Return);
    ASSERT_FALSE(sheets->isPresented());
    EXPECT_TRUE(back(child(root, QStringLiteral("checklist"))))
        << "not on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
}

// The complete list is one stop after the buttons: a row per group and per finding, each read as
// what it is and how it goes; Tab comes to it from Remove and goes on to Cancel.
TEST_F(CleanFlowViews, TheConfirmationsListIsOneStopWithAReadableRowPerGroupAndFinding)
{
    const CleanupItem alpha = folderFinding(QStringLiteral("alpha"), Classification::safe, 3 * MB);
    const CleanupItem beta = folderFinding(QStringLiteral("beta"), Classification::review, 2 * MB);
    testkit::StagedModel& m = modelWith(reportOf({alpha, beta}, diskWithFree(1 * GB)));
    scan.open(reportOf({}, diskWithFree(1 * GB)));
    m.setSelection({alpha.id, beta.id});
    m.requestClean();
    CleanSheet sheet(m);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    auto* confirm = qobject_cast<ConfirmSheet*>(sheet.content());
    ASSERT_NE(confirm, nullptr);
    KeyboardList* rows = confirm->rows();
    ASSERT_EQ(rows->rowCount(), 3);
    struct Row {
        QString name;
        QString descriptionStart;
    };
    const Row expected[] = {
        {QStringLiteral("Developer tools, 2 items, ") + ByteFormat::short_(5 * MB), QString()},
        {QStringLiteral("alpha, ") + ByteFormat::short_(3 * MB), QStringLiteral("Delete permanently\n")},
        {QStringLiteral("beta, ") + ByteFormat::short_(2 * MB), QStringLiteral("Move to Trash\n")},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(rows->row(i));
        EXPECT_EQ(reader->role(), QAccessible::ListItem);
        EXPECT_EQ(reader->text(QAccessible::Name), expected[i].name);
        EXPECT_TRUE(reader->text(QAccessible::Description).startsWith(expected[i].descriptionStart));
    }
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rows->row(1))
                    ->text(QAccessible::Description)
                    .endsWith(alpha.removal.affectedPaths().first()));

    auto* remove = child<QAbstractButton>(&sheet, QStringLiteral("removeButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == remove; }, 2000));
    QTest::keyClick(remove, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rows->row(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), rows->row(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child(&sheet, QStringLiteral("cancelButton")));
    // Return on the list is the sheet's default: Remove.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), rows->row(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_NE(m.cleanPhase().kind, CleanKind::confirming);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.cleanPhase().kind == CleanKind::finished; }, 10000));
}

// A confirmation of thousands of findings makes rows only near its list's view, and still lists
// every one: the keys walk to the last finding and back, each row scrolled into view, named as a
// reader hears it and as tall as what it shows.
TEST_F(CleanFlowViews, ThousandsOfFindingsConfirmedMakeRowsOnlyNearTheView)
{
    QList<CleanupItem> items;
    const QList<ModuleID> modules{ModuleID::node, ModuleID::python, ModuleID::rust};
    for (int i = 0; i < 3000; ++i) {
        const QString path =
            QStringLiteral("/home/user/code/project-%1/node_modules/.pnpm/package-%2@1.4.0/node_modules/package-%2")
                .arg(i % 97)
                .arg(i);
        items.append(testkit::finding(QStringLiteral("bench.%1").arg(i), modules.at(i % 3),
                                      i % 2 ? Classification::safe : Classification::review, quint64(3000 - i) * MB,
                                      RemovalStrategy::deletePaths({path})));
    }
    testkit::StagedModel& m = modelWith(reportOf(items, diskWithFree(1 * GB)));
    QSet<QString> all;
    for (const CleanupItem& item : items)
        all.insert(item.id);
    m.setSelection(all);
    m.requestClean();
    CleanSheet sheet(m);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    auto* confirm = qobject_cast<ConfirmSheet*>(sheet.content());
    ASSERT_NE(confirm, nullptr);
    KeyboardList* rows = confirm->rows();
    // Three groups' headers and every finding.
    ASSERT_EQ(rows->rowCount(), 3003);
    EXPECT_LT(confirm->findChildren<QWidget*>(QStringLiteral("listRow")).size(), 60);
    auto* area = confirm->list()->scrollArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->height(), ConfirmSheet::kListMaxHeight);

    rows->setCurrentRow(0, true);
    const auto focused = [] { return QApplication::focusWidget(); };
    const QList<AppModel::ModuleSelection> groups = m.selectionByModule();
    const CleanupItem& last = groups.last().items.last();
    for (const int key : {Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Down, Qt::Key_PageDown}) {
        SCOPED_TRACE(key);
        QTest::keyClick(focused(), Qt::Key(key));
        const int at = rows->indexOf(focused());
        ASSERT_GE(at, 0);
        EXPECT_EQ(at, rows->currentRow());
        const QRect shown(focused()->mapTo(area->viewport(), QPoint(0, 0)), focused()->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown)) << shown.top() << " to " << shown.bottom();
        EXPECT_GE(focused()->height(), layoutHeightForWidth(focused()->layout(), focused()->width()));
        EXPECT_LT(confirm->findChildren<QWidget*>(QStringLiteral("listRow")).size(), 60);
        if (key == Qt::Key_End) {
            EXPECT_EQ(at, 3002);
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(focused())
                            ->text(QAccessible::Name)
                            .startsWith(last.title() + QStringLiteral(", ")));
        }
    }
}

// What the user agrees to is read whole in every language: no finding's title nor the way it
// goes is cut in the confirmation's list, German's long words included.
TEST_F(CleanFlowViews, TheConfirmationCutsNothingItAsksToRemove)
{
    const ScanReport report = cleanupReport();
    // The catalogues built into the program, as it reads them, for this test only.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    const auto withoutCatalogues = qScopeGuard([] { CoreStrings::setApplicationCatalogues(QString()); });
    for (const char* code : {"en", "de", "es", "fr", "pt-PT"}) {
        SCOPED_TRACE(code);
        const QString language = QString::fromLatin1(code);
        const testkit::LanguageOverride engine(language);
        const testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>
            interface(language);
        testkit::StagedModel& m = modelWith(report);
        m.setSelection({QStringLiteral("docker.buildCache"), QStringLiteral("docker.images"),
                        QStringLiteral("xcode.archives"), QStringLiteral("xcode.derived")});
        m.requestClean();
        ASSERT_EQ(m.cleanPhase().kind, CleanKind::confirming);
        CleanSheet sheet(m);
        sheet.show();
        QCoreApplication::processEvents();
        auto* confirm = qobject_cast<ConfirmSheet*>(sheet.content());
        ASSERT_NE(confirm, nullptr);
        const Type::CutRecord record;
        ViewPicture::render(*confirm, {Appearance::light, confirm->width(), std::nullopt, 1.0, true});
        for (const Type::CutRecord::Cut& cut : record.cuts())
            ADD_FAILURE() << cut.text.toStdString() << " shown as " << cut.shown.toStdString();
        const QList<StyledLabel*> lines = confirm->findChildren<StyledLabel*>(QStringLiteral("itemConsequence"));
        ASSERT_EQ(lines.size(), 4);
        if (language == QLatin1String("de")) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const StyledLabel* line) {
                return line->text()
                    == QStringLiteral("Endgültige Entfernung durch das Werkzeug; kein Zurückholen aus dem Papierkorb");
            })) << "the German words were not looked up";
        }
        for (StyledLabel* line : lines)
            EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
        m.dismissCleanSheet();
    }
}

TEST_F(CleanFlowViews, TheDoneSheetsCommandsBoxHoldsEveryCommand)
{
    testkit::StagedModel& m = modelWith(reportOf({}, diskWithFree(1 * GB)));
    Receipt receipt;
    const QList<Regeneration> ways{Regeneration::command(QStringLiteral("npm install")),
                                   Regeneration::command(QStringLiteral("uv sync")),
                                   Regeneration::action(QStringLiteral("Build the project again."))};
    for (int i = 0; i < ways.size(); ++i) {
        ReceiptEntry entry;
        entry.itemID = QStringLiteral("item.%1").arg(i);
        entry.title = QStringLiteral("Finding %1").arg(i);
        entry.bytes = 1 * MB;
        entry.method = RemovalMethod::deleted;
        entry.regeneratedBy = ways[i];
        receipt.entries.append(entry);
    }
    DoneSheet sheet(m, receipt);
    sheet.show();
    QCoreApplication::processEvents();
    auto* box = child(&sheet, QStringLiteral("doneCommands"));
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->height(), box->sizeHint().height());
    const QList<QLabel*> commands = box->findChildren<QLabel*>(QStringLiteral("regenerationCommand"));
    ASSERT_EQ(commands.size(), 2);
    for (QLabel* command : commands) {
        EXPECT_GT(command->height(), 0) << command->text().toStdString();
        EXPECT_TRUE(box->rect().contains(QRect(command->mapTo(box, QPoint(0, 0)), command->size())));
    }

    // The commands are one stop, walked command by command, each read and copied by keyboard.
    KeyboardList* rows = child<KeyboardList>(&sheet, QStringLiteral("commandRows"));
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rows)->text(QAccessible::Name),
              QStringLiteral("How to put it all back"));
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QWidget* done = child(&sheet, QStringLiteral("doneButton"));
    done->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(done, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), rows->row(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), rows->row(1));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(rows->row(1));
    EXPECT_EQ(reader->role(), QAccessible::ListItem);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("uv sync"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("uv sync"));
}

// Many commands and many failures in a low window: what needs attention scrolls first, then the
// commands, so that Done stays in reach; each list keeps a least height.
TEST_F(CleanFlowViews, ManyCommandsScrollTooWhenTheSheetWouldOutgrowItsWindow)
{
    testkit::StagedModel& m = modelWith(reportOf({}, diskWithFree(1 * GB)));
    Receipt receipt;
    for (int i = 0; i < 30; ++i) {
        ReceiptEntry entry;
        entry.itemID = QStringLiteral("item.%1").arg(i);
        entry.title = QStringLiteral("Finding %1").arg(i);
        entry.bytes = 1 * MB;
        entry.method = i % 2 ? RemovalMethod::refused : RemovalMethod::deleted;
        entry.regeneratedBy = Regeneration::command(QStringLiteral("tool-%1 install").arg(i));
        receipt.entries.append(entry);
    }
    DoneSheet sheet(m, receipt);
    sheet.show();
    sheet.setAvailableHeight(600);
    QCoreApplication::processEvents();
    ASSERT_NE(sheet.commandList(), nullptr);
    ASSERT_NE(sheet.failureList(), nullptr);
    EXPECT_LE(sheet.layout()->minimumSize().height(), 600);
    EXPECT_EQ(sheet.failureList()->maxHeight(), DoneSheet::kMinimumListHeight);
    ASSERT_TRUE(sheet.commandList()->maxHeight());
    EXPECT_GE(*sheet.commandList()->maxHeight(), DoneSheet::kMinimumListHeight);

    // A taller window: the commands show whole, and what needs attention takes the rest.
    const int whole = sheet.layout()->minimumSize().height() + *sheet.commandList()->maxHeight();
    sheet.setAvailableHeight(whole);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet.commandList()->maxHeight());
    EXPECT_TRUE(sheet.failureList()->maxHeight());
    EXPECT_LE(sheet.layout()->minimumSize().height(), whole);
}

TEST_F(CleanFlowViews, ManyFailuresScrollSoDoneStaysInReach)
{
    testkit::StagedModel& m = modelWith(reportOf({}, diskWithFree(1 * GB)));
    Receipt receipt;
    for (int i = 0; i < 50; ++i) {
        ReceiptEntry entry;
        entry.itemID = QStringLiteral("item.%1").arg(i);
        entry.title = QStringLiteral("Finding %1").arg(i);
        entry.method = RemovalMethod::refused;
        receipt.entries.append(entry);
    }
    m.setCleanPhase(AppModel::CleanPhase::finished(receipt));
    DoneSheet sheet(m, receipt);
    sheet.show();
    sheet.setAvailableHeight(600);
    QCoreApplication::processEvents();
    ASSERT_NE(sheet.failureList(), nullptr);
    EXPECT_LE(sheet.layout()->minimumSize().height(), 600);
    EXPECT_TRUE(sheet.failureList()->maxHeight());
    EXPECT_EQ(sheet.findChildren<StyledLabel*>(QStringLiteral("failureLine")).size(), 50);

    // Without a window to fit, the list is drawn in full.
    sheet.setAvailableHeight(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet.failureList()->maxHeight());
    EXPECT_GT(sheet.layout()->minimumSize().height(), 600);
}

} // namespace
} // namespace plenwick
