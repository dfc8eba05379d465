// The application shell: main window, onboarding sheet, menu commands, quitting and relaunching.
#include "PlenwickApp.h"

#include "AppCommands.h"
#include "FirstRunInstaller.h"
#include "InterfaceStrings.h"
#include "MainWindow.h"
#include "Operations/NotSavedRecord.h"
#include "Platform/LockedFile.h"
#include "Desktop/SingleInstance.h"
#include "ScheduledRuns.h"
#include "SheetPresenter.h"
#include "Support/AppFixture.h"
#include "Support/CoreStrings.h"
#include "Support/PrivateBus.h"
#include "Support/QtValues.h"
#include "Scheduling/Scheduler.h"
#include "Updater.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>

namespace plenwick {
namespace {

// A lock the test holds or refuses, and whose releases it counts.
struct FakeLock {
    bool free = true;
    int acquired = 0;
    int released = 0;
    SingleInstance::Lock lock()
    {
        return {[this] {
                    if (free)
                        ++acquired;
                    return free;
                },
                [this] { ++released; }};
    }
};

class Shell : public testkit::AppFixture {
protected:
    std::unique_ptr<PlenwickApp> makeApp(const QStringList& arguments = {QStringLiteral("plenwick")},
                                         const std::function<void(AppModel::Services&)>& adjust = {})
    {
        PlenwickApp::Seams seams;
        seams.services = services();
        seams.makeModel = stagedModel;
        if (adjust)
            adjust(seams.services);
        seams.steps.exit = [this](int status) { exits.append(status); };
        // The pictures themselves are the end-to-end check's; here only the start's road counts.
        seams.steps.renderSnapshot = [](AppModel&, const QString&) { return QtFuture::makeReadyFuture(0); };
        seams.singleInstance = std::make_unique<SingleInstance>(lock.lock(), socketDir.filePath(QStringLiteral("s")));
        seams.services.desktop.updater = &updater;
        seams.hasTray = [this] { return tray; };
        seams.startDetached = [this](const QString& program, const QStringList& arguments) {
            started.append(QStringList{program} + arguments);
            return startSucceeds;
        };
        return std::make_unique<PlenwickApp>(LaunchOptions::parse(arguments, {}), std::move(seams));
    }
    void TearDown() override
    {
        app.reset();
        AppFixture::TearDown();
    }

    FakeLock lock;
    QTemporaryDir socketDir;
    Updater updater{[](const QString&) { return std::nullopt; }, {}, {}};
    QList<int> exits;
    QList<QStringList> started;
    bool tray = false;
    bool startSucceeds = true;
    std::unique_ptr<PlenwickApp> app;
};

TEST_F(Shell, TheMainWindowIsPlacedOnItsScreen)
{
    struct Case {
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), QRect(320, 130, 1280, 820)},
        {QRect(100, 50, 1280, 820), QRect(100, 50, 1280, 820)},
        {QRect(0, 0, 1100, 700), QRect(0, 0, 1100, 700)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindow::placement(c.available), c.expected);
    MainWindow window;
    EXPECT_EQ(window.QWidget::minimumSize(), QSize(1060, 680));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Plenwick"));
}

TEST_F(Shell, OnboardingShowsAsASheetThatOnlyItsFinishCloses)
{
    preferences->setHasCompletedOnboarding(false);
    app = makeApp();
    ASSERT_TRUE(app->start());
    EXPECT_EQ(lock.acquired, 1);
    MainWindow& window = app->mainWindow();
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(window.sheets().isPresented());
    QDialog* sheet = window.sheets().sheet();
    // The window's content is out of reach; its menus and close button are not.
    EXPECT_EQ(sheet->windowModality(), Qt::NonModal);
    EXPECT_FALSE(window.centralWidget()->isEnabled());
    EXPECT_TRUE(window.menuBar()->isEnabled());
    QWidget* onboarding = window.sheets().content();
    ASSERT_NE(onboarding, nullptr);
    EXPECT_EQ(onboarding->objectName(), QStringLiteral("onboarding"));

    // No Escape: the sheet has no dismiss action.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(window.sheets().isPresented());
    EXPECT_TRUE(app->model().showOnboarding());

    auto* finish = onboarding->findChild<QAbstractButton*>(QStringLiteral("onboarding.scan"));
    ASSERT_NE(finish, nullptr);
    QTest::mouseClick(finish, Qt::LeftButton);
    EXPECT_FALSE(app->model().showOnboarding());
    // Stored off the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preferences->hasCompletedOnboarding(); }, 5000));
    EXPECT_FALSE(window.sheets().isPresented());
    EXPECT_TRUE(window.centralWidget()->isEnabled());
    EXPECT_TRUE(scan.waitStarted(1));

    // The model opens it again, both ways bound.
    staged(app->model()).setShowOnboarding(true);
    EXPECT_TRUE(window.sheets().isPresented());
}

// A reader meets the first-run sheet as a dialog named after its greeting that announces the
// sentence under it, with the keyboard on its scan button; the window taking the keyboard once it
// maps (as a window manager may do after the sheet has shown), or at any later time, hands it to
// the sheet.
TEST_F(Shell, TheOnboardingSheetReadsAsADialogWithTheKeyboardOnItsScan)
{
    preferences->setHasCompletedOnboarding(false);
    app = makeApp();
    ASSERT_TRUE(app->start());
    MainWindow& window = app->mainWindow();
    QDialog* sheet = window.sheets().sheet();
    ASSERT_NE(sheet, nullptr);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(sheet);
    EXPECT_EQ(reader->role(), QAccessible::Dialog);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Let's find what's eating your disk."));
    EXPECT_TRUE(reader->text(QAccessible::Description)
                    .startsWith(QStringLiteral("Plenwick looks at the places developer tools quietly fill up")));
    auto* scan = sheet->findChild<QAbstractButton*>(QStringLiteral("onboarding.scan"));
    ASSERT_NE(scan, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == scan; }, 2000));

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, 2000));
    EXPECT_EQ(QApplication::focusWidget(), scan);
    // Each time the window comes to the front again (from another program, a click on it), the
    // keyboard goes back to the sheet: the window's content takes nothing meanwhile.
    for (int time = 0; time < 2; ++time) {
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, 2000)) << time;
        EXPECT_EQ(QApplication::focusWidget(), scan);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(app->model().showOnboarding());
}

