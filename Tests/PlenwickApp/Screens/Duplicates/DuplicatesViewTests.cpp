// The duplicates screen offscreen, on a temporary home with real copies written long enough ago
// to count as settled: what a new screen shows, the groups and their keepers, the refresh
// command, cancelling, and the move to the Trash through the real finder, Trash and history.
#include "Screens/Duplicates/DuplicatesView.h"

#include "Cleaning/HistoryStore.h"
#include "Discovery/DuplicateScanner.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Type.h"
#include "Support/WidgetTestKit.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/PathText.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Desktop/FileRevealer.h"
#include "Desktop/FolderChooser.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Duplicates/DuplicateGroupCard.h"
#include "Screens/Duplicates/DuplicateGroupList.h"
#include "Operations/DuplicatesOperation.h"
#include "Screens/Duplicates/DuplicatesReviewDialog.h"
#include "DesignSystem/KeyboardList.h"
#include "Screens/Duplicates/DuplicatesScreenLogic.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "InterfaceStrings.h"
#include "Support/AppFixture.h"
#include "Support/CoreStrings.h"
#include "Support/FocusTold.h"
#include "Support/NumberLocaleOverride.h"
#include "Support/Plural.h"
#include "Support/QtValues.h"
#include "Support/ScopedOverride.h"
#include "Support/ScreenTestKit.h"
#include "Platform/LockedFile.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <cmath>
#include <new>
#include <stdexcept>

namespace plenwick {
namespace {

class FakeChooser final : public FolderChooser {
public:
    std::optional<QString> chooseFolder(QWidget*, const Request&) override
    {
        ++calls;
        if (meanwhile)
            meanwhile();
        return answer;
    }
    std::optional<QString> answer;
    int calls = 0;
    std::function<void()> meanwhile; // what happens while the chooser shows
};

// Forty groups of two made-up copies, for the list on its own.
QList<DuplicateGroup> fortyPairs()
{
    QList<DuplicateGroup> groups;
    for (int g = 0; g < 40; ++g) {
        DuplicateGroup group;
        group.hash = QString::number(g);
        for (int f = 0; f < 2; ++f) {
            DuplicateFile file;
            file.path = QStringLiteral("/home/u/Exports/%1/App-%2.ipa").arg(g).arg(f);
            group.files.append(file);
        }
        groups.append(group);
    }
    return groups;
}

class DuplicatesScreen : public testkit::ScreenTest<DuplicatesView> {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The sentences as the program shows them: its own catalogues hold their singulars.
        CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
        const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-20 * 60);
        for (const auto& [name, content] :
             QList<std::pair<QString, QByteArray>>{{QStringLiteral("Exports/App-1.ipa"), QByteArray(4000, 'a')},
                                                   {QStringLiteral("Exports/App-2.ipa"), QByteArray(4000, 'a')},
                                                   {QStringLiteral("Exports/Old-1.IPA"), QByteArray(3000, 'b')},
                                                   {QStringLiteral("Exports/Old-2.IPA"), QByteArray(3000, 'b')},
                                                   {QStringLiteral("Exports/notes-1.txt"), QByteArray(2000, 'c')},
                                                   {QStringLiteral("Exports/notes-2.txt"), QByteArray(2000, 'c')}}) {
            environment->home.write(name, content);
            environment->home.touch(name, settled);
        }
        exports = environment->home.abs(QStringLiteral("Exports"));
    }
    void TearDown() override
    {
        CoreStrings::setApplicationCatalogues(QString());
        ScreenTest::TearDown();
    }
    // The model chooses folders through the fake chooser.
    AppModel::Services services() override
    {
        AppModel::Services s = ScreenTest::services();
        s.desktop.folderChooser = chooser;
        return s;
    }
    DuplicatesView& makeView()
    {
        view = std::make_unique<DuplicatesView>(*model);
        view->resize(1000, 800);
        view->show();
        return *view;
    }
    // Waits until the screen and the application are free, and the screen is laid out again.
    bool waitIdle()
    {
        const bool idle =
            QTest::qWaitFor([&] { return !view || (!view->state().busy && !model->auxiliaryBusy()); }, 20000);
        QTest::qWait(20);
        return idle;
    }
    void compare()
    {
        view->scan(exports);
        ASSERT_TRUE(waitIdle());
    }
    // The row of the copy `relative`. One the list does not have (an earlier failure moved it
    // away, or the comparison found no group) ends the test here, as a fatal failure, rather than
    // the whole program at the first use of its row.
    DuplicateFileRow* row(const QString& relative) const
    {
        DuplicateFileRow* found = view->groupList() ? view->groupList()->rowFor(exports + u'/' + relative) : nullptr;
        if (!found)
            throw std::runtime_error("the list has no row for " + relative.toStdString());
        return found;
    }
    // Every comparison answers `report` at once; its made-up copies, which the move's own path
    // rules would hold to be elsewhere, are offered as any copy is.
    void answerWith(const DuplicateReport& report)
    {
        DuplicatesOperation::Services services;
        services.compare = [report](const QString&, const QString&, const CancellationTest&) { return report; };
        services.staying = [](const DuplicateReport&, const SafetyGuard&) { return QHash<QString, QString>(); };
        model->installDuplicates(services);
    }
    QString messageText() const { return find<StyledLabel>("messageLine")->text(); }
    QString historyDirectory() const { return model->historyDirectory(); }

    std::shared_ptr<FakeChooser> chooser = std::make_shared<FakeChooser>();
    QString exports;
};

TEST_F(DuplicatesScreen, ANewScreenInvitesAFolderChoice)
{
    makeView();
    EXPECT_EQ(view->objectName(), QStringLiteral("duplicates"));
    EXPECT_TRUE(find<AccentButton>("chooseFolderButton")->isEnabled());
    EXPECT_FALSE(shown("compareAgainButton"));
    EXPECT_FALSE(shown("comparingProgress"));
    auto* review = find<AccentButton>("reviewButton");
    EXPECT_EQ(review->text(), QStringLiteral("Review selected copies (0)"));
    EXPECT_FALSE(review->isEnabled());
    EXPECT_TRUE(shown("chooseFolderPanel"));
    EXPECT_FALSE(shown("messageLine"));
    EXPECT_FALSE(shown("reportBlock"));
}

TEST_F(DuplicatesScreen, GroupsShowKeepersAndTickableExports)
{
    testkit::NumberLocaleOverride locale(QLocale(QStringLiteral("en_US")));
    makeView();
    compare();
    ASSERT_TRUE(view->groupList());
    ASSERT_EQ(view->groupList()->groupCount(), 3);
    EXPECT_EQ(find<StyledLabel>("summaryLine")->text(), QStringLiteral("Groups: 3 · 0 skipped locations"));
    EXPECT_FALSE(shown("chooseFolderPanel"));
    EXPECT_FALSE(shown("noGroupsPanel"));
    EXPECT_TRUE(shown("compareAgainButton"));

    struct Case {
        const char* file;
        bool tickable;
        const char* keepTitle;
    };
    const Case cases[] = {
        {"App-1.ipa", false, "Keeping this copy"},   {"App-2.ipa", true, "Keep this copy"},
        {"Old-1.IPA", false, "Keeping this copy"},   {"Old-2.IPA", true, "Keep this copy"},
        {"notes-1.txt", false, "Keeping this copy"}, {"notes-2.txt", false, "Keep this copy"},
    };
    for (const Case& c : cases) {
        DuplicateFileRow* r = row(QString::fromLatin1(c.file));
        ASSERT_TRUE(r) << c.file;
        EXPECT_EQ(r->findChild<QWidget*>(QStringLiteral("tickBox"))->isEnabled(), c.tickable) << c.file;
        auto* keep = r->findChild<AccentButton*>(QStringLiteral("keepButton"));
        EXPECT_EQ(keep->text(), QString::fromLatin1(c.keepTitle)) << c.file;
        EXPECT_EQ(keep->accessibleName(), QStringLiteral("Keep ") + r->file().path);
        EXPECT_TRUE(keep->isEnabled());
    }

    // A tick, then the keeper moved onto the ticked copy: it leaves the selection, and the
    // former keeper becomes tickable but stays unticked.
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    EXPECT_EQ(view->state().selection, QSet<QString>{exports + QStringLiteral("/App-2.ipa")});
    EXPECT_EQ(find<AccentButton>("reviewButton")->text(), QStringLiteral("Review selected copies (1)"));
    EXPECT_TRUE(find<AccentButton>("reviewButton")->isEnabled());
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("keepButton")),
                      Qt::LeftButton);
    EXPECT_TRUE(view->state().selection.isEmpty());
    EXPECT_FALSE(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox"))->isEnabled());
    EXPECT_TRUE(row(QStringLiteral("App-1.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox"))->isEnabled());
    EXPECT_FALSE(row(QStringLiteral("App-1.ipa"))->isTicked());

    QTest::mouseClick(row(QStringLiteral("notes-2.txt"))->findChild<QWidget*>(QStringLiteral("revealButton")),
                      Qt::LeftButton);
    EXPECT_EQ(revealer->revealed, (QList<QStringList>{{exports + QStringLiteral("/notes-2.txt")}}));
}

