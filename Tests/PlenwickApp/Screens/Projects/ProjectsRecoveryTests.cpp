// Guided recovery from the projects screen, against real Git repositories in a temporary home
// and fake forge tools on the injected search path: never a network, never the real home.

#include "Screens/Projects/ProjectsView.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/StyledLabel.h"
#include "Projects/GitInspector.h"
#include "ProjectsFixtures.h"
#include "Screens/Projects/CommandBox.h"
#include "Screens/Projects/ProjectDetail.h"
#include "Operations/RecoveryOperation.h"
#include "Screens/Projects/RecoverySection.h"
#include "Screens/SelectableText.h"
#include "Support/AppFixture.h"
#include "Support/GitRepository.h"

#include <QAccessible>
#include <QFile>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using namespace testkit;

class ProjectsRecoveryTest : public AppFixture {
protected:
    std::unique_ptr<GitRepository> fixture;
    FakeTools tools;
    QString remote;

    void SetUp() override
    {
        AppFixture::SetUp();
        fixture = std::make_unique<GitRepository>(home());
        tools.add(s("git"), s("exec /usr/bin/git \"$@\""));
        AppModel::Services withTools = services();
        withTools.toolRunner = runner();
        makeModel(withTools);
    }
    // The model's runs: its going away stops them and waits for their threads.
    RecoveryOperation& runs() { return model->recovery(); }

    ProcessRunner runner() const { return ProcessRunner(tools.searchPath()); }