// Counts a widget's paint events and notes what the test asks at the first one.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* watched, std::function<size_t()> atFirst) : m_atFirst(std::move(atFirst))
    {
        watched->installEventFilter(this);
    }
    int paints = 0;
    std::optional<size_t> seenAtFirst;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paints++ == 0)
            seenAtFirst = m_atFirst();
        return false;
    }

private:
    std::function<size_t()> m_atFirst;
};

TEST_F(Shell, TheLaunchScanStartsOnlyOnceTheWindowHasDrawnItsFirstFrame)
{
    // Onboarding done and no report yet: the launch scans.
    app = makeApp();
    PaintCounter counter(&app->mainWindow(), [&] { return scan.started(); });
    ASSERT_TRUE(app->start());
    EXPECT_EQ(scan.started(), 0u);
    ASSERT_TRUE(scan.waitStarted(1));
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(counter.seenAtFirst, std::optional<size_t>(0));
}

// The first start's offer to move the program reaches the user through the model's one alert
// service, where tests and the program put theirs; declining it is remembered.
TEST_F(Shell, TheMoveOfferIsPutThroughTheModelsAlert)
{
    const QString program = environment->home.write(QStringLiteral("Downloads/Plenwick.AppImage"), "#!/bin/sh\n");
    const testkit::VariableScope appImage("APPIMAGE", QFile::encodeName(program));
    QList<Alert> alerts;
    app = makeApp({QStringLiteral("plenwick")}, [&](AppModel::Services& services) {
        services.desktop.showAlert = [&](const Alert& alert) {
            alerts.append(alert);
            return 1; // "Not Now"
        };
    });
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 5000));
    EXPECT_EQ(alerts.first().name, QStringLiteral("installOffer"));
    EXPECT_EQ(alerts.first().buttons.size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return defaults->text(FirstRunInstaller::declinedPathKey) == program; }, 5000));
    EXPECT_EQ(alerts.size(), 1);
}