TEST_F(DuplicatesScreen, ABoxThatCannotBeTickedLooksAndFeelsDisabled)
{
    TickBox box;
    ViewEnvironment::setAppearance(&box, Appearance::light);
    box.show();
    const QImage enabled = testkit::picture(box);
    const QPoint centre(TickBox::kSize / 2, TickBox::kSize / 2);
    EXPECT_EQ(testkit::pixel(enabled, centre.x(), centre.y()), Palette::surface.resolved(Appearance::light));
    EXPECT_EQ(box.cursor().shape(), Qt::PointingHandCursor);

    box.setEnabled(false);
    const QImage disabled = testkit::picture(box);
    // Sunk and faded: the fill is the sunken colour at the program's disabled opacity.
    const QColor fill = testkit::pixel(disabled, centre.x(), centre.y());
    EXPECT_NEAR(fill.alphaF(), AccentButtonStyle::kDisabledOpacity, 0.01);
    const QColor sunken = Palette::sunken.resolved(Appearance::light);
    // (A faded pixel is kept premultiplied: its channels come back within a few steps.)
    EXPECT_NEAR(fill.red(), sunken.red(), 3);
    EXPECT_NEAR(fill.green(), sunken.green(), 3);
    EXPECT_NEAR(fill.blue(), sunken.blue(), 3);
    EXPECT_EQ(box.cursor().shape(), Qt::ArrowCursor);
    // Its edge is the faint hairline, not the strong border an enabled box has.
    const QColor enabledEdge = testkit::pixel(enabled, centre.x(), 1);
    const QColor disabledEdge = testkit::pixel(disabled, centre.x(), 1);
    EXPECT_NE(QColor(disabledEdge.red(), disabledEdge.green(), disabledEdge.blue()), enabledEdge);
}

// Copies the move to the Trash would always refuse (here: in Downloads) cannot be ticked, and
// say why, rather than being refused after the confirmation.
TEST_F(DuplicatesScreen, ACopyTheMoveWouldRefuseCannotBeTickedAndSaysWhy)
{
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-20 * 60);
    for (const char* name : {"Downloads/builds/App-1.ipa", "Downloads/builds/App-2.ipa"}) {
        environment->home.write(QString::fromLatin1(name), QByteArray(4000, 'd'));
        environment->home.touch(QString::fromLatin1(name), settled);
    }
    makeView();
    view->scan(environment->home.abs(QStringLiteral("Downloads")));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(view->groupList());
    ASSERT_EQ(view->groupList()->groupCount(), 1);
    const QString second = environment->home.abs(QStringLiteral("Downloads/builds/App-2.ipa"));
    DuplicateFileRow* r = view->groupList()->rowFor(second);
    ASSERT_TRUE(r);
    auto* tick = r->findChild<QWidget*>(QStringLiteral("tickBox"));
    const QString why = QStringLiteral("Copies inside Downloads always stay where they are.");
    EXPECT_FALSE(tick->isEnabled());
    EXPECT_EQ(tick->toolTip(), why);
    EXPECT_EQ(tick->accessibleDescription(), why);
    EXPECT_EQ(view->state().staying.value(second), why);
    QTest::mouseClick(tick, Qt::LeftButton);
    EXPECT_TRUE(view->state().selection.isEmpty());

    // The same copies compared where the move takes them: tickable, and nothing to say.
    view->scan(exports);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox"))->isEnabled());
    EXPECT_TRUE(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox"))->toolTip().isEmpty());
}

TEST_F(DuplicatesScreen, TheHomeFolderItselfIsRefused)
{
    makeView();
    view->scan(home());
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(view->state().report);
    EXPECT_TRUE(view->state().report->groups.isEmpty());
    EXPECT_EQ(view->state().report->skipped, QStringList{home()});
    EXPECT_TRUE(shown("noGroupsPanel"));
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("skippedLocation")).size(), 1);
}

TEST_F(DuplicatesScreen, TheRefreshCommandComparesAgainChoosesOrWaits)
{
    int comparisons = 0;
    DuplicatesOperation::Services services;
    services.compare = [&](const QString& root, const QString&, const CancellationTest&) {
        ++comparisons;
        return DuplicateReport{root, {}, {}, false};
    };
    model->installDuplicates(services);
    makeView();
    model->setRoute(Route::duplicates);
    chooser->answer = exports;
    model->setDuplicateRefreshRequest(model->duplicateRefreshRequest() + 1); // no report: the chooser
    EXPECT_EQ(chooser->calls, 1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(comparisons, 1);
    model->setDuplicateRefreshRequest(model->duplicateRefreshRequest() + 1); // a report: compared again
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(chooser->calls, 1);
    EXPECT_EQ(comparisons, 2);
    model->setAuxiliaryBusy(true); // something else runs: nothing happens
    model->setDuplicateRefreshRequest(model->duplicateRefreshRequest() + 1);
    QTest::qWait(50);
    EXPECT_EQ(comparisons, 2);
    EXPECT_FALSE(view->state().busy);
    model->setAuxiliaryBusy(false);
}

TEST_F(DuplicatesScreen, CancelStopsTheComparisonWithAPartialReport)
{
    std::atomic<bool> started = false;
    DuplicatesOperation::Services services;
    services.compare = [&](const QString& root, const QString&, const CancellationTest& isCancelled) {
        started = true;
        while (!isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return DuplicateReport{root, {}, {}, true};
    };
    model->installDuplicates(services);
    makeView();
    view->scan(exports);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    EXPECT_TRUE(model->auxiliaryBusy());
    EXPECT_FALSE(model->canScan());
    EXPECT_TRUE(shown("comparingProgress"));
    EXPECT_FALSE(shown("chooseFolderPanel"));
    EXPECT_FALSE(find<AccentButton>("chooseFolderButton")->isEnabled());
    QTest::mouseClick(find<QWidget>("cancelButton"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(find<StyledLabel>("summaryLine")->text().endsWith(QStringLiteral(" · cancelled; partial results")));
    // A cancelled report is not acted on.
    view->clean();
    EXPECT_EQ(messageText(), QStringLiteral("Scan the folder completely before clean-up."));
}

TEST_F(DuplicatesScreen, MovesTheTickedCopyToTheTrashAndRecordsIt)
{
    makeView();
    compare();
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("keepButton")),
                      Qt::LeftButton);
    QTest::mouseClick(row(QStringLiteral("App-1.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    QTest::mouseClick(find<QWidget>("reviewButton"), Qt::LeftButton);
    DuplicatesReviewDialog* dialog = view->reviewDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->width(), DuplicatesReviewDialog::kWidth);
    EXPECT_TRUE(view->state().confirming);
    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("moveToTrashButton")), Qt::LeftButton);
    EXPECT_FALSE(view->state().confirming);
    ASSERT_TRUE(waitIdle());

    const QString moved = exports + QStringLiteral("/App-1.ipa");
    EXPECT_FALSE(QFileInfo::exists(moved));
    EXPECT_TRUE(QFileInfo::exists(exports + QStringLiteral("/App-2.ipa")));
    const testkit::ProgramOutput listing = testkit::runProgram(QStringLiteral("/usr/bin/trash-list"), {});
    EXPECT_TRUE(listing.out.contains(moved.toUtf8())) << listing.out.toStdString();

    const QList<Receipt> history = HistoryStore(historyDirectory()).loadChecked();
    ASSERT_FALSE(history.isEmpty());
    ASSERT_EQ(history.first().entries.size(), 1);
    EXPECT_EQ(history.first().entries.first().method, RemovalMethod::trashed);
    EXPECT_FALSE(history.first().wasDryRun);
    EXPECT_EQ(messageText(), QStringLiteral("1 copy moved to Trash; 0 refused or failed. Recorded in History."));
    EXPECT_TRUE(view->state().selection.isEmpty());
    EXPECT_EQ(view->state().keepers.size(), 1); // keeper choices stay
    // Compared again: the archives left one copy, so two groups remain.
    EXPECT_EQ(view->state().report->groups.size(), 2);
    EXPECT_FALSE(model->auxiliaryBusy());
}

TEST_F(DuplicatesScreen, CancellingTheReviewKeepsTheSelection)
{
    makeView();
    compare();
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    view->review();
    ASSERT_TRUE(view->reviewDialog());
    QTest::mouseClick(view->reviewDialog()->findChild<QWidget*>(QStringLiteral("reviewCancelButton")), Qt::LeftButton);
    EXPECT_FALSE(view->state().confirming);
    EXPECT_EQ(view->state().selection.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(exports + QStringLiteral("/App-2.ipa")));
}

// Left, the question gives the keyboard back to Review; answered, to the page, where the copies
// are moved and compared again (Review is off meanwhile).
TEST_F(DuplicatesScreen, TheReviewGivesTheKeyboardBackToReviewOrToThePage)
{
    makeView();
    compare();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    auto* review = find<QWidget>("reviewButton");
    QWidget* page = find<ScreenScaffold>("ScreenScaffold")->page();
    ASSERT_NE(page, nullptr);
    // Where the keyboard is once the screen's window is active again, as a window manager makes it
    // when the question goes (the offscreen platform leaves none active).
    const auto back = [&](QWidget* expected) {
        view->activateWindow();
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }, 2000);
    };
    // What the keyboard arrives at, and why: a key answered, so a key's reason, not the window's
    // activation's.
    struct Arrivals : QObject {
        QList<Qt::FocusReason> reasons;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::FocusIn)
                reasons.append(static_cast<QFocusEvent*>(event)->reason());
            return false;
        }
    } arrivals;
    review->installEventFilter(&arrivals);
    page->installEventFilter(&arrivals);
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered);
        review->setFocus(Qt::TabFocusReason);
        QTest::keyClick(review, Qt::Key_Space);
        QPointer<DuplicatesReviewDialog> dialog = view->reviewDialog();
        ASSERT_TRUE(dialog);
        // The question takes the keyboard, as the window manager gives it to the window shown.
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }, 2000));
        arrivals.reasons.clear();
        QTest::keyClick(dialog->findChild<QWidget*>(answered ? QStringLiteral("moveToTrashButton")
                                                             : QStringLiteral("reviewCancelButton")),
                        Qt::Key_Space);
        EXPECT_TRUE(back(answered ? page : review));
        ASSERT_FALSE(arrivals.reasons.isEmpty());
        EXPECT_EQ(arrivals.reasons.first(), Qt::OtherFocusReason);
    }
    ASSERT_TRUE(waitIdle());
}

