#include "Projects/ProjectRecovery.h"

#include "Projects/GitInspector.h"
#include "Support/CoreStrings.h"

#include "Support/GitRepository.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <chrono>
#include <ostream>
#include <thread>

namespace plenwick {

using testkit::FakeTools;
using testkit::GitRepository;
using testkit::TempHome;
using testkit::VariableScope;
using Step = ProjectRecovery::Step;
using Destination = ProjectRecovery::Destination;

namespace {

using testkit::s;

const QString kPath = s("/home/al/Projects/app");

GitState state(qint64 modified = 0, qint64 untracked = 0, bool stashes = false, QStringList remotes = {s("origin")},
               std::optional<QString> upstream = s("origin/main"), qint64 unpushed = 0, qint64 localOnly = 0)
{
    GitState git(true, remotes, s("main"), upstream, unpushed, modified, untracked, stashes);
    git.localOnlyCommits = localOnly;
    for (const QString& remote : remotes)
        git.remotePushURLs.insert(remote, s("https://host.example/me/") + remote + s(".git"));
    return git;
}

Project project(const std::optional<GitState>& git, const QString& path = kPath)
{
    std::optional<ProjectSafety> safety;
    if (git)
        safety = ProjectSafety(ProjectSafety::Confidence::likely, {}, *git);
    return Project(path, path.section(u'/', -1), {}, std::nullopt, {}, {}, safety, std::nullopt);
}

GitState incomplete()
{
    GitState git = state(3);
    git.inspectionComplete = false;
    return git;
}

struct NextCase {
    const char* what;
    std::optional<GitState> git;
    Forge forge;
    std::optional<Step> expected;
};

std::ostream& operator<<(std::ostream& out, const NextCase& c)
{
    return out << c.what;
}

class NextStep : public ::testing::TestWithParam<NextCase> {};

TEST_P(NextStep, FirstMatchingRuleDecides)
{
    const NextCase c = GetParam();
    const std::optional<ProjectRecovery> recovery = ProjectRecovery::next(project(c.git), c.forge);
    ASSERT_EQ(recovery.has_value(), c.expected.has_value());
    if (recovery) {
        EXPECT_EQ(recovery->step, *c.expected);
        EXPECT_EQ(recovery->name, s("app"));
        EXPECT_EQ(recovery->path, kPath);
    }
}

GitState notRepository()
{
    GitState git = GitState::notARepository();
    git.untrackedFiles = 4;
    return git;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NextStep,
    ::testing::Values(
        NextCase{"no safety data", std::nullopt, Forge::gitHubCLI, std::nullopt},
        NextCase{"incomplete inspection", incomplete(), Forge::gitHubCLI, std::nullopt},
        NextCase{"not a repository, holding files", notRepository(), Forge::gitHubCLI, Step::initialise()},
        NextCase{"changes", state(1), Forge::gitHubCLI, Step::commit()},
        NextCase{"untracked entries", state(0, 1), Forge::gitHubCLI, Step::commit()},
        NextCase{"only a stash", state(0, 0, true), Forge::gitHubCLI, Step::commit()},
        NextCase{"no remote, with the forge's tool", state(0, 0, false, {}), Forge::gitHubCLI,
                 Step::publish(Forge::gitHubCLI)},
        NextCase{"no remote, plain git", state(0, 0, false, {}), Forge::plainGit, Step::publish(Forge::plainGit)},
        NextCase{"unpushed commits", state(0, 0, false, {s("origin")}, s("origin/main"), 2), Forge::plainGit,
                 Step::push()},
        NextCase{"commits on no remote", state(0, 0, false, {s("origin")}, s("origin/main"), 0, 1), Forge::plainGit,
                 Step::push()},
        NextCase{"no upstream", state(0, 0, false, {s("origin")}, std::nullopt), Forge::plainGit, Step::push()},
        NextCase{"everything is on the remote", state(), Forge::gitHubCLI, std::nullopt}));

TEST(ProjectRecoveryTests, PushCarriesItsDestination)
{
    const auto destinationOf = [](const GitState& git) {
        return ProjectRecovery::next(project(git), Forge::plainGit).value().destination;
    };
    GitState tracking = state(0, 0, false, {s("origin"), s("fork"), s("fork/x")}, s("fork/x/main"), 1);
    EXPECT_EQ(destinationOf(tracking), (Destination{s("fork/x"), s("https://host.example/me/fork/x.git")}));

    GitState untracked = state(0, 0, false, {s("backup"), s("origin")}, std::nullopt);
    EXPECT_EQ(destinationOf(untracked), (Destination{s("origin"), s("https://host.example/me/origin.git")}));

    GitState noOrigin = state(0, 0, false, {s("backup"), s("mirror")}, std::nullopt);
    noOrigin.remotePushURLs.insert(s("backup"), s("https://me:t0ken@host.example/me/app.git"));
    EXPECT_EQ(destinationOf(noOrigin), (Destination{s("backup"), s("https://host.example/me/app.git")}));

    GitState unknownAddress = state(0, 0, false, {s("origin")}, std::nullopt);
    unknownAddress.remotePushURLs.clear();
    EXPECT_EQ(destinationOf(unknownAddress), (Destination{s("origin"), std::nullopt}));

    EXPECT_EQ(ProjectRecovery::next(project(state(1)), Forge::plainGit)->destination, std::nullopt);
}

TEST(ProjectRecoveryTests, CommandsExplanationsAndRunnability)
{
    const auto make = [](Step step, const QString& path = kPath) {
        return ProjectRecovery{step, path.section(u'/', -1), path,
                               step == Step::push() ? std::optional<Destination>(Destination{s("origin"), std::nullopt})
                                                    : std::nullopt};
    };
    EXPECT_EQ(make(Step::publish(Forge::gitHubCLI)).command(),
              s("gh repo create app --private --source=/home/al/Projects/app --push"));
    EXPECT_EQ(
        make(Step::publish(Forge::plainGit)).command(),
        s("git -C /home/al/Projects/app remote add origin '<url>'\ngit -C /home/al/Projects/app push -u origin --all"));
    EXPECT_EQ(make(Step::initialise()).command(),
              s("git -C /home/al/Projects/app init\ngit -C /home/al/Projects/app add .\n"
                "git -C /home/al/Projects/app commit -m 'First commit'"));
    EXPECT_EQ(make(Step::commit()).command(),
              s("git -C /home/al/Projects/app add -A\ngit -C /home/al/Projects/app commit -m 'Work in progress'"));
    EXPECT_EQ(make(Step::push()).command(), s("git -C /home/al/Projects/app push --all --set-upstream origin"));
    EXPECT_EQ(make(Step::push(), s("/home/al/my app")).command(),
              s("git -C '/home/al/my app' push --all --set-upstream origin"));

    EXPECT_TRUE(make(Step::publish(Forge::gitHubCLI)).isRunnable());
    EXPECT_TRUE(make(Step::push()).isRunnable());
    EXPECT_FALSE(make(Step::publish(Forge::plainGit)).isRunnable());
    EXPECT_FALSE(make(Step::initialise()).isRunnable());
    EXPECT_FALSE(make(Step::commit()).isRunnable());

    EXPECT_EQ(make(Step::push()).explanation(), s("Everything is committed. What is here is not on the remote yet."));
    EXPECT_EQ(make(Step::initialise()).explanation(),
              s("This folder is not a repository, so there is nothing to push anywhere. That is the first step."));
}

TEST(ProjectRecoveryTests, FailureTexts)
{
    EXPECT_EQ(RecoveryFailure::refused(s("why")).text(), CoreStrings::localizedf(s("Refused: %@"), s("why")));
    EXPECT_EQ(RecoveryFailure::couldNotRun(s("gh repo")).text(),
              CoreStrings::localizedf(s("Could not start %@."), s("gh repo")));
    EXPECT_EQ(RecoveryFailure::stopped(s("git push")).text(),
              s("git push was stopped before it finished; part of it may already have happened. Scan again before "
                "running it again."));
    EXPECT_EQ(RecoveryFailure::failed(s("git push"), s("rejected")).text(), s("rejected"));
    EXPECT_EQ(RecoveryFailure::failed(s("git push"), s("")).text(), s("The command failed."));
    EXPECT_EQ(RecoveryFailure::notOurs().text(),
              s("Plenwick does not run this step. Copy the command and run it yourself."));
}

// ---- running steps against real repositories and a fake forge tool --------------------------

class RecoveryRun : public ::testing::Test {
protected:
    TempHome home;
    GitRepository fixture{home.path()};
    FakeTools tools;
    // The code under test starts git too: it must find the temporary home's (empty)
    // configuration, never the real one.
    VariableScope homeScope{"HOME", QFile::encodeName(home.path())};
    VariableScope configScope{"XDG_CONFIG_HOME", QFile::encodeName(home.abs(s(".config")))};
    QString remote;
    QString projectPath;