// The first-run sheet cannot keep the user in: every way of quitting works from the first window
// on, and closing either window closes the program's window as its close button does.
TEST_F(Shell, OnboardingCanAlwaysBeLeft)
{
    struct Case {
        const char* name;
        bool tray;
        std::function<void(PlenwickApp&)> leave;
        bool quits;
    };
    // A window a modal sheet blocks ignores its close button: nothing may be modal here.
    const auto closeByWindowManager = [](QWidget* window) {
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        window->close();
    };
    const Case cases[] = {
        {"Ctrl+Q on the sheet", false,
         [](PlenwickApp& a) {
             QDialog* sheet = a.mainWindow().sheets().sheet();
             QApplication::setActiveWindow(sheet);
             QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
         },
         true},
        {"Quit in the File menu", false,
         [](PlenwickApp& a) { a.commands().action(QStringLiteral("quitAction"))->trigger(); }, true},
        {"the window's close button", false, [&](PlenwickApp& a) { closeByWindowManager(&a.mainWindow()); }, true},
        {"the sheet's close button", false,
         [&](PlenwickApp& a) { closeByWindowManager(a.mainWindow().sheets().sheet()); }, true},
        {"the window's close button with a tray", true, [&](PlenwickApp& a) { closeByWindowManager(&a.mainWindow()); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->setHasCompletedOnboarding(false);
        exits.clear();
        tray = c.tray;
        app = makeApp();
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(app->mainWindow().sheets().isPresented());
        c.leave(*app);
        if (c.quits) {
            EXPECT_TRUE(app->isQuitting());
            EXPECT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 5000));
            EXPECT_EQ(exits, QList<int>{0});
        } else {
            EXPECT_FALSE(app->isQuitting());
            EXPECT_FALSE(app->mainWindow().isVisible());
            EXPECT_FALSE(app->mainWindow().sheets().sheet()->isVisible());
            // Opened again, the first-run sheet is there again.
            app->openMainWindow();
            EXPECT_TRUE(app->mainWindow().sheets().isPresented());
            EXPECT_TRUE(app->mainWindow().sheets().sheet()->isVisible());
        }
        EXPECT_FALSE(preferences->hasCompletedOnboarding());
        app.reset();
    }
}

TEST_F(Shell, ASheetWithADismissActionTakesEscape)
{
    MainWindow window;
    window.show();
    int dismissed = 0;
    window.sheets().present(new QWidget, [&] { ++dismissed; });
    QTest::keyClick(window.sheets().sheet(), Qt::Key_Escape);
    window.sheets().sheet()->close();
    EXPECT_EQ(dismissed, 2);
    window.sheets().dismiss();
    EXPECT_FALSE(window.sheets().isPresented());
}

struct EnablementCase {
    const char* name;
    std::function<void(testkit::StagedModel&, testkit::FakeSchedule&)> arrange;
    bool scanAgain;
    bool cancelScan;
};

TEST_F(Shell, CommandEnablementFollowsTheModel)
{
    const EnablementCase cases[] = {
        {"idle", [](testkit::StagedModel&, testkit::FakeSchedule&) {}, true, false},
        {"scanning", [](testkit::StagedModel& m, testkit::FakeSchedule&) { m.startScan(); }, false, true},
        {"scheduled run holds the engine",
         [](testkit::StagedModel& m, testkit::FakeSchedule& s) {
             m.setPhase(AppModel::Phase::done());
             m.refreshSchedule();
             ASSERT_TRUE(s.canRunFromAnotherThread());
         },
         false, true},
        {"clean-up phase open",
         [](testkit::StagedModel& m, testkit::FakeSchedule&) { m.setCleanPhase(AppModel::CleanPhase::confirming()); },
         false, false},
        {"duplicates busy", [](testkit::StagedModel& m, testkit::FakeSchedule&) { m.setAuxiliaryBusy(true); }, false,
         false},
    };
    for (const EnablementCase& c : cases) {
        SCOPED_TRACE(c.name);
        schedule = std::make_shared<testkit::FakeSchedule>();
        app = makeApp();
        c.arrange(staged(app->model()), *schedule);
        EXPECT_EQ(AppCommands::scanAgainEnabled(app->model()), c.scanAgain);
        EXPECT_EQ(AppCommands::cancelScanEnabled(app->model()), c.cancelScan);
        EXPECT_EQ(app->commands().action(QStringLiteral("scanAgainAction"))->isEnabled(), c.scanAgain);
        EXPECT_EQ(app->commands().action(QStringLiteral("cancelScanAction"))->isEnabled(), c.cancelScan);
        scan.open({});
        app.reset();
    }
}