// The keyboard stays with the comparison, whichever button started it and however it ends: on
// Cancel while it runs, then on the new report's first stop (its folder), or back on the button
// that started it when it was stopped. A reader is told each move once, on the control it lands
// on, and of nothing that vanishes; the window not being the active one while the folder chooser
// shows changes nothing of that.
TEST_F(DuplicatesScreen, TheKeyboardGoesToCancelThenToTheReportOrBackToWhatStartedIt)
{
    std::atomic<bool> release = false;
    DuplicatesOperation::Services services;
    services.compare = [&](const QString& root, const QString&, const CancellationTest& isCancelled) {
        while (!release && !isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return DuplicateReport{root, {}, {QStringLiteral("/skipped")}, isCancelled()};
    };
    model->installDuplicates(services);
    makeView();
    const auto activate = [&] {
        view->activateWindow();
        return QTest::qWaitForWindowActive(view.get());
    };
    ASSERT_TRUE(activate());
    release = true;
    compare();
    auto* starter = find<QWidget>("compareAgainButton");
    auto* choose = find<QWidget>("chooseFolderButton");
    auto* cancel = find<QWidget>("cancelButton");
    const auto focused = [&] { return QApplication::focusWidget(); };
    // The report's first stop: what it left out, above its groups.
    const auto reportStart = [&] {
        auto* skipped = find<QWidget>("skippedDisclosure");
        return skipped ? skipped->findChild<QWidget*>(QStringLiteral("disclosureTitle")) : nullptr;
    };

    struct Road {
        const char* name;
        bool chosen;    // by Choose folder…, the chooser's window taking the keyboard meanwhile
        bool cancelled; // stopped with Cancel
    };
    for (const Road road :
         {Road{"compare again, to the end", false, false}, Road{"compare again, cancelled", false, true},
          Road{"a folder chosen, to the end", true, false}, Road{"a folder chosen, cancelled", true, true}}) {
        SCOPED_TRACE(road.name);
        QWidget* button = road.chosen ? choose : starter;
        button->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focused(), button);
        release = false;
        testkit::FocusTold told;
        chooser->answer = exports;
        // The chooser's window holds the keyboard, and gives it back once the folder is chosen.
        chooser->meanwhile = [] { QApplication::setActiveWindow(nullptr); };
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(view->state().busy);
        EXPECT_EQ(view->window()->focusWidget(), cancel) << "the keyboard stays in the window, on Cancel";
        if (road.chosen) {
            EXPECT_TRUE(told.names().isEmpty()) << told.names().join(u',').toStdString();
            QApplication::setActiveWindow(view.get()); // the chooser gone, as the window manager makes it
            ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        }
        chooser->meanwhile = nullptr;
        EXPECT_EQ(focused(), cancel);
        if (road.cancelled)
            QTest::keyClick(cancel, Qt::Key_Space);
        else
            release = true;
        ASSERT_TRUE(waitIdle());
        QWidget* landing = road.cancelled ? button : reportStart();
        ASSERT_NE(landing, nullptr);
        EXPECT_EQ(focused(), landing) << (focused() ? focused()->objectName().toStdString() : "nothing");
        EXPECT_EQ(told.names(), (QStringList{QStringLiteral("cancelButton"), landing->objectName()}));
        EXPECT_EQ(told.dropped(), 0);
        EXPECT_EQ(told.vanished(), 0);
    }
}

TEST_F(DuplicatesScreen, EscapeClosesTheReviewAndKeepsTheSelection)
{
    makeView();
    compare();
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    view->review();
    QPointer<DuplicatesReviewDialog> dialog = view->reviewDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_TRUE(view->state().confirming);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_FALSE(view->state().confirming);
    EXPECT_EQ(view->state().selection, QSet<QString>{exports + QStringLiteral("/App-2.ipa")});
    EXPECT_EQ(model->auxiliaryBusy(), false);
    QTest::qWait(50);
    EXPECT_TRUE(QFileInfo::exists(exports + QStringLiteral("/App-2.ipa")));
}

// A reader meets the review as a dialog named after its question that announces the sentence
// under it, with the keyboard on the answer that keeps everything; the scroll area is no stop of
// its own, the list in it is.
TEST_F(DuplicatesScreen, TheReviewReadsAsItsQuestionWithTheKeyboardOnCancel)
{
    DuplicatesReviewDialog dialog(
        {QStringLiteral("/home/user/Exports/a/App.ipa"), QStringLiteral("/home/user/Exports/b/App.ipa")});
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&dialog);
    EXPECT_EQ(reader->role(), QAccessible::Dialog);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Move these duplicate archives to Trash?"));
    EXPECT_EQ(reader->text(QAccessible::Description),
              QStringLiteral("They are compared again, and one copy always stays. Empty the Trash to free the space."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 2000));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("reviewCancelButton"));
    EXPECT_EQ(dialog.findChild<QScrollArea*>()->focusPolicy(), Qt::NoFocus);
}

// The copies that go are one stop of the keyboard, after the answers: the arrows walk them, each
// scrolled into view and read to a reader as its path, Ctrl+C copies it, and Tab goes on to Cancel.
TEST_F(DuplicatesScreen, TheReviewsCopiesAreOneStopTheKeyboardWalks)
{
    QStringList paths;
    for (int i = 0; i < 30; ++i)
        paths.append(QStringLiteral("/home/user/Exports/build-%1/App.ipa").arg(i));
    DuplicatesReviewDialog dialog(paths);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 2000));
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto press = [&](int key) { QTest::keyClick(focused(), Qt::Key(key)); };
    KeyboardList* list = dialog.paths();
    ASSERT_NE(list, nullptr);
    auto* area = dialog.findChild<QScrollArea*>();

    press(Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("moveToTrashButton"));
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), list->row(0));
    for (const int key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home}) {
        press(key);
        const int at = list->indexOf(focused());
        ASSERT_GE(at, 0) << key;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(focused());
        EXPECT_EQ(reader->role(), QAccessible::ListItem);
        EXPECT_EQ(reader->text(QAccessible::Name), paths[at]);
        EXPECT_TRUE(reader->state().focused);
        const QRect shown(focused()->mapTo(area->viewport(), QPoint(0, 0)), focused()->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown)) << key;
    }
    EXPECT_EQ(list->currentRow(), 0);
    press(Qt::Key_End);
    EXPECT_EQ(list->currentRow(), paths.size() - 1);
    QTest::keyClick(focused(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), paths.last());
    press(Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("reviewCancelButton"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name),
              QStringLiteral("Copies that go to the Trash"));
}

// A long review scrolls within 240 points, a short one takes only its lines; the dialog stays
// 600 wide either way.
TEST_F(DuplicatesScreen, TheReviewListScrollsWithin240)
{
    struct Case {
        int paths;
        bool scrolls;
    };
    for (const Case c : {Case{1, false}, Case{3, false}, Case{60, true}}) {
        QStringList paths;
        for (int i = 0; i < c.paths; ++i)
            paths.append(QStringLiteral("/home/user/Exports/build-%1/App.ipa").arg(i));
        DuplicatesReviewDialog dialog(paths);
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* area = dialog.findChild<QScrollArea*>();
        ASSERT_TRUE(area) << c.paths;
        EXPECT_LE(area->height(), DuplicatesReviewDialog::kListHeight) << c.paths;
        EXPECT_EQ(dialog.width(), DuplicatesReviewDialog::kWidth) << c.paths;
        EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, c.scrolls) << c.paths;
        if (c.scrolls) {
            EXPECT_EQ(area->height(), DuplicatesReviewDialog::kListHeight);
            EXPECT_TRUE(area->verticalScrollBar()->isVisible());
        }
    }
}

// A path that just fits its line, or just does not, is measured at the width its text gets: the
// list is as tall as its rows, each path shows whole, and nothing scrolls.
TEST_F(DuplicatesScreen, TheReviewShowsEveryCopyWhosePathJustFitsItsLineOrNot)
{
    const qreal advance = QFontMetricsF(Type::path.font()).horizontalAdvance(QLatin1Char('a'));
    const int room = int(
        (DuplicatesReviewDialog::kWidth - 2 * DuplicatesReviewDialog::kInset - 2 * DuplicatesReviewDialog::kRowInset)
        / advance);
    // A path of `length` characters, in folders of eight letters, so that it breaks where paths do.
    const auto path = [](int length, QChar tag) {
        QString made = QStringLiteral("/home");
        while (made.size() < length - 4)
            made += u'/' + QString(8, tag);
        made.truncate(length - 4);
        return made + QStringLiteral(".apk");
    };
    for (const int length : {room - 1, room, room + 1, 2 * room + 1}) {
        SCOPED_TRACE(length);
        const QStringList paths{path(length, u'a'), path(length, u'b')};
        DuplicatesReviewDialog dialog(paths);
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(20);
        auto* area = dialog.findChild<QScrollArea*>();
        ASSERT_TRUE(area);
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(area->height(), dialog.paths()->height());
        const QList<PathText*> lines = dialog.paths()->findChildren<PathText*>(QStringLiteral("reviewPath"));
        ASSERT_EQ(lines.size(), 2);
        for (PathText* line : lines) {
            EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
        }
    }
}

