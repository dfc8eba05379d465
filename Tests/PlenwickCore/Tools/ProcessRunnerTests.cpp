#include "Tools/ProcessRunner.h"

#include "Tools/ToolSupervisor.h"
#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <system_error>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace plenwick {

using testkit::FakeTools;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A process that has exited but not been reaped by its new parent counts as gone.
bool processGone(const QString& pidText)
{
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pidText.trimmed());
    QFile f(stat);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = f.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z' || line.at(close + 2) == 'X';
}

// The process id a stand-in wrote into `file`, or empty.
QString pidIn(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
}

// Waits up to `seconds` for the process to be gone; kills it (so no test leaves it behind) and
// answers false when it is still there. Init, which a tool names as a parent that has gone, is
// never signalled.
bool goneWithin(const QString& pid, double seconds)
{
    const auto start = Clock::now();
    while (!processGone(pid) && secondsSince(start) < seconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (processGone(pid))
        return true;
    if (pid.toInt() > 1)
        ::kill(pid.toInt(), SIGKILL);
    return false;
}

// Waits up to `seconds` for `path` to exist.
bool appearsWithin(const QString& path, double seconds)
{
    const auto start = Clock::now();
    while (!QFile::exists(path) && secondsSince(start) < seconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return QFile::exists(path);
}

// A stand-in tool with a child of its own, both ignoring SIGTERM (only a kill ends them): the
// tool writes its process id into "<pidFile>.tool", the child its own into `pidFile` (whole,
// once it is there), and both sleep.
QString addToolWithChild(const FakeTools& tools, const QString& name, const QString& pidFile)
{
    const QString body = QStringLiteral("trap '' TERM\necho $$ > '%1.tool'\n"
                                        "sh -c 'trap \"\" TERM; echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; "
                                        "exec sleep 30' child '%1' &\n"
                                        "sleep 30");
    return tools.add(name, body.arg(pidFile));
}

// Starts `program` with `arguments` as the leader of a process group of its own, as a desktop
// starts a program, with this process's environment and `environment` ("NAME=value") over it.
// Its standard input and output are the null device. The process id, or -1.
pid_t startAsGroupLeader(const QString& program, const QStringList& arguments, const QStringList& environment)
{
    const QProcessEnvironment variables =
        testkit::environmentOf(environment, {}, QProcessEnvironment::systemEnvironment());
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : arguments)
        bytes.push_back(QFile::encodeName(a));
    const qsizetype argc = qsizetype(bytes.size());
    for (const QString& v : variables.toStringList())
        bytes.push_back(QFile::encodeName(v));
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (qsizetype i = 0; i < qsizetype(bytes.size()); ++i)
        (i < argc ? argv : envp).push_back(bytes[size_t(i)].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

ProcessError runExpectingError(const ProcessRunner& runner, const QString& executable, const QStringList& arguments,
                               double timeout, const CancellationTest& isCancelled = neverCancelled(),
                               const QStringList& waitingPhrases = {})
{
    try {
        runner.run(executable, arguments, timeout, isCancelled, waitingPhrases);
    } catch (const ProcessError& error) {
        return error;
    }
    ADD_FAILURE() << "the run of " << executable.toStdString() << " did not fail";
    return ProcessError::failed(-1, QStringLiteral("no error"));
}

} // namespace

class ProcessRunnerTest : public ::testing::Test {
protected:
    // The fake tools first, then the system folders the scripts' own commands live in.
    QStringList searchPath() const { return {tools.path(), QStringLiteral("/usr/bin"), QStringLiteral("/bin")}; }
    ProcessRunner runner(qint64 cap = ProcessRunner::defaultOutputCap) const
    {
        return ProcessRunner(searchPath(), cap, temporary.path());
    }
    bool temporaryFolderEmpty() const
    {
        return QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    }

    FakeTools tools;
    QTemporaryDir temporary;
};

TEST_F(ProcessRunnerTest, ReturnsStatusAndBothOutputsAndPassesArgumentsAsTheyStand)
{
    tools.canned(QStringLiteral("tool"), "out line\n", 3, "err line\n");
    const QStringList arguments{QStringLiteral("a b"), QStringLiteral("$HOME"), QStringLiteral("*"),
                                QStringLiteral("")};
    const ProcessResult result = runner().run(QStringLiteral("tool"), arguments, 5);
    EXPECT_EQ(result.status, 3);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.stdout_, QStringLiteral("out line\n"));
    EXPECT_EQ(result.stderr_, QStringLiteral("err line\n"));
    EXPECT_EQ(tools.arguments(QStringLiteral("tool")), arguments);
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ProcessRunnerTest, ZeroStatusSucceeds)
{
    tools.canned(QStringLiteral("tool"), "fine");
    const ProcessResult result = runner().run(QStringLiteral("tool"), {}, 5);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.stdout_, QStringLiteral("fine"));
    EXPECT_TRUE(result.stderr_.isEmpty());
}