TEST_F(Shell, TheMenusHoldTheirCommandsWithTheirShortcuts)
{
    app = makeApp();
    const QList<std::pair<QString, QKeySequence>> expected{
        {QStringLiteral("openPlenwickAction"), QKeySequence(Qt::CTRL | Qt::Key_O)},
        {QStringLiteral("settingsAction"), QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {QStringLiteral("quitAction"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {QStringLiteral("scanAgainAction"), QKeySequence(Qt::CTRL | Qt::Key_R)},
        {QStringLiteral("cancelScanAction"), QKeySequence(Qt::CTRL | Qt::Key_Period)},
        {QStringLiteral("searchAction"), QKeySequence(Qt::CTRL | Qt::Key_K)},
        {QStringLiteral("aboutAction"), QKeySequence()},
    };
    for (const auto& [name, shortcut] : expected) {
        SCOPED_TRACE(name.toStdString());
        QAction* action = app->commands().action(name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), shortcut);
    }
    // No feed declared: the item is left out, not merely disabled.
    EXPECT_EQ(app->commands().action(QStringLiteral("checkForUpdatesAction")), nullptr);

    app->commands().action(QStringLiteral("aboutAction"))->trigger();
    auto* about = app->mainWindow().findChild<QMessageBox*>(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->text().startsWith(QStringLiteral("Plenwick ")));
    EXPECT_FALSE(about->informativeText().isEmpty());
    about->close();

    // The credits send the user to nothing the program does not ship, in every language.
    const std::optional<QString> previous = InterfaceStrings::language();
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    for (const char* code : {"en", "pt-PT", "es", "fr", "de"}) {
        SCOPED_TRACE(code);
        InterfaceStrings::setLanguage(QString::fromLatin1(code));
        const QString credits = AppCommands::creditsText();
        EXPECT_TRUE(credits.contains(QStringLiteral("\n\n")));
        EXPECT_FALSE(credits.contains(QStringLiteral(".md")));
    }
    InterfaceStrings::setLanguage(previous);
    CoreStrings::setApplicationCatalogues(QString());
}

TEST_F(Shell, CommandsOpenTheWindowAndRouteTheModel)
{
    app = makeApp();
    testkit::StagedModel& model = staged(app->model());
    MainWindow& window = app->mainWindow();
    EXPECT_FALSE(window.isVisible());

    app->commands().action(QStringLiteral("settingsAction"))->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(model.route(), Route::settings);

    window.showMinimized();
    model.setRoute(Route::projects);
    app->commands().action(QStringLiteral("searchAction"))->trigger();
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(model.route(), Route::projects);
    EXPECT_EQ(model.searchFocusRequest(), 1);

    window.hide();
    app->commands().action(QStringLiteral("scanAgainAction"))->trigger();
    EXPECT_FALSE(window.isVisible()); // scanning needs no window
    ASSERT_TRUE(scan.waitStarted(1));
    app->commands().action(QStringLiteral("cancelScanAction"))->trigger();
    EXPECT_TRUE(scan.isCancelled(0));
    EXPECT_EQ(schedule->cancels, 1);
}

// This process's threads that still carry its main thread's name: the plain threads it started
// itself (Qt's threads take names of their own).
int plainThreads()
{
    const auto name = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray main = name(QStringLiteral("/proc/self/comm"));
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += name(QStringLiteral("/proc/self/task/%1/comm").arg(task)) == main ? 1 : 0;
    return count;
}

TEST_F(Shell, QuitHidesTheWindowsAndEndsTheLoopWhenTheModelIsDone)
{
    app = makeApp();
    ASSERT_TRUE(app->start());
    app->model().startScan();
    ASSERT_TRUE(scan.waitStarted(1));
    EXPECT_GE(plainThreads(), 2); // the scan's worker
    app->commands().action(QStringLiteral("quitAction"))->trigger();
    EXPECT_FALSE(app->mainWindow().isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 5000));
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_TRUE(scan.isCancelled(0));
    // Every worker is joined before the loop is asked to end.
    EXPECT_EQ(plainThreads(), 1);
}

// A change the user made that is not yet in the settings file when the program is asked to quit
// (another program keeps its lock) is stored, as long as a write waits for the lock, and so is one
// that stood since an earlier write; one the file still did not take is told before the program
// ends: in a dialog after a quit asked for in the program, as a notification after a quit signal,
// where nobody may be there to close a dialog. Several are counted in the title and named in turn.
TEST_F(Shell, AQuitStoresAChangeTheUserMadeOrSaysWhichWasNotSaved)
{
    const struct {
        const char* name;
        bool letGo; // the other program lets the lock go while the quit waits
        PlenwickApp::QuitBy by;
        bool standing; // a second change stood, not saved, since before the quit
    } cases[] = {
        {"stored once the lock is let go", true, PlenwickApp::QuitBy::user, false},
        {"both stored once the lock is let go", true, PlenwickApp::QuitBy::user, true},
        {"not saved, quit in the program", false, PlenwickApp::QuitBy::user, false},
        {"not saved, quit by a signal", false, PlenwickApp::QuitBy::signal, false},
        {"two not saved, quit in the program", false, PlenwickApp::QuitBy::user, true},
        {"two not saved, quit by a signal", false, PlenwickApp::QuitBy::signal, true},
    };
    const QString path = FileDefaultsStore::standardPath();
    const QString folder = environment->home.dir(QStringLiteral("Library/Caches/registry"));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(1500));
    const QString record = NotSavedRecord::beside(path).path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QFile::remove(record);
        const Preferences settings(std::make_shared<FileDefaultsStore>(path), home());
        ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
        QList<Alert> alerts;
        exits.clear();
        desktop->posts.clear();
        app = makeApp({QStringLiteral("plenwick"), QStringLiteral("--validation")}, [&](AppModel::Services& services) {
            services.preferences = settings;
            services.desktop.showAlert = [&](const Alert& alert) {
                alerts.append(alert);
                return 0;
            };
        });
        ASSERT_TRUE(app->start());
        std::optional<testkit::ForeignLock> held;
        held.emplace(LockedFile(path).lockPath());
        ASSERT_TRUE(held->ok());
        const QString python = QStringLiteral("Scan Python: Off");
        if (c.standing) {
            app->model().writeSettings(nullptr,
                                       [](const Preferences& preferences) {
                                           return preferences.setModuleDisabled(ModuleID::python, true);
                                       },
                                       {}, {python, Preferences::disabledModulesKey, QStringLiteral("python"), true});
            ASSERT_TRUE(QTest::qWaitFor([&] { return !app->model().settingsChanges().standing().isEmpty(); }, 10000));
        }
        app->model().writeSettings(nullptr,
                                   [folder](const Preferences& preferences) {
                                       return preferences.addProtectedPath(folder);
                                   },
                                   {},
                                   {QStringLiteral("Protect ~/Library/Caches/registry"), Preferences::protectedPathsKey,
                                    folder, true});
        // Ends with the test, whatever fails before it fires.
        QTimer letGo;
        letGo.setSingleShot(true);
        QObject::connect(&letGo, &QTimer::timeout, [&] { held.reset(); });
        if (c.letGo)
            letGo.start(300);
        app->quit(c.by);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 20000));
        held.reset();
        EXPECT_EQ(exits, QList<int>{0});
        EXPECT_EQ(settings.protectedPaths(), c.letGo ? QSet<QString>{folder} : QSet<QString>());
        EXPECT_EQ(settings.disabledModules().contains(ModuleID::python), c.letGo && c.standing);
        const QString title = c.standing ? QStringLiteral("2 changes to your settings were not saved")
                                         : QStringLiteral("A change to your settings was not saved");
        const QString why = c.standing
            ? QStringLiteral("Not saved to ~/.config/Plenwick/preferences.json: Scan Python: Off; Protect "
                             "~/Library/Caches/registry. Another program keeps the file busy. Plenwick keeps the "
                             "changes and tries to save them again at its next start.")
            : QStringLiteral("Not saved to ~/.config/Plenwick/preferences.json: Protect ~/Library/Caches/registry. "
                             "Another program keeps the file busy. Plenwick keeps the change and tries to save it "
                             "again at its next start.");
        // What the quit says is kept is in the record beside the settings, for the next start.
        QStringList kept;
        for (const SettingsChanges::Asked& asked : NotSavedRecord::beside(path).read().changes)
            kept.append(asked.name);
        const QStringList notSaved = c.standing
            ? QStringList{python, QStringLiteral("Protect ~/Library/Caches/registry")}
            : QStringList{QStringLiteral("Protect ~/Library/Caches/registry")};
        EXPECT_EQ(kept, c.letGo ? QStringList() : notSaved);
        const bool dialog = !c.letGo && c.by == PlenwickApp::QuitBy::user;
        ASSERT_EQ(alerts.size(), dialog ? 1 : 0);
        if (dialog) {
            EXPECT_EQ(alerts.first().name, QStringLiteral("settingsNotSavedAlert"));
            EXPECT_EQ(alerts.first().message, title);
            EXPECT_EQ(alerts.first().informativeText, why);
        }
        const bool notification = !c.letGo && c.by == PlenwickApp::QuitBy::signal;
        ASSERT_EQ(desktop->posts.size(), notification ? 1 : 0);
        if (notification) {
            EXPECT_EQ(desktop->posts.first().title, title);
            EXPECT_EQ(desktop->posts.first().body, why);
        }
        app.reset();
    }
}