// A review of a thousand copies makes rows only for the paths near its view: the keys still walk
// every copy, each scrolled into view, read as its path and copied.
TEST_F(DuplicatesScreen, AThousandCopiesReviewedMakeRowsOnlyNearTheView)
{
    QStringList paths;
    for (int i = 0; i < 1000; ++i)
        paths.append(QStringLiteral("/home/user/Projects/orbit-android-%1/app/build/outputs/apk/release/"
                                    "app-release-%2.apk")
                         .arg(QString(i % 60 + 1, u'x'))
                         .arg(i));
    DuplicatesReviewDialog dialog(paths);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 2000));
    KeyboardList* list = dialog.paths();
    auto* area = dialog.findChild<QScrollArea*>();
    EXPECT_EQ(list->rowCount(), 1000);
    EXPECT_LT(dialog.findChildren<QWidget*>(QStringLiteral("listRow")).size(), 40);
    EXPECT_EQ(area->height(), DuplicatesReviewDialog::kListHeight);

    list->setCurrentRow(0, true);
    const auto focused = [] { return QApplication::focusWidget(); };
    for (const int key : {Qt::Key_End, Qt::Key_PageUp, Qt::Key_Up, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Down}) {
        SCOPED_TRACE(key);
        QTest::keyClick(focused(), Qt::Key(key));
        const int at = list->indexOf(focused());
        ASSERT_GE(at, 0);
        EXPECT_EQ(at, list->currentRow());
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(focused());
        EXPECT_EQ(reader->text(QAccessible::Name), paths.at(at));
        const QRect shown(focused()->mapTo(area->viewport(), QPoint(0, 0)), focused()->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown));
        auto* text = focused()->findChild<QWidget*>(QStringLiteral("reviewPath"));
        ASSERT_TRUE(text);
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_LT(dialog.findChildren<QWidget*>(QStringLiteral("listRow")).size(), 40);
    }
    QTest::keyClick(focused(), Qt::Key_End);
    EXPECT_EQ(list->currentRow(), 999);
    QTest::keyClick(focused(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), paths.last());
}

// Every copy of a group reads whole, however long its path and however narrow the list: a path
// that fits its line stands on one line, one character more wraps onto a second, and the card
// grows with it, the buttons beside it and the next line below it, never over it. Two copies
// that differ only at their ends can thus always be told apart.
TEST_F(DuplicatesScreen, EveryCopyOfAGroupReadsWholeAtEveryWidth)
{
    const qreal advance = QFontMetricsF(Type::path.font()).horizontalAdvance(QLatin1Char('a'));
    const int oneLine = int(std::ceil(Type::lineHeight(Type::path)));
    // What a row shows beside its path.
    const int besidePath = [] {
        DuplicateFileRow row(DuplicateFile{});
        row.layout()->setGeometry(QRect(0, 0, 2000, 50));
        return 2000 - row.findChild<QWidget*>(QStringLiteral("filePath"))->width();
    }();
    // An Android build's output deep in a project, `length` characters long, ending in `end`.
    const auto path = [](int length, const QString& end) {
        const QString tail =
            QStringLiteral("/app/build/outputs/apk/release/app-release") + end + QStringLiteral(".apk");
        QString head = QStringLiteral("/home/user/Projects");
        while (head.size() + tail.size() < length)
            head += QStringLiteral("/orbit");
        head.truncate(std::max<qsizetype>(0, length - tail.size()));
        return head + tail;
    };
    // The list's widths at the default window and at the smallest (a page of the screen).
    for (const int width : {1000, 760}) {
        const int room = int((width - 2 * DuplicateGroupCard::kInset - besidePath) / advance);
        for (const int length : {room - 1, room, room + 1, 3 * room}) {
            SCOPED_TRACE(
                QStringLiteral("width %1, %2 characters where %3 fit").arg(width).arg(length).arg(room).toStdString());
            QList<DuplicateGroup> groups{DuplicateGroup{QStringLiteral("a"), {}},
                                         DuplicateGroup{QStringLiteral("b"), {}}};
            for (DuplicateGroup& group : groups)
                for (const QString& end : {QStringLiteral("-1"), QStringLiteral("-2")}) {
                    DuplicateFile file;
                    file.path = path(length, group.hash + end);
                    ASSERT_EQ(file.path.size(), length);
                    group.files.append(file);
                }
            QScrollArea area;
            area.setFrameShape(QFrame::NoFrame);
            area.setWidgetResizable(true);
            auto* list = new DuplicateGroupList(
                [](const DuplicateGroup&, DuplicateFileRow* row) { row->present(false, false, true, false); });
            area.setWidget(list);
            list->setGroups(&groups);
            area.resize(width, 900);
            area.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
            QTest::qWait(20);
            ASSERT_EQ(list->width(), width);
            const QList<DuplicateFileRow*> rows = list->placedRows();
            ASSERT_EQ(rows.size(), 4);
            EXPECT_EQ(list->height(), list->heightForWidth(width));
            for (qsizetype i = 0; i < rows.size(); ++i) {
                DuplicateFileRow* row = rows.at(i);
                SCOPED_TRACE(row->file().path.toStdString());
                auto* text = row->findChild<QWidget*>(QStringLiteral("filePath"));
                ASSERT_TRUE(text);
                const QString shown = row->file().path;
                const int height =
                    int(std::ceil(Type::measureWrapped(Type::path, shown, text->width(), Type::Wrap::anywhere).height));
                // Broken at a folder where it can, so a long path may take a line more than its length needs.
                const int lines = length <= room ? 1 : (length + room - 1) / room;
                if (length <= room + 1) {
                    EXPECT_EQ(height, lines * oneLine);
                }
                // The path stands whole in its place, as tall as its lines.
                EXPECT_GE(text->height(), height);
                EXPECT_GE(text->height(), text->heightForWidth(text->width()));
                EXPECT_EQ(QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name), shown);
                const QRect keep = row->findChild<QWidget*>(QStringLiteral("keepButton"))->geometry();
                EXPECT_LT(text->geometry().right(), keep.left());
                EXPECT_TRUE(row->rect().contains(text->geometry()));
                // Its card holds it, and the line below starts below it.
                EXPECT_TRUE(list->cardRect(i / 2).contains(row->geometry()));
                if (i + 1 < rows.size()) {
                    EXPECT_LT(row->geometry().bottom(), rows.at(i + 1)->geometry().top());
                }
            }
        }
    }
}

// A short report is as tall at a width as the list says it would be before it has that width:
// a height the list estimated and then measured otherwise once it got the width could stand near
// the view's height, where a scroll bar that comes and goes moves the width, and the page was
// laid out anew without end (German copies at the smallest window).
TEST_F(DuplicatesScreen, AShortReportIsAsTallAtAWidthAsItSaidItWouldBe)
{
    QList<DuplicateGroup> groups;
    for (int g = 0; g < 3; ++g) {
        DuplicateGroup group{QString::number(g), {}};
        for (int f = 0; f < 2; ++f) {
            DuplicateFile file;
            file.path = QStringLiteral("/home/user/Projects/orbit-%1/Android-Anwendungen/app/build/outputs/apk/"
                                       "release/zwischenergebnisse/app-release-%2-universell.apk")
                            .arg(g)
                            .arg(f);
            group.files.append(file);
        }
        groups.append(group);
    }
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    auto* list = new DuplicateGroupList(
        [](const DuplicateGroup&, DuplicateFileRow* row) { row->present(false, false, true, false); });
    area.setWidget(list);
    list->setGroups(&groups);
    area.resize(900, 2000);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    for (const int width : {716, 715, 718, 717, 710, 492, 216, 760, 1000, 640}) {
        SCOPED_TRACE(width);
        const int said = list->heightForWidth(width);
        area.resize(width, 2000);
        QTest::qWait(10);
        ASSERT_EQ(list->width(), width);
        EXPECT_EQ(list->height(), said);
        EXPECT_EQ(list->heightForWidth(width), said);
    }
}