    void SetUp() override
    {
        // git runs through a wrapper on the runner's own search path that notes the prompt setting
        // it was given; nothing else of the machine's search path is visible.
        // Only shell built-ins here: the runner's search path holds nothing but the fake tools.
        tools.add(s("git"),
                  s("printf '%s' \"${GIT_TERMINAL_PROMPT-unset}\" > '") + tools.path()
                      + s("/git.prompt'\nexec /usr/bin/git \"$@\""));
        remote = home.abs(s("remote.git"));
        fixture.initBare(remote);
        projectPath = home.abs(s("Projects/app"));
        fixture.init(projectPath);
        home.write(s("Projects/app/README.md"), "hello\n");
        fixture.commitAll(projectPath, s("first"));
    }

    ProcessRunner runner() const { return ProcessRunner(QStringList{tools.path()}); }

    // The project as a scan would see it now.
    Project scanned() const
    {
        GitInspector inspector;
        inspector.runner = runner();
        return project(inspector.inspect(projectPath), projectPath);
    }

    QString promptSetting() const
    {
        QFile file(tools.path() + s("/git.prompt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The commit the remote holds on `branch`, or an empty text.
    QString remoteHead(const QString& branch) const
    {
        if (fixture.status(remote, {s("rev-parse"), s("--verify"), s("-q"), s("refs/heads/") + branch}) != 0)
            return {};
        return fixture.git(remote, {s("rev-parse"), s("refs/heads/") + branch}).trimmed();
    }
};

TEST_F(RecoveryRun, PushArrivesSetsTheUpstreamAndIsNotProposedAgain)
{
    fixture.git(projectPath, {s("remote"), s("add"), s("origin"), remote});
    fixture.git(projectPath, {s("branch"), s("feature")});

    const std::optional<ProjectRecovery> recovery = ProjectRecovery::next(scanned(), Forge::plainGit);
    ASSERT_TRUE(recovery);
    ASSERT_EQ(recovery->step, Step::push());
    EXPECT_EQ(recovery->destination, (Destination{s("origin"), remote}));

    const ProjectRecovery::Outcome outcome = recovery->run(runner(), home.path());
    ASSERT_TRUE(outcome.isSuccess()) << outcome.failure->text().toStdString();

    const QString local = fixture.git(projectPath, {s("rev-parse"), s("main")}).trimmed();
    EXPECT_EQ(remoteHead(s("main")), local);
    EXPECT_EQ(remoteHead(s("feature")), local);
    EXPECT_EQ(fixture.git(projectPath, {s("rev-parse"), s("--abbrev-ref"), s("main@{upstream}")}).trimmed(),
              s("origin/main"));
    EXPECT_EQ(promptSetting(), s("0"));
    EXPECT_EQ(tools.arguments(s("git")),
              (QStringList{s("-C"), projectPath, s("push"), s("--all"), s("--set-upstream"), s("origin")}));

    EXPECT_EQ(ProjectRecovery::next(scanned(), Forge::plainGit), std::nullopt);
}

TEST_F(RecoveryRun, AProjectThatChangedSinceTheScanIsRefused)
{
    fixture.git(projectPath, {s("remote"), s("add"), s("origin"), remote});
    const std::optional<ProjectRecovery> recovery = ProjectRecovery::next(scanned(), Forge::plainGit);
    ASSERT_TRUE(recovery);

    home.write(s("Projects/app/README.md"), "changed after the scan\n");
    const ProjectRecovery::Outcome changed = recovery->run(runner(), home.path());
    ASSERT_FALSE(changed.isSuccess());
    EXPECT_EQ(changed.failure->kind, RecoveryFailure::Kind::refused);
    EXPECT_EQ(changed.failure->reason,
              s("the project has changed since it was scanned; scan again to see the step it needs now"));
    EXPECT_TRUE(remoteHead(s("main")).isEmpty());

    // The same when the remote now points somewhere else than the confirmation showed.
    fixture.git(projectPath, {s("checkout"), s("--"), s("README.md")});
    const QString elsewhere = home.abs(s("elsewhere.git"));
    fixture.initBare(elsewhere);
    fixture.git(projectPath, {s("remote"), s("set-url"), s("origin"), elsewhere});
    const ProjectRecovery::Outcome moved = recovery->run(runner(), home.path());
    ASSERT_FALSE(moved.isSuccess());
    EXPECT_EQ(moved.failure->kind, RecoveryFailure::Kind::refused);
    EXPECT_EQ(fixture.status(elsewhere, {s("rev-parse"), s("--verify"), s("-q"), s("refs/heads/main")}), 1);
}

TEST_F(RecoveryRun, RejectedPushShowsTheToolsOwnWords)
{
    fixture.git(projectPath, {s("remote"), s("add"), s("origin"), remote});
    const std::optional<ProjectRecovery> recovery = ProjectRecovery::next(scanned(), Forge::plainGit);
    ASSERT_TRUE(recovery);
    // The remote refuses every update.
    home.write(s("remote.git/hooks/pre-receive"), "#!/bin/sh\necho 'refused by the remote' >&2\nexit 1\n");
    home.chmod(s("remote.git/hooks/pre-receive"), 0755);

    const ProjectRecovery::Outcome outcome = recovery->run(runner(), home.path());
    ASSERT_FALSE(outcome.isSuccess());
    EXPECT_EQ(outcome.failure->kind, RecoveryFailure::Kind::failed);
    EXPECT_EQ(outcome.failure->command, recovery->command());
    EXPECT_TRUE(outcome.failure->text().contains(s("refused by the remote")));
}

TEST_F(RecoveryRun, PublishesThroughTheForgeTool)
{
    tools.add(s("gh"), s("printf 'https://host.example/me/app\\n'"));
    const Forge forge = detectForge(runner());
    ASSERT_EQ(forge, Forge::gitHubCLI);
    const std::optional<ProjectRecovery> recovery = ProjectRecovery::next(scanned(), forge);
    ASSERT_TRUE(recovery);
    ASSERT_EQ(recovery->step, Step::publish(Forge::gitHubCLI));

    const ProjectRecovery::Outcome outcome = recovery->run(runner(), home.path());
    ASSERT_TRUE(outcome.isSuccess()) << outcome.failure->text().toStdString();
    EXPECT_EQ(*outcome.output, s("https://host.example/me/app\n"));
    EXPECT_EQ(tools.arguments(s("gh")),
              (QStringList{s("repo"), s("create"), s("app"), s("--private"), s("--source=") + projectPath,
                           s("--push")}));
}

TEST_F(RecoveryRun, ForgeToolFailures)
{
    const ProjectRecovery recovery = ProjectRecovery::next(scanned(), Forge::gitHubCLI).value();

    const ProjectRecovery::Outcome missing = recovery.run(runner(), home.path());
    ASSERT_FALSE(missing.isSuccess());
    EXPECT_EQ(missing.failure->text(), CoreStrings::localizedf(s("Could not start %@."), recovery.command()));

    tools.add(s("gh"), s("printf 'could not reach https://me:s3cret@host.example/\\n' >&2\nexit 1"));
    const ProjectRecovery::Outcome failed = recovery.run(runner(), home.path());
    ASSERT_FALSE(failed.isSuccess());
    EXPECT_FALSE(failed.failure->text().contains(s("s3cret")));
    EXPECT_TRUE(failed.failure->text().startsWith(s("could not reach https://me:")));

    tools.add(s("gh"), s("exit 1"));
    EXPECT_EQ(recovery.run(runner(), home.path()).failure->text(), s("The command failed."));
}

TEST_F(RecoveryRun, AToolStoppedAfterItStartedIsNotReportedAsNeverStarted)
{
    // The forge tool notes that it started, then takes its time.
    tools.add(s("gh"), s(": > '") + tools.path() + s("/gh.started'\nexec /bin/sleep 30"));
    const ProjectRecovery recovery = ProjectRecovery::next(scanned(), Forge::gitHubCLI).value();
    const QString started = tools.path() + s("/gh.started");

    std::shared_ptr<CancellationFlag> flag = CancellationFlag::make();
    std::optional<ProjectRecovery::Outcome> outcome;
    std::thread run([&] { outcome = recovery.run(runner(), home.path(), flag->checker()); });
    for (int i = 0; i < 1000 && !QFile::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool startedInTime = QFile::exists(started);
    // Joined before anything may end the test: a thread left joinable would end the program.
    flag->cancel();
    run.join();
    ASSERT_TRUE(startedInTime);
    ASSERT_TRUE(outcome && !outcome->isSuccess());
    EXPECT_EQ(outcome->failure, RecoveryFailure::stopped(recovery.command()));

    // A stop that comes before the tool starts leaves it unstarted, and says so.
    QFile::remove(started);
    QFile::remove(tools.path() + s("/gh.args"));
    const ProjectRecovery::Outcome early = recovery.run(runner(), home.path(), flag->checker());
    EXPECT_EQ(early.failure, RecoveryFailure::couldNotRun(recovery.command()));
    EXPECT_FALSE(tools.ran(s("gh")));
}

TEST_F(RecoveryRun, StepsTheProgramDoesNotRunRunNothing)
{
    const ProjectRecovery recovery = ProjectRecovery::next(scanned(), Forge::plainGit).value();
    ASSERT_EQ(recovery.step, Step::publish(Forge::plainGit));
    QFile::remove(tools.path() + s("/git.args"));
    EXPECT_EQ(recovery.run(runner(), home.path()).failure, RecoveryFailure::notOurs());
    EXPECT_FALSE(tools.ran(s("git")));
}

TEST_F(RecoveryRun, GuardRefusesBeforeAnythingRuns)
{
    const QString spaced = home.abs(s("Projects/my app"));
    fixture.init(spaced);
    fixture.commitAll(spaced, s("first"));
    fixture.git(spaced, {s("remote"), s("add"), s("origin"), remote});
    const ProjectRecovery recovery =
        ProjectRecovery::next(project(state(0, 0, false, {s("origin")}, std::nullopt), spaced), Forge::plainGit)
            .value();
    QFile::remove(tools.path() + s("/git.args"));
    const ProjectRecovery::Outcome outcome = recovery.run(runner(), home.path());
    ASSERT_FALSE(outcome.isSuccess());
    EXPECT_EQ(outcome.failure->text(),
              CoreStrings::localizedf(s("Refused: %@"), s("that folder's name cannot be used as a repository name")));
    EXPECT_FALSE(tools.ran(s("git")));
}

} // namespace
} // namespace plenwick