// What the program leaves in the record of changes not saved decides what the next start does:
// where a drop could not reach it (something stands in its place now), the quit says so, though
// no change stands any more, and is not counted as a change.
TEST_F(Shell, AQuitTellsWhatItLeftInTheRecordThoughNoChangeStands)
{
    const QString path = FileDefaultsStore::standardPath();
    const QString record = NotSavedRecord::beside(path).path();
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const Preferences settings(std::make_shared<FileDefaultsStore>(path), home());
    ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
    QList<Alert> alerts;
    app = makeApp({QStringLiteral("plenwick"), QStringLiteral("--validation")}, [&](AppModel::Services& services) {
        services.preferences = settings;
        services.desktop.showAlert = [&](const Alert& alert) {
            alerts.append(alert);
            return 0;
        };
    });
    ASSERT_TRUE(app->start());
    SettingsChanges& changes = app->model().settingsChanges();
    {
        const testkit::ForeignLock held(LockedFile(path).lockPath());
        ASSERT_TRUE(held.ok());
        const testkit::ShortLockWait briefly(std::chrono::milliseconds(100));
        changes.ask(nullptr, {QStringLiteral("Protect ~/Work"), Preferences::protectedPathsKey, folder, true});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !changes.writesPending() && !changes.standing().isEmpty() && QFile::exists(record); }, 10000));
        app->model().awaitScreenWork();
        // A folder with something in it takes the record's place: it can be neither rewritten nor
        // taken away.
        ASSERT_TRUE(QFile::remove(record));
        ASSERT_TRUE(QDir().mkpath(record + QStringLiteral("/inside")));
        ASSERT_TRUE(changes.drop(changes.standing().first().serial));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return changes.standing().size() == 1
                    && changes.standing().first().record == SettingsChanges::RecordTrouble::left;
            },
            10000));
    }
    exits.clear();
    app->quit(PlenwickApp::QuitBy::user);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 20000));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().name, QStringLiteral("settingsNotSavedAlert"));
    EXPECT_EQ(alerts.first().message, QStringLiteral("The record of your changes not saved needs attention"));
    EXPECT_TRUE(alerts.first().informativeText.startsWith(
        QStringLiteral("~/.config/Plenwick/changes-not-saved.json stands where a plain file should be, and Plenwick "
                       "could not write the record there (")));
    EXPECT_TRUE(alerts.first().informativeText.endsWith(
        QStringLiteral("at the next start nothing is removed until you move it aside or drop it in Settings.")));
    EXPECT_TRUE(settings.protectedPaths().isEmpty());
    app.reset();
}