// Thousands of groups: the cards are painted and only the files in view get row widgets, which
// go to other files as the list scrolls; a tick on a handed-on row ticks its new file.
TEST_F(DuplicatesScreen, ThousandsOfGroupsMakeRowsOnlyForTheFilesInView)
{
    DuplicateReport report;
    report.root = exports;
    for (int g = 0; g < 2000; ++g) {
        DuplicateGroup group;
        group.hash = QString::number(g);
        for (int f = 0; f < 2 + g % 2; ++f) {
            DuplicateFile file;
            file.path = exports + QStringLiteral("/build-%1/App-%2.ipa").arg(g).arg(f);
            file.logicalBytes = 5'000'000 - quint64(g);
            group.files.append(file);
        }
        report.groups.append(group);
    }
    answerWith(report);
    makeView();
    compare();
    DuplicateGroupList* list = view->groupList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->groupCount(), 2000);
    EXPECT_GT(list->height(), 2000 * 60);
    EXPECT_LT(view->findChildren<DuplicateFileRow*>().size(), 120);

    const QString far = report.groups.at(1501).files.at(1).path;
    DuplicateFileRow* r = list->rowFor(far);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->file().path, far);
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(r->findChild<QWidget*>(QStringLiteral("keepButton"))->accessibleName(), QStringLiteral("Keep ") + far);
    EXPECT_LT(view->findChildren<DuplicateFileRow*>().size(), 120);
    QTest::mouseClick(r->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    EXPECT_EQ(view->state().selection, QSet<QString>{far});
    EXPECT_EQ(find<AccentButton>("reviewButton")->text(), QStringLiteral("Review selected copies (1)"));
    // Back at the top, the first group's rows show their own state, not the far one's.
    DuplicateFileRow* top = list->rowFor(report.groups.at(0).files.at(1).path);
    ASSERT_TRUE(top);
    EXPECT_FALSE(top->isTicked());
    EXPECT_TRUE(list->rowFor(far)->isTicked());
    for (DuplicateFileRow* placed : list->placedRows())
        EXPECT_EQ(placed->isTicked(), placed->file().path == far) << placed->file().path.toStdString();
}

// A row asked for before the list is shown or laid out (a picture ticks before it shows) is
// there, bound to its file and presented.
TEST_F(DuplicatesScreen, ARowAskedForBeforeTheListShowsIsThere)
{
    const QList<DuplicateGroup> groups = fortyPairs();
    int presented = 0;
    DuplicateGroupList list([&](const DuplicateGroup&, DuplicateFileRow*) { ++presented; });
    list.setGroups(&groups);
    DuplicateFileRow* row = list.rowFor(groups.at(30).files.at(1).path);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->file().path, groups.at(30).files.at(1).path);
    EXPECT_GE(presented, 1);
    EXPECT_EQ(list.rowFor(QStringLiteral("/elsewhere")), nullptr);
}

// The cards are rows of a painted list, but their file lines are the controls: the list takes
// no focus, follows its scroll area and passes presses and keys on. A reader meets each card in
// and near the view as a list named by its header holding its lines, each an item named by its path that says
// when it is the copy that stays, with its tick box named by the path, its keep button telling
// the kept copy apart and its "Reveal" naming the copy it shows.
TEST_F(DuplicatesScreen, TheCardsLeaveKeysClicksAndReadingToTheirFileLines)
{
    const QList<DuplicateGroup> groups = fortyPairs();
    QScrollArea area;
    area.setWidgetResizable(true);
    // The second file of each pair is its group's keeper.
    auto* list = new DuplicateGroupList([](const DuplicateGroup& group, DuplicateFileRow* row) {
        row->present(false, row->file().path == group.files.last().path, true, false);
    });
    area.setWidget(list);
    list->setGroups(&groups);
    area.resize(600, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
    // The window gave its first copy the keyboard as it showed, whose line would stay made.
    if (QWidget* keyboard = area.focusWidget())
        keyboard->clearFocus();

    QScrollBar* bar = area.verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_FALSE(list->placedRows().isEmpty());
    EXPECT_EQ(list->placedRows().last()->file().path, groups.last().files.last().path);
    EXPECT_NE(list->placedRows().first()->file().path, groups.first().files.first().path);

    QAccessibleInterface* cards = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->role(), QAccessible::Grouping);
    // The cards whose lines are made, the last ones, not every card.
    ASSERT_GE(cards->childCount(), 1);
    ASSERT_LT(cards->childCount(), int(groups.size()));
    QAccessibleInterface* group = cards->child(cards->childCount() - 1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::List);
    EXPECT_EQ(group->text(QAccessible::Name), DuplicatesScreenLogic::groupName(groups.last()));
    // Its lines in file order, each held by the group.
    ASSERT_EQ(group->childCount(), 2);
    for (int file = 0; file < 2; ++file) {
        SCOPED_TRACE(file);
        const bool keeper = file == 1;
        QAccessibleInterface* lineElement = group->child(file);
        ASSERT_NE(lineElement, nullptr);
        auto* line = qobject_cast<DuplicateFileRow*>(lineElement->object());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->file().path, groups.last().files.at(file).path);
        EXPECT_EQ(lineElement->role(), QAccessible::ListItem);
        EXPECT_EQ(lineElement->text(QAccessible::Name), line->file().path);
        EXPECT_EQ(lineElement->text(QAccessible::Description),
                  keeper ? QStringLiteral("Keeping this copy") : QString());
        EXPECT_EQ(lineElement->parent(), group);
        EXPECT_EQ(group->indexOfChild(lineElement), file);
        QAccessibleInterface* tick =
            QAccessible::queryAccessibleInterface(line->findChild<QWidget*>(QStringLiteral("tickBox")));
        QAccessibleInterface* keep =
            QAccessible::queryAccessibleInterface(line->findChild<QWidget*>(QStringLiteral("keepButton")));
        ASSERT_TRUE(tick && keep);
        EXPECT_GE(lineElement->indexOfChild(tick), 0);
        EXPECT_EQ(tick->text(QAccessible::Name), line->file().path);
        EXPECT_EQ(keep->text(QAccessible::Name), QStringLiteral("Keep ") + line->file().path);
        EXPECT_EQ(keep->text(QAccessible::Description),
                  keeper ? QStringLiteral("Keeping this copy") : QStringLiteral("Keep this copy"));
        // Each "Reveal" says which copy it shows, as its keep button does.
        QAccessibleInterface* reveal =
            QAccessible::queryAccessibleInterface(line->findChild<QWidget*>(QStringLiteral("revealButton")));
        ASSERT_TRUE(reveal);
        EXPECT_EQ(reveal->text(QAccessible::Name), QStringLiteral("Reveal ") + line->file().path);
    }
    // Groups out of view are not read: every card read holds its lines.
    for (int card = 0; card < cards->childCount(); ++card)
        EXPECT_EQ(cards->child(card)->childCount(), 2) << card;

    struct PressCounter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            presses += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter;
    area.viewport()->installEventFilter(&counter);
    const QPoint onHeader = list->cardRect(list->groupCount() - 1).topLeft() + QPoint(20, 6);
    QTest::mousePress(list, Qt::LeftButton, {}, onHeader);
    QTest::mouseRelease(list, Qt::LeftButton, {}, onHeader);
    EXPECT_EQ(counter.presses, 1);

    bar->setValue(0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_GT(bar->value(), 0);
}

// Groups of copies whose paths run onto several lines at the default window's width, deep in a
// developer's projects, for a long report.
QList<DuplicateGroup> longGroups(int count)
{
    QList<DuplicateGroup> groups;
    for (int g = 0; g < count; ++g) {
        DuplicateGroup group;
        group.hash = QString::number(g);
        for (int f = 0; f < 2 + g % 3; ++f) {
            DuplicateFile file;
            // Folders of varied lengths, so that breaking after them takes more lines than the
            // characters alone fill.
            file.path = QStringLiteral("/home/user/Projects/orbit-android-%1/app/build/outputs/apk/%2/"
                                       "release-candidate-%3/orbit-android-production-release-%4.apk")
                            .arg(QString(g % 40 + 1, u'x'))
                            .arg(QString(g % 23 + 1, u'y'))
                            .arg(g)
                            .arg(f);
            group.files.append(file);
        }
        groups.append(group);
    }
    return groups;
}

// A list of `groups` in a scroll area `width` wide and `height` high in a window, each copy
// presented tickable and not kept.
struct ListInArea {
    ListInArea(const QList<DuplicateGroup>& groups, int width, int height) : area(*new QScrollArea(&window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&area);
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        list = new DuplicateGroupList(
            [](const DuplicateGroup&, DuplicateFileRow* row) { row->present(false, false, true, false); });
        area.setWidget(list);
        list->setGroups(&groups);
        resize(width, height);
        window.show();
    }
    void resize(int width, int height) { window.resize(width, height); }
    QScrollBar* bar() const { return area.verticalScrollBar(); }
    // The card at the view's top, and how far its top stands from the view's top.
    std::pair<qsizetype, int> cardAtTop() const
    {
        const int top = bar()->value();
        for (qsizetype g = 0; g < list->groupCount(); ++g) {
            const QRect card = list->cardRect(g);
            if (card.bottom() >= top)
                return {g, card.top() - top};
        }
        return {-1, 0};
    }
    // Every row placed stands whole in its card, as tall as its path's lines at the room it has.
    void expectRowsWhole() const
    {
        for (DuplicateFileRow* row : list->placedRows()) {
            auto* text = row->findChild<QWidget*>(QStringLiteral("filePath"));
            ASSERT_TRUE(text);
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << row->file().path.toStdString();
            EXPECT_TRUE(list->cardRect(list->groupOf(row)).contains(row->geometry())) << row->file().path.toStdString();
        }
    }

    QWidget window;
    QScrollArea& area;
    DuplicateGroupList* list = nullptr;
};