    // A repository with one commit under the temporary home.
    QString repository(const QString& name)
    {
        const QString path = home() + s("/Projects/") + name;
        fixture->init(path);
        QFile file(path + s("/README.md"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello\n");
        file.close();
        fixture->commitAll(path, s("first"));
        return path;
    }

    // The project as a scan would see it now.
    Project scanned(const QString& path) const
    {
        GitInspector inspector;
        inspector.runner = runner();
        const GitState git = inspector.inspect(path);
        return makeProject(path, path.section(u'/', -1), 1000, daysBefore(3), safetyOf(git));
    }

    void publish(const QList<QString>& paths, const QDateTime& finishedAt = projectsNow())
    {
        QList<Project> projects;
        for (const QString& path : paths)
            projects.append(scanned(path));
        model->setReport(projectsReport(projects, {}, finishedAt));
    }

    std::unique_ptr<ProjectsView> makeView()
    {
        ProjectsView::Dependencies dependencies;
        dependencies.clock = [] { return projectsNow(); };
        dependencies.home = home();
        auto view = std::make_unique<ProjectsView>(*model, nullptr, dependencies);
        view->resize(1100, 900);
        view->show();
        QApplication::processEvents(); // the layouts settle
        return view;
    }

    static RecoverySection* section(const ProjectsView& view) { return view.detailPane()->recoverySection(); }

    static QString outcomeText(const ProjectsView& view)
    {
        auto* line = section(view) ? section(view)->findChild<SelectableText*>(s("recoveryOutcome")) : nullptr;
        return line ? line->text() : QString();
    }

    static bool running(const ProjectsView& view)
    {
        return section(view) && section(view)->findChild<QWidget*>(s("recoveryRunning"));
    }

    // Presses "Run it for me" and then the confirmation's run button.
    static void runShownStep(ProjectsView& view)
    {
        ASSERT_TRUE(section(view) && section(view)->runButton());
        QTest::mouseClick(section(view)->runButton(), Qt::LeftButton);
        ASSERT_TRUE(view.confirmation());
        QTest::mouseClick(view.confirmation()->findChild<AccentButton*>(s("confirmRun")), Qt::LeftButton);
    }

    bool waitIdle(const QString& path)
    {
        return QTest::qWaitFor([&] { return !runs().isRunning(path); }, 30000);
    }

    // A forge tool that waits for a file named after the repository before it ends.
    void addWaitingForge()
    {
        tools.add(s("gh"),
                  s(": > \"") + tools.path() + s("/started-$3\"\nwhile [ ! -e \"") + tools.path()
                      + s("/release-$3\" ]; do sleep 0.05; done\necho created"));
    }
    void release(const QString& name) const
    {
        QFile file(tools.path() + s("/release-") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    bool waitStarted(const QString& name) const
    {
        return QTest::qWaitFor([&] { return QFile::exists(tools.path() + s("/started-") + name); }, 10000);
    }
};

TEST_F(ProjectsRecoveryTest, AConfirmedPushArrivesAndIsNotProposedAgain)
{
    remote = home() + s("/remote.git");
    fixture->initBare(remote);
    const QString path = repository(s("app"));
    fixture->git(path, {s("remote"), s("add"), s("origin"), remote});
    publish({path});
    const auto view = makeView();
    ASSERT_TRUE(section(*view));
    const ProjectRecovery step = section(*view)->recovery();
    ASSERT_EQ(step.step, ProjectRecovery::Step::push());

    QTest::mouseClick(section(*view)->runButton(), Qt::LeftButton);
    RecoveryConfirmation* dialog = view->confirmation();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(view->confirming(), step);
    EXPECT_EQ(dialog->findChild<StyledLabel*>(s("confirmationTitle"))->text(),
              s("Push every branch of app to origin?"));
    EXPECT_EQ(dialog->findChild<CommandBox*>(s("confirmationCommands"))->text(), step.command());
    EXPECT_EQ(dialog->findChild<StyledLabel*>(s("confirmationDestination"))->text(),
              s("Destination: origin (") + remote + s(")"));
    // The destination is the question a reader hears; the keyboard is on the default button.
    EXPECT_EQ(dialog->accessibleDescription(), s("Destination: origin (") + remote + s(")"));
    ASSERT_TRUE(dialog->focusWidget());
    EXPECT_EQ(dialog->focusWidget()->objectName(), s("confirmRun"));
    QTest::mouseClick(dialog->findChild<AccentButton*>(s("confirmRun")), Qt::LeftButton);
    EXPECT_FALSE(view->confirming());
    EXPECT_TRUE(running(*view));

    ASSERT_TRUE(waitIdle(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomeText(*view).isEmpty(); }, 5000));
    EXPECT_EQ(outcomeText(*view), s("Done. Scan again to see it counted as recoverable."));
    EXPECT_EQ(fixture->git(remote, {s("rev-parse"), s("refs/heads/main")}).trimmed(),
              fixture->git(path, {s("rev-parse"), s("main")}).trimmed());
    EXPECT_EQ(fixture->git(path, {s("rev-parse"), s("--abbrev-ref"), s("main@{upstream}")}).trimmed(),
              s("origin/main"));
    EXPECT_TRUE(section(*view)->runButton()); // offered again until a scan changes the step

    publish({path}, projectsNow().addSecs(60));
    EXPECT_FALSE(section(*view));
}

TEST_F(ProjectsRecoveryTest, CancelAndClosingRunNothing)
{
    tools.add(s("gh"), s("echo created"));
    const QString path = repository(s("tool"));
    publish({path});
    const auto view = makeView();
    ASSERT_EQ(view->forge(), Forge::gitHubCLI);
    ASSERT_TRUE(section(*view) && section(*view)->runButton());

    QTest::mouseClick(section(*view)->runButton(), Qt::LeftButton);
    ASSERT_TRUE(view->confirmation());
    QTest::mouseClick(view->confirmation()->findChild<AccentButton*>(s("confirmCancel")), Qt::LeftButton);
    EXPECT_FALSE(view->confirming());

    QTest::mouseClick(section(*view)->runButton(), Qt::LeftButton);
    ASSERT_TRUE(view->confirmation());
    view->confirmation()->close();
    EXPECT_FALSE(view->confirming());
    QTest::qWait(50);
    EXPECT_FALSE(runs().isRunning(path));
    EXPECT_FALSE(tools.ran(s("gh")));
    EXPECT_TRUE(outcomeText(*view).isEmpty());
}

TEST_F(ProjectsRecoveryTest, PublishingRunsTheForgeToolAndShowsItsErrors)
{
    tools.add(s("gh"), s("echo created"));
    const QString path = repository(s("tool"));
    publish({path});
    const auto view = makeView();
    runShownStep(*view);
    ASSERT_TRUE(waitIdle(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomeText(*view).isEmpty(); }, 5000));
    EXPECT_EQ(tools.arguments(s("gh")),
              (QStringList{s("repo"), s("create"), s("tool"), s("--private"), s("--source=") + path, s("--push")}));
    EXPECT_EQ(outcomeText(*view), s("Done. Scan again to see it counted as recoverable."));

    tools.add(s("gh"), s("echo 'name already exists on this account' >&2\nexit 1"));
    runShownStep(*view);
    ASSERT_TRUE(waitIdle(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomeText(*view).contains(s("already exists")); }, 5000));
    auto* line = section(*view)->findChild<SelectableText*>(s("recoveryOutcome"));
    EXPECT_EQ(line->colour(), Palette::danger);
}

// The keyboard that asked for a run waits on the run's progress line, a busy progress bar named
// "Running…", and lands on its outcome, which a reader hears whole, when the run ends.
TEST_F(ProjectsRecoveryTest, TheKeyboardWaitsForARunAndLandsOnItsOutcome)
{
    addWaitingForge();
    const QString path = repository(s("tool"));
    publish({path});
    const auto view = makeView();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(section(*view) && section(*view)->runButton());
    section(*view)->runButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(section(*view)->runButton(), Qt::Key_Space);
    ASSERT_TRUE(view->confirmation());
    QTest::mouseClick(view->confirmation()->findChild<AccentButton*>(s("confirmRun")), Qt::LeftButton);
    // The window's keyboard, also at a moment the offscreen window is not the active one.
    const auto focusedName = [&] { return view->focusWidget() ? view->focusWidget()->objectName() : QString(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == s("recoveryRunning"); }, 5000))
        << focusedName().toStdString();
    QAccessibleInterface* waiting = QAccessible::queryAccessibleInterface(view->focusWidget());
    EXPECT_EQ(waiting->role(), QAccessible::ProgressBar);
    EXPECT_EQ(waiting->text(QAccessible::Name), s("Running…"));
    EXPECT_TRUE(waiting->state().busy);