// Whether the process `pid` has a handler of its own for `signal` (its "SigCgt" mask).
bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

TEST_F(Shell, TheProgramEndsWithZeroOnATerminateSignalWhileStartingOrShown)
{
    testkit::PrivateBus bus; // the program's session bus: never the user's
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to start a private bus";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(); // the fixture's home
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    // As soon as the program takes the signal itself (before its window exists), and once shown.
    for (const int shownFor : {0, 1500}) {
        SCOPED_TRACE(shownFor);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PLENWICK_PROGRAM),
                      {QStringLiteral("--demo-data"), QStringLiteral("--validation")});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return catches(program.processId(), SIGTERM); }, 20000));
        QTest::qWait(shownFor);
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}

TEST_F(Shell, ClosingTheWindowQuitsOnlyWithoutATray)
{
    tray = true;
    app = makeApp();
    ASSERT_TRUE(app->start());
    app->mainWindow().close();
    QTest::qWait(10);
    EXPECT_FALSE(app->mainWindow().isVisible());
    EXPECT_FALSE(app->isQuitting());
    app->openMainWindow();
    EXPECT_TRUE(app->mainWindow().isVisible());

    tray = false;
    app->mainWindow().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 5000));
    EXPECT_TRUE(app->isQuitting());
}

// Under a clean-up's sheet the window's close button works as at other times: where a tray keeps
// the program the window hides, the sheet with it, and both come back together; without one,
// closing takes the quit road (which stops a clean-up between entries, keeping its receipt). The
// sheet is no modal window to Qt, which would leave the window deaf to its close button: it keeps
// the window's menus and content out of reach itself, and hands the keyboard back to the sheet.
TEST_F(Shell, ClosingTheWindowUnderACleanSheetHidesItOrQuits)
{
    tray = true;
    app = makeApp();
    ASSERT_TRUE(app->start());
    MainWindow& window = app->mainWindow();
    staged(app->model()).setCleanPhase(AppModel::CleanPhase::confirming());
    ASSERT_TRUE(window.sheets().isPresented());
    QDialog* sheet = window.sheets().sheet();
    EXPECT_EQ(sheet->windowModality(), Qt::NonModal);
    EXPECT_FALSE(window.centralWidget()->isEnabled());
    EXPECT_FALSE(window.menuBar()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, 2000));
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));

    window.close();
    QTest::qWait(10);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(app->isQuitting());
    app->openMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(sheet->isVisible());

    tray = false;
    window.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 5000));
    EXPECT_TRUE(app->isQuitting());
}