// A second comparison, and every one after it, makes rows only for the files in view, as the first
// does: the new report's list, laid out while the last one still shows, places nothing before it
// stands in view.
TEST_F(DuplicatesScreen, EveryComparisonMakesRowsOnlyForTheFilesInView)
{
    DuplicateReport report;
    report.root = exports;
    report.groups = longGroups(1000);
    answerWith(report);
    makeView();
    for (int comparison = 1; comparison <= 3; ++comparison) {
        SCOPED_TRACE(comparison);
        compare();
        ASSERT_TRUE(view->groupList());
        EXPECT_EQ(view->groupList()->groupCount(), 1000);
        EXPECT_LT(view->findChildren<DuplicateFileRow*>().size(), 120);
        EXPECT_FALSE(view->groupList()->placedRows().isEmpty());
    }
}

// A reader shown only the cards near the view still hears how long the report is and where it
// is: the list is named and says how many groups it holds, each card is named by its file and
// says which group of how many it is, and the summary above writes the count as every figure is
// written, in the language's words and figures.
TEST_F(DuplicatesScreen, AReaderHearsWhichGroupOfHowManyItIsOn)
{
    DuplicateReport report;
    report.root = exports;
    report.groups = longGroups(5000);
    report.skipped = {exports + QStringLiteral("/locked")};
    answerWith(report);

    using InterfaceLanguage =
        testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>;
    using CountedLanguage =
        testkit::ScopedOverride<std::optional<QString>, Plural::overrideLanguage, Plural::setOverrideLanguage>;
    struct Case {
        const char* language;
        const char* locale;
        QString listName;
        QString count;
        QString place;
        QString summary;
    };
    const Case cases[] = {
        {"en", "en_US", QStringLiteral("Groups of identical files"), QStringLiteral("5,000 groups"),
         QStringLiteral("group 4,001 of 5,000"), QStringLiteral("Groups: 5,000 · 1 skipped location")},
        {"de", "de_DE", QStringLiteral("Gruppen identischer Dateien"), QStringLiteral("5.000 Gruppen"),
         QStringLiteral("Gruppe 4.001 von 5.000"), QStringLiteral("Gruppen: 5.000 · 1 übersprungener Ort")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const InterfaceLanguage language(QString::fromLatin1(c.language));
        const CountedLanguage counted(QString::fromLatin1(c.language));
        const testkit::NumberLocaleOverride figures(QLocale(QString::fromLatin1(c.locale)));
        makeView();
        compare();
        DuplicateGroupList* list = view->groupList();
        ASSERT_TRUE(list);
        QAccessibleInterface* cards = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(cards, nullptr);
        EXPECT_EQ(cards->text(QAccessible::Name), c.listName);
        EXPECT_EQ(cards->text(QAccessible::Description), c.count);
        // Far down the report, the card of group 4,001 among the few a reader is shown.
        const DuplicateGroup& far = report.groups.at(4000);
        ASSERT_TRUE(list->rowFor(far.files.first().path));
        ASSERT_LT(cards->childCount(), 20);
        QAccessibleInterface* card = nullptr;
        for (int i = 0; i < cards->childCount(); ++i)
            if (cards->child(i)->text(QAccessible::Description) == c.place)
                card = cards->child(i);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->text(QAccessible::Name),
                  QStringLiteral("orbit-android-production-release-0.apk · ")
                      + DuplicatesScreenLogic::groupHeader(far));
        EXPECT_TRUE(
            card->text(QAccessible::Name).startsWith(QStringLiteral("orbit-android-production-release-0.apk · 3 ")));
        EXPECT_EQ(card->child(0)->text(QAccessible::Name), far.files.first().path);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(find<StyledLabel>("summaryLine"))->text(QAccessible::Name),
                  c.summary);
        view.reset();
    }
}

// A report of fewer groups, as a move to the Trash leaves, replaces the one shown while that one
// is still laid out beside it: each list reads only its own report.
TEST_F(DuplicatesScreen, AReportOfFewerGroupsReplacesTheOneShown)
{
    auto answer = std::make_shared<DuplicateReport>();
    answer->root = exports;
    answer->groups = longGroups(60);
    DuplicatesOperation::Services services;
    services.compare = [answer](const QString&, const QString&, const CancellationTest&) { return *answer; };
    services.staying = [](const DuplicateReport&, const SafetyGuard&) { return QHash<QString, QString>(); };
    model->installDuplicates(services);
    makeView();
    compare();
    ASSERT_TRUE(view->groupList());
    ASSERT_EQ(view->groupList()->groupCount(), 60);
    answer->groups = longGroups(2);
    compare();
    ASSERT_TRUE(view->groupList());
    ASSERT_EQ(view->groupList()->groupCount(), 2);
    QStringList shown;
    for (DuplicateFileRow* row : view->groupList()->placedRows())
        shown.append(row->file().path);
    EXPECT_EQ(shown.size(), 5);
    for (const QString& path : shown)
        EXPECT_TRUE(path.contains(QStringLiteral("release-candidate-0/"))
                    || path.contains(QStringLiteral("release-candidate-1/")))
            << path.toStdString();
}