    ASSERT_TRUE(waitStarted(s("tool")));
    // From the line straight to the outcome: a reader is told of nothing in between (the pane
    // that held the old card, a nameless filler, took it for a moment).
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QStringList took;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, view.get(), [&took](QWidget*, QWidget* now) {
            if (now)
                took.append(now->objectName().isEmpty() ? QString::fromLatin1(now->metaObject()->className())
                                                        : now->objectName());
        });
    release(s("tool"));
    ASSERT_TRUE(waitIdle(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == s("recoveryOutcome"); }, 5000))
        << focusedName().toStdString();
    QObject::disconnect(watch);
    EXPECT_EQ(took, QStringList{s("recoveryOutcome")});
    QAccessibleInterface* outcome = QAccessible::queryAccessibleInterface(view->focusWidget());
    EXPECT_EQ(outcome->text(QAccessible::Name), s("Done. Scan again to see it counted as recoverable."));
}

TEST_F(ProjectsRecoveryTest, RunsAreKeptPerProjectAcrossSwitchingAndLeaving)
{
    addWaitingForge();
    const QString first = repository(s("first"));
    const QString second = repository(s("second"));
    publish({first, second});
    auto view = makeView();

    view->select(first);
    runShownStep(*view);
    ASSERT_TRUE(waitStarted(s("first")));
    view->select(second);
    EXPECT_FALSE(running(*view)); // the second project's step is not the one running
    runShownStep(*view);
    ASSERT_TRUE(waitStarted(s("second")));
    EXPECT_TRUE(running(*view));
    view->select(first);
    EXPECT_TRUE(running(*view)); // its run is still under way
    EXPECT_FALSE(section(*view)->runButton());

    // Leaving the screen and coming back: both still run.
    view.reset();
    view = makeView();
    view->select(first);
    EXPECT_TRUE(running(*view));
    model->setSearchQuery(s("second"));
    EXPECT_TRUE(running(*view));
    model->setSearchQuery({});

    // The first run's end clears its own entry only; the screen that started it is gone.
    release(s("first"));
    ASSERT_TRUE(waitIdle(first));
    view->select(first);
    EXPECT_FALSE(running(*view));
    EXPECT_TRUE(outcomeText(*view).isEmpty());
    view->select(second);
    EXPECT_TRUE(running(*view));
    EXPECT_TRUE(runs().isRunning(second));

    release(s("second"));
    ASSERT_TRUE(waitIdle(second));
    EXPECT_FALSE(running(*view));
    EXPECT_EQ(runs().threadsOut(), 0);
}

TEST_F(ProjectsRecoveryTest, ARunStoppedWhileItsToolWorksSaysPartOfItMayHaveHappened)
{
    addWaitingForge();
    const QString path = repository(s("slow"));
    publish({path});
    const auto view = makeView();
    runShownStep(*view);
    ASSERT_TRUE(waitStarted(s("slow")));
    runs().stopAll();
    ASSERT_TRUE(waitIdle(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomeText(*view).isEmpty(); }, 5000));
    const ProjectRecovery step = section(*view)->recovery();
    EXPECT_EQ(outcomeText(*view), RecoveryFailure::stopped(step.command()).text());
    EXPECT_TRUE(outcomeText(*view).contains(s("was stopped before it finished; part of it may already have happened")));
}

// A quit does not wait on a tool that ignores the stop: the tool is killed once its grace is
// over, the run ends as stopped and its thread is joined.
TEST_F(ProjectsRecoveryTest, AQuitEndsARunWhoseToolIgnoresTheStop)
{
    tools.add(s("gh"), s("trap '' TERM\n: > \"") + tools.path() + s("/started-$3\"\nwhile :; do sleep 0.05; done"));
    const QString path = repository(s("stubborn"));
    publish({path});
    const auto view = makeView();
    runShownStep(*view);
    ASSERT_TRUE(waitStarted(s("stubborn")));

    const QFuture<void> quit = model->prepareForQuit();
    ASSERT_TRUE(await(quit)) << "the quit waits on the tool";
    EXPECT_EQ(runs().threadsOut(), 0);
    EXPECT_FALSE(runs().isRunning(path));
}

} // namespace
} // namespace plenwick