TEST_F(ProcessRunnerTest, InvalidUtf8IsReplacedNotAnError)
{
    tools.canned(QStringLiteral("tool"), QByteArray("ok \xff\xfe end"), 0, QByteArray("\xc3("));
    const ProcessResult result = runner().run(QStringLiteral("tool"), {}, 5);
    EXPECT_EQ(result.stdout_, QString::fromUtf8("ok \xff\xfe end"));
    EXPECT_TRUE(result.stdout_.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(result.stdout_.endsWith(QStringLiteral(" end")));
    EXPECT_TRUE(result.stderr_.contains(QChar::ReplacementCharacter));
}

TEST_F(ProcessRunnerTest, MissingToolIsNotFoundWithTheCallersName)
{
    const ProcessError error = runExpectingError(runner(), QStringLiteral("no-such-tool"), {}, 5);
    EXPECT_EQ(error.kind(), ProcessError::Kind::notFound);
    EXPECT_EQ(error.text(), QStringLiteral("no-such-tool"));
    EXPECT_EQ(error.description(), QStringLiteral("Could not find no-such-tool on this computer."));
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ProcessRunnerTest, LaunchFailureIsAPlatformErrorAndLeavesNoFolder)
{
    QFile script(tools.path() + QStringLiteral("/broken"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/nonexistent/interpreter\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_THROW(runner().run(QStringLiteral("broken"), {}, 5), std::system_error);
    EXPECT_TRUE(temporaryFolderEmpty());
}

// Files that cannot be run: the start fails with the system's own reason, nothing runs and no
// folder is left.
TEST_F(ProcessRunnerTest, ToolsThatCannotBeExecutedFailWithTheirErrno)
{
    QTemporaryDir folder;
    const struct {
        const char* name;
        QByteArray contents;
        int error;
    } cases[] = {
        {"missing-interpreter", "#!/nonexistent/interpreter\n", ENOENT},
        {"interpreter-is-a-folder", "#!" + QFile::encodeName(folder.path()) + "\n", EACCES},
        {"no-format", QByteArray("\x01\x02 neither a script nor a program\n"), ENOEXEC},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        QFile file(tools.path() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        try {
            runner().run(name, {}, 5);
            ADD_FAILURE() << c.name << " ran";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::error_code(c.error, std::generic_category()))
                << c.name << ": " << error.what();
        }
        EXPECT_TRUE(temporaryFolderEmpty()) << c.name;
    }
}

// Tools start only through the supervisor program: when it is missing or does not do its work,
// the run fails with the supervisor's own error and the tool never runs.
TEST_F(ProcessRunnerTest, WithoutAWorkingSupervisorNothingRuns)
{
    tools.canned(QStringLiteral("tool"), "x");
    QFile plain(tools.path() + QStringLiteral("/plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not a program");
    plain.close();
    tools.add(QStringLiteral("silent"), QStringLiteral("exit 0"));
    const struct {
        const char* what;
        QString supervisor;
    } cases[] = {
        {"missing", tools.path() + QStringLiteral("/no-such-supervisor")},
        {"not executable", tools.path() + QStringLiteral("/plain-file")},
        {"a program that does not speak the protocol", tools.path() + QStringLiteral("/silent")},
    };
    for (const auto& c : cases) {
        const ProcessRunner broken(searchPath(), ProcessRunner::defaultOutputCap, temporary.path(), c.supervisor);
        try {
            broken.run(QStringLiteral("tool"), {}, 5);
            ADD_FAILURE() << c.what << ": the run succeeded";
        } catch (const std::system_error& error) {
            EXPECT_EQ(&error.code().category(), &ToolSupervisor::category()) << c.what << ": " << error.what();
            EXPECT_NE(
                QString::fromStdString(error.code().message()).indexOf(QStringLiteral("plenwick-tool-supervisor")), -1)
                << c.what;
        }
        EXPECT_FALSE(tools.ran(QStringLiteral("tool"))) << c.what;
        EXPECT_TRUE(temporaryFolderEmpty()) << c.what;
    }
}

TEST_F(ProcessRunnerTest, ToolRunsUnderTheSupervisorProgramNotACopyOfThisOne)
{
    const std::optional<std::string>& supervisor = ToolSupervisor::installedSupervisor();
    ASSERT_TRUE(supervisor.has_value());
    tools.add(QStringLiteral("tool"), QStringLiteral("readlink /proc/$PPID/exe"));
    const ProcessResult result = runner().run(QStringLiteral("tool"), {}, 5);
    EXPECT_EQ(result.stdout_.trimmed(), QFileInfo(QString::fromStdString(*supervisor)).canonicalFilePath());
    EXPECT_TRUE(result.stdout_.trimmed().endsWith(QStringLiteral("/plenwick-tool-supervisor")));
}

namespace {

// A tool that prints the process id of its supervisor: its parent is its keeper, whose parent
// the supervisor is.
const char* const kSupervisorOfTool = "cut -d' ' -f4 /proc/$PPID/stat";

QString supervisorOf(const ProcessRunner& runner)
{
    return runner.run(QStringLiteral("supervisor-of"), {}, 10).stdout_.trimmed();
}

// The state letter of process `pid` (from /proc/<pid>/stat) and its parent; nothing when it is
// gone.
struct ProcessState {
    char state = '?';
    pid_t parent = -1;
};
std::optional<ProcessState> stateOf(const QString& pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = f.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 2 || fields.at(0).isEmpty())
        return std::nullopt;
    return ProcessState{fields.at(0).at(0), pid_t(fields.at(1).toInt())};
}

// Whether `pid` is a supervisor of this test's runners: its child, running the supervisor
// program, not yet ended. A tool names its supervisor as its keeper's parent, which stops being
// the supervisor once that has gone (ended from outside while the tool ran): the keeper's parent
// is then init, or whoever adopted it, never a process to stop or end in the supervisor's place.
bool isSupervisorOfThisTest(const QString& pid)
{
    const std::optional<ProcessState> state = stateOf(pid);
    const std::optional<std::string>& installed = ToolSupervisor::installedSupervisor();
    return state && state->parent == ::getpid() && state->state != 'Z' && installed
        && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()
        == QFileInfo(QString::fromStdString(*installed)).canonicalFilePath();
}

// The supervisor serving `runner`, asked again (of the one the next run starts) while the one a
// run named has gone meanwhile; empty when none is found.
QString liveSupervisorOf(const ProcessRunner& runner)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString pid = supervisorOf(runner);
        if (isSupervisorOfThisTest(pid))
            return pid;
    }
    return {};
}

// Waits up to `seconds` for process `pid` to be stopped: a stop signal takes effect some time
// after it was sent.
bool stoppedWithin(const QString& pid, double seconds)
{
    const auto start = Clock::now();
    for (;;) {
        const std::optional<ProcessState> state = stateOf(pid);
        if (state && state->state == 'T')
            return true;
        if (!state || secondsSince(start) >= seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

// One supervisor process starts every tool of a runner and its copies, started at the first run;
// another runner has its own; a supervisor is gone once the last runner holding it is.
TEST_F(ProcessRunnerTest, OneSupervisorServesARunnerAndItsCopiesUntilTheLastIsGone)
{
    tools.add(QStringLiteral("supervisor-of"), QString::fromLatin1(kSupervisorOfTool));
    std::optional<ProcessRunner> first = runner();
    const QString supervisor = supervisorOf(*first);
    ASSERT_FALSE(supervisor.isEmpty());
    EXPECT_EQ(supervisorOf(*first), supervisor);
    std::optional<ProcessRunner> copy = *first;
    EXPECT_EQ(supervisorOf(*copy), supervisor);
    const ProcessRunner other = runner();
    const QString otherSupervisor = supervisorOf(other);
    EXPECT_NE(otherSupervisor, supervisor);
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(supervisor)).symLinkTarget(),
              QFileInfo(QString::fromStdString(ToolSupervisor::installedSupervisor().value_or("")))
                  .canonicalFilePath());

    first.reset();
    EXPECT_FALSE(processGone(supervisor));
    copy.reset();
    EXPECT_TRUE(processGone(supervisor)) << "the supervisor outlived its runners";
    EXPECT_FALSE(processGone(otherSupervisor));
}

// A supervisor the system ends does not take the runner's tools with it: a run under way goes on
// to its end, and the next run gets a new supervisor. One that stops answering (here: stopped, as
// a tool may stop its keeper's parent) is ended as soon as it has left a run untaken a moment, and
// the run goes to a fresh one, however long its time limit; a run whose time limit comes first
// fails saying that its command did not run, not that it did not finish.
TEST_F(ProcessRunnerTest, ASupervisorThatDiesOrHangsIsReplacedAndRunsGoOn)
{
    tools.add(QStringLiteral("supervisor-of"), QString::fromLatin1(kSupervisorOfTool));
    const QString pidFile = tools.path() + QStringLiteral("/supervisor.pid");
    tools.add(QStringLiteral("long-run"),
              QStringLiteral("%1 > '%2.tmp'\nmv '%2.tmp' '%2'\nsleep 0.4\necho finished")
                  .arg(QString::fromLatin1(kSupervisorOfTool), pidFile));
    // Ended while a run is under way.
    {
        const ProcessRunner r = runner();
        bool ended = false;
        std::thread killer([&] {
            const auto start = Clock::now();
            while (pidIn(pidFile).isEmpty() && secondsSince(start) < 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const QString supervisor = pidIn(pidFile);
            ended = isSupervisorOfThisTest(supervisor) && ::kill(supervisor.toInt(), SIGKILL) == 0;
        });
        const ProcessResult result = r.run(QStringLiteral("long-run"), {}, 10);
        killer.join();
        EXPECT_TRUE(ended) << "the run named no supervisor of this test: " << pidIn(pidFile).toStdString();
        EXPECT_EQ(result.stdout_, QStringLiteral("finished\n"));
        const QString next = liveSupervisorOf(r);
        EXPECT_FALSE(next.isEmpty());
        EXPECT_NE(next, pidIn(pidFile));
    }
    const struct {
        const char* what;
        int signal;
        double timeLimit; // of the run that meets the supervisor so
        bool runs;        // whether that run runs its tool
    } cases[] = {
        {"ended between runs", SIGKILL, 60, true},
        {"stopped", SIGSTOP, 60, true},
        {"stopped, and a run with less time than the wait", SIGSTOP, 0.3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessRunner r = runner();
        const QString supervisor = liveSupervisorOf(r);
        ASSERT_FALSE(supervisor.isEmpty());
        ASSERT_EQ(::kill(supervisor.toInt(), c.signal), 0);
        if (c.signal == SIGSTOP) {
            ASSERT_TRUE(stoppedWithin(supervisor, 10)) << "the supervisor did not stop";
        }
        const auto start = Clock::now();
        if (c.runs) {
            const QString ranUnder = supervisorOf(r);
            EXPECT_TRUE(isSupervisorOfThisTest(ranUnder)) << ranUnder.toStdString();
            EXPECT_NE(ranUnder, supervisor);
        } else {
            const ProcessError error = runExpectingError(r, QStringLiteral("supervisor-of"), {}, c.timeLimit);
            EXPECT_EQ(error.kind(), ProcessError::Kind::notStarted) << error.description().toStdString();
        }
        // Within moments, not at a time limit of a minute, however busy the machine.
        EXPECT_LT(secondsSince(start), 20.0);
        EXPECT_TRUE(goneWithin(supervisor, 10)) << "the stopped supervisor was kept";
        const QString next = liveSupervisorOf(r);
        EXPECT_FALSE(next.isEmpty());
        EXPECT_NE(next, supervisor);
    }
}

// A run whose supervisor does not take it goes to a fresh one within moments, and so it does again
// when that one does not take it either (a tool that stops every keeper's parent it meets): each
// supervisor the run is handed to has its own two seconds, not the first alone. Here the first two
// starts stop themselves before they take anything; the third is the supervisor.
TEST_F(ProcessRunnerTest, EverySupervisorARunGoesToHasItsOwnMomentsToTakeIt)
{
    const std::optional<std::string>& installed = ToolSupervisor::installedSupervisor();
    ASSERT_TRUE(installed.has_value());
    tools.add(QStringLiteral("supervisor-of"), QString::fromLatin1(kSupervisorOfTool));
    const QString starts = tools.path() + QStringLiteral("/starts");
    ASSERT_TRUE(QDir().mkpath(starts));
    const QString supervisor = tools.add(QStringLiteral("stopping-supervisor"),
                                         QStringLiteral("n=$(ls '%1' | wc -l)\n"
                                                        ": > '%1'/$$\n"
                                                        "if [ \"$n\" -lt 2 ]; then kill -STOP $$; fi\n"
                                                        "exec '%2' \"$@\"")
                                             .arg(starts, QString::fromStdString(*installed)));
    const ProcessRunner r(searchPath(), ProcessRunner::defaultOutputCap, temporary.path(), supervisor);
    const auto start = Clock::now();
    QString ranUnder;
    try {
        ranUnder = r.run(QStringLiteral("supervisor-of"), {}, 60).stdout_.trimmed();
    } catch (const ProcessError& error) {
        ADD_FAILURE() << error.description().toStdString();
    }
    // About four seconds, not the run's time limit (a minute here), however busy the machine.
    EXPECT_LT(secondsSince(start), 20.0);
    const QStringList started = QDir(starts).entryList(QDir::Files, QDir::Time | QDir::Reversed);
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(ranUnder, started.last());
    for (const QString& stopped : started.mid(0, 2))
        EXPECT_TRUE(goneWithin(stopped, 10)) << "a stopped supervisor was kept";
}

// A supervisor that ends by itself (changed from outside) drops the run it was asked for, and on a
// busy machine may take long to be gone after letting go of it: the run goes on under a fresh
// supervisor rather than failing as if the supervisor could not be started. Here the first start
// lets go of its request socket, then takes a second to exit; the next start is the supervisor.
TEST_F(ProcessRunnerTest, ARunDroppedByASupervisorThatEndsSlowlyRunsUnderAFreshOne)
{
    const std::optional<std::string>& installed = ToolSupervisor::installedSupervisor();
    ASSERT_TRUE(installed.has_value());
    tools.canned(QStringLiteral("tool"), "ran\n");
    const QString once = tools.path() + QStringLiteral("/ended-once");
    const QString supervisor = tools.add(QStringLiteral("ending-supervisor"),
                                         QStringLiteral("if [ ! -e '%1' ]; then\n"
                                                        "    : > '%1'\n"
                                                        "    /bin/sleep 0.3\n"
                                                        "    exec 3>&-\n"
                                                        "    /bin/sleep 1\n"
                                                        "    exit 0\n"
                                                        "fi\n"
                                                        "exec '%2' \"$@\"")
                                             .arg(once, QString::fromStdString(*installed)));
    const ProcessRunner r(searchPath(), ProcessRunner::defaultOutputCap, temporary.path(), supervisor);
    EXPECT_EQ(r.run(QStringLiteral("tool"), {}, 60).stdout_, QStringLiteral("ran\n"));
    EXPECT_TRUE(QFile::exists(once));
    EXPECT_TRUE(temporaryFolderEmpty());
}

// Runs on many threads at once through one runner each get their own tool's output and status,
// also while more are asked for than the supervisor takes at a time.
TEST_F(ProcessRunnerTest, ManyRunsAtOnceThroughOneSupervisorEachGetTheirOwnResult)
{
    tools.add(QStringLiteral("echo-back"), QStringLiteral("echo \"$1\"\nexit $(($1 % 7))"));
    const ProcessRunner r = runner();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 32; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2; ++i) {
                const int n = t * 2 + i;
                try {
                    const ProcessResult result = r.run(QStringLiteral("echo-back"), {QString::number(n)}, 60);
                    if (result.stdout_ != QString::number(n) + u'\n' || result.status != n % 7)
                        ++wrong;
                } catch (...) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(temporaryFolderEmpty());
}

// A tool starts in the folder this program stands in when the run starts, as a program it
// started itself would, wherever it stood when the supervisor started.
TEST_F(ProcessRunnerTest, ToolStartsInThisProgramsWorkingFolderOfTheMoment)
{
    tools.add(QStringLiteral("where"), QStringLiteral("pwd -P"));
    const ProcessRunner r = runner();
    const QString before = QDir::currentPath();
    EXPECT_EQ(r.run(QStringLiteral("where"), {}, 5).stdout_.trimmed(), QFileInfo(before).canonicalFilePath());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const ProcessResult moved = r.run(QStringLiteral("where"), {}, 5);
    QDir::setCurrent(before);
    EXPECT_EQ(moved.stdout_.trimmed(), QFileInfo(elsewhere.path()).canonicalFilePath());
}

// This program ending without stopping its runs (killed here) leaves nothing behind: each keeper
// stops its tool's tree once its run's socket closes, and the supervisor exits.
TEST_F(ProcessRunnerTest, AProgramThatEndsMidRunLeavesNoProcessBehind)
{
    const QString pidFile = tools.path() + QStringLiteral("/pids");
    tools.add(QStringLiteral("lingerer"),
              QStringLiteral("sleep 30 &\necho \"$$ $! $(%1)\" > '%2.tmp'\nmv '%2.tmp' '%2'\nwait")
                  .arg(QString::fromLatin1(kSupervisorOfTool), pidFile));
    const ProcessRunner r = runner();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            r.run(QStringLiteral("lingerer"), {}, 60);
        } catch (...) {
        }
        ::_exit(0);
    }
    const auto start = Clock::now();
    while (pidIn(pidFile).isEmpty() && secondsSince(start) < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QStringList pids = pidIn(pidFile).split(u' ');
    ASSERT_EQ(pids.size(), 3) << pidIn(pidFile).toStdString();
    for (const QString& pid : pids)
        EXPECT_TRUE(goneWithin(pid, 3)) << "process " << pid.toStdString() << " outlived the program";
}

TEST_F(ProcessRunnerTest, LocateTakesTheFirstFolderAndAbsolutePathsUnchanged)
{
    FakeTools second;
    second.canned(QStringLiteral("brew"), "second");
    tools.canned(QStringLiteral("brew"), "first");
    const QStringList path{tools.path(), second.path()};
    EXPECT_EQ(ProcessRunner::locate(QStringLiteral("brew"), path), tools.path() + QStringLiteral("/brew"));
    EXPECT_EQ(ProcessRunner::locate(QStringLiteral("brew"), {second.path(), tools.path()}),
              second.path() + QStringLiteral("/brew"));
    EXPECT_EQ(ProcessRunner::locate(QStringLiteral("/bin/sh"), path), QStringLiteral("/bin/sh"));
    EXPECT_EQ(ProcessRunner::locate(second.path() + QStringLiteral("/brew"), {}),
              second.path() + QStringLiteral("/brew"));
    EXPECT_FALSE(ProcessRunner::locate(QStringLiteral("/no/such/tool"), path));
    EXPECT_FALSE(ProcessRunner::locate(QStringLiteral("sh"), path));

    // A file that is not executable, and a folder, are not tools.
    QFile plain(tools.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QDir(tools.path()).mkdir(QStringLiteral("folder"));
    EXPECT_FALSE(ProcessRunner::locate(QStringLiteral("plain"), path));
    EXPECT_FALSE(ProcessRunner::locate(QStringLiteral("folder"), path));
}

TEST_F(ProcessRunnerTest, RelativeNamesStayInsideTheSearchFolders)
{
    // A tool one level above the search folder, reachable only by climbing out of it.
    QDir(tools.path()).mkdir(QStringLiteral("bin"));
    QDir(tools.path()).mkdir(QStringLiteral("bin/sub"));
    tools.canned(QStringLiteral("outside"), "outside");
    tools.canned(QStringLiteral("bin/sub/inner"), "inner");
    const QStringList path{tools.path() + QStringLiteral("/bin")};
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"sub/inner", true},   {"../outside", false}, {"sub/../../outside", false},
        {"./sub/inner", true}, {"sub/..", false},     {"..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessRunner::locate(QString::fromUtf8(c.name), path).has_value(), c.found) << c.name;
}

TEST_F(ProcessRunnerTest, TextsHoldingNulAreRefusedNotCutShort)
{
    // The child would see only the part before the NUL: another argument, another tool.
    tools.canned(QStringLiteral("tool"), "x");
    const QString withNul = QStringLiteral("/tmp") + QChar(0) + QStringLiteral("/precious");
    EXPECT_THROW(runner().run(QStringLiteral("tool"), {withNul}, 5), std::system_error);
    EXPECT_THROW(runner().run(QStringLiteral("tool"), {}, 5, neverCancelled(), {}, {},
                              {QStringLiteral("PLENWICK_TEST=a") + QChar(0) + QStringLiteral("b")}),
                 std::system_error);
    EXPECT_FALSE(tools.ran(QStringLiteral("tool")));
    const ProcessError error =
        runExpectingError(runner(), QStringLiteral("tool") + QChar(0) + QStringLiteral("x"), {}, 5);
    EXPECT_EQ(error.kind(), ProcessError::Kind::notFound);
    EXPECT_FALSE(ProcessRunner::locate(QStringLiteral("/bin/sh") + QChar(0) + QStringLiteral("x"), {}));
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ProcessRunnerTest, HugeArgumentListIsAPlatformErrorAndLeavesNoFolder)
{
    tools.canned(QStringLiteral("tool"), "x");
    const QStringList arguments(256, QString(64 * 1024, u'a'));
    // Handing 16 MB of arguments over takes seconds on a busy machine: the limit is no part of
    // what is tested.
    EXPECT_THROW(runner().run(QStringLiteral("tool"), arguments, 120), std::system_error);
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ProcessRunnerTest, ChildInheritsNoDescriptorBeyondTheStandardThree)
{
    // A descriptor some other part of the program opened without close-on-exec.
    const int plain = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(plain, 0);
    const int leaked = ::fcntl(plain, F_DUPFD, 500);
    ::close(plain);
    ASSERT_GE(leaked, 500);
    tools.add(QStringLiteral("tool"), QStringLiteral("for f in /proc/$$/fd/*; do echo \"${f##*/}\"; done"));
    const ProcessResult result = runner().run(QStringLiteral("tool"), {}, 5);
    ::close(leaked);
    EXPECT_FALSE(result.stdout_.split(u'\n').contains(QString::number(leaked))) << result.stdout_.toStdString();
}

TEST_F(ProcessRunnerTest, OutputReachesItsFilesWhenThisProgramHasNoStandardStreams)
{
    // Started without standard input and output, this program gets descriptors 0 and 1 for the
    // tool's output files, and they must still end up as the tool's 1 and 2.
    tools.canned(QStringLiteral("tool"), "to out", 0, "to err");
    const ProcessRunner r = runner();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(0);
        ::close(1);
        int code = 1;
        try {
            const ProcessResult result = r.run(QStringLiteral("tool"), {}, 5);
            code = result.stdout_ == QStringLiteral("to out") && result.stderr_ == QStringLiteral("to err") ? 0 : 2;
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProcessRunnerTest, RunEndsWhenTheToolExitsAndLeftoversKeepRunning)
{
    // The leftover keeps the tool's output open; the run must not wait for it. The files behind
    // it are the supervisor's (the tool's parent).
    const QString pidFile = tools.path() + QStringLiteral("/leftover.pid");
    tools.add(
        QStringLiteral("forker"),
        QStringLiteral(
            "sleep 30 &\necho $! > '%1'\necho \"folder=$(stat -c %a \"$(dirname \"$(readlink /proc/$PPID/fd/1)\")\")\"")
            .arg(pidFile));
    const auto start = Clock::now();
    const ProcessResult result = runner().run(QStringLiteral("forker"), {}, 20);
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_EQ(result.stdout_, QStringLiteral("folder=700\n"));
    EXPECT_TRUE(temporaryFolderEmpty());
    const QString pid = pidIn(pidFile);
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_FALSE(processGone(pid)) << "a normal exit took the leftover " << pid.toStdString() << " down";
    ::kill(pid.toInt(), SIGKILL);
}

// A descendant that detaches from the tool and goes on writing to the output it inherited: once
// the run has returned it meets a closed pipe instead of a file of the engine's, and nothing of
// the run's folder stays behind growing.
TEST_F(ProcessRunnerTest, ADaemonLeftBehindCannotKeepFillingTheOutput)
{
    const QString pidFile = tools.path() + QStringLiteral("/daemon.pid");
    tools.add(QStringLiteral("daemoniser"),
              QStringLiteral(
                  "(setsid sh -c 'echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; "
                  "while :; do echo flood || exit; echo flood >&2 || exit; sleep 0.01; done' daemon '%1' &)\n"
                  "while [ ! -f '%1' ]; do sleep 0.01; done\necho started")
                  .arg(pidFile));
    const ProcessResult result = runner().run(QStringLiteral("daemoniser"), {}, 10);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.stdout_.endsWith(QStringLiteral("started\n"))
                || result.stdout_.contains(QStringLiteral("started\n")));
    EXPECT_TRUE(temporaryFolderEmpty());

    const QString pid = pidIn(pidFile);
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_TRUE(goneWithin(pid, 3)) << "the daemon " << pid.toStdString()
                                    << " still writes where the run's output went";
}

// A supervisor that never says whether it started the tool cannot hold the run: the run's own
// time limit and cancellation end it, and the stand-in is gone when the run returns.
TEST_F(ProcessRunnerTest, ASupervisorThatNeverReportsIsEndedByTheTimeLimitAndByCancel)
{
    tools.canned(QStringLiteral("tool"), "x");
    const QString pidFile = tools.path() + QStringLiteral("/silent.pid");
    const QString silent =
        tools.add(QStringLiteral("silent-supervisor"), QStringLiteral("echo $$ > '%1'\nexec sleep 30").arg(pidFile));
    const ProcessRunner quiet(searchPath(), ProcessRunner::defaultOutputCap, temporary.path(), silent);
    const struct {
        const char* what;
        double timeout;
        CancellationTest cancel;
        ProcessError::Kind expected;
    } cases[] = {
        // Its tool never started: the run did not run out of time, its command did not run.
        {"time limit", 0.3, neverCancelled(), ProcessError::Kind::notStarted},
        {"cancel", 20, [&pidFile] { return QFile::exists(pidFile); }, ProcessError::Kind::cancelled},
    };
    for (const auto& c : cases) {
        QFile::remove(pidFile);
        const auto start = Clock::now();
        EXPECT_EQ(runExpectingError(quiet, QStringLiteral("tool"), {}, c.timeout, c.cancel).kind(), c.expected)
            << c.what;
        EXPECT_LT(secondsSince(start), 5.0) << c.what;
        EXPECT_FALSE(tools.ran(QStringLiteral("tool"))) << c.what;
        EXPECT_TRUE(temporaryFolderEmpty()) << c.what;
        const QString pid = pidIn(pidFile);
        ASSERT_FALSE(pid.isEmpty()) << c.what;
        EXPECT_TRUE(goneWithin(pid, 0)) << c.what << ": the silent supervisor outlived the run";
    }
}

// Programs run only from folders nobody but root and the user may change: a tool found first in a
// folder a group may write to, or one of another account, is passed over for the next folder; when
// no other is left the run fails saying which folder, and the tool never runs. The tool's own PATH
// leaves such folders out too.
TEST_F(ProcessRunnerTest, ToolsOnlyFromFoldersTheUserCanTrust)
{
    FakeTools groupWritable;
    FakeTools foreign;
    FakeTools trusted;
    for (const FakeTools* folder : {&groupWritable, &foreign, &trusted})
        folder->canned(QStringLiteral("git"), QFileInfo(folder->path()).fileName().toUtf8());
    ASSERT_EQ(::chmod(QFile::encodeName(groupWritable.path()).constData(), 0775), 0);
    ASSERT_EQ(::chown(QFile::encodeName(foreign.path()).constData(), testkit::kNobody, testkit::kNobody), 0);

    const QStringList path{groupWritable.path(), foreign.path(), trusted.path()};
    EXPECT_EQ(ProcessRunner::locate(QStringLiteral("git"), path), trusted.path() + QStringLiteral("/git"));
    const ProcessResult result =
        ProcessRunner(path + QStringList{QStringLiteral("/usr/bin")}, ProcessRunner::defaultOutputCap, temporary.path())
            .run(QStringLiteral("git"), {}, 5);
    EXPECT_EQ(result.stdout_, QFileInfo(trusted.path()).fileName());

    for (const FakeTools* refused : {&groupWritable, &foreign}) {
        const ProcessRunner::Lookup lookup = ProcessRunner::find(QStringLiteral("git"), {refused->path()});
        EXPECT_FALSE(lookup.path);
        EXPECT_EQ(lookup.refusedFolder, std::optional<QString>(refused->path()));
        const ProcessError error =
            runExpectingError(ProcessRunner({refused->path()}, ProcessRunner::defaultOutputCap, temporary.path()),
                              QStringLiteral("git"), {}, 5);
        EXPECT_EQ(error.kind(), ProcessError::Kind::untrusted);
        EXPECT_EQ(error.folder(), refused->path());
        EXPECT_TRUE(error.description().contains(refused->path())) << error.description().toStdString();
        EXPECT_EQ(ProcessRunner::unavailableReason(QStringLiteral("git"), {refused->path()}), error.description());
        EXPECT_FALSE(refused->ran(QStringLiteral("git")));
        // An absolute path is judged the same way.
        EXPECT_FALSE(ProcessRunner::locate(refused->path() + QStringLiteral("/git"), {}));
    }
    EXPECT_EQ(ProcessRunner::unavailableReason(QStringLiteral("no-such-tool"), path),
              ProcessError::notFound(QStringLiteral("no-such-tool")).description());
    EXPECT_EQ(ProcessRunner::unavailableReason(QStringLiteral("git"), path), std::nullopt);

    tools.add(QStringLiteral("show-path"), QStringLiteral("echo \"$PATH\""));
    const ProcessResult shown = ProcessRunner({tools.path(), groupWritable.path(), QStringLiteral("/usr/bin"),
                                               foreign.path(), QStringLiteral("/bin")},
                                              ProcessRunner::defaultOutputCap, temporary.path())
                                    .run(QStringLiteral("show-path"), {}, 5);
    EXPECT_EQ(shown.stdout_.trimmed(), tools.path() + QStringLiteral(":/usr/bin:/bin"));
    ::chmod(QFile::encodeName(groupWritable.path()).constData(), 0700);
}

// The same rule for another account: run as the unprivileged user, a folder of its own and one of
// root's serve it, one of a third account does not.
TEST_F(ProcessRunnerTest, AnotherAccountTrustsItsOwnFoldersAndRootsOnly)
{
    FakeTools own;
    FakeTools roots;
    FakeTools third;
    for (const FakeTools* folder : {&own, &roots, &third}) {
        folder->canned(QStringLiteral("tool"), "x");
        testkit::openUpFolders(folder->path(), testkit::trustedScratchFolder());
    }
    ASSERT_EQ(::chown(QFile::encodeName(own.path()).constData(), testkit::kNobody, testkit::kNobody), 0);
    ASSERT_EQ(::chown(QFile::encodeName(third.path()).constData(), testkit::kNobody - 1, testkit::kNobody - 1), 0);
    const struct {
        const FakeTools* folder;
        QByteArray expected;
    } cases[] = {
        {&own, "found " + QFile::encodeName(own.path()) + "/tool"},
        {&roots, "found " + QFile::encodeName(roots.path()) + "/tool"},
        {&third, "refused " + QFile::encodeName(third.path())},
    };
    for (const auto& c : cases) {
        const testkit::ProgramOutput output =
            testkit::runDriverUnprivileged({QStringLiteral("locate"), QStringLiteral("tool"), c.folder->path()});
        EXPECT_EQ(output.status, 0) << output.err.toStdString();
        EXPECT_EQ(output.out.trimmed(), c.expected);
    }
}

// The one supervisor a runner shares starts at the program's own priority whichever thread runs
// first, and each tool starts with the nice value of the thread that runs it and with this
// program's umask and open-file limit of the moment, as a tool the program started itself would.
// As an ordinary user, who may lower a process's priority but never raise it again: a supervisor
// started from a thread lowered for engine work would hold every later tool as low.
TEST_F(ProcessRunnerTest, EachToolStartsAsItsRunAsksWhicheverRunStartedTheSupervisor)
{
    const testkit::ProgramOutput output = testkit::runDriverUnprivileged({QStringLiteral("runs-as-asked")});
    ASSERT_EQ(output.status, 0) << output.err.toStdString();
    const QList<QByteArray> lines = output.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << output.out.toStdString();
    ASSERT_TRUE(lines[0].startsWith("program ")) << output.out.toStdString();
    const int program = lines[0].mid(8).toInt();
    EXPECT_EQ(lines[1], "engine " + QByteArray::number(std::min(19, program + 10)) + " 0077 64");
    EXPECT_EQ(lines[2], "window " + QByteArray::number(program) + " 0022 128");
}

// A tool cannot change the runs after it: one that renices its keeper's parent (the supervisor
// every run shares) or lowers its limits finds its changes there, but the next run starts with
// the nice value its run asks and the program's own limits, not at nice 17 or dying at once of a
// 1 KB stack. As an ordinary user, who cannot raise a priority again once it was lowered.
TEST_F(ProcessRunnerTest, AToolThatChangesItsSupervisorChangesNoLaterRun)
{
    const testkit::ProgramOutput output =
        testkit::runDriverUnprivileged({QStringLiteral("runs-after-a-tool-changed-its-supervisor")});
    ASSERT_EQ(output.status, 0) << output.err.toStdString();
    const QList<QByteArray> lines = output.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << output.out.toStdString();
    ASSERT_TRUE(lines[0].startsWith("program ")) << output.out.toStdString();
    EXPECT_EQ(lines[1], "changed 17 1024") << "the first tool could not change its supervisor";
    EXPECT_EQ(lines[2], "after " + lines[0].mid(8));
}

// One change a tool can try on its supervisor (the parent of its keeper, whose id the change
// finds in $s), and the probe that shows it on a process (whose id it finds in $p).
struct SupervisorChange {
    const char* name;
    const char* change;
    const char* probe;
    // Whether the change takes hold on the supervisor: some it may not make at all, the
    // supervisor being undumpable.
    bool takesHold;
};

std::ostream& operator<<(std::ostream& out, const SupervisorChange& c)
{
    return out << c.name;
}

// A control group of the unprivileged user's own, below this process's own in a cgroup2
// hierarchy: "program", where a program starts, and "trapped", beside it, into which that user
// may move any process of "program". Nothing where the machine lets no group be made (reason()).
class DelegatedGroups {
public:
    DelegatedGroups()
    {
        QString mount;
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        if (table.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : table.readAll().split('\n')) {
                const qsizetype dash = line.indexOf(" - ");
                if (dash >= 0 && line.mid(dash + 3).startsWith("cgroup2 ") && !line.contains(" ro,")) {
                    mount = QString::fromUtf8(line.split(' ').value(4));
                    break;
                }
            }
        }
        QString own;
        QFile groups(QStringLiteral("/proc/self/cgroup"));
        if (groups.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : groups.readAll().split('\n')) {
                if (line.startsWith("0::"))
                    own = QString::fromUtf8(line.mid(3)).trimmed();
            }
        }
        if (mount.isEmpty()) {
            m_reason = QStringLiteral("no writable cgroup2 hierarchy is mounted here");
            return;
        }
        m_root = QDir::cleanPath(mount + u'/' + own) + QStringLiteral("/plenwick-test-%1").arg(::getpid());
        for (const QString& folder : {m_root, program(), trap()}) {
            if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0) {
                m_reason = QStringLiteral("cannot make the control group %1: %2").arg(folder, strerror(errno));
                return;
            }
            const QByteArray procs = QFile::encodeName(folder + QStringLiteral("/cgroup.procs"));
            if (::chown(procs.constData(), testkit::kNobody, testkit::kNobody) != 0) {
                m_reason = QStringLiteral("cannot hand %1 over: %2").arg(folder, strerror(errno));
                return;
            }
        }
        m_ok = true;
    }
    ~DelegatedGroups()
    {
        // A process that has just ended may hold a group a moment longer.
        for (const QString& folder : {trap(), program(), m_root}) {
            for (int attempt = 0; attempt < 500 && QFileInfo::exists(folder); ++attempt) {
                if (::rmdir(QFile::encodeName(folder).constData()) == 0 || errno == ENOENT)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    DelegatedGroups(const DelegatedGroups&) = delete;
    DelegatedGroups& operator=(const DelegatedGroups&) = delete;

    bool ok() const { return m_ok; }
    QString reason() const { return m_reason; }
    QString program() const { return m_root + QStringLiteral("/program"); }
    // As long a name as "program": the group a process is in reads as long a text from either.
    QString trap() const { return m_root + QStringLiteral("/trapped"); }

private:
    QString m_root;
    QString m_reason;
    bool m_ok = false;
};

class SupervisorChanges : public ::testing::TestWithParam<SupervisorChange> {};

// A tool cannot change the runs after it, whichever one thing it changes on the supervisor every
// run shares: the next run starts as a tool the program started itself would. Each change alone,
// as an ordinary user, who cannot undo a lowered priority or limit.
TEST_P(SupervisorChanges, ChangeNoLaterRun)
{
    const SupervisorChange& c = GetParam();
    std::optional<DelegatedGroups> groups;
    QString change = QString::fromUtf8(c.change);
    testkit::ProgramOutput output;
    const QStringList arguments{QStringLiteral("after-a-tool-changes-its-supervisor"), change,
                                QString::fromUtf8(c.probe)};
    if (change.contains(QStringLiteral("@trap@"))) {
        groups.emplace();
        if (!groups->ok())
            GTEST_SKIP() << groups->reason().toStdString();
        change.replace(QStringLiteral("@trap@"), groups->trap());
        // The program starts in the group of its own, from which the change moves its supervisor.
        const QStringList inGroup{QStringLiteral("-c"),
                                  QStringLiteral("echo $$ > \"$0/cgroup.procs\" || { echo no-group; exit 0; }; "
                                                 "exec \"$@\""),
                                  groups->program(),
                                  QStringLiteral("setpriv"),
                                  QStringLiteral("--reuid=%1").arg(testkit::kNobody),
                                  QStringLiteral("--regid=%1").arg(testkit::kNobody),
                                  QStringLiteral("--clear-groups"),
                                  QStringLiteral("--"),
                                  testkit::driverPath(),
                                  arguments.at(0),
                                  change,
                                  arguments.at(2)};
        output = testkit::runProgram(QStringLiteral("/bin/sh"), inGroup);
        if (output.out == "no-group\n")
            GTEST_SKIP() << "this machine lets no process into " << groups->program().toStdString();
    } else {
        output = testkit::runDriverUnprivileged({arguments.at(0), change, arguments.at(2)});
    }
    ASSERT_EQ(output.status, 0) << output.err.toStdString();
    const QList<QByteArray> lines = output.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << output.out.toStdString();
    ASSERT_TRUE(lines[0].startsWith("program ") && lines[0].size() > 8) << output.out.toStdString();
    const QByteArray program = lines[0].mid(8);
    ASSERT_TRUE(lines[1].startsWith("changed ")) << output.out.toStdString();
    if (c.takesHold) {
        if (lines[1].mid(8) == program && QString::fromUtf8(c.name) == QLatin1String("Processors"))
            GTEST_SKIP() << "a single processor leaves no other to move the supervisor to";
        if (lines[1].mid(8) == program && QString::fromUtf8(c.name) == QLatin1String("UtilisationClamp")
            && testkit::runProgram(QStringLiteral("/usr/bin/uclampset"),
                                   {QStringLiteral("-M"), QStringLiteral("512"), QStringLiteral("/bin/true")})
                    .status
                != 0)
            GTEST_SKIP() << "this kernel clamps no process's utilisation (sched_setattr refuses it)";
        if (lines[1].mid(8) == program && QString::fromUtf8(c.name) == QLatin1String("SchedulingGroup")
            && !QFileInfo::exists(QStringLiteral("/proc/self/autogroup")))
            GTEST_SKIP() << "this kernel keeps no scheduling group per session (autogroup)";
        ASSERT_NE(lines[1].mid(8), program) << "the first tool could not change its supervisor";
    } else {
        EXPECT_EQ(lines[1].mid(8), program) << "the first tool changed its undumpable supervisor";
    }
    EXPECT_EQ(lines[2], "after " + program);
}

INSTANTIATE_TEST_SUITE_P(
    OneAtATime, SupervisorChanges,
    ::testing::Values(
        SupervisorChange{"Nice", "renice 17 -p $s", "cut -d' ' -f19 /proc/$p/stat", true},
        SupervisorChange{"StackLimit", "prlimit --pid $s --stack=1024:1024",
                         "prlimit --pid $p --stack --noheadings --output SOFT,HARD", true},
        SupervisorChange{"IoPriority", "ionice -c 3 -p $s", "ionice -p $p", true},
        SupervisorChange{"Processors", "taskset -p -c 0 $s", "taskset -p $p | sed 's/.*: //'", true},
        SupervisorChange{"Policy", "chrt -i -p 0 $s", "chrt -p $p | sed 's/.*: //' | tr '\\n' ' '", true},
        SupervisorChange{"OomScore", "echo 1000 > /proc/$s/oom_score_adj", "cat /proc/$p/oom_score_adj", false},
        SupervisorChange{"CoreDumpFilter", "echo 0x7f > /proc/$s/coredump_filter", "cat /proc/$p/coredump_filter",
                         false},
        SupervisorChange{"ControlGroup", "echo $s > '@trap@/cgroup.procs'", "tr '\\n' ' ' < /proc/$p/cgroup", true},
        // A tool may set its own scheduling group's nice value, which is its supervisor's: to
        // 5, as long a text as the 0 it had. The system lets it be set a tenth of a second apart.
        SupervisorChange{"SchedulingGroup",
                         "i=0; until echo 5 2>/dev/null > /proc/self/autogroup || [ $i -ge 200 ]; do i=$((i + 1)); "
                         "sleep 0.05; done",
                         "sed 's/.* nice //' /proc/$p/autogroup", true},
        SupervisorChange{"UtilisationClamp", "uclampset -M 100 -p $s", "uclampset -p $p | sed 's/.*util_clamp: //'",
                         true}),
    [](const auto& info) { return std::string(info.param.name); });

// A tool that raises its scheduling group's nice value (its session's autogroup: any process may
// set its own, and here to the lowest share, 19) slows neither the runs after it nor the program
// itself, its window included: the tool's group is its supervisor's, never the program's, and the
// next run goes to a fresh supervisor with a group of its own. As an ordinary user.
TEST_F(ProcessRunnerTest, AToolThatRaisesItsSchedulingGroupsNiceSlowsNoLaterRunNorTheProgram)
{
    const testkit::ProgramOutput output =
        testkit::runDriverUnprivileged({QStringLiteral("autogroup-after-a-tool-raised-its-own")});
    ASSERT_EQ(output.status, 0) << output.err.toStdString();
    const QList<QByteArray> lines = output.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << output.out.toStdString();
    if (lines[0] == "program none")
        GTEST_SKIP() << "this kernel keeps no scheduling group per session (autogroup)";
    const QByteArray program = lines[0].mid(8);
    EXPECT_EQ(lines[1], "raised 19") << "the tool could not raise its group's nice value";
    EXPECT_EQ(lines[2], "after " + program);
    EXPECT_EQ(lines[3], "program " + program);
}

// A limit of processes of the control group the program runs in (pids.max), and its own group
// of the hierarchy that holds it, which the unprivileged user may write to as a desktop's user
// manager lets an application's user write to the application's: cgroup v1's "pids", or cgroup
// v2 where this process's group hands the limit down. Nothing where neither can be had here.
class ProcessLimitGroup {
public:
    ProcessLimitGroup()
    {
        QByteArray mountInfo;
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        if (table.open(QIODevice::ReadOnly))
            mountInfo = table.readAll();
        QByteArray groups;
        QFile own(QStringLiteral("/proc/self/cgroup"));
        if (own.open(QIODevice::ReadOnly))
            groups = own.readAll();
        QString mount;
        QString ownPath;
        for (const QByteArray& line : mountInfo.split('\n')) {
            const qsizetype dash = line.indexOf(" - ");
            const QList<QByteArray> described = line.mid(dash + 3).split(' ');
            if (dash >= 0 && described.size() >= 3 && described.at(0) == "cgroup"
                && described.at(2).split(',').contains("pids") && !line.contains(" ro,"))
                mount = QString::fromUtf8(line.split(' ').value(4));
        }
        for (const QByteArray& line : groups.split('\n')) {
            const QList<QByteArray> parts = line.split(':');
            if (parts.size() >= 3 && parts.at(1).split(',').contains("pids"))
                ownPath = QString::fromUtf8(parts.at(2));
        }
        if (mount.isEmpty()) {
            // cgroup v2: a group below this process's own has a limit where its group hands it down.
            for (const QByteArray& line : mountInfo.split('\n')) {
                const qsizetype dash = line.indexOf(" - ");
                if (dash >= 0 && line.mid(dash + 3).startsWith("cgroup2 ") && !line.contains(" ro,"))
                    mount = QString::fromUtf8(line.split(' ').value(4));
            }
            for (const QByteArray& line : groups.split('\n')) {
                if (line.startsWith("0::"))
                    ownPath = QString::fromUtf8(line.mid(3)).trimmed();
            }
            QFile handed(QDir::cleanPath(mount + u'/' + ownPath) + QStringLiteral("/cgroup.subtree_control"));
            if (mount.isEmpty() || !handed.open(QIODevice::ReadOnly)
                || !handed.readAll().simplified().split(' ').contains("pids")) {
                m_reason = QStringLiteral("no hierarchy here hands a limit of processes down to a group of this "
                                          "test's own");
                return;
            }
        }
        m_path = QDir::cleanPath(ownPath + QStringLiteral("/plenwick-test-%1").arg(::getpid()));
        m_folder = QDir::cleanPath(mount + u'/' + m_path);
        if (::mkdir(QFile::encodeName(m_folder).constData(), 0755) != 0) {
            m_reason = QStringLiteral("cannot make the control group %1: %2").arg(m_folder, strerror(errno));
            m_folder.clear();
            return;
        }
        if (::chown(QFile::encodeName(limitFile()).constData(), testkit::kNobody, testkit::kNobody) != 0) {
            m_reason = QStringLiteral("cannot hand %1 over: %2").arg(limitFile(), strerror(errno));
            return;
        }
        m_ok = true;
    }
    ~ProcessLimitGroup()
    {
        if (m_folder.isEmpty())
            return;
        // What is left in it may end once its limit allows again; a process that has just ended
        // may hold the group a moment longer.
        QFile limit(limitFile());
        if (limit.open(QIODevice::WriteOnly))
            limit.write("max\n");
        limit.close();
        for (int attempt = 0; attempt < 500 && QFileInfo::exists(m_folder); ++attempt) {
            if (::rmdir(QFile::encodeName(m_folder).constData()) == 0 || errno == ENOENT)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ProcessLimitGroup(const ProcessLimitGroup&) = delete;
    ProcessLimitGroup& operator=(const ProcessLimitGroup&) = delete;

    bool ok() const { return m_ok; }
    QString reason() const { return m_reason; }
    // As /proc/<pid>/cgroup names it.
    QString path() const { return m_path; }
    QString procs() const { return m_folder + QStringLiteral("/cgroup.procs"); }
    QString folder() const { return m_folder; }
    QString limitFile() const { return m_folder + QStringLiteral("/pids.max"); }

    // The test driver's `command` with `argument`, started in the group as nobody, in English;
    // its output "no-group" where this machine lets no process into the group.
    testkit::ProgramOutput runDriver(const QString& command, const QString& argument) const
    {
        return testkit::runProgram(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("echo $$ > \"$0\" || { echo no-group; exit 0; }; exec \"$@\""),
                                    procs(), QStringLiteral("setpriv"),
                                    QStringLiteral("--reuid=%1").arg(testkit::kNobody),
                                    QStringLiteral("--regid=%1").arg(testkit::kNobody),
                                    QStringLiteral("--clear-groups"), QStringLiteral("--"), testkit::driverPath(),
                                    command, argument},
                                   {QStringLiteral("LANGUAGE=en"), QStringLiteral("LC_ALL=C.UTF-8")});
    }

private:
    QString m_path;
    QString m_folder;
    QString m_reason;
    bool m_ok = false;
};

// A tool that lowers the limit of processes of the control group the program runs in (a
// desktop gives each application one of its own, which the user may write to) keeps every later
// run from starting: that run says so, naming the group and its limit, rather than the system's
// bare "Resource temporarily unavailable", and as a command that did not run.
TEST_F(ProcessRunnerTest, ARunAfterAToolLoweredTheProgramsProcessLimitSaysWhichLimit)
{
    const ProcessLimitGroup group;
    if (!group.ok())
        GTEST_SKIP() << group.reason().toStdString();
    // The program starts in the group, as the user, in English.
    const testkit::ProgramOutput output =
        group.runDriver(QStringLiteral("run-after-a-tool-lowers-the-process-limit"), group.limitFile());
    if (output.out == "no-group\n")
        GTEST_SKIP() << "this machine lets no process into " << group.path().toStdString();
    ASSERT_EQ(output.status, 0) << output.err.toStdString();
    testkit::LanguageOverride english{QStringLiteral("en")};
    EXPECT_EQ(output.out,
              "lowered 0\nerror\n" + ProcessError::processLimit(group.path(), 1).description().toUtf8() + '\n');
}

// A group with room for the tool but not for the processes it starts: the tool fails as a shell
// does ("Cannot fork", status 2), and the run says which group ran out of room and its limit,
// where it gave only the status, as though the command had failed for a reason of its own.
TEST_F(ProcessRunnerTest, AToolWhoseProcessesFindNoRoomIsToldByItsGroup)
{
    const ProcessLimitGroup group;
    if (!group.ok())
        GTEST_SKIP() << group.reason().toStdString();
    const testkit::ProgramOutput output =
        group.runDriver(QStringLiteral("run-a-tool-whose-processes-find-no-room"), group.folder());
    if (output.out == "no-group\n")
        GTEST_SKIP() << "this machine lets no process into " << group.path().toStdString();
    ASSERT_EQ(output.status, 0) << output.err.toStdString();
    const QList<QByteArray> lines = output.out.split('\n');
    ASSERT_GE(lines.size(), 2) << output.out.toStdString();
    EXPECT_NE(lines[0], "ok 0") << "the tool's own process started";
    const QList<QByteArray> room = lines[1].split(' ');
    ASSERT_EQ(room.size(), 3) << output.out.toStdString();
    EXPECT_EQ(room[0], "room");
    EXPECT_EQ(QString::fromUtf8(room[1]), group.path());
    EXPECT_GT(room[2].toULongLong(), 0u);
}

// No tool attaches to its keeper or to the supervisor (whose memory every keeper shares), from
// where it could do anything they can: both are undumpable, so an ordinary user's tool is refused.
TEST_F(ProcessRunnerTest, NoToolCanAttachToItsKeeperOrSupervisor)
{
    if (!QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        GTEST_SKIP() << "python3, which the tool attaches with, is not installed here";
    const QString attach =
        QStringLiteral("import ctypes, sys\n"
                       "libc = ctypes.CDLL(None, use_errno=True)\n"
                       "print('attached' if libc.ptrace(0x4206, int(sys.argv[1]), None, None) == 0 else 'refused')\n");
    const testkit::ProgramOutput output =
        testkit::runDriverUnprivileged({QStringLiteral("run"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                        QStringLiteral("s=$(cut -d' ' -f4 /proc/$PPID/stat)\n"
                                                       "for p in $PPID $s; do /usr/bin/python3 -c \"$0\" $p; done"),
                                        attach});
    EXPECT_EQ(output.status, 0) << output.err.toStdString();
    EXPECT_EQ(output.out, "ok 0\nrefused\nrefused\n\n");
}

// A tool that cannot be started fails with its keeper's own reason: here the user may start no
// further process once the supervisor and the keeper are there.
TEST_F(ProcessRunnerTest, AToolThatCannotStartFailsWithItsKeepersOwnReason)
{
    // An account no other process uses: processes are counted per user.
    const unsigned user = 40000 + unsigned(::getpid()) % 20000;
    const testkit::ProgramOutput output =
        testkit::runDriverAs(user, {QStringLiteral("run-short-of-processes"), QStringLiteral("/bin/true")});
    EXPECT_EQ(output.status, 0) << output.err.toStdString();
    EXPECT_EQ(output.out, "error\n" + QByteArray(std::strerror(EAGAIN)) + '\n');
}

TEST_F(ProcessRunnerTest, StatusThatCannotBeCollectedIsAnErrorNotSuccess)
{
    // The exit status comes from the tool's keeper (its parent): ended from outside before it
    // could report, it takes the status with it.
    tools.add(QStringLiteral("tool"), QStringLiteral("kill -9 $PPID\nsleep 0.05\nexit 3"));
    bool threw = false;
    try {
        const ProcessResult result = runner().run(QStringLiteral("tool"), {}, 5);
        ADD_FAILURE() << "reported status " << result.status;
    } catch (const std::system_error&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_TRUE(temporaryFolderEmpty());

    // The status does not pass through this program's own wait: with SIGCHLD ignored here, which
    // has the system collect this program's children unseen, the tool's own status still comes.
    tools.add(QStringLiteral("failing"), QStringLiteral("sleep 0.05\nexit 3"));
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, &previous);
    std::optional<qint32> status;
    try {
        status = runner().run(QStringLiteral("failing"), {}, 5).status;
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    ::sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_EQ(status, std::optional<qint32>(3));
}

TEST_F(ProcessRunnerTest, OutputFileSwappedForAFifoIsAnErrorNotAHang)
{
    // The tool writes into a pipe; the file it ends up in is held by its parent, the supervisor.
    tools.add(QStringLiteral("swapper"),
              QStringLiteral("out=$(readlink /proc/$PPID/fd/1)\nrm -f \"$out\"\nmkfifo \"$out\""));
    const auto start = Clock::now();
    EXPECT_THROW(runner().run(QStringLiteral("swapper"), {}, 5), std::system_error);
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ProcessRunnerTest, DeveloperPathsAreTheTenFoldersInOrder)
{
    const QStringList& paths = ProcessRunner::developerPaths();
    ASSERT_EQ(paths.size(), 10);
    EXPECT_EQ(paths.at(0), QStringLiteral("/opt/homebrew/bin"));
    // Homebrew's own prefix on Linux: without it brew is never found there.
    EXPECT_EQ(paths.at(1), QStringLiteral("/home/linuxbrew/.linuxbrew/bin"));
    EXPECT_EQ(paths.at(2), QStringLiteral("/usr/local/bin"));
    EXPECT_EQ(paths.at(6), QStringLiteral("/sbin"));
    EXPECT_TRUE(paths.at(7).endsWith(QStringLiteral("/.local/bin")));
    EXPECT_TRUE(paths.at(8).endsWith(QStringLiteral("/.bun/bin")));
    EXPECT_EQ(paths.at(9), QStringLiteral("/Applications/Docker.app/Contents/Resources/bin"));
}

TEST_F(ProcessRunnerTest, ChildGetsTheSearchPathHomebrewSwitchesNullInputAndNoDroppedVariables)
{
    qputenv("GIT_DIR", "/elsewhere/.git");
    qputenv("GIT_WORK_TREE", "/elsewhere");
    qputenv("npm_config_cache", "/elsewhere/npm");
    qputenv("DOCKER_HOST", "tcp://elsewhere:2375");
    qputenv("PLENWICK_TEST_KEPT", "kept");
    tools.add(QStringLiteral("tool"), QStringLiteral("env\necho \"stdin=$(readlink /proc/self/fd/0)\""));

    QStringList drops = ProcessRunner::gitVariables();
    drops += ProcessRunner::removalCommandVariables();
    const ProcessResult result = runner().run(QStringLiteral("tool"), {}, 5, neverCancelled(), {}, drops);
    const QStringList lines = result.stdout_.split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("PATH=") + searchPath().join(u':')));
    for (const char* name :
         {"HOMEBREW_NO_AUTO_UPDATE", "HOMEBREW_NO_AUTOREMOVE", "HOMEBREW_NO_ANALYTICS", "HOMEBREW_NO_ENV_HINTS"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(name) + QStringLiteral("=1"))) << name;
    EXPECT_TRUE(lines.contains(QStringLiteral("PLENWICK_TEST_KEPT=kept")));
    EXPECT_TRUE(lines.contains(QStringLiteral("stdin=/dev/null")));
    for (const QString& line : lines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("GIT_"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("npm_config_cache="))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("DOCKER_HOST="))) << line.toStdString();
    }

    // Without drops the variables pass through unchanged.
    const ProcessResult plain = runner().run(QStringLiteral("tool"), {}, 5);
    EXPECT_TRUE(plain.stdout_.split(u'\n').contains(QStringLiteral("GIT_DIR=/elsewhere/.git")));
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "npm_config_cache", "DOCKER_HOST", "PLENWICK_TEST_KEPT"})
        qunsetenv(name);
}

TEST_F(ProcessRunnerTest, SetVariablesReplaceInheritedOnesButNotTheRunnersOwn)
{
    testkit::VariableScope inherited("GIT_TERMINAL_PROMPT", "1");
    tools.add(QStringLiteral("tool"), QStringLiteral("env"));
    const ProcessResult result =
        runner().run(QStringLiteral("tool"), {}, 5, neverCancelled(), {}, {},
                     {QStringLiteral("GIT_TERMINAL_PROMPT=0"), QStringLiteral("PLENWICK_TEST_SET=a=b"),
                      QStringLiteral("PATH=/nowhere"), QStringLiteral("=ignored")});
    const QStringList lines = result.stdout_.split(u'\n');
    EXPECT_EQ(lines.filter(QStringLiteral("GIT_TERMINAL_PROMPT=")),
              QStringList{QStringLiteral("GIT_TERMINAL_PROMPT=0")});
    EXPECT_TRUE(lines.contains(QStringLiteral("PLENWICK_TEST_SET=a=b")));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^PATH="))),
              QStringList{QStringLiteral("PATH=") + searchPath().join(u':')});
}

TEST_F(ProcessRunnerTest, ToolThatIgnoresTerminateIsKilledAfterTheGracePeriod)
{
    // The tool says when it ignores the request to terminate: a shell that a loaded machine starts
    // slowly may meet the request before that, and then ends at once without any grace to measure.
    const QString ignoring = tools.path() + QStringLiteral("/ignoring");
    tools.add(QStringLiteral("stubborn"), QStringLiteral("trap '' TERM\n: > '%1'\nsleep 20").arg(ignoring));
    const auto start = Clock::now();
    const ProcessError error = runExpectingError(runner(), QStringLiteral("stubborn"), {}, 0.3);
    const double elapsed = secondsSince(start);
    EXPECT_EQ(error.kind(), ProcessError::Kind::timedOut);
    EXPECT_EQ(error.description(), QStringLiteral("The command did not finish in time and was stopped."));
    if (!QFile::exists(ignoring))
        GTEST_SKIP() << "the tool's shell had not started within the time limit, so no grace was given";
    EXPECT_GE(elapsed, 0.75);
    EXPECT_LT(elapsed, 5.0);
    EXPECT_TRUE(temporaryFolderEmpty());
}

// A tool that stops its own keeper (its parent, as a process of the user's may stop another)
// leaves the run unable to see its end: when the time limit comes, the run says so, not that the
// command did not finish in time, whether the tool had done its work and ended long before or
// still works; the keeper, let go on, ends whatever of the tool is left, and the run returns soon.
TEST_F(ProcessRunnerTest, AToolThatStopsItsKeeperLeavesItsEndUnseen)
{
    const struct {
        const char* what;
        const char* rest; // what the tool does once its keeper is stopped and its work done
    } cases[] = {{"work done, tool ended", "exit 0"}, {"work done, tool still running", "sleep 30"}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = tools.path() + QStringLiteral("/stopper-%1").arg(++made);
        ASSERT_TRUE(QDir().mkpath(folder));
        tools.add(QStringLiteral("stopper"),
                  QStringLiteral("echo $$ > '%1/tool'\n"
                                 "kill -STOP $PPID\n"
                                 "echo done > '%1/work'\n%2")
                      .arg(folder, QString::fromLatin1(c.rest)));
        // A second from the start the tool has stopped its keeper, unless the machine is so busy
        // that its supervisor or shell has not come so far: the limit came first, and the run
        // rightly says the command did not finish in time (or did not start). Then it is run
        // again with room enough.
        for (const double limit : {1.0, 10.0}) {
            QFile::remove(folder + QStringLiteral("/work"));
            const auto start = Clock::now();
            const ProcessError error = runExpectingError(runner(), QStringLiteral("stopper"), {}, limit);
            const double elapsed = secondsSince(start);
            const bool stoppedItsKeeper = QFile::exists(folder + QStringLiteral("/work"));
            if (!stoppedItsKeeper && limit < 10)
                continue;
            EXPECT_EQ(error.kind(), ProcessError::Kind::endNotSeen) << error.description().toStdString();
            EXPECT_LT(elapsed, limit + 5.0);
            EXPECT_TRUE(stoppedItsKeeper);
            EXPECT_TRUE(goneWithin(pidIn(folder + QStringLiteral("/tool")), 5)) << "the tool was left running";
            EXPECT_TRUE(temporaryFolderEmpty());
            break;
        }
    }
    // A tool that merely outlives its limit still did not finish in time.
    tools.add(QStringLiteral("slow"), QStringLiteral("sleep 20"));
    EXPECT_EQ(runExpectingError(runner(), QStringLiteral("slow"), {}, 0.3).kind(), ProcessError::Kind::timedOut);
}

// A tool that stops its keeper as the keeper stops it (here as the stop's signal reaches it) holds
// up nothing: the keeper is let go on whenever it is found stopped while the run waits for it, and
// ends the whole tree within the stop's grace, rather than being killed seconds later with the
// tool left running.
TEST_F(ProcessRunnerTest, AToolThatStopsItsKeeperAsItIsStoppedIsEndedAllTheSame)
{
    const QString folder = tools.path() + QStringLiteral("/stopped-late");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The first sleep ends with the group's TERM, the trap stops the keeper, the second sleep is
    // what is left of the tool for the keeper's kill to end. The shell's word on the sleep it saw
    // terminated goes nowhere: its output is closed by then.
    tools.add(QStringLiteral("late-stopper"),
              QStringLiteral("exec > /dev/null 2>&1\n"
                             "trap 'kill -STOP $PPID; echo > \"%1/stopped\"' TERM\n"
                             "echo $$ > '%1/tool'\n"
                             "sleep 30\n"
                             "sleep 30")
                  .arg(folder));
    for (const double limit : {1.0, 10.0}) {
        QFile::remove(folder + QStringLiteral("/tool"));
        const auto start = Clock::now();
        const ProcessError error = runExpectingError(runner(), QStringLiteral("late-stopper"), {}, limit);
        const double elapsed = secondsSince(start);
        // A shell so slow that the stop came before its trap: run again with room enough.
        if (!QFile::exists(folder + QStringLiteral("/stopped")) && limit < 10)
            continue;
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/stopped")));
        EXPECT_EQ(error.kind(), ProcessError::Kind::endNotSeen) << error.description().toStdString();
        EXPECT_LT(elapsed, limit + 3.0);
        EXPECT_TRUE(goneWithin(pidIn(folder + QStringLiteral("/tool")), 2)) << "the tool was left running";
        EXPECT_TRUE(temporaryFolderEmpty());
        break;
    }
}

TEST_F(ProcessRunnerTest, ZeroTimeLimitStopsARunningToolAtTheFirstPass)
{
    tools.add(QStringLiteral("slow"), QStringLiteral("sleep 20"));
    const auto start = Clock::now();
    EXPECT_EQ(runExpectingError(runner(), QStringLiteral("slow"), {}, 0).kind(), ProcessError::Kind::timedOut);
    EXPECT_LT(secondsSince(start), 3.0);
}

TEST_F(ProcessRunnerTest, ToolThatLeavesItsGroupIsStillStopped)
{
    // The tool moves into this test's own group: signalling only its former group misses it.
    tools.add(QStringLiteral("mover"), QStringLiteral("exec perl -e 'setpgrp(0, getpgrp(getppid())) or die; sleep 8'"));
    const auto start = Clock::now();
    EXPECT_EQ(runExpectingError(runner(), QStringLiteral("mover"), {}, 0.3).kind(), ProcessError::Kind::timedOut);
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ProcessRunnerTest, StopTakesDownGrandchildrenThatIgnoreTerminate)
{
    const QString pidFile = tools.path() + QStringLiteral("/grandchild.pid");
    tools
        .add(QStringLiteral("spawner"),
             // The grandchild ignores SIGTERM before it announces itself: only SIGKILL ends it.
             QStringLiteral(
                 "sh -c 'trap \"\" TERM; echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 30' grandchild '%1' &\n"
                 "sleep 30")
                 .arg(pidFile));
    const auto started = [&] { return QFile::exists(pidFile); };
    const ProcessError error = runExpectingError(runner(), QStringLiteral("spawner"), {}, 20, started);
    EXPECT_EQ(error.kind(), ProcessError::Kind::cancelled);

    const QString pid = pidIn(pidFile);
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_TRUE(goneWithin(pid, 2)) << "grandchild " << pid.toStdString() << " outlived the stopped run";
}

// A process that starts a session of its own leaves the tool's group, and a daemon whose parent
// exited is no longer the tool's child at all: a stopped run still ends both before it returns.
struct EscapeCase {
    const char* what;
    const char* start; // shell text that starts the escaping process, given the pid file as $1
};

std::string escapeCaseName(const ::testing::TestParamInfo<EscapeCase>& info)
{
    static const char* const names[] = {"OwnSession", "OrphanedDaemon", "GrandchildInAnotherGroup"};
    return names[info.index];
}

class EscapedChildren : public ProcessRunnerTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapedChildren, EndWithTheStoppedRun)
{
    const QString pidFile = tools.path() + QStringLiteral("/escaped.pid");
    tools.add(QStringLiteral("escaper"),
              QStringLiteral("set -- '%1'\n%2\nsleep 30").arg(pidFile, QString::fromUtf8(GetParam().start)));
    const auto started = [&] { return QFile::exists(pidFile); };
    const auto start = Clock::now();
    EXPECT_EQ(runExpectingError(runner(), QStringLiteral("escaper"), {}, 20, started).kind(),
              ProcessError::Kind::cancelled);
    EXPECT_LT(secondsSince(start), 5.0);

    const QString pid = pidIn(pidFile);
    ASSERT_FALSE(pid.isEmpty());
    // Gone already: not left to die some time after the run returned.
    EXPECT_TRUE(goneWithin(pid, 0)) << "process " << pid.toStdString() << " outlived the stopped run";
    EXPECT_TRUE(temporaryFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapedChildren,
    ::testing::Values(
        EscapeCase{"a session of its own",
                   "setsid sh -c 'echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 30' escaped \"$1\" &"},
        EscapeCase{"a daemon whose parent exited, ignoring terminate",
                   "(setsid sh -c 'trap \"\" TERM; echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 30' escaped "
                   "\"$1\" &)"},
        // The grandchild joins the group of the tool's parent (the supervisor's, outside the tool's),
        // where no signal to the tool's group reaches it.
        EscapeCase{
            "a grandchild that joins another group",
            "perl -e 'setpgrp(0, getpgrp($ARGV[1])) or die; open(my $f, \">\", \"$ARGV[0].tmp\") or die; print $f $$; "
            "close $f; rename(\"$ARGV[0].tmp\", $ARGV[0]); sleep 30' \"$1\" $PPID &"}),
    escapeCaseName);

// The tool leads a process group of its own: a stop aimed at that group reaches everything the
// tool started that stayed in it, and a signal meant for the program's group does not reach the
// tool unasked. (The supervisor puts it there; sharing the supervisor's group, a stop signalling
// the tool's group would miss.)
TEST_F(ProcessRunnerTest, TheToolLeadsAProcessGroupOfItsOwn)
{
    tools.add(QStringLiteral("group"), QStringLiteral("echo \"$$ $(cut -d' ' -f5 /proc/$$/stat)\""));
    const QString printed = runner().run(QStringLiteral("group"), {}, 5).stdout_.trimmed();
    const QStringList ids = printed.split(u' ');
    ASSERT_EQ(ids.size(), 2) << printed.toStdString();
    const pid_t tool = ids.at(0).toInt();
    const pid_t group = ids.at(1).toInt();
    EXPECT_EQ(group, tool) << "the tool's process group is not its own";
    EXPECT_NE(group, ::getpgrp()) << "the tool is in this program's process group";
}

// A TERM to the whole process group of the program (a session closing, a `kill -- -PGID`) ends
// the program; the supervisor, in a session and group of its own, and the tool's keeper end the
// tool's tree once the program has gone, rather than leave the tree running. The test driver
// stands in for the program.
TEST_F(ProcessRunnerTest, ATerminateToTheProgramsGroupStillEndsTheToolsTree)
{
    const QString pidFile = tools.path() + QStringLiteral("/child.pid");
    const QString tool = addToolWithChild(tools, QStringLiteral("tree"), pidFile);
    // The driver's run keeps its output files there, and nothing of the real home is read.
    const QString place = temporary.path();
    const pid_t program = startAsGroupLeader(testkit::driverPath(), {QStringLiteral("run"), tool},
                                             {QStringLiteral("TMPDIR=") + place, QStringLiteral("HOME=") + place});
    ASSERT_GT(program, 0);
    const bool started = appearsWithin(pidFile, 10);
    ::kill(-program, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(started) << "the tool's child never started";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the program outlived the signal";

    const QString toolPid = pidIn(pidFile + QStringLiteral(".tool"));
    const QString childPid = pidIn(pidFile);
    ASSERT_FALSE(toolPid.isEmpty());
    ASSERT_FALSE(childPid.isEmpty());
    EXPECT_TRUE(goneWithin(toolPid, 5)) << "the tool " << toolPid.toStdString() << " outlived the program";
    EXPECT_TRUE(goneWithin(childPid, 5)) << "the tool's child " << childPid.toStdString() << " outlived the program";
}

// A run dropped while its tool runs (here the caller's cancellation test throws; an early return
// is the same) ends the tool's whole tree before the exception leaves the run, and waits for
// what it started: nothing of it keeps running, and nothing is left unreaped.
TEST_F(ProcessRunnerTest, ARunDroppedWhileItsToolRunsEndsTheToolsTreeBeforeItLeaves)
{
    struct Dropped {};
    const QString pidFile = tools.path() + QStringLiteral("/child.pid");
    addToolWithChild(tools, QStringLiteral("tree"), pidFile);
    const auto dropOnceStarted = [&] {
        if (QFile::exists(pidFile))
            throw Dropped{};
        return false;
    };
    // The runner outlives the run: what ends the tree is the run leaving, not its supervisor going.
    std::optional<ProcessRunner> r = runner();
    EXPECT_THROW(r->run(QStringLiteral("tree"), {}, 20, dropOnceStarted), Dropped);

    const QString toolPid = pidIn(pidFile + QStringLiteral(".tool"));
    const QString childPid = pidIn(pidFile);
    ASSERT_FALSE(toolPid.isEmpty());
    ASSERT_FALSE(childPid.isEmpty());
    EXPECT_TRUE(goneWithin(toolPid, 0)) << "the tool " << toolPid.toStdString() << " outlived the dropped run";
    EXPECT_TRUE(goneWithin(childPid, 0)) << "the tool's child " << childPid.toStdString()
                                         << " outlived the dropped run";
    // This test starts nothing else: any child of this process is the run's, left behind, once
    // the supervisor (this program's child for as long as its runner lives) has gone.
    r.reset();
    int status = 0;
    const pid_t left = ::waitpid(-1, &status, WNOHANG);
    const int error = errno;
    EXPECT_TRUE(left < 0 && error == ECHILD) << "the dropped run left a process of its own unreaped";
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ProcessRunnerTest, StreamHandsOverTheOutputInBoundedPiecesAndReturnsTheStatus)
{
    // Three megabytes in lines of varying length, then a failing status.
    tools.add(QStringLiteral("printer"), QStringLiteral("seq 1 400000\nexit 4"));
    QByteArray received;
    qsizetype largest = 0;
    const qint32 status = runner().stream(QStringLiteral("printer"), {}, 10, [&](QByteArrayView piece) {
        largest = std::max(largest, piece.size());
        received.append(piece);
    });
    EXPECT_EQ(status, 4);
    EXPECT_LE(largest, ProcessRunner::outputPiece);
    EXPECT_TRUE(received.startsWith("1\n2\n3\n"));
    EXPECT_TRUE(received.endsWith("399999\n400000\n"));
    EXPECT_EQ(received.count('\n'), 400000);
    EXPECT_TRUE(temporaryFolderEmpty());

    // Past the cap it fails like a whole read does.
    tools.add(QStringLiteral("burst"), QStringLiteral("head -c 5000 /dev/zero"));
    try {
        runner(4096).stream(QStringLiteral("burst"), {}, 5, [](QByteArrayView) {});
        ADD_FAILURE() << "no error";
    } catch (const ProcessError& error) {
        EXPECT_EQ(error.kind(), ProcessError::Kind::outputTooLarge);
    }
}

TEST_F(ProcessRunnerTest, CancellationDuringTheRunStopsTheTool)
{
    tools.add(QStringLiteral("slow"), QStringLiteral("sleep 20"));
    int asked = 0;
    const auto start = Clock::now();
    const ProcessError error = runExpectingError(runner(), QStringLiteral("slow"), {}, 20, [&] { return ++asked > 3; });
    EXPECT_EQ(error.kind(), ProcessError::Kind::cancelled);
    EXPECT_EQ(error.description(), QStringLiteral("The command was cancelled."));
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ProcessRunnerTest, CancellationBeforeTheLaunchStartsNothing)
{
    tools.canned(QStringLiteral("tool"), "x");
    const ProcessError error = runExpectingError(runner(), QStringLiteral("tool"), {}, 5, [] { return true; });
    EXPECT_EQ(error.kind(), ProcessError::Kind::cancelled);
    EXPECT_FALSE(tools.ran(QStringLiteral("tool")));
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ProcessRunnerTest, WaitingPhraseOnErrorOutputStopsWithTheTrimmedLine)
{
    tools.add(QStringLiteral("asker"),
              QStringLiteral("printf 'first line\\r\\n \\tEnter passphrase for key /k:\\t \\n' >&2\nsleep 20"));
    const auto start = Clock::now();
    const ProcessError error = runExpectingError(runner(), QStringLiteral("asker"), {}, 20, neverCancelled(),
                                                 {QStringLiteral("Username for"), QStringLiteral("passphrase")});
    EXPECT_EQ(error.kind(), ProcessError::Kind::waiting);
    EXPECT_EQ(error.text(), QStringLiteral("Enter passphrase for key /k:"));
    EXPECT_EQ(error.description(), error.text());
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ProcessRunnerTest, WaitingPhraseOnStandardOutputOnlyIsNotAPrompt)
{
    tools.add(QStringLiteral("talker"), QStringLiteral("echo 'Enter passphrase'\nsleep 0.1\necho done"));
    const ProcessResult result =
        runner().run(QStringLiteral("talker"), {}, 5, neverCancelled(), {QStringLiteral("passphrase")});
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.stdout_, QStringLiteral("Enter passphrase\ndone\n"));
}

TEST_F(ProcessRunnerTest, WaitingLineHasCredentialsMasked)
{
    tools.add(QStringLiteral("git"),
              QStringLiteral("echo \"Password for 'https://al:hunter2@example.com': \" >&2\nsleep 20"));
    const ProcessError error =
        runExpectingError(runner(), QStringLiteral("git"), {}, 20, neverCancelled(), {QStringLiteral("Password for")});
    EXPECT_EQ(error.kind(), ProcessError::Kind::waiting);
    EXPECT_EQ(error.text(), QStringLiteral("Password for 'https://al:***@example.com':"));
    EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("hunter2")));
}