// A copy's path breaks after a folder where the next name no longer fits its line, never inside
// a name that fits a line of its own: "app-release.apk" stays whole where the line would hold
// "app-" too.
TEST_F(DuplicatesScreen, ACopysPathBreaksAfterAFolderNeverAtAHyphen)
{
    const qreal advance = QFontMetricsF(Type::path.font()).horizontalAdvance(QLatin1Char('a'));
    const int besidePath = [] {
        DuplicateFileRow row(DuplicateFile{});
        row.layout()->setGeometry(QRect(0, 0, 2000, 50));
        return 2000 - row.findChild<QWidget*>(QStringLiteral("filePath"))->width();
    }();
    const int width = 1000;
    const int room = int((width - 2 * DuplicateGroupCard::kInset - besidePath) / advance);
    // Folders that fill the line but for the four characters "app-".
    QString folders = QStringLiteral("/home/user/Projects");
    while (folders.size() < room - 4 - 10)
        folders += QStringLiteral("/orbit");
    folders += u'/' + QString(room - 4 - folders.size() - 2, u'r') + u'/';
    ASSERT_EQ(folders.size(), room - 4);
    QList<DuplicateGroup> groups{DuplicateGroup{QStringLiteral("a"), {}}};
    for (const QString& name : {QStringLiteral("app-release.apk"), QStringLiteral("app-debug.apk")}) {
        DuplicateFile file;
        file.path = folders + name;
        groups.first().files.append(file);
    }
    ListInArea shown(groups, width, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    QTest::qWait(20);
    const QList<DuplicateFileRow*> rows = shown.list->placedRows();
    ASSERT_EQ(rows.size(), 2);
    for (DuplicateFileRow* row : rows) {
        SCOPED_TRACE(row->file().path.toStdString());
        auto* text = row->findChild<QWidget*>(QStringLiteral("filePath"));
        QAccessibleTextInterface* reading = QAccessible::queryAccessibleInterface(text)->textInterface();
        ASSERT_TRUE(reading);
        const int name = int(folders.size());
        const QRect app = reading->characterRect(name);
        const QRect hyphen = reading->characterRect(name + 3);
        const QRect after = reading->characterRect(name + 4);
        const QRect folder = reading->characterRect(name - 1);
        EXPECT_EQ(after.top(), app.top()) << "the name reads on one line";
        EXPECT_EQ(hyphen.top(), app.top());
        EXPECT_GT(app.top(), folder.top()) << "it starts a line of its own after the folder's \"/\"";
        EXPECT_EQ(app.left(), text->mapToGlobal(QPoint(0, 0)).x());
    }
}

// A window's width changes with the view on a card: that card stays where it stood in the view,
// however the cards above it wrap anew, and each row placed stands whole at the new width.
TEST_F(DuplicatesScreen, AWidthChangeKeepsTheViewOnTheCardItStoodOn)
{
    const QList<DuplicateGroup> groups = longGroups(300);
    ListInArea shown(groups, 1000, 500);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    QTest::qWait(20);
    shown.bar()->setValue(shown.bar()->maximum() / 2);
    QTest::qWait(20);
    const auto [card, offset] = shown.cardAtTop();
    ASSERT_GT(card, 10);
    for (const int width : {760, 1200, 1000}) {
        SCOPED_TRACE(width);
        shown.resize(width, 500);
        QTest::qWait(30);
        ASSERT_EQ(shown.list->width(), width - (shown.bar()->isVisible() ? shown.bar()->width() : 0));
        EXPECT_EQ(shown.cardAtTop(), (std::pair{card, offset}));
        shown.expectRowsWhole();
    }
}

// Only the cards near the view are measured, the others estimated from their paths' lengths; a
// card is measured as it comes near, and the cards above the view growing as they are measured
// move nothing of what the view shows while the user scrolls up.
TEST_F(DuplicatesScreen, ALongReportMeasuresOnlyTheCardsNearTheViewAndScrollsSteadily)
{
    const QList<DuplicateGroup> groups = longGroups(5000);
    ListInArea shown(groups, 1000, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    QTest::qWait(20);
    DuplicateGroupList* list = shown.list;
    const auto measured = [&] {
        int count = 0;
        for (qsizetype g = 0; g < list->groupCount(); ++g)
            count += list->isMeasured(g);
        return count;
    };
    EXPECT_TRUE(list->isMeasured(0));
    EXPECT_LT(measured(), 40);
    EXPECT_FALSE(list->isMeasured(4999));
    EXPECT_EQ(list->height(), list->heightForWidth(list->width()));
    shown.expectRowsWhole();

    // To the end, then up a wheel's step at a time over cards never measured.
    shown.bar()->setValue(shown.bar()->maximum());
    QTest::qWait(20);
    EXPECT_TRUE(list->isMeasured(4999));
    EXPECT_FALSE(list->isMeasured(2500));
    EXPECT_LT(measured(), 80);
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE(step);
        const auto [card, offset] = shown.cardAtTop();
        const int before = shown.bar()->value();
        shown.bar()->setValue(before - 120);
        QCoreApplication::processEvents();
        // What stood at the view's top moved down by the step, whatever was measured above it.
        EXPECT_EQ(list->cardRect(card).top() - shown.bar()->value(), offset + 120);
        shown.expectRowsWhole();
    }
    EXPECT_FALSE(list->isMeasured(2500));
    // A far copy asked for is measured and shown whole.
    DuplicateFileRow* far = list->rowFor(groups.at(2500).files.at(1).path);
    ASSERT_TRUE(far);
    EXPECT_TRUE(list->isMeasured(2500));
    const QRect inView(far->mapTo(shown.area.viewport(), QPoint(0, 0)), far->size());
    EXPECT_TRUE(shown.area.viewport()->rect().contains(inView));
    shown.expectRowsWhole();
}

// A check box that takes the keyboard shows with the whole of the path it ticks, however many
// lines that path runs onto (a window as small as it goes, in German): not just the box, with the
// path running on below the window's edge.
TEST_F(DuplicatesScreen, ACheckBoxThatTakesTheKeyboardShowsWithItsWholePath)
{
    const QList<DuplicateGroup> groups = longGroups(40);
    ListInArea shown(groups, 560, 300);
    shown.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
    QTest::qWait(20);
    FocusRing::setKeyboardShown(true);
    // A row whose box stands in view just above the view's foot while its path runs on below it.
    DuplicateFileRow* row = nullptr;
    const int view = shown.area.viewport()->height();
    const int threeLines = 3 * int(std::ceil(Type::lineHeight(Type::path)));
    for (DuplicateFileRow* placed : shown.list->placedRows()) {
        QWidget* box = placed->findChild<QWidget*>(QStringLiteral("tickBox"));
        const int boxFoot = box->mapTo(shown.list, QPoint(0, box->height())).y();
        if (boxFoot > view + 20 && placed->geometry().height() >= threeLines) {
            row = placed;
            shown.bar()->setValue(boxFoot + 8 - view);
            QCoreApplication::processEvents();
            break;
        }
    }
    ASSERT_TRUE(row);
    ASSERT_GE(row->geometry().height(), threeLines);
    ASSERT_GT(QRect(row->mapTo(shown.area.viewport(), QPoint()), row->size()).bottom(),
              shown.area.viewport()->height());
    row->findChild<QWidget*>(QStringLiteral("tickBox"))->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    const QRect whole(row->mapTo(shown.area.viewport(), QPoint()), row->size());
    EXPECT_TRUE(shown.area.viewport()->rect().contains(whole)) << whole.top() << " to " << whole.bottom();
    FocusRing::setKeyboardShown(false);
}

TEST_F(DuplicatesScreen, AnUnreadableHistoryBlocksTheTrash)
{
    makeView();
    compare();
    QDir().mkpath(historyDirectory());
    QFile file(historyDirectory() + QStringLiteral("/history.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not a history");
    file.close();
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    view->clean();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messageText(), QStringLiteral("History cannot be read; clean-up has not started."));
    EXPECT_FALSE(view->state().busy);
    EXPECT_TRUE(QFileInfo::exists(exports + QStringLiteral("/App-2.ipa")));
    EXPECT_EQ(testkit::readBytes(historyDirectory() + QStringLiteral("/history.json")), QByteArray("{ not a history"));
}

// The move reads the history once, as it holds it for the receipt, and off the window's thread:
// a long history keeps no window waiting, and a history that cannot be read still moves nothing
// and says so.
TEST_F(DuplicatesScreen, TheMoveReadsTheHistoryOnceOffTheWindowsThread)
{
    for (const bool readable : {false, true}) {
        SCOPED_TRACE(readable ? "readable" : "unreadable");
        view.reset();
        const QString directory = historyDirectory();
        QDir().mkpath(directory);
        QFile::remove(directory + QStringLiteral("/history.json"));
        if (!readable)
            environment->home.write(QStringLiteral(".local/share/Plenwick/history.json"), "{ not a history");
        std::atomic<int> reads = 0;
        std::atomic<bool> onTheWindowsThread = false;
        const auto read = [&] {
            ++reads;
            onTheWindowsThread = onTheWindowsThread || QThread::currentThread() == qApp->thread();
        };
        DuplicatesOperation::Services services;
        services.holdHistory = [&, directory](HistoryStore::Refusal* refusal) {
            read();
            return HistoryStore(directory).hold(refusal);
        };
        model->installDuplicates(services);
        makeView();
        compare();
        QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")),
                          Qt::LeftButton);
        view->clean();
        EXPECT_TRUE(view->state().busy) << "handed to the move's thread";
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(reads.load(), 1);
        EXPECT_FALSE(onTheWindowsThread.load());
        EXPECT_EQ(QFileInfo::exists(exports + QStringLiteral("/App-2.ipa")), !readable);
        EXPECT_EQ(messageText(),
                  readable ? QStringLiteral("1 copy moved to Trash; 0 refused or failed. Recorded in History.")
                           : QStringLiteral("History cannot be read; clean-up has not started."));
    }
}

// The move waits for the changes of the settings asked for before it, and goes by them: a folder
// protected a moment before keeps its copies; a protection the file did not take (another
// program kept its lock) moves nothing and says which change, rather than move what the user
// saw protected, and so does a second move after it, told or not, until the change is saved; the
// refusal is told to a reader each time.
TEST_F(DuplicatesScreen, TheMoveWaitsForAChangeOfTheSettingsAndMovesNothingWhileItIsNotSaved)
{
    const QString path = FileDefaultsStore::standardPath();
    const testkit::ShortLockWait wait(std::chrono::milliseconds(1500));
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored a moment later" : "not saved");
        view.reset();
        QFile::remove(path);
        QFile::remove(historyDirectory() + QStringLiteral("/history.json"));
        AppModel::Services s = services();
        s.preferences = Preferences(std::make_shared<FileDefaultsStore>(path), home());
        makeModel(s);
        makeView();
        compare();
        QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")),
                          Qt::LeftButton);
        std::optional<testkit::ForeignLock> held;
        ASSERT_TRUE(LockedFile(path).makeFolder());
        held.emplace(LockedFile(path).lockPath());
        ASSERT_TRUE(held->ok());
        model->writeSettings(nullptr,
                             [this](const Preferences& preferences) { return preferences.addProtectedPath(exports); },
                             {}, {QStringLiteral("Protect ~/Exports"), Preferences::protectedPathsKey, exports, true});
        // Ends with the test, whatever fails before it fires.
        QTimer letGo;
        letGo.setSingleShot(true);
        QObject::connect(&letGo, &QTimer::timeout, [&] { held.reset(); });
        if (stored)
            letGo.start(300);
        auto* line = find<StyledLabel>("messageLine");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::Notification);
        if (stored) {
            view->clean();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !messageText().isEmpty(); }, 10000));
            ASSERT_TRUE(waitIdle());
            EXPECT_TRUE(QFileInfo::exists(exports + QStringLiteral("/App-2.ipa")));
            EXPECT_EQ(messageText(),
                      QStringLiteral("0 copies moved to Trash; 1 refused or failed. Recorded in History."));
            continue;
        }
        const QString refusal = QStringLiteral(
            "The copies were not moved: a change to your settings was not saved. Not saved to "
            "~/.config/Plenwick/preferences.json: Protect ~/Exports. Nothing is removed until the change is saved or "
            "you drop it in Settings; Plenwick tries to save it again before each removal and as soon as the file is "
            "free.");
        // The first move, and a second one after it with the lock still kept.
        for (const int attempt : {1, 2}) {
            SCOPED_TRACE(attempt);
            int shown = 0;
            struct Shows : QObject {
                int* count;
                bool eventFilter(QObject*, QEvent* event) override
                {
                    if (event->type() == QEvent::Show)
                        ++*count;
                    return false;
                }
            } shows;
            shows.count = &shown;
            line->installEventFilter(&shows);
            view->clean();
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown > 0; }, 10000)) << "the refusal is told";
            ASSERT_TRUE(waitIdle());
            line->removeEventFilter(&shows);
            EXPECT_TRUE(QFileInfo::exists(exports + QStringLiteral("/App-2.ipa")));
            EXPECT_EQ(messageText(), refusal);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name), refusal);
            EXPECT_FALSE(QFileInfo::exists(historyDirectory() + QStringLiteral("/history.json")));
            EXPECT_EQ(SettingsChanges::names(model->settingsChanges().standing()),
                      QStringList{QStringLiteral("Protect ~/Exports")})
                << "told on the screen, it still stands";
        }
    }
}