TEST_F(Shell, ASecondStartHandsOverToTheFirstAndScriptRunsNeverClaim)
{
    app = makeApp();
    ASSERT_TRUE(app->start());
    int activations = 0;
    QObject::connect(app->singleInstance(), &SingleInstance::activationRequested, [&] { ++activations; });
    app->mainWindow().hide();

    FakeLock taken;
    taken.free = false;
    SingleInstance second(taken.lock(), socketDir.filePath(QStringLiteral("s")));
    EXPECT_EQ(second.claim(), SingleInstance::Claim::handedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->mainWindow().isVisible(); }, 5000));

    // A probe or picture run neither asks for the lock nor hands over.
    auto pictures = makeApp(
        {QStringLiteral("plenwick"), QStringLiteral("--snapshot"), socketDir.filePath(QStringLiteral("pictures"))});
    const int before = lock.acquired;
    scan.open({});
    ASSERT_TRUE(pictures->start());
    EXPECT_EQ(lock.acquired, before);
    EXPECT_FALSE(pictures->mainWindow().isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return exits.size() == 1; }, 5000)); // the pictures' exit 0
}

// Only the copy that goes on running takes the record of changes not saved: a start that hands
// over to the copy running, and a probe or picture run, leave it byte for byte, however much of it
// the file already holds; the copy that becomes the program makes what the file lacks stand again
// before its launch runs.
TEST_F(Shell, OnlyTheCopyThatGoesOnRunningTakesTheRecordOfChangesNotSaved)
{
    const QString settingsFile = FileDefaultsStore::standardPath();
    const QString recordFile = NotSavedRecord::beside(settingsFile).path();
    const QString held = environment->home.dir(QStringLiteral("Held"));
    const QString lacking = environment->home.dir(QStringLiteral("Lacking"));
    const Preferences settings(std::make_shared<FileDefaultsStore>(settingsFile), home());
    ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
    ASSERT_TRUE(settings.setProtectedPaths({held}));
    ASSERT_TRUE(NotSavedRecord(recordFile)
                    .write({{QStringLiteral("Protect ~/Held"), Preferences::protectedPathsKey, held, true},
                            {QStringLiteral("Protect ~/Lacking"), Preferences::protectedPathsKey, lacking, true}}));
    const QByteArray before = testkit::readBytes(recordFile);
    const auto fileSettings = [&](AppModel::Services& s) { s.preferences = settings; };

    // Another copy runs: this start hands over to it.
    FakeLock running;
    SingleInstance first(running.lock(), socketDir.filePath(QStringLiteral("s")));
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    lock.free = false;
    app = makeApp({QStringLiteral("plenwick")}, fileSettings);
    EXPECT_FALSE(app->start());
    EXPECT_TRUE(app->model().settingsChanges().standing().isEmpty());
    app.reset();
    EXPECT_EQ(testkit::readBytes(recordFile), before);

    // Pictures are drawn, and the run ends.
    scan.open({});
    app = makeApp({QStringLiteral("plenwick"), QStringLiteral("--snapshot"),
                   socketDir.filePath(QStringLiteral("pictures"))},
                  fileSettings);
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 10000));
    app.reset();
    EXPECT_EQ(testkit::readBytes(recordFile), before);

    // The copy that goes on running.
    first.release();
    lock.free = true;
    app = makeApp({QStringLiteral("plenwick")}, fileSettings);
    ASSERT_TRUE(app->start());
    EXPECT_EQ(SettingsChanges::names(app->model().settingsChanges().standing()),
              QStringList{QStringLiteral("Protect ~/Lacking")});
    EXPECT_TRUE(app->model().settingsChanges().inForce()->protectedPaths().contains(lacking));
}