TEST_F(ProcessRunnerTest, OutputOverTheCapFailsInsteadOfBeingRead)
{
    // Written at once and exited: caught when the output is read back.
    tools.add(QStringLiteral("burst"), QStringLiteral("head -c 5000 /dev/zero"));
    ProcessError error = runExpectingError(runner(4096), QStringLiteral("burst"), {}, 5);
    EXPECT_EQ(error.kind(), ProcessError::Kind::outputTooLarge);
    EXPECT_EQ(error.limitBytes(), 4096);

    // The same on the error stream; exactly the cap is still fine.
    tools.add(QStringLiteral("burst-err"), QStringLiteral("head -c 5000 /dev/zero >&2"));
    EXPECT_EQ(runExpectingError(runner(4096), QStringLiteral("burst-err"), {}, 5).kind(),
              ProcessError::Kind::outputTooLarge);
    tools.add(QStringLiteral("exact"), QStringLiteral("head -c 4096 /dev/zero"));
    EXPECT_EQ(runner(4096).run(QStringLiteral("exact"), {}, 5).stdout_.size(), 4096);

    // Written without end, on either stream: the tool is stopped while it runs, long before its
    // time limit.
    for (const char* flood : {"exec yes", "exec yes >&2"}) {
        tools.add(QStringLiteral("flood"), QString::fromUtf8(flood));
        const auto start = Clock::now();
        error = runExpectingError(runner(4096), QStringLiteral("flood"), {}, 10);
        EXPECT_EQ(error.kind(), ProcessError::Kind::outputTooLarge) << flood;
        EXPECT_LT(secondsSince(start), 3.0) << flood;
        EXPECT_TRUE(temporaryFolderEmpty()) << flood;
    }
}

} // namespace plenwick