// A folder the user protects counts from the moment it is asked for: a comparison made while its
// write still waits for another program's lock offers none of its copies to tick, as the move
// would refuse them.
TEST_F(DuplicatesScreen, AProtectionWhoseWriteStillWaitsKeepsItsCopiesFromBeingOffered)
{
    const QString path = FileDefaultsStore::standardPath();
    AppModel::Services s = services();
    s.preferences = Preferences(std::make_shared<FileDefaultsStore>(path), home());
    makeModel(s);
    ASSERT_TRUE(LockedFile(path).makeFolder());
    std::optional<testkit::ForeignLock> held;
    held.emplace(LockedFile(path).lockPath());
    ASSERT_TRUE(held->ok());
    // The write waits longer than the comparison takes.
    const testkit::ShortLockWait wait(std::chrono::seconds(30));
    model->settingsChanges().ask(nullptr,
                                 {QStringLiteral("Protect ~/Exports"), Preferences::protectedPathsKey, exports, true});
    makeView();
    compare();
    ASSERT_TRUE(model->settingsChanges().writesPending()) << "the write still waits";
    for (const char* file : {"App-2.ipa", "Old-2.IPA"}) {
        DuplicateFileRow* r = row(QString::fromLatin1(file));
        ASSERT_TRUE(r) << file;
        EXPECT_FALSE(r->findChild<QWidget*>(QStringLiteral("tickBox"))->isEnabled()) << file;
    }
    held.reset();
}

// Another process keeps the history's lock: the move waits for it no longer than the bound, off
// the window's thread, moves nothing whose receipt could not be kept and says so.
TEST_F(DuplicatesScreen, AHistoryLockSomeoneElseKeepsMovesNothingAndSaysSo)
{
    makeView();
    compare();
    QDir().mkpath(historyDirectory());
    const testkit::ForeignLock held(historyDirectory() + QStringLiteral("/.history.json.lock"));
    ASSERT_TRUE(held.ok());
    const testkit::ShortLockWait wait(std::chrono::milliseconds(300));
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    QElapsedTimer window;
    window.start();
    view->clean();
    EXPECT_LT(window.elapsed(), 200) << "the window does not wait for the lock";
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messageText(),
              QStringLiteral("The copies were not moved: another program keeps the history locked. Try "
                             "again in a moment."));
    EXPECT_TRUE(QFileInfo::exists(exports + QStringLiteral("/App-2.ipa")));
    EXPECT_FALSE(QFileInfo::exists(historyDirectory() + QStringLiteral("/history.json")));
}

// No copy moves while the settings cannot say what is protected: the screen says why, and the
// operation itself refuses too, whoever calls it.
TEST_F(DuplicatesScreen, SettingsThatCannotBeTrustedMoveNothingAndSayWhy)
{
    makeView();
    compare();
    defaults->setObject(Preferences::protectedPathsKey, QJsonValue(exports));
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    view->clean();
    const std::optional<QString> problem = model->preferencesSoundness().problem;
    ASSERT_TRUE(problem);
    EXPECT_EQ(messageText(), *problem);
    EXPECT_FALSE(view->state().busy);

    QString recorded;
    QObject::connect(&model->duplicates(), &DuplicatesOperation::trashRecorded,
                     [&](quint64, const QString& message) { recorded = message; });
    model->duplicates().trash(*view->state().report, view->state().selection, CancellationFlag::make());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(recorded, *problem);
    EXPECT_TRUE(QFileInfo::exists(exports + QStringLiteral("/App-2.ipa")));
    EXPECT_FALSE(QFileInfo::exists(historyDirectory() + QStringLiteral("/history.json")));
}

// The move reads the protected list as every road does: the folder protects its copies, and a
// list that cannot be read as intended (whatever else it holds) stops the move with its sentence.
TEST_F(DuplicatesScreen, TheProtectedListStopsTheMoveOrKeepsItsCopiesAsOnEveryRoad)
{
    const struct {
        const char* name;
        QJsonValue list;
        bool refusedWhole; // the settings stop the move; otherwise the guard keeps the copy
    } cases[] = {
        {"the folder", QJsonArray{exports}, false},
        {"the folder beside a number", QJsonArray{exports, 1}, true},
        {"the folder beside null", QJsonArray{exports, QJsonValue()}, true},
        {"the folder in a nested list", QJsonArray{QJsonArray{exports}}, true},
        {"the folder in an object", QJsonArray{QJsonObject{{QStringLiteral("path"), exports}}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeView();
        compare();
        defaults->setObject(Preferences::protectedPathsKey, c.list);
        QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")),
                          Qt::LeftButton);
        view->clean();
        ASSERT_TRUE(waitIdle());
        if (c.refusedWhole) {
            ASSERT_TRUE(model->preferencesSoundness().problem);
            EXPECT_TRUE(model->preferencesSoundness().problem->startsWith(
                QStringLiteral("The setting plenwick.protectedPaths in ")));
            EXPECT_EQ(messageText(), *model->preferencesSoundness().problem);
            EXPECT_FALSE(QFileInfo::exists(historyDirectory() + QStringLiteral("/history.json")));
        } else {
            EXPECT_EQ(messageText(),
                      QStringLiteral("0 copies moved to Trash; 1 refused or failed. Recorded in History."));
        }
        EXPECT_TRUE(QFileInfo::exists(exports + QStringLiteral("/App-2.ipa")));
        defaults->remove(Preferences::protectedPathsKey);
        QFile::remove(historyDirectory() + QStringLiteral("/history.json"));
    }
}

TEST_F(DuplicatesScreen, AReceiptThatCannotBeSavedIsSaidSo)
{
    DuplicatesOperation::Services services;
    services.appendHistory = [](const Receipt&, HistoryStore::Reservation*) { return false; };
    model->installDuplicates(services);
    makeView();
    compare();
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    view->clean();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messageText(), QStringLiteral("1 copy moved to Trash; 0 refused or failed. History could not be saved."));
    EXPECT_TRUE(view->state().selection.isEmpty());
    EXPECT_EQ(view->state().report->groups.size(), 2);
}

TEST_F(DuplicatesScreen, LeavingMidTrashStillRecordsTheReceiptAndFreesTheApplication)
{
    std::atomic<bool> started = false;
    DuplicatesOperation::Services services;
    services.trash = [&](const DuplicateReport&, const QSet<QString>& selection, const SafetyGuard&,
                         const CancellationTest& isCancelled) {
        started = true;
        while (!isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Receipt receipt;
        receipt.id = QUuid::createUuid();
        receipt.performedAt = CalendarClock().nowInWholeSeconds();
        for (const QString& path : selection) {
            ReceiptEntry e;
            e.itemID = path;
            e.title = path;
            e.paths = {path};
            e.method = RemovalMethod::refused;
            e.note = QStringLiteral("Cancelled");
            receipt.entries.append(e);
        }
        return receipt;
    };
    model->installDuplicates(services);
    makeView();
    compare();
    QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")), Qt::LeftButton);
    view->clean();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    EXPECT_TRUE(model->auxiliaryBusy());
    view.reset(); // the route changed: the screen is gone
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->auxiliaryBusy(); }, 20000));
    const QList<Receipt> history = HistoryStore(historyDirectory()).loadChecked();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().entries.first().method, RemovalMethod::refused);
}

// Work that throws still ends the run: the screen and the application are free again, and a
// receipt that came back before the throw is kept.
TEST_F(DuplicatesScreen, AThrowingRunStillClearsTheBusyMarks)
{
    struct Case {
        const char* name;
        bool compareThrows;
        bool trashThrows;
        bool recompareThrows;
        int receipts;
    };
    const Case cases[] = {
        {"comparison", true, false, false, 0},
        {"trash", false, true, false, 0},
        {"comparison after the trash", false, false, true, 1},
    };
    for (const Case& c : cases) {
        std::atomic<int> comparisons = 0;
        const QString directory = home() + QStringLiteral("/history-") + QString::number(&c - cases);
        DuplicatesOperation::Services services;
        services.compare = [&](const QString& root, const QString& home, const CancellationTest& isCancelled) {
            const int n = ++comparisons;
            if ((n == 1 && c.compareThrows) || (n == 2 && c.recompareThrows))
                throw std::bad_alloc();
            return DuplicateScanner().scan(root, home, isCancelled);
        };
        services.trash = [&](const DuplicateReport& report, const QSet<QString>& selection, const SafetyGuard& safety,
                             const CancellationTest& isCancelled) {
            if (c.trashThrows)
                throw std::runtime_error("platform error");
            return DuplicateScanner().trash(report, selection, safety, isCancelled);
        };
        services.holdHistory = [directory](HistoryStore::Refusal* refusal) {
            return HistoryStore(directory).hold(refusal);
        };
        services.appendHistory = [directory](const Receipt& r, HistoryStore::Reservation* held) {
            return HistoryStore(directory).append(r, held);
        };
        model->installDuplicates(services);
        makeView();
        view->scan(exports);
        ASSERT_TRUE(waitIdle()) << c.name;
        if (c.compareThrows) {
            EXPECT_FALSE(view->state().report) << c.name;
            EXPECT_TRUE(model->canScan()) << c.name;
            continue;
        }
        QTest::mouseClick(row(QStringLiteral("App-2.ipa"))->findChild<QWidget*>(QStringLiteral("tickBox")),
                          Qt::LeftButton);
        view->clean();
        ASSERT_TRUE(waitIdle()) << c.name;
        EXPECT_TRUE(model->canScan()) << c.name;
        EXPECT_EQ(HistoryStore(directory).loadChecked().size(), c.receipts) << c.name;
        if (c.trashThrows) {
            EXPECT_EQ(messageText(), QStringLiteral("The copies could not be moved to Trash.")) << c.name;
        }
    }
}

} // namespace
} // namespace plenwick
