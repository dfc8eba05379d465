// Times project discovery (walk, measurement, Git inspection and audit of every project): one
// JSON line with the number of projects found and the median wall time of N runs.
//
//   plenwick-projects-bench [--runs N] [--projects N]        generated home of N Git projects
//   plenwick-projects-bench [--runs N] --home PATH ROOT...    an existing home and its roots
//   ... [--tools DIR]                                         DIR searched first for git
//
// The generated home is made with the system git under a temporary folder, with no user or
// system Git configuration, and removed afterwards. --tools puts a folder before the tool
// runner's own ones, so a stand-in git (one that never answers, one that prints a flood) can be
// timed.

#include "Support/PathCodec.h"
#include "Projects/ProjectDetector.h"
#include "Sizing/HardlinkTracker.h"
#include "System/ScanDiagnostics.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
                              QStringLiteral("user.email=bench@example.invalid")} + arguments);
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
            || !git(project, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("first")}, home))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    int count = 200;
    QString home;
    QStringList roots;
    QString tools;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--projects") == 0 && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            home = PathCodec::decode(argv[++i]);
        else if (std::strcmp(argv[i], "--tools") == 0 && i + 1 < argc)
            tools = PathCodec::decode(argv[++i]);
        else
            roots.append(PathCodec::decode(argv[i]));
    }

    QTemporaryDir generated(QDir::tempPath() + QStringLiteral("/plenwick-projects-bench-XXXXXX"));
    if (home.isEmpty()) {
        home = QDir(generated.path()).canonicalPath();
        roots = {QStringLiteral("Projects")};
        if (!generate(home, count)) {
            std::fprintf(stderr, "could not generate the Git projects\n");
            return 1;
        }
    }

    ProjectDetector detector;
    if (!tools.isEmpty())
        detector.git.runner = ProcessRunner(QStringList{tools} + ProcessRunner::developerPaths());
    std::vector<double> times;
    qsizetype found = 0;
    qsizetype diagnosticsCount = 0;
    for (int run = 0; run < runs; ++run) {
        ScanDiagnostics diagnostics;
        HardlinkTracker hardlinks;
        const auto start = std::chrono::steady_clock::now();
        const QList<Project> projects = detector.discover(home, roots, 32, diagnostics, hardlinks);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        found = projects.size();
        diagnosticsCount = diagnostics.entries().size();
    }
    std::sort(times.begin(), times.end());
    std::printf("{\"bench\":\"projects.discover\",\"projects\":%lld,\"unreachable\":%lld,\"runs\":%d,\"concurrency\":%d,"
                "\"medianMs\":%.1f,\"minMs\":%.1f}\n",
                (long long)found, (long long)diagnosticsCount, runs, ProjectDetector::measuringConcurrency(),
                times[times.size() / 2], times.front());
    return 0;
}
