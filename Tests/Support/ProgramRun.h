#pragma once
// A built program run whole, as from a terminal with no display at all: PATH "/usr/bin:/bin",
// LANG "C.UTF-8" and a home of its own, which is also its working folder; nothing else of the
// environment reaches it. Header-only, for the tests that start a program of the build.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace plenwick::testkit {

struct ProgramRun {
    // -1 when the program crashed, or was still running after 30 s (then killed, and `err` says
    // so).
    int status = -1;
    QByteArray out;
    QByteArray err;
};

inline ProgramRun runWithoutDisplay(const QString& program, const QStringList& arguments, const QString& home)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(30'000)) {
        process.kill();
        process.waitForFinished();
        run.err = "still running after 30 s";
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace plenwick::testkit
