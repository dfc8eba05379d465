// Times project discovery (walk, measurement, Git inspection and audit of every project) against
// the floor git itself sets on this machine: the very git command lines discovery ran, started
// from a minimal launcher (posix_spawn from a loop, output to the null device, no supervisor) with
// the same number running at once. One JSON line each for discovery, the floor and their ratio,
// with medians of N runs (wall and CPU seconds, children included), and the git runs per project.
//
//   plenwick-projects-bench [--runs N] [--projects N]        generated home of N Git projects
//   plenwick-projects-bench [--runs N] --home PATH ROOT...    an existing home and its roots
//   ... [--tools DIR]                                         DIR searched first for git
//   ... [--cancel-after MS]                                   also: a discovery cancelled after MS
//
// The generated home is made with the system git under a temporary folder, with no user or
// system Git configuration, and removed afterwards. --tools puts a folder before the tool
// runner's own ones, so a stand-in git (one that never answers, one that prints a flood) can be
// timed; the floor is then not measured. With --cancel-after, one more line gives how long
// discovery took to return once cancelled, and how many processes it had started were still
// alive then.

#include "BenchJson.h"
#include "BenchSupport.h"

#include "Tools/TrustedPath.h"
#include "Projects/ProjectDetector.h"
#include "Sizing/HardlinkTracker.h"
#include "Support/PathCodec.h"
#include "Model/ScanDiagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plenwick;

namespace {

bool git(const QString& directory, const QStringList& arguments, const QString& home)
{
    // Only this bench's own home and identity: no user or system configuration is read.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral("git"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
                              QStringLiteral("user.email=bench@example.invalid")}
                      + arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

// A home with `count` small Git projects under "Projects", each with an ignored node_modules.
bool generate(const QString& home, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString project = home + QStringLiteral("/Projects/group%1/app%2").arg(i % 10).arg(i);
        writeFile(project + QStringLiteral("/package.json"), "{\"name\": \"app" + QByteArray::number(i) + "\"}\n");
        writeFile(project + QStringLiteral("/package-lock.json"), "{}\n");
        writeFile(project + QStringLiteral("/.gitignore"), "node_modules/\n");
        writeFile(project + QStringLiteral("/src/index.js"), QByteArray(2000 + i, 'x'));
        writeFile(project + QStringLiteral("/node_modules/dep/index.js"), QByteArray(8000, 'y'));
        if (!git(project, {QStringLiteral("init"), QStringLiteral("-q")}, home)
            || !git(project, {QStringLiteral("add"), QStringLiteral("-A")}, home)
            || !git(project,
                    {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("first")},
                    home))
            return false;
    }
    return true;
}