TEST_F(Shell, AQuitGivesUpTheInstanceAtOnceSoAStartMeanwhileOpensItsOwnWindow)
{
    app = makeApp();
    ASSERT_TRUE(app->start());
    int activations = 0;
    QObject::connect(app->singleInstance(), &SingleInstance::activationRequested, [&] { ++activations; });
    // A scan under way keeps the quit going for as long as the test wants.
    scan.stopsOnCancellation = false;
    app->model().startScan();
    ASSERT_TRUE(scan.waitStarted(1));

    app->quit();
    EXPECT_TRUE(exits.isEmpty());
    EXPECT_EQ(lock.released, 1);

    // The lock is free again: a start now becomes the program and listens in this one's place.
    FakeLock free;
    SingleInstance next(free.lock(), socketDir.filePath(QStringLiteral("s")));
    EXPECT_EQ(next.claim(), SingleInstance::Claim::primary);
    FakeLock taken;
    taken.free = false;
    int nextActivations = 0;
    QObject::connect(&next, &SingleInstance::activationRequested, [&] { ++nextActivations; });
    SingleInstance third(taken.lock(), socketDir.filePath(QStringLiteral("s")));
    EXPECT_EQ(third.claim(), SingleInstance::Claim::handedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextActivations == 1; }, 5000));
    EXPECT_EQ(activations, 0);

    scan.release(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 5000));
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_EQ(lock.released, 1); // once, however the quit ends
}

TEST_F(Shell, RelaunchHandsTheInstanceToTheNewCopyAndQuitsOnceItStarted)
{
    app = makeApp();
    ASSERT_TRUE(app->start());

    startSucceeds = false;
    EXPECT_FALSE(app->relaunch(QStringLiteral("/opt/Plenwick/plenwick"), {QStringLiteral("--validation")}));
    EXPECT_EQ(lock.released, 1);
    EXPECT_EQ(lock.acquired, 2); // taken back: this copy goes on
    EXPECT_FALSE(app->isQuitting());

    startSucceeds = true;
    EXPECT_TRUE(app->relaunch(QStringLiteral("/opt/Plenwick/plenwick"), {QStringLiteral("--validation")}));
    EXPECT_EQ(lock.released, 2);
    EXPECT_EQ(started.last(), (QStringList{QStringLiteral("/opt/Plenwick/plenwick"), QStringLiteral("--validation")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 5000));
}

TEST_F(Shell, RelaunchStartsARealProgram)
{
    testkit::FakeTools tools;
    const QString marker = socketDir.filePath(QStringLiteral("marker"));
    const QString program =
        tools.add(QStringLiteral("plenwick-next"), QStringLiteral("echo \"$@\" > '%1'").arg(marker));
    PlenwickApp::Seams seams;
    seams.services = services();
    seams.steps.exit = [this](int status) { exits.append(status); };
    seams.singleInstance = std::make_unique<SingleInstance>(lock.lock(), socketDir.filePath(QStringLiteral("s")));
    seams.services.desktop.updater = &updater;
    app = std::make_unique<PlenwickApp>(LaunchOptions::parse({QStringLiteral("plenwick")}, {}), std::move(seams));
    ASSERT_TRUE(app->start());
    EXPECT_TRUE(app->relaunch(program, {QStringLiteral("--eject-after-launch"), QStringLiteral("/media/x")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker) && QFileInfo(marker).size() > 0; }, 5000));
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), QByteArray("--eject-after-launch /media/x"));
}

TEST_F(Shell, AStartWithoutASchedulerGetsTheEnginesOverItsOwnPreferencesHomeAndHistory)
{
    const auto options = LaunchOptions::parse({QStringLiteral("plenwick")}, {});
    AppModel::Services given = services();
    EXPECT_EQ(PlenwickApp::servicesFor(options, given).scheduler, given.scheduler);

    given.scheduler.reset();
    const auto runs =
        std::dynamic_pointer_cast<SchedulerRuns<Scheduler>>(PlenwickApp::servicesFor(options, given).scheduler);
    ASSERT_TRUE(runs);
    const Scheduler& scheduler = *runs->scheduler();
    EXPECT_EQ(scheduler.preferences.defaults, preferences->defaults);
    EXPECT_EQ(scheduler.home, home());
    // None: the history of that same home, where the model keeps it too.
    EXPECT_EQ(scheduler.historyDirectory, std::nullopt);

    given.historyDirectory = home() + QStringLiteral("/elsewhere");
    const auto elsewhere =
        std::dynamic_pointer_cast<SchedulerRuns<Scheduler>>(PlenwickApp::servicesFor(options, given).scheduler);
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->scheduler()->historyDirectory, given.historyDirectory);
}

} // namespace
} // namespace plenwick