double cpuSeconds()
{
    const auto seconds = [](int who) {
        rusage usage{};
        ::getrusage(who, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    return seconds(RUSAGE_SELF) + seconds(RUSAGE_CHILDREN);
}

// The folder above this program's bin folder (the build tree).
QString benchFolder()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const QString program = n > 0 ? PathCodec::decode(QByteArray(self, int(n))) : QString();
    return QFileInfo(QFileInfo(program).absolutePath()).absolutePath();
}

// One git command line as discovery ran it: arguments and environment, NUL-separated.
struct CommandLine {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

std::vector<std::string> nulSeparated(const QByteArray& bytes)
{
    std::vector<std::string> parts;
    for (const QByteArray& part : bytes.split('\0')) {
        if (!part.isEmpty())
            parts.emplace_back(part.constData(), size_t(part.size()));
    }
    return parts;
}

// Runs discovery once with a stand-in git that notes each command line and environment before
// handing over to the real git, and reads the notes back.
std::vector<CommandLine> recordCommandLines(const QString& home, const QStringList& roots, const QString& realGit)
{
    // Beside the build's programs: the runner runs no program from the system's temporary folder,
    // which everyone may write to.
    QTemporaryDir tools(benchFolder() + QStringLiteral("/plenwick-projects-bench-tools-XXXXXX"));
    const QString notes = tools.path() + QStringLiteral("/notes");
    QDir().mkpath(notes);
    const QString script = tools.path() + QStringLiteral("/git");
    writeFile(script,
              QStringLiteral("#!/bin/sh\n"
                             "printf '%s\\0' \"$@\" > '%1'/$$.args\n"
                             "/usr/bin/env -0 > '%1'/$$.env\n"
                             "exec '%2' \"$@\"\n")
                  .arg(notes, realGit)
                  .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ProjectDetector detector;
    detector.git.runner = ProcessRunner(QStringList{tools.path()} + ProcessRunner::developerPaths());
    ScanDiagnostics diagnostics;
    HardlinkTracker hardlinks;
    detector.discover(home, roots, 32, diagnostics, hardlinks);

    const QByteArray path = "PATH=" + PathCodec::encode(ProcessRunner::developerPaths().join(u':'));
    std::vector<CommandLine> lines;
    for (const QString& name : QDir(notes).entryList({QStringLiteral("*.args")}, QDir::Files)) {
        QFile args(notes + u'/' + name);
        QFile env(notes + u'/' + name.chopped(5) + QStringLiteral(".env"));
        if (!args.open(QIODevice::ReadOnly) || !env.open(QIODevice::ReadOnly))
            continue;
        CommandLine line;
        line.arguments = nulSeparated(args.readAll());
        line.arguments.insert(line.arguments.begin(), PathCodec::encode(realGit).toStdString());
        for (std::string& variable : nulSeparated(env.readAll())) {
            // The runner's own search path, not the stand-in's.
            if (variable.rfind("PATH=", 0) == 0)
                variable = path.toStdString();
            line.environment.push_back(std::move(variable));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The floor: every command line started with posix_spawn from `concurrency` plain threads, its
// output to the null device, each waited for.
void launchAll(const std::vector<CommandLine>& lines, int concurrency)
{
    std::atomic<size_t> next{0};
    const auto worker = [&] {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, null, 0);
        ::posix_spawn_file_actions_adddup2(&actions, null, 1);
        ::posix_spawn_file_actions_adddup2(&actions, null, 2);
        for (size_t i = next++; i < lines.size(); i = next++) {
            std::vector<char*> argv;
            for (const std::string& a : lines[i].arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (const std::string& e : lines[i].environment)
                envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            pid_t pid = -1;
            if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            }
        }
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(null);
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < concurrency; ++i)
        threads.emplace_back(worker);
    worker();
    for (std::thread& thread : threads)
        thread.join();
}

// Processes whose parent is this one. With this process a child subreaper, whatever a stopped
// run left behind ends up here rather than with the system's first process.
int childProcesses()
{
    const QString self = QString::number(::getpid());
    int count = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (close > 0 && fields.size() > 1 && fields.at(0) != "Z" && fields.at(1) == self.toLatin1())
            ++count;
    }
    return count;
}

} // namespace

// What --help prints.
constexpr const char kUsage[] =
    "usage: plenwick-projects-bench [--runs N] [--projects N] [--tools DIR] [--cancel-after MS]\n"
    "       plenwick-projects-bench [--runs N] [--tools DIR] [--cancel-after MS] --home PATH ROOT...\n"
    "Times project discovery over a generated home of N Git projects (default 200), or over the\n"
    "project roots ROOT... of the home PATH, against the floor git itself sets; N runs (default 3).\n"
    "--tools puts DIR first on the search path for a stand-in git; --cancel-after also times a\n"
    "discovery cancelled after MS milliseconds.\n";

int main(int argc, char** argv)
{
    int runs = 3;
    int count = 200;
    int cancelAfterMs = -1;
    QString home;
    QStringList roots;
    QString tools;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--runs"))
            runs = arguments.count();
        else if (arguments.is("--projects"))
            count = arguments.count();
        else if (arguments.is("--home"))
            home = PathCodec::decode(arguments.value());
        else if (arguments.is("--tools"))
            tools = PathCodec::decode(arguments.value());
        else if (arguments.is("--cancel-after"))
            cancelAfterMs = arguments.count(0);
        else if (arguments.isOperand())
            roots.append(PathCodec::decode(arguments.current()));
        else
            arguments.unknown();
    }
    if (home.isEmpty() != roots.isEmpty())
        arguments.fail(home.isEmpty() ? "ROOT... goes with --home" : "--home needs at least one ROOT");

    QTemporaryDir generated(QDir::tempPath() + QStringLiteral("/plenwick-projects-bench-XXXXXX"));
    if (home.isEmpty()) {
        home = QDir(generated.path()).canonicalPath();
        roots = {QStringLiteral("Projects")};
        if (!generate(home, count)) {
            std::fprintf(stderr, "could not generate the Git projects\n");
            return 1;
        }
    }

    if (!tools.isEmpty() && !TrustedPath::folder(tools).isTrusted()) {
        std::fprintf(stderr,
                     "%s: the tool runner does not run programs from there (another account may change it); "
                     "put the stand-in git in a folder only root or you may write to\n",
                     PathCodec::encode(tools).constData());
        return 2;
    }
    // A detector of its own for each discovery, as each scan has: its tool supervisor starts with
    // the discovery's first git run and ends with it, and what it and its tools cost is counted.
    const auto makeDetector = [&tools] {
        ProjectDetector detector;
        if (!tools.isEmpty())
            detector.git.runner = ProcessRunner(QStringList{tools} + ProcessRunner::developerPaths());
        return detector;
    };
    const int concurrency = ProjectDetector::measuringConcurrency();

    std::vector<CommandLine> lines;
    const std::optional<QString> realGit = ProcessRunner::locate(QStringLiteral("git"));
    if (tools.isEmpty() && realGit)
        lines = recordCommandLines(home, roots, *realGit);

    // Discovery and the floor take turns, so that both see the same load on the machine.
    std::vector<double> times, cpus, floorTimes, floorCpus;
    qsizetype found = 0;
    qsizetype diagnosticsCount = 0;
    for (int run = 0; run < runs; ++run) {
        ScanDiagnostics diagnostics;
        HardlinkTracker hardlinks;
        double cpu = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const QList<Project> projects = makeDetector().discover(home, roots, 32, diagnostics, hardlinks);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpus.push_back(cpuSeconds() - cpu);
        found = projects.size();
        diagnosticsCount = diagnostics.entries().size();

        if (!lines.empty()) {
            cpu = cpuSeconds();
            floorTimes.push_back(bench::secondsOf([&] { launchAll(lines, concurrency); }));
            floorCpus.push_back(cpuSeconds() - cpu);
        }
    }
    const double discoverWall = bench::median(times);
    bench::printJsonLine(QJsonObject{
        {QStringLiteral("bench"), QStringLiteral("projects.discover")},
        {QStringLiteral("projects"), double(found)},
        {QStringLiteral("unreachable"), double(diagnosticsCount)},
        {QStringLiteral("runs"), runs},
        {QStringLiteral("concurrency"), concurrency},
        {QStringLiteral("medianMs"), discoverWall * 1000},
        {QStringLiteral("minMs"), *std::min_element(times.begin(), times.end()) * 1000},
        {QStringLiteral("medianCpuSeconds"), bench::median(cpus)},
    });
    if (!lines.empty()) {
        const double floorWall = bench::median(floorTimes);
        bench::printJsonLine(QJsonObject{
            {QStringLiteral("bench"), QStringLiteral("projects.gitFloor")},
            {QStringLiteral("gitRuns"), double(lines.size())},
            {QStringLiteral("gitRunsPerProject"), found > 0 ? double(lines.size()) / double(found) : 0.0},
            {QStringLiteral("concurrency"), concurrency},
            {QStringLiteral("medianMs"), floorWall * 1000},
            {QStringLiteral("medianCpuSeconds"), bench::median(floorCpus)},
        });
        bench::printJsonLine(QJsonObject{
            {QStringLiteral("bench"), QStringLiteral("projects.discoverOverFloor")},
            {QStringLiteral("wallRatio"), floorWall > 0 ? discoverWall / floorWall : 0.0},
            {QStringLiteral("cpuRatio"),
             bench::median(floorCpus) > 0 ? bench::median(cpus) / bench::median(floorCpus) : 0.0},
        });
    }

    if (cancelAfterMs >= 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
        ScanDiagnostics diagnostics;
        HardlinkTracker hardlinks;
        const auto flag = CancellationFlag::make();
        double afterCancel = 0;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(cancelAfterMs));
            flag->cancel();
        });
        const auto start = std::chrono::steady_clock::now();
        makeDetector().discover(home, roots, 32, diagnostics, hardlinks, flag->checker());
        const auto end = std::chrono::steady_clock::now();
        canceller.join();
        const auto cancelledAt = start + std::chrono::milliseconds(cancelAfterMs);
        afterCancel = end > cancelledAt ? std::chrono::duration<double>(end - cancelledAt).count() : 0.0;
        bench::printJsonLine(QJsonObject{
            {QStringLiteral("bench"), QStringLiteral("projects.cancel")},
            {QStringLiteral("cancelAfterMs"), cancelAfterMs},
            {QStringLiteral("returnedAfterCancelMs"), afterCancel * 1000},
            {QStringLiteral("processesLeft"), childProcesses()},
        });
    }
    return 0;
}
